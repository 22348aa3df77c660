/* The JVM binding's native side: one call per parse builds the whole result
 * as Java objects, so that a song costs one crossing, not three per line.
 *
 * Text never crosses through NewStringUTF, which takes modified UTF-8: it
 * mangles characters outside the Basic Multilingual Plane and refuses bytes
 * that are not UTF-8. A single string is converted to UTF-16 here and made
 * with NewString; the strings of a parse result cross as their UTF-8 bytes in
 * one array and are decoded by Java. Either way each ill-formed sequence
 * becomes U+FFFD by Java's own rule.
 *
 * The engine's store is process-wide; the Java side holds one lock around
 * every call here except detect and guessEncoding, which touch no state. Every
 * JNI call that can throw (out of memory) is checked, and the exception is
 * left pending for Java to see; local references made in loops are released
 * as they go, so a song of any length stays within the local reference table. */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */
#include <jni.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "zolrc.h"

/* ---- UTF-8 to UTF-16 ---------------------------------------------------- */

static void throw_oom(JNIEnv *env) {
  jclass oom = (*env)->FindClass(env, "java/lang/OutOfMemoryError");
  if (oom) (*env)->ThrowNew(env, oom, "zolrc: out of memory");
}

static int cont(unsigned b) { return (b & 0xC0) == 0x80; }

/* Decodes one code point at s (n bytes left); returns the bytes taken (at
 * least 1), with *cp U+FFFD for an ill-formed sequence. Which bytes make one
 * replacement follows Java's own decoder (new String(bytes, UTF_8)) to the
 * byte, so that text reads the same through this binding as through Java:
 * mostly maximal subparts, but an encoded surrogate (ED A0 80) is one. */
static inline size_t decode(const unsigned char *s, size_t n, uint32_t *cp) {
  const unsigned c = s[0];
  *cp = 0xFFFD;
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    if (n < 2 || !cont(s[1])) return 1;
    *cp = ((c & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    const int bad_second = n >= 2 && ((c == 0xE0 && (s[1] & 0xE0) == 0x80) || !cont(s[1]));
    if (n < 3) return n == 1 || bad_second ? 1 : 2;
    if (bad_second) return 1;
    if (!cont(s[2])) return 2;
    const uint32_t v = ((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    if (v < 0xD800 || v > 0xDFFF) *cp = v;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF7) {
    const int bad_second =
        n >= 2 && ((c == 0xF0 && (s[1] < 0x90 || s[1] > 0xBF)) || (c == 0xF4 && (s[1] & 0xF0) != 0x80) || !cont(s[1]));
    if (n < 4) return c > 0xF4 || n == 1 || bad_second ? 1 : n == 3 && !cont(s[2]) ? 2 : n;
    const uint32_t v = ((c & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
    if (cont(s[1]) && cont(s[2]) && cont(s[3]) && v >= 0x10000 && v <= 0x10FFFF) {
      *cp = v;
      return 4;
    }
    if (c > 0xF4 || bad_second) return 1;
    return cont(s[2]) ? 3 : 2;
  }
  return 1;
}

static jstring utf8_string(JNIEnv *env, const char *text) {
  if (!text) return NULL;
  const size_t n = strlen(text);
  if (n == 0) {
    const jchar none = 0;
    return (*env)->NewString(env, &none, 0);
  }
  jchar stack[512];
  /* At most one UTF-16 unit per byte, since every 4-byte sequence gives two. */
  jchar *units = n <= sizeof stack / sizeof stack[0] ? stack : malloc(n * sizeof(jchar));
  if (!units) {
    throw_oom(env);
    return NULL;
  }
  const unsigned char *s = (const unsigned char *)text;
  size_t used = 0;
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    i += decode(s + i, n - i, &cp);
    if (cp >= 0x10000) {
      units[used++] = (jchar)(0xD800 + ((cp - 0x10000) >> 10));
      units[used++] = (jchar)(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      units[used++] = (jchar)cp;
    }
  }
  jstring str = (*env)->NewString(env, units, (jsize)used);
  if (units != stack) free(units);
  return str;
}

/* A NUL-terminated copy of a Java byte[] (NULL for null) in *out; false when
 * an exception is pending. */
static int byte_copy(JNIEnv *env, jbyteArray bytes, char **out, size_t *len) {
  *out = NULL;
  *len = 0;
  if (!bytes) return 1;
  const jsize n = (*env)->GetArrayLength(env, bytes);
  char *buf = malloc((size_t)n + 1);
  if (!buf) {
    throw_oom(env);
    return 0;
  }
  (*env)->GetByteArrayRegion(env, bytes, 0, n, (jbyte *)buf);
  buf[n] = '\0';
  *out = buf;
  *len = (size_t)n;
  return 1;
}

/* ---- the result, in one crossing ----------------------------------------- */

/* Every string of the result crosses as its UTF-8 bytes, one after another in
 * one byte[], with a (start, length) pair each in an int[], length -1 for a
 * null. Java makes the String objects with its own UTF-8 decoder, which is the
 * same rule as utf8_string above and, for text that is mostly ASCII, far
 * cheaper than a JNI call and a conversion per string. A string that is the
 * last one given bytes again, nulls between them or not (the lines of a
 * group, next to each other in time, share one text; a translation's
 * language comes again after a main line without one), takes no bytes: its
 * pair repeats the other's, and Java makes one String of those next to each
 * other. The strings are measured once, their pointers
 * kept, and their bytes written straight into the Java array. */
typedef struct {
  const char **text;
  jint *bounds;
  size_t count, max, bytes;
  const char *last; /* the last string given bytes, which may come again after nulls */
  size_t last_start, last_len;
} Strings;

static void add_string(Strings *st, const char *text) {
  jint *b = st->bounds + 2 * st->count;
  st->text[st->count++] = text;
  if (!text) {
    b[0] = 0;
    b[1] = -1;
    return;
  }
  if (text != st->last) {
    st->last = text;
    st->last_start = st->bytes;
    st->last_len = strlen(text);
    st->bytes += st->last_len;
  }
  b[0] = (jint)st->last_start;
  b[1] = (jint)st->last_len;
}

/* Writes the bytes of every string measured, into `out`; a repeated string
 * starts before what is written so far and is skipped. */
static void put_strings(const Strings *st, char *out) {
  size_t w = 0;
  for (size_t k = 0; k < st->count; k++) {
    const jint *b = st->bounds + 2 * k;
    if (b[1] <= 0 || (size_t)b[0] != w) continue;
    memcpy(out + w, st->text[k], (size_t)b[1]);
    w += (size_t)b[1];
  }
}

static const char *const kMetaKeys[] = {"ti", "ar", "al", "by"};

/* The voices by the address of their id, which is the string zolrc_line_voice
 * hands out for each of their lines: a line's voice is found by search. */
typedef struct {
  const char *id;
  int32_t index;
} VoiceAt;

typedef struct {
  VoiceAt *at;
  int32_t count;
} Voices;

static int voice_at_cmp(const void *a, const void *b) {
  const uintptr_t x = (uintptr_t)((const VoiceAt *)a)->id, y = (uintptr_t)((const VoiceAt *)b)->id;
  return (x > y) - (x < y);
}

static int voices_make(Voices *v, int32_t count) {
  v->count = count;
  v->at = malloc(((size_t)count + 1) * sizeof *v->at);
  if (!v->at) return 0;
  for (int32_t k = 0; k < count; k++) v->at[k] = (VoiceAt){zolrc_voice_id(k), k};
  qsort(v->at, (size_t)count, sizeof *v->at, voice_at_cmp);
  return 1;
}

static jint voice_index(const Voices *v, const char *id) {
  if (!id) return -1;
  const VoiceAt key = {id, 0};
  const VoiceAt *found = bsearch(&key, v->at, (size_t)v->count, sizeof *v->at, voice_at_cmp);
  return found ? found->index : -1;
}

/* The whole result, handed to Lyrics.fromNative in one call: the numbers in
 * one int[], the strings in one byte[] with their bounds. */
static jclass g_lyrics; /* a global reference, made once the library loads */
static jmethodID g_from_native;

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM *vm, void *reserved) {
  (void)reserved;
  JNIEnv *env;
  if ((*vm)->GetEnv(vm, (void **)&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  jclass lyrics = (*env)->FindClass(env, "org/zolrc/Lyrics");
  if (!lyrics) return JNI_ERR;
  g_lyrics = (*env)->NewGlobalRef(env, lyrics);
  (*env)->DeleteLocalRef(env, lyrics);
  g_from_native =
      g_lyrics ? (*env)->GetStaticMethodID(env, g_lyrics, "fromNative", "([I[B[I)Lorg/zolrc/Lyrics;") : NULL;
  return g_from_native ? JNI_VERSION_1_6 : JNI_ERR;
}

static jobject collect(JNIEnv *env, int status, uint32_t flags) {
  const int32_t n = zolrc_line_count(), nw = zolrc_warning_count(), no = zolrc_other_tag_count();
  /* A roles reading also hands over each line's role, parent, voice and
   * language, and the voices. */
  int roles = (flags & ZOLRC_PARSE_ROLES) != 0 || zolrc_voice_count() > 0;
  /* TTML states its roles whatever the flags. */
  for (int32_t i = 0; !roles && i < n; i++) roles = zolrc_line_role(i) != ZOLRC_ROLE_MAIN;
  const int32_t nv = roles ? zolrc_voice_count() : 0;
  /* Counted in size_t: the lines of a group share one text, so a few MB of
   * input can hold more words than an int32 counts. A line has a plain text
   * of its own when the engine's is another string than its text (stamps, or
   * a closing stamp alone). */
  size_t words = 0, plains = 0;
  /* Each line's text and plain text, asked once. */
  const char **line_texts = malloc(2 * ((size_t)n + 1) * sizeof(char *));
  if (!line_texts) {
    throw_oom(env);
    return NULL;
  }
  const char **line_plains = line_texts + n + 1;
  for (int32_t i = 0; i < n; i++) {
    line_texts[i] = zolrc_line_text(i);
    line_plains[i] = zolrc_line_plain_text(i);
    words += (size_t)zolrc_line_word_count(i);
    plains += line_plains[i] != line_texts[i];
  }
  /* Numbers: n, words, warnings, other tags, offset, status, dropped texts, voices (-1 without
   * the roles reading); starts, ends, word counts and whether a plain text follows, of lines;
   * starts and ends of words; with roles, the role, parent and voice of each line. */
  const size_t n_ints = 8 + 4 * (size_t)n + 2 * words + (roles ? 3 * (size_t)n : 0);
  /* Then, for a result with stamps or roles, its LRC: the writer folds the offset into the
   * stamps, from the word data that Java does not keep, and writes roles in LRC's conventions;
   * with roles, each line's language and each voice's id, name and type. */
  const size_t n_strings =
      1 + (size_t)n + plains + words + 4 + (size_t)nw + (size_t)no + 1 + (roles ? (size_t)n + 3 * (size_t)nv : 0);
  /* A Java array holds at most INT32_MAX elements. */
  const int fits = n_ints <= INT32_MAX && n_strings <= INT32_MAX / 2;
  Strings st = {fits ? malloc(n_strings * sizeof(char *)) : NULL, fits ? malloc(2 * n_strings * sizeof(jint)) : NULL,
                0, n_strings, 0, NULL, 0, 0};
  jobject result = NULL;
  Voices voices = {NULL, 0};
  if (!st.text || !st.bounds || !voices_make(&voices, nv)) {
    throw_oom(env);
    goto done;
  }
  add_string(&st, zolrc_last_error());
  for (int32_t i = 0; i < n; i++) add_string(&st, line_texts[i]);
  for (int32_t i = 0; i < n; i++) {
    if (line_plains[i] != line_texts[i]) add_string(&st, line_plains[i]);
  }
  for (int32_t i = 0; words && i < n; i++) {
    for (int32_t w = 0; w < zolrc_line_word_count(i); w++) add_string(&st, zolrc_line_word_text(i, w));
  }
  for (int k = 0; k < 4; k++) add_string(&st, zolrc_meta(kMetaKeys[k]));
  for (int32_t i = 0; i < nw; i++) add_string(&st, zolrc_warning(i));
  for (int32_t i = 0; i < no; i++) add_string(&st, zolrc_other_tag(i));
  add_string(&st, plains || roles ? zolrc_result_lrc(roles ? ZOLRC_LRC_ROLES : 0) : NULL);
  for (int32_t i = 0; roles && i < n; i++) add_string(&st, zolrc_line_lang(i));
  for (int32_t k = 0; k < nv; k++) {
    add_string(&st, zolrc_voice_id(k));
    add_string(&st, zolrc_voice_name(k));
    add_string(&st, zolrc_voice_type(k));
  }
  if (st.bytes > INT32_MAX) {
    throw_oom(env);
    goto done;
  }
  jintArray j_ints = (*env)->NewIntArray(env, (jsize)n_ints);
  jbyteArray j_bytes = j_ints ? (*env)->NewByteArray(env, (jsize)st.bytes) : NULL;
  jintArray j_bounds = j_bytes ? (*env)->NewIntArray(env, (jsize)(2 * st.count)) : NULL;
  if (!j_bounds) goto done; /* an OutOfMemoryError is pending */
  (*env)->SetIntArrayRegion(env, j_bounds, 0, (jsize)(2 * st.count), st.bounds);
  /* Written in place: no JNI call runs while the arrays are held. A JVM that
   * cannot hand an array over (it may not pin, nor find room for a copy) may
   * throw nothing: Java hears of it all the same. */
  char *bytes = (*env)->GetPrimitiveArrayCritical(env, j_bytes, NULL);
  if (!bytes) {
    if (!(*env)->ExceptionCheck(env)) throw_oom(env);
    goto done;
  }
  put_strings(&st, bytes);
  (*env)->ReleasePrimitiveArrayCritical(env, j_bytes, bytes, 0);
  jint *ints = (*env)->GetPrimitiveArrayCritical(env, j_ints, NULL);
  if (!ints) {
    if (!(*env)->ExceptionCheck(env)) throw_oom(env);
    goto done;
  }
  ints[0] = n, ints[1] = (jint)words, ints[2] = nw, ints[3] = no, ints[4] = zolrc_offset_ms(), ints[5] = status;
  ints[6] = zolrc_dropped_text_count(), ints[7] = roles ? nv : -1;
  jint *starts = ints + 8, *ends = starts + n, *counts = ends + n, *has_plain = counts + n,
       *word_starts = has_plain + n, *word_ends = word_starts + words, *role = word_ends + words,
       *parent = role + n, *voice = parent + n;
  size_t k = 0;
  for (int32_t i = 0; i < n; i++) {
    starts[i] = zolrc_line_start_ms(i);
    ends[i] = zolrc_line_end_ms(i);
    counts[i] = words ? zolrc_line_word_count(i) : 0;
    has_plain[i] = line_plains[i] != line_texts[i];
    for (int32_t w = 0; w < counts[i]; w++, k++) {
      word_starts[k] = zolrc_line_word_start_ms(i, w);
      word_ends[k] = zolrc_line_word_end_ms(i, w);
    }
    if (!roles) continue;
    role[i] = zolrc_line_role(i);
    parent[i] = zolrc_line_parent(i);
    voice[i] = voice_index(&voices, zolrc_line_voice(i));
  }
  (*env)->ReleasePrimitiveArrayCritical(env, j_ints, ints, 0);
  result = (*env)->CallStaticObjectMethod(env, g_lyrics, g_from_native, j_ints, j_bytes, j_bounds);
done:
  free(line_texts);
  free(st.text);
  free(st.bounds);
  free(voices.at);
  return result;
}

/* ---- the native methods of org.zolrc.Zolrc ---------------------------- */

JNIEXPORT jobject JNICALL Java_org_zolrc_Zolrc_nativeParse(JNIEnv *env, jclass cls, jbyteArray text,
                                                           jbyteArray encoding, jint flags) {
  (void)cls;
  char *bytes = NULL, *enc = NULL;
  size_t len = 0, enc_len = 0;
  if (!byte_copy(env, text, &bytes, &len) || !byte_copy(env, encoding, &enc, &enc_len)) {
    free(bytes);
    return NULL;
  }
  /* A failed conversion leaves the previous result: start from an empty one,
   * which an empty parse makes while keeping the working memory for this one. */
  zolrc_parse("", 0);
  const int status = zolrc_parse_as_ex(text ? bytes : NULL, len, enc, (uint32_t)flags);
  free(bytes);
  free(enc);
  return collect(env, status, (uint32_t)flags);
}

JNIEXPORT jobject JNICALL Java_org_zolrc_Zolrc_nativeParseFile(JNIEnv *env, jclass cls, jbyteArray path,
                                                               jbyteArray encoding, jint flags) {
  (void)cls;
  char *p = NULL, *enc = NULL;
  size_t len = 0, enc_len = 0;
  if (!byte_copy(env, path, &p, &len) || !byte_copy(env, encoding, &enc, &enc_len)) {
    free(p);
    return NULL;
  }
  zolrc_parse("", 0);
  const int status = zolrc_parse_file_ex(p, enc, (uint32_t)flags);
  free(p);
  free(enc);
  return collect(env, status, (uint32_t)flags);
}

JNIEXPORT jobject JNICALL Java_org_zolrc_Zolrc_nativeParseSylt(JNIEnv *env, jclass cls, jbyteArray body,
                                                               jint frame_us, jint flags) {
  (void)cls;
  char *bytes = NULL;
  size_t len = 0;
  if (!byte_copy(env, body, &bytes, &len)) return NULL;
  const int status = zolrc_parse_sylt(body ? bytes : NULL, len, frame_us, (uint32_t)flags);
  free(bytes);
  return collect(env, status, (uint32_t)flags);
}

/* The result of a parse made again as it was made (kind 0 bytes, 1 a file,
 * 2 a SYLT body), written in the format `target` (a ZOLRC_FORMAT_* value)
 * with the writer's flags; null when it cannot be, when the writer runs out
 * of memory (it does not say which), or when the file cannot be read again.
 * A parse that ran out of memory is an OutOfMemoryError: its result is not
 * the one to write. */
JNIEXPORT jstring JNICALL Java_org_zolrc_Zolrc_nativeWrite(JNIEnv *env, jclass cls, jint kind, jbyteArray input,
                                                          jbyteArray encoding, jint flags, jint frame_us, jint target,
                                                          jint write_flags) {
  (void)cls;
  char *bytes = NULL, *enc = NULL;
  size_t len = 0, enc_len = 0;
  if (!byte_copy(env, input, &bytes, &len) || !byte_copy(env, encoding, &enc, &enc_len)) {
    free(bytes);
    return NULL;
  }
  zolrc_parse("", 0);
  int status;
  if (kind == 1)
    status = zolrc_parse_file_ex(bytes, enc, (uint32_t)flags);
  else if (kind == 2)
    status = zolrc_parse_sylt(input ? bytes : NULL, len, frame_us, (uint32_t)flags);
  else
    status = zolrc_parse_as_ex(input ? bytes : NULL, len, enc, (uint32_t)flags);
  free(bytes);
  free(enc);
  if (status == ZOLRC_ERR_NOMEM) {
    throw_oom(env);
    return NULL;
  }
  /* A file that cannot be read again (gone, or no memory to open it) has no
   * result to write: an empty document would pass for this one's. */
  if (kind == 1 && status == ZOLRC_ERR_IO) return NULL;
  const char *text = zolrc_result_format((uint32_t)target, (uint32_t)write_flags);
  return text ? utf8_string(env, text) : NULL;
}

JNIEXPORT jboolean JNICALL Java_org_zolrc_Zolrc_nativeDetect(JNIEnv *env, jclass cls, jbyteArray text) {
  (void)cls;
  if (!text) return JNI_FALSE;
  const jsize n = (*env)->GetArrayLength(env, text);
  /* Detection looks at 8 KiB after a byte-order mark at most: copy no more. */
  const jsize window = n < 8195 ? n : 8195;
  jbyte buf[8195];
  (*env)->GetByteArrayRegion(env, text, 0, window, buf);
  return zolrc_detect((const char *)buf, (size_t)window) == 1 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_org_zolrc_Zolrc_nativeDetectFormat(JNIEnv *env, jclass cls, jbyteArray text) {
  (void)cls;
  if (!text) return -1;
  const jsize n = (*env)->GetArrayLength(env, text);
  /* As zolrc_detect, it reads 8 KiB after a byte-order mark at most. */
  const jsize window = n < 8195 ? n : 8195;
  jbyte buf[8195];
  (*env)->GetByteArrayRegion(env, text, 0, window, buf);
  return zolrc_detect_format((const char *)buf, (size_t)window);
}

/* The same, with a file's name (its UTF-8 bytes) where the content does not tell. */
JNIEXPORT jint JNICALL Java_org_zolrc_Zolrc_nativeDetectFormatNamed(JNIEnv *env, jclass cls, jbyteArray text,
                                                                  jbyteArray name) {
  (void)cls;
  if (!text) return -1;
  char *file_name = NULL;
  size_t name_len = 0;
  if (!byte_copy(env, name, &file_name, &name_len)) return -1;
  const jsize n = (*env)->GetArrayLength(env, text);
  const jsize window = n < 8195 ? n : 8195;
  jbyte buf[8195];
  (*env)->GetByteArrayRegion(env, text, 0, window, buf);
  const int format = zolrc_detect_format_named((const char *)buf, (size_t)window, file_name);
  free(file_name);
  return format;
}

JNIEXPORT jstring JNICALL Java_org_zolrc_Zolrc_nativeGuessEncoding(JNIEnv *env, jclass cls, jbyteArray text) {
  (void)cls;
  char *bytes = NULL;
  size_t len = 0;
  if (!text || !byte_copy(env, text, &bytes, &len)) return NULL;
  const char *name = zolrc_guess_encoding(bytes, len);
  free(bytes);
  return name ? (*env)->NewStringUTF(env, name) : NULL; /* ASCII names: modified UTF-8 is UTF-8 here */
}

JNIEXPORT jstring JNICALL Java_org_zolrc_Zolrc_nativeCleanTitle(JNIEnv *env, jclass cls, jbyteArray title) {
  (void)cls;
  char *t = NULL;
  size_t len = 0;
  if (!title || !byte_copy(env, title, &t, &len)) return NULL;
  const char *clean = zolrc_tag_clean_title(t);
  free(t);
  if (!clean) {
    throw_oom(env);
    return NULL;
  }
  return utf8_string(env, clean);
}

JNIEXPORT jobjectArray JNICALL Java_org_zolrc_Zolrc_nativeArtists(JNIEnv *env, jclass cls, jbyteArray title) {
  (void)cls;
  char *t = NULL;
  size_t len = 0;
  if (!title || !byte_copy(env, title, &t, &len)) return NULL;
  const int status = zolrc_tag_parse_title(t);
  free(t);
  if (status == ZOLRC_ERR_NOMEM) {
    throw_oom(env);
    return NULL;
  }
  jclass string_class = (*env)->FindClass(env, "java/lang/String");
  const int32_t n = zolrc_tag_artist_count();
  jobjectArray arr = string_class ? (*env)->NewObjectArray(env, n, string_class, NULL) : NULL;
  for (int32_t i = 0; arr && i < n; i++) {
    jstring s = utf8_string(env, zolrc_tag_artist(i));
    if ((*env)->ExceptionCheck(env)) return NULL;
    (*env)->SetObjectArrayElement(env, arr, i, s);
    (*env)->DeleteLocalRef(env, s);
  }
  return arr;
}

/* The C parse alone over the same bytes, for the benchmark: ns for `rounds`
 * passes over every song, no Java objects made; -1 with an OutOfMemoryError
 * pending when the copies cannot be made. */
JNIEXPORT jlong JNICALL Java_org_zolrc_Zolrc_nativeTimeParse(JNIEnv *env, jclass cls, jobjectArray songs, jint rounds) {
  (void)cls;
  const jsize n = (*env)->GetArrayLength(env, songs);
  char **bytes = calloc((size_t)n + 1, sizeof *bytes);
  size_t *lens = calloc((size_t)n + 1, sizeof *lens);
  jlong elapsed = -1;
  jsize got = 0;
  for (; bytes && lens && got < n; got++) {
    jbyteArray song = (jbyteArray)(*env)->GetObjectArrayElement(env, songs, got);
    const int ok = byte_copy(env, song, &bytes[got], &lens[got]);
    (*env)->DeleteLocalRef(env, song);
    if (!ok) break;
  }
  if (!bytes || !lens) throw_oom(env);
  if (bytes && lens && got == n) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (jint r = 0; r < rounds; r++)
      for (jsize i = 0; i < n; i++) zolrc_parse(bytes[i], lens[i]);
    clock_gettime(CLOCK_MONOTONIC, &b);
    elapsed = (jlong)(b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec);
  }
  for (jsize i = 0; bytes && i < got; i++) free(bytes[i]);
  free(bytes);
  free(lens);
  return elapsed;
}

/* ---- a song's lyrics files ------------------------------------------------ */

/* The indexes of the names that go with the song, best first; null with an
 * exception pending when memory runs out. The names cross as their UTF-8
 * bytes; a null element goes with nothing. */
JNIEXPORT jintArray JNICALL Java_org_zolrc_Zolrc_nativeRank(JNIEnv *env, jclass cls, jbyteArray song,
                                                            jobjectArray names, jbyteArray lang, jbyteArray extensions) {
  (void)cls;
  const jsize n = (*env)->GetArrayLength(env, names);
  char *s = NULL, *l = NULL, *e = NULL;
  size_t unused;
  char **list = calloc((size_t)n + 1, sizeof *list);
  int32_t *order = malloc(((size_t)n + 1) * sizeof *order);
  jintArray result = NULL;
  int ok = list && order;
  if (!ok) throw_oom(env);
  ok = ok && byte_copy(env, song, &s, &unused) && byte_copy(env, lang, &l, &unused) &&
       byte_copy(env, extensions, &e, &unused);
  for (jsize i = 0; ok && i < n; i++) {
    jbyteArray name = (jbyteArray)(*env)->GetObjectArrayElement(env, names, i);
    ok = byte_copy(env, name, &list[i], &unused);
    (*env)->DeleteLocalRef(env, name);
  }
  if (ok) {
    const int32_t found = zolrc_lyrics_rank_by(s, (const char *const *)list, n, order, l, e);
    result = (*env)->NewIntArray(env, found < 0 ? 0 : found);
    if (result && found > 0) (*env)->SetIntArrayRegion(env, result, 0, found, (const jint *)order);
  }
  for (jsize i = 0; list && i < n; i++) free(list[i]);
  free(list);
  free(order);
  free(s);
  free(l);
  free(e);
  return result;
}

/* {path, error} as UTF-8 bytes: the best lyrics file of the song at `path`
 * (null for none), or the reason it could not be looked for. */
JNIEXPORT jobjectArray JNICALL Java_org_zolrc_Zolrc_nativeFind(JNIEnv *env, jclass cls, jbyteArray path) {
  (void)cls;
  char *p = NULL;
  size_t unused;
  if (!byte_copy(env, path, &p, &unused)) return NULL;
  /* Measured, then written; the folder may change between the calls, so
   * again while the path does not fit. */
  char *found = NULL;
  size_t room = 0;
  int32_t got = zolrc_lyrics_find(p, NULL, 0);
  while (got > 0 && (size_t)got >= room) {
    free(found);
    room = (size_t)got + 1;
    if (!(found = malloc(room))) break;
    got = zolrc_lyrics_find(p, found, room);
  }
  free(p);
  if (got > 0 && !found) {
    throw_oom(env);
    return NULL;
  }
  jclass bytes_class = (*env)->FindClass(env, "[B");
  jobjectArray out = bytes_class ? (*env)->NewObjectArray(env, 2, bytes_class, NULL) : NULL;
  const char *text = got < 0 ? zolrc_last_error() : got > 0 ? found : NULL;
  jbyteArray b = NULL;
  if (out && text) {
    const jsize len = (jsize)strlen(text);
    b = (*env)->NewByteArray(env, len);
    if (b) (*env)->SetByteArrayRegion(env, b, 0, len, (const jbyte *)text);
  }
  free(found);
  if (!out || (text && !b)) return NULL; /* an OutOfMemoryError is pending */
  if (b) (*env)->SetObjectArrayElement(env, out, got < 0 ? 1 : 0, b);
  return out;
}
