/* The Java binding of the tag reader and writer: the payloads of an audio
 * file handed to Java in one call, and lyrics written into one. Parsing is
 * the main binding's (parse, parseSylt), so that one engine holds every
 * result; this library only reads and writes tags, and is loaded only when a
 * host asks for audio (it needs TagLib and the C++ runtime, which the main
 * binding does without). */
#include <jni.h>
#include <stdlib.h>
#include <string.h>

#include "zolrc_audio.h"

static void throw_oom(JNIEnv *env) {
  jclass oom = (*env)->FindClass(env, "java/lang/OutOfMemoryError");
  if (oom) (*env)->ThrowNew(env, oom, "zolrc: out of memory");
}

/* A Java byte[] of n bytes, or NULL with an exception pending. */
static jbyteArray bytes_of(JNIEnv *env, const void *data, size_t n) {
  if (n > 0x7FFFFFFF) {
    throw_oom(env);
    return NULL;
  }
  jbyteArray a = (*env)->NewByteArray(env, (jsize)n);
  if (a && n) (*env)->SetByteArrayRegion(env, a, 0, (jsize)n, (const jbyte *)data);
  return a;
}

/* Sets element k of arr to a new byte[] of the bytes (nothing for NULL data); 0 when an exception is pending. */
static int put(JNIEnv *env, jobjectArray arr, jsize k, const void *data, size_t n) {
  if (!data) return 1;
  jbyteArray b = bytes_of(env, data, n);
  if (!b) return 0;
  (*env)->SetObjectArrayElement(env, arr, k, b);
  (*env)->DeleteLocalRef(env, b);
  return !(*env)->ExceptionCheck(env);
}

/* {int[] numbers, byte[][] strings, byte[][] sylt} of the list just read:
 * numbers are the status, the count, the duration, the frame duration, the
 * best payload, then kind and synced of each payload; strings the error,
 * then key, lang, desc and text of each; sylt the body of each SYLT payload
 * (null for others). NULL with an exception pending when the JVM cannot make
 * them. */
static jobjectArray payloads(JNIEnv *env, int status) {
  const int32_t n = zolrc_audio_count();
  jclass object = (*env)->FindClass(env, "java/lang/Object");
  jclass bytes_class = object ? (*env)->FindClass(env, "[B") : NULL;
  if (!bytes_class) return NULL;
  jobjectArray out = (*env)->NewObjectArray(env, 3, object, NULL);
  jintArray numbers = out ? (*env)->NewIntArray(env, 5 + 2 * n) : NULL;
  jobjectArray strings = numbers ? (*env)->NewObjectArray(env, 1 + 4 * n, bytes_class, NULL) : NULL;
  jobjectArray sylt = strings ? (*env)->NewObjectArray(env, n, bytes_class, NULL) : NULL;
  if (!sylt) return NULL; /* an OutOfMemoryError is pending */
  jint head[5] = {status, n, zolrc_audio_duration_ms(), zolrc_audio_frame_us(), zolrc_audio_best()};
  (*env)->SetIntArrayRegion(env, numbers, 0, 5, head);
  const char *error = zolrc_audio_error();
  if (!put(env, strings, 0, error, strlen(error))) return NULL;
  for (int32_t k = 0; k < n; k++) {
    jint ks[2] = {zolrc_audio_kind(k), zolrc_audio_synced(k)};
    (*env)->SetIntArrayRegion(env, numbers, 5 + 2 * k, 2, ks);
    const char *s[4] = {zolrc_audio_key(k), zolrc_audio_lang(k), zolrc_audio_desc(k), zolrc_audio_text(k)};
    for (int f = 0; f < 4; f++) {
      if (!put(env, strings, 1 + 4 * k + f, s[f], strlen(s[f]))) return NULL;
    }
    size_t len = 0;
    const void *body = zolrc_audio_sylt(k, &len);
    if (!put(env, sylt, k, body, len)) return NULL;
  }
  (*env)->SetObjectArrayElement(env, out, 0, numbers);
  (*env)->SetObjectArrayElement(env, out, 1, strings);
  (*env)->SetObjectArrayElement(env, out, 2, sylt);
  return out;
}

/* The payloads of the file at `path` (its UTF-8 bytes, not null). */
JNIEXPORT jobjectArray JNICALL Java_org_zolrc_AudioNative_open(JNIEnv *env, jclass cls, jbyteArray path) {
  (void)cls;
  const jsize plen = (*env)->GetArrayLength(env, path);
  char *p = malloc((size_t)plen + 1);
  if (!p) {
    throw_oom(env);
    return NULL;
  }
  (*env)->GetByteArrayRegion(env, path, 0, plen, (jbyte *)p);
  p[plen] = '\0';
  const int status = zolrc_audio_open(p);
  free(p);
  return payloads(env, status);
}

/* The payloads of a file's bytes (not null), read where they are. */
JNIEXPORT jobjectArray JNICALL Java_org_zolrc_AudioNative_openBytes(JNIEnv *env, jclass cls, jbyteArray data) {
  (void)cls;
  const jsize n = (*env)->GetArrayLength(env, data);
  jbyte *bytes = (*env)->GetByteArrayElements(env, data, NULL);
  if (!bytes) return NULL; /* an OutOfMemoryError is pending */
  const int status = zolrc_audio_open_bytes(n ? (const void *)bytes : "", (size_t)n);
  (*env)->ReleaseByteArrayElements(env, data, bytes, JNI_ABORT);
  return payloads(env, status);
}

/* A copy of a Java byte[] with a NUL after it; NULL for a null array (*ok
 * stays 1) or with an OutOfMemoryError pending (*ok 0). */
static char *copy_of(JNIEnv *env, jbyteArray a, size_t *len, int *ok) {
  *len = 0;
  if (!a) return NULL;
  const jsize n = (*env)->GetArrayLength(env, a);
  char *p = malloc((size_t)n + 1);
  if (!p) {
    throw_oom(env);
    *ok = 0;
    return NULL;
  }
  (*env)->GetByteArrayRegion(env, a, 0, n, (jbyte *)p);
  p[n] = '\0';
  *len = (size_t)n;
  return p;
}

/* zolrc_audio_embed_ex; the list then holds the payloads written (or the
 * file's own, for a file that has lyrics). */
JNIEXPORT jobjectArray JNICALL Java_org_zolrc_AudioNative_embed(JNIEnv *env, jclass cls, jbyteArray path,
                                                                 jbyteArray lyrics, jint flags, jbyteArray lang) {
  (void)cls;
  int ok = 1;
  size_t unused, len = 0;
  char *p = copy_of(env, path, &unused, &ok);
  char *text = ok ? copy_of(env, lyrics, &len, &ok) : NULL;
  char *l = ok ? copy_of(env, lang, &unused, &ok) : NULL;
  jobjectArray out = NULL;
  if (ok) out = payloads(env, zolrc_audio_embed_ex(p, lyrics ? text : NULL, len, (uint32_t)flags, l, NULL));
  free(p);
  free(text);
  free(l);
  return out;
}

JNIEXPORT jint JNICALL Java_org_zolrc_AudioNative_embedNotes(JNIEnv *env, jclass cls) {
  (void)env;
  (void)cls;
  return (jint)zolrc_audio_embed_notes();
}
