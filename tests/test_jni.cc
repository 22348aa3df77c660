// The JNI glue (java/jni/*.c) on a JNIEnv of the test's own, which keeps the
// rules a JVM keeps with -Xcheck:jni (no call while an exception is pending
// but the few that clear up, none inside a critical region, array bounds, at
// most 16 local references alive) and makes each call that a JVM may fail
// fail in turn: every class lookup, every array or string made, the critical
// access to an array, the call into Java. Where the allocator can be replaced
// (no sanitizer), each malloc of a call fails in turn as well. Every run must
// end with NULL and an exception pending, or with the whole result, and
// leave nothing allocated; a run that injects nothing ends the sweep, and its
// result is checked against the engine's store.
#include <gtest/gtest.h>
#include <jni.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zolrc.h"
#ifdef ZOLRC_TEST_AUDIO
#include "zolrc_audio.h"
#endif
#ifdef ZOLRC_FAULT_MALLOC
#include "fault_malloc.h"
#endif

extern "C" {
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM *vm, void *reserved);
JNIEXPORT jobject JNICALL Java_org_zolrc_Zolrc_nativeParse(JNIEnv *, jclass, jbyteArray, jbyteArray, jint);
JNIEXPORT jobject JNICALL Java_org_zolrc_Zolrc_nativeParseFile(JNIEnv *, jclass, jbyteArray, jbyteArray, jint);
JNIEXPORT jobject JNICALL Java_org_zolrc_Zolrc_nativeParseSylt(JNIEnv *, jclass, jbyteArray, jint, jint);
JNIEXPORT jstring JNICALL Java_org_zolrc_Zolrc_nativeWrite(JNIEnv *, jclass, jint, jbyteArray, jbyteArray, jint, jint,
                                                           jint, jint);
JNIEXPORT jboolean JNICALL Java_org_zolrc_Zolrc_nativeDetect(JNIEnv *, jclass, jbyteArray);
JNIEXPORT jint JNICALL Java_org_zolrc_Zolrc_nativeDetectFormat(JNIEnv *, jclass, jbyteArray);
JNIEXPORT jint JNICALL Java_org_zolrc_Zolrc_nativeDetectFormatNamed(JNIEnv *, jclass, jbyteArray, jbyteArray);
JNIEXPORT jstring JNICALL Java_org_zolrc_Zolrc_nativeGuessEncoding(JNIEnv *, jclass, jbyteArray);
JNIEXPORT jstring JNICALL Java_org_zolrc_Zolrc_nativeCleanTitle(JNIEnv *, jclass, jbyteArray);
JNIEXPORT jobjectArray JNICALL Java_org_zolrc_Zolrc_nativeArtists(JNIEnv *, jclass, jbyteArray);
JNIEXPORT jlong JNICALL Java_org_zolrc_Zolrc_nativeTimeParse(JNIEnv *, jclass, jobjectArray, jint);
#ifdef ZOLRC_TEST_AUDIO
JNIEXPORT jobjectArray JNICALL Java_org_zolrc_AudioNative_open(JNIEnv *, jclass, jbyteArray);
JNIEXPORT jobjectArray JNICALL Java_org_zolrc_AudioNative_openBytes(JNIEnv *, jclass, jbyteArray);
#endif
}

namespace {

// ---- the fake JVM --------------------------------------------------------

enum class Kind { kClass, kString, kBytes, kInts, kObjects, kLyrics };

struct Obj {
  Kind kind;
  const char *name;  // a class's
  jsize length;      // elements of an array, UTF-16 units of a string
  void *data;        // jbyte[], jint[], Obj*[], jchar[]
  Obj *args[3];      // Lyrics.fromNative's (int[], byte[], int[])
};

// Objects live in an arena of their own, so that the allocator the tests
// make fail never fails the JVM, and a sweep's leak count sees the glue alone.
alignas(16) unsigned char g_arena[32 << 20];
size_t g_used = 0;

void *arena(size_t n) {
  n = (n + 15) & ~size_t{15};
  if (n > sizeof g_arena - g_used) {
    fprintf(stderr, "test_jni: arena exhausted\n");
    abort();
  }
  void *p = g_arena + g_used;
  g_used += n;
  memset(p, 0, n);
  return p;
}

struct Jvm {
  long fail_at = 0;  // the failable call that fails, 1-based; 0 for none
  long failable = 0;
  bool injected = false;
  const char *pending = nullptr;  // the class of the exception pending
  int critical = 0;               // arrays held by GetPrimitiveArrayCritical
  int elements = 0;               // arrays held by Get<Type>ArrayElements
  int locals = 0, max_locals = 0;
  std::vector<std::string> *violations = nullptr;
};

Jvm g_jvm;
// The rules broken during a call: texts of the fake's own, so that noting one
// allocates nothing while a sweep makes allocations fail.
const char *g_violations[64];
size_t g_violation_count = 0;

void violate(const char *what) {
  if (g_violation_count < sizeof g_violations / sizeof g_violations[0]) g_violations[g_violation_count++] = what;
}

// Every call checks the rules on entry: `quiet` calls are the ones allowed
// with an exception pending (and none is allowed in a critical region but
// its release).
void enter(const char *what, bool quiet = false, bool in_critical = false) {
  if (g_jvm.pending && !quiet) violate(what);
  if (g_jvm.critical && !in_critical) violate(what);
}

bool fail_now() {
  if (g_jvm.fail_at == 0 || ++g_jvm.failable != g_jvm.fail_at) return false;
  g_jvm.injected = true;
  return true;
}

jobject local(Obj *o) {
  if (++g_jvm.locals > g_jvm.max_locals) g_jvm.max_locals = g_jvm.locals;
  return reinterpret_cast<jobject>(o);
}

Obj *obj(jobject o) { return reinterpret_cast<Obj *>(o); }

Obj *make(Kind kind, jsize length, size_t element) {
  Obj *o = static_cast<Obj *>(arena(sizeof(Obj)));
  o->kind = kind;
  o->length = length;
  o->data = arena(static_cast<size_t>(length) * element + 1);
  return o;
}

jobject throw_oom() {
  g_jvm.pending = "java/lang/OutOfMemoryError";
  return nullptr;
}

jclass JNICALL FindClass(JNIEnv *, const char *name) {
  enter("FindClass");
  if (fail_now()) {
    g_jvm.pending = "java/lang/NoClassDefFoundError";
    return nullptr;
  }
  Obj *o = make(Kind::kClass, 0, 1);
  char *copy = static_cast<char *>(arena(strlen(name) + 1));
  strcpy(copy, name);
  o->name = copy;
  return static_cast<jclass>(local(o));
}

jint JNICALL ThrowNew(JNIEnv *, jclass cls, const char *) {
  enter("ThrowNew");
  g_jvm.pending = obj(cls)->name;
  return 0;
}

jboolean JNICALL ExceptionCheck(JNIEnv *) {
  enter("ExceptionCheck", true);
  return g_jvm.pending ? JNI_TRUE : JNI_FALSE;
}

// Global references outlive the arena, which each call starts afresh: the
// class they name is copied aside (the glue keeps no other kind).
Obj g_globals[8];
char g_global_names[8][64];
size_t g_global_count = 0;

jobject JNICALL NewGlobalRef(JNIEnv *, jobject o) {
  enter("NewGlobalRef");
  if (fail_now()) return nullptr;  // a JVM out of memory returns NULL here, without an exception
  if (obj(o)->kind != Kind::kClass || g_global_count == 8) violate("a global reference the test does not keep");
  Obj *g = &g_globals[g_global_count % 8];
  *g = *obj(o);
  snprintf(g_global_names[g_global_count % 8], sizeof g_global_names[0], "%s", obj(o)->name);
  g->name = g_global_names[g_global_count++ % 8];
  return reinterpret_cast<jobject>(g);
}

void JNICALL DeleteLocalRef(JNIEnv *, jobject o) {
  enter("DeleteLocalRef", true);
  if (o) --g_jvm.locals;
}

jmethodID JNICALL GetStaticMethodID(JNIEnv *, jclass cls, const char *name, const char *sig) {
  enter("GetStaticMethodID");
  if (fail_now()) {
    g_jvm.pending = "java/lang/NoSuchMethodError";
    return nullptr;
  }
  EXPECT_STREQ(obj(cls)->name, "org/zolrc/Lyrics");
  EXPECT_STREQ(name, "fromNative");
  EXPECT_STREQ(sig, "([I[B[I)Lorg/zolrc/Lyrics;");
  return reinterpret_cast<jmethodID>(1);
}

// Lyrics.fromNative: a Java method, which may throw (out of memory).
jobject JNICALL CallStaticObjectMethod(JNIEnv *, jclass cls, jmethodID method, ...) {
  enter("CallStaticObjectMethod");
  if (fail_now()) return throw_oom();
  if (strcmp(obj(cls)->name, "org/zolrc/Lyrics") != 0) violate("fromNative on another class");
  va_list ap;
  va_start(ap, method);
  Obj *o = make(Kind::kLyrics, 0, 1);
  for (Obj *&a : o->args) a = obj(va_arg(ap, jobject));
  va_end(ap);
  return local(o);
}

jsize JNICALL GetArrayLength(JNIEnv *, jarray a) {
  enter("GetArrayLength");
  return obj(a)->length;
}

bool in_bounds(jarray a, jsize start, jsize len) {
  const bool ok = start >= 0 && len >= 0 && start <= obj(a)->length - len;
  if (!ok) violate("array region out of bounds");
  return ok;
}

void JNICALL GetByteArrayRegion(JNIEnv *, jbyteArray a, jsize start, jsize len, jbyte *buf) {
  enter("GetByteArrayRegion");
  if (in_bounds(a, start, len)) memcpy(buf, static_cast<jbyte *>(obj(a)->data) + start, static_cast<size_t>(len));
}

void JNICALL SetByteArrayRegion(JNIEnv *, jbyteArray a, jsize start, jsize len, const jbyte *buf) {
  enter("SetByteArrayRegion");
  if (in_bounds(a, start, len)) memcpy(static_cast<jbyte *>(obj(a)->data) + start, buf, static_cast<size_t>(len));
}

void JNICALL SetIntArrayRegion(JNIEnv *, jintArray a, jsize start, jsize len, const jint *buf) {
  enter("SetIntArrayRegion");
  if (in_bounds(a, start, len))
    memcpy(static_cast<jint *>(obj(a)->data) + start, buf, static_cast<size_t>(len) * sizeof(jint));
}

jobject new_array(Kind kind, jsize n, size_t element) {
  if (n < 0) violate("negative array length");
  if (fail_now()) return throw_oom();
  return local(make(kind, n, element));
}

jbyteArray JNICALL NewByteArray(JNIEnv *, jsize n) {
  enter("NewByteArray");
  return static_cast<jbyteArray>(new_array(Kind::kBytes, n, 1));
}

jintArray JNICALL NewIntArray(JNIEnv *, jsize n) {
  enter("NewIntArray");
  return static_cast<jintArray>(new_array(Kind::kInts, n, sizeof(jint)));
}

jobjectArray JNICALL NewObjectArray(JNIEnv *, jsize n, jclass, jobject init) {
  enter("NewObjectArray");
  if (init) violate("NewObjectArray with an initial element");
  return static_cast<jobjectArray>(new_array(Kind::kObjects, n, sizeof(Obj *)));
}

void JNICALL SetObjectArrayElement(JNIEnv *, jobjectArray a, jsize k, jobject v) {
  enter("SetObjectArrayElement");
  if (in_bounds(a, k, 1)) static_cast<Obj **>(obj(a)->data)[k] = obj(v);
}

jobject JNICALL GetObjectArrayElement(JNIEnv *, jobjectArray a, jsize k) {
  enter("GetObjectArrayElement");
  if (!in_bounds(a, k, 1)) return nullptr;
  Obj *o = static_cast<Obj **>(obj(a)->data)[k];
  return o ? local(o) : nullptr;
}

// A JVM may hand out no pointer here and throw nothing (the glue must say so
// itself), or throw: the sweeps try both.
bool g_critical_throws = false;

void *JNICALL GetPrimitiveArrayCritical(JNIEnv *, jarray a, jboolean *copy) {
  enter("GetPrimitiveArrayCritical", false, true);
  if (copy) *copy = JNI_FALSE;
  if (fail_now()) return g_critical_throws ? throw_oom() : nullptr;
  ++g_jvm.critical;
  return obj(a)->data;
}

void JNICALL ReleasePrimitiveArrayCritical(JNIEnv *, jarray, void *, jint) {
  enter("ReleasePrimitiveArrayCritical", true, true);
  if (g_jvm.critical-- == 0) violate("a critical array released twice");
}

jbyte *JNICALL GetByteArrayElements(JNIEnv *, jbyteArray a, jboolean *copy) {
  enter("GetByteArrayElements");
  if (copy) *copy = JNI_TRUE;
  if (fail_now()) {
    throw_oom();
    return nullptr;
  }
  ++g_jvm.elements;
  return static_cast<jbyte *>(obj(a)->data);
}

void JNICALL ReleaseByteArrayElements(JNIEnv *, jbyteArray, jbyte *, jint) {
  enter("ReleaseByteArrayElements", true);
  if (g_jvm.elements-- == 0) violate("array elements released twice");
}

jstring JNICALL NewString(JNIEnv *, const jchar *units, jsize n) {
  enter("NewString");
  if (fail_now()) return static_cast<jstring>(throw_oom());
  Obj *o = make(Kind::kString, n, sizeof(jchar));
  memcpy(o->data, units, static_cast<size_t>(n) * sizeof(jchar));
  return static_cast<jstring>(local(o));
}

jstring JNICALL NewStringUTF(JNIEnv *, const char *s) {
  enter("NewStringUTF");
  if (fail_now()) return static_cast<jstring>(throw_oom());
  const jsize n = static_cast<jsize>(strlen(s));
  Obj *o = make(Kind::kString, n, sizeof(jchar));
  for (jsize i = 0; i < n; ++i) static_cast<jchar *>(o->data)[i] = static_cast<unsigned char>(s[i]);
  return static_cast<jstring>(local(o));
}

void unimplemented() {
  fprintf(stderr, "test_jni: the glue called a JNI function this JVM does not have\n");
  abort();
}

JNINativeInterface_ make_table() {
  JNINativeInterface_ t;
  void (*trap)() = unimplemented;
  void **slots = reinterpret_cast<void **>(&t);
  for (size_t i = 0; i < sizeof t / sizeof(void *); ++i) memcpy(&slots[i], &trap, sizeof trap);
  t.FindClass = FindClass;
  t.ThrowNew = ThrowNew;
  t.ExceptionCheck = ExceptionCheck;
  t.NewGlobalRef = NewGlobalRef;
  t.DeleteLocalRef = DeleteLocalRef;
  t.GetStaticMethodID = GetStaticMethodID;
  t.CallStaticObjectMethod = CallStaticObjectMethod;
  t.GetArrayLength = GetArrayLength;
  t.GetByteArrayRegion = GetByteArrayRegion;
  t.SetByteArrayRegion = SetByteArrayRegion;
  t.SetIntArrayRegion = SetIntArrayRegion;
  t.NewByteArray = NewByteArray;
  t.NewIntArray = NewIntArray;
  t.NewObjectArray = NewObjectArray;
  t.SetObjectArrayElement = SetObjectArrayElement;
  t.GetObjectArrayElement = GetObjectArrayElement;
  t.GetPrimitiveArrayCritical = GetPrimitiveArrayCritical;
  t.ReleasePrimitiveArrayCritical = ReleasePrimitiveArrayCritical;
  t.GetByteArrayElements = GetByteArrayElements;
  t.ReleaseByteArrayElements = ReleaseByteArrayElements;
  t.NewString = NewString;
  t.NewStringUTF = NewStringUTF;
  return t;
}

const JNINativeInterface_ g_table = make_table();
JNIEnv g_env{&g_table};
JNIEnv *env() { return &g_env; }

jint JNICALL GetEnv(JavaVM *, void **penv, jint) {
  if (fail_now()) return JNI_EDETACHED;
  *penv = env();
  return JNI_OK;
}

JNIInvokeInterface_ make_invoke() {
  JNIInvokeInterface_ t;
  void (*trap)() = unimplemented;
  void **slots = reinterpret_cast<void **>(&t);
  for (size_t i = 0; i < sizeof t / sizeof(void *); ++i) memcpy(&slots[i], &trap, sizeof trap);
  t.GetEnv = GetEnv;
  return t;
}

const JNIInvokeInterface_ g_invoke = make_invoke();
JavaVM g_vm{&g_invoke};

// A fresh frame for one native call, failing call `fail_at` (0: none).
void begin(long fail_at) {
  g_used = 0;
  g_jvm = Jvm{};
  g_jvm.fail_at = fail_at;
  g_violation_count = 0;
}

// A byte[] of the JVM's. Inputs are made before a sweep and only copied
// here, so that a run allocates nothing of the test's own.
jbyteArray bytes(const std::string &s) {
  Obj *o = make(Kind::kBytes, static_cast<jsize>(s.size()), 1);
  memcpy(o->data, s.data(), s.size());
  return reinterpret_cast<jbyteArray>(o);
}

jobjectArray objects(const std::vector<jobject> &items) {
  Obj *o = make(Kind::kObjects, static_cast<jsize>(items.size()), sizeof(Obj *));
  for (size_t k = 0; k < items.size(); ++k) static_cast<Obj **>(o->data)[k] = obj(items[k]);
  return reinterpret_cast<jobjectArray>(o);
}

// ---- what crossed ---------------------------------------------------------

std::string utf16_to_utf8(const Obj *s) {
  std::string out;
  const jchar *u = static_cast<const jchar *>(s->data);
  for (jsize i = 0; i < s->length; ++i) {
    uint32_t c = u[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s->length) c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string text_of(const char *s) { return s ? s : "<null>"; }

// The result of fromNative as org.zolrc.Source reads it, string by string.
struct Crossed {
  const jint *v;
  const jint *bounds;
  const char *utf8;
  jsize strings;

  explicit Crossed(const Obj *lyrics)
      : v(static_cast<const jint *>(lyrics->args[0]->data)),
        bounds(static_cast<const jint *>(lyrics->args[2]->data)),
        utf8(static_cast<const char *>(lyrics->args[1]->data)),
        strings(lyrics->args[2]->length / 2) {}

  std::string string(jsize k) const {
    if (k >= strings) return "<past the end>";
    if (bounds[2 * k + 1] < 0) return "<null>";
    return std::string(utf8 + bounds[2 * k], static_cast<size_t>(bounds[2 * k + 1]));
  }
};

// What crossed is what the engine's store holds, every number and string.
void expect_crossed_is_the_store(const Obj *lyrics, int status) {
  ASSERT_EQ(lyrics->kind, Kind::kLyrics);
  const Crossed c(lyrics);
  const int32_t n = zolrc_line_count(), nw = zolrc_warning_count(), no = zolrc_other_tag_count();
  ASSERT_EQ(c.v[0], n);
  EXPECT_EQ(c.v[2], nw);
  EXPECT_EQ(c.v[3], no);
  EXPECT_EQ(c.v[4], zolrc_offset_ms());
  EXPECT_EQ(c.v[5], status);
  EXPECT_EQ(c.v[6], zolrc_dropped_text_count());
  const bool roles = c.v[7] >= 0;
  const jint words = c.v[1];
  const jint *starts = c.v + 8, *ends = starts + n, *counts = ends + n, *has_plain = counts + n,
             *word_starts = has_plain + n, *word_ends = word_starts + words, *role = word_ends + words,
             *parent = role + n;
  jsize k = 0;
  EXPECT_EQ(c.string(k++), zolrc_last_error());
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(starts[i], zolrc_line_start_ms(i));
    EXPECT_EQ(ends[i], zolrc_line_end_ms(i));
    EXPECT_EQ(c.string(k++), zolrc_line_text(i));
  }
  for (int32_t i = 0; i < n; ++i) {
    if (has_plain[i]) {
      EXPECT_EQ(c.string(k++), zolrc_line_plain_text(i));
    }
  }
  jint w = 0;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(counts[i], words ? zolrc_line_word_count(i) : 0);
    for (int32_t j = 0; j < counts[i]; ++j, ++w) {
      EXPECT_EQ(word_starts[w], zolrc_line_word_start_ms(i, j));
      EXPECT_EQ(word_ends[w], zolrc_line_word_end_ms(i, j));
      EXPECT_EQ(c.string(k++), zolrc_line_word_text(i, j));
    }
  }
  EXPECT_EQ(w, words);
  for (const char *key : {"ti", "ar", "al", "by"}) EXPECT_EQ(c.string(k++), text_of(zolrc_meta(key))) << key;
  for (int32_t i = 0; i < nw; ++i) EXPECT_EQ(c.string(k++), zolrc_warning(i));
  for (int32_t i = 0; i < no; ++i) EXPECT_EQ(c.string(k++), zolrc_other_tag(i));
  k++;  // the engine's LRC, written during the crossing
  if (!roles) return;
  const jint *voice = parent + n;
  const jsize first_voice = k + n;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(role[i], zolrc_line_role(i));
    EXPECT_EQ(parent[i], zolrc_line_parent(i));
    EXPECT_EQ(voice[i] < 0 ? "<null>" : c.string(first_voice + 3 * voice[i]), text_of(zolrc_line_voice(i)));
    EXPECT_EQ(c.string(k++), text_of(zolrc_line_lang(i))) << "language of line " << i;
  }
  ASSERT_EQ(c.v[7], zolrc_voice_count());
  for (int32_t v = 0; v < c.v[7]; ++v) {
    EXPECT_EQ(c.string(k++), text_of(zolrc_voice_id(v)));
    EXPECT_EQ(c.string(k++), text_of(zolrc_voice_name(v)));
    EXPECT_EQ(c.string(k++), text_of(zolrc_voice_type(v)));
  }
  EXPECT_EQ(k, c.strings);
}

// ---- the sweeps -----------------------------------------------------------

// When a call may return NULL with no exception pending.
enum class Null { kNever, kOutOfMemory, kAlways };

struct Call {
  const char *name;
  std::function<jobject()> run;
  Null null;
  std::function<void(jobject)> check = nullptr;  // of the result of a run that injected nothing
};

void expect_clean_return(jobject got) {
  for (size_t k = 0; k < g_violation_count; ++k) ADD_FAILURE() << "JNI rule broken: " << g_violations[k];
  EXPECT_EQ(g_jvm.critical, 0) << "a critical array still held";
  EXPECT_EQ(g_jvm.elements, 0) << "array elements still held";
  EXPECT_LE(g_jvm.max_locals, 16) << "more local references than a JVM guarantees";
  if (g_jvm.pending) {
    EXPECT_EQ(got, nullptr) << "a result with " << g_jvm.pending << " pending";
  }
}

// Each failable JNI call of the call fails in turn: NULL and an exception
// pending each time; then the run that injects nothing, whose result is checked.
void sweep_jni(const Call &c) {
  SCOPED_TRACE(c.name);
  for (long k = 1;; ++k) {
    SCOPED_TRACE("JNI call " + std::to_string(k) + " failing");
    begin(k);
    const jobject got = c.run();
    expect_clean_return(got);
    if (g_jvm.injected) {
      EXPECT_EQ(got, nullptr);
      EXPECT_NE(g_jvm.pending, nullptr) << "a failed JNI call, and no exception for Java";
      continue;
    }
    EXPECT_EQ(g_jvm.pending, nullptr) << g_jvm.pending;
    if (c.null != Null::kAlways) {
      EXPECT_NE(got, nullptr);
    }
    if (c.check && got) c.check(got);
    break;
  }
}

#ifdef ZOLRC_FAULT_MALLOC
// Each malloc of the call fails in turn, once and from then on: an
// OutOfMemoryError and NULL, or a result (the engine's own failure is a
// status, and what crosses is what the store holds); nothing left allocated
// once the store is cleared.
// With `jvm_too`, the JVM fails its first failable call as well: the class
// of the OutOfMemoryError the glue throws may not be found either.
void sweep_malloc(const Call &c, long last = 0) {
  SCOPED_TRACE(c.name);
  for (const auto &[mode, jvm_too] : {std::pair{fault::Mode::kOnce, false}, std::pair{fault::Mode::kFromThenOn, false},
                                      std::pair{fault::Mode::kOnce, true}}) {
    for (long n = 1; last == 0 || n <= last; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + (mode == fault::Mode::kOnce ? " failing" : " on failing") +
                   (jvm_too ? ", and the JVM's first call" : ""));
      begin(jvm_too ? 1 : 0);
      fault::arm(n, mode);
      const jobject got = c.run();
      const bool failed = fault::disarm();
      expect_clean_return(got);
      if (g_jvm.pending) {
        if (!g_jvm.injected) {
          EXPECT_STREQ(g_jvm.pending, "java/lang/OutOfMemoryError");
        }
      } else if (c.null == Null::kNever || (c.null == Null::kOutOfMemory && !failed)) {
        EXPECT_NE(got, nullptr);
      }
      // A result that crossed is the store as the parse left it, whatever
      // failed; any other result is the one of a run where nothing fails.
      if (got && obj(got)->kind == Kind::kLyrics) {
        expect_crossed_is_the_store(obj(got), static_cast<const jint *>(obj(got)->args[0]->data)[5]);
      } else if (got && c.check) {
        c.check(got);
      }
      zolrc_clear();
#ifdef ZOLRC_TEST_AUDIO
      zolrc_audio_clear();
#endif
      EXPECT_EQ(fault::live(), 0u) << "leak";
      if (!failed) break;
    }
  }
}
#endif

class Jni : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    begin(0);
    ASSERT_EQ(JNI_OnLoad(&g_vm, nullptr), JNI_VERSION_1_6);
  }
};

const std::string kDuet =
    "[ti:Paper Moons]\n[00:10.00]v1: <00:10.00>Paper <00:10.50>moons<00:11.20>\n"
    "[bg: <00:10.40>(paper <00:10.90>moons)<00:11.40>]\n[00:10.00]Lunas de papel\n"
    "[00:12.00]v2: Glass stars\n[00:12.00][tr:de]Gläserne Sterne\n[00:12.00][00:14.00]chorus\n";

// A head's translations share one language string, which comes again after
// every main line (whose language is null).
const std::string kTtml =
    "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\" "
    "xmlns:itunes=\"http://music.apple.com/lyric-ttml-internal\"><head><metadata>"
    "<ttm:agent type=\"person\" xml:id=\"v1\"><ttm:name>Ada</ttm:name></ttm:agent>"
    "<iTunesMetadata xmlns=\"http://music.apple.com/lyric-ttml-internal\"><translations><translation xml:lang=\"es\">"
    "<text for=\"L1\">Lunas</text><text for=\"L2\">Estrellas</text></translation></translations></iTunesMetadata>"
    "</metadata></head><body><div><p begin=\"1s\" end=\"2s\" itunes:key=\"L1\" ttm:agent=\"v1\">"
    "<span begin=\"1s\" end=\"1.5s\">Paper</span> <span begin=\"1.6s\" end=\"2s\">moons</span></p>"
    "<p begin=\"3s\" end=\"4s\" itunes:key=\"L2\">Glass stars</p></div></body></tt>";

// An ID3v2 SYLT body: UTF-8, milliseconds, two lines of words.
std::string sylt_body() {
  std::string b = std::string(
                      "\x03"
                      "eng"
                      "\x02\x01",
                      6) +
                  std::string(1, '\0');
  const std::pair<const char *, uint32_t> elements[] = {{"Paper ", 10000}, {"moons", 10500}, {"\nGlass", 12000}};
  for (const auto &[text, t] : elements) {
    b += text;
    b += '\0';
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>(t >> shift);
  }
  return b;
}

std::string string_of(jobject s) { return utf16_to_utf8(obj(s)); }

std::vector<Call> parse_calls(const std::string &file) {
  auto parse = [](const std::string &text, const char *encoding, jint flags) {
    const std::string name = encoding ? encoding : "";
    return Call{"nativeParse",
                [=] {
                  return Java_org_zolrc_Zolrc_nativeParse(env(), nullptr, bytes(text), encoding ? bytes(name) : nullptr,
                                                          flags);
                },
                Null::kNever,
                [=](jobject got) {
                  expect_crossed_is_the_store(
                      obj(got), zolrc_parse_as_ex(text.data(), text.size(), encoding, static_cast<uint32_t>(flags)));
                }};
  };
  return {
      parse(kDuet, nullptr, ZOLRC_PARSE_ROLES),
      parse(kDuet, "UTF-8", 0),
      parse(kTtml, nullptr, ZOLRC_FORMAT_AUTO),
      parse("", nullptr, 0),
      {"nativeParse of null", [] { return Java_org_zolrc_Zolrc_nativeParse(env(), nullptr, nullptr, nullptr, 0); },
       Null::kNever, [](jobject got) { expect_crossed_is_the_store(obj(got), ZOLRC_ERR_NULL); }},
      {"nativeParseFile",
       [file, utf8 = std::string("UTF-8")] {
         return Java_org_zolrc_Zolrc_nativeParseFile(env(), nullptr, bytes(file), bytes(utf8), ZOLRC_PARSE_ROLES);
       },
       Null::kNever,
       [file](jobject got) {
         expect_crossed_is_the_store(obj(got), zolrc_parse_file_ex(file.c_str(), "UTF-8", ZOLRC_PARSE_ROLES));
       }},
      {"nativeParseSylt",
       [b = sylt_body()] { return Java_org_zolrc_Zolrc_nativeParseSylt(env(), nullptr, bytes(b), 0, 0); }, Null::kNever,
       [b = sylt_body()](jobject got) {
         expect_crossed_is_the_store(obj(got), zolrc_parse_sylt(b.data(), b.size(), 0, 0));
       }},
  };
}

std::vector<Call> string_calls(const std::string &file) {
  // Null, with no exception, where the writer cannot write the result or
  // runs out of memory; a text, the writer's of the whole parse.
  // target: the format written (a ZOLRC_FORMAT_* value), with the writer's flags.
  auto write = [](jint kind, const std::string &input, jint flags, jint target, jint write_flags,
                  const char *expected_start) {
    return Call{
        "nativeWrite",
        [=] {
          return Java_org_zolrc_Zolrc_nativeWrite(env(), nullptr, kind, bytes(input), nullptr, flags, 0, target,
                                                  write_flags);
        },
        Null::kOutOfMemory,
        [=](jobject got) {
          if (kind == 2)
            zolrc_parse_sylt(input.data(), input.size(), 0, static_cast<uint32_t>(flags));
          else
            zolrc_parse_ex(input.data(), input.size(), static_cast<uint32_t>(flags));
          const char *text = zolrc_result_format(static_cast<uint32_t>(target), static_cast<uint32_t>(write_flags));
          ASSERT_NE(text, nullptr);
          EXPECT_EQ(string_of(got), text);
          EXPECT_EQ(string_of(got).rfind(expected_start, 0), 0u) << string_of(got);
        }};
  };
  const std::string title = "03 - Song (feat. X) [Live]";
  const std::string long_title = std::string(600, 'a') + " \xF0\x9F\x98\x80 (Live)";
  return {
      write(0, kTtml, ZOLRC_FORMAT_AUTO, ZOLRC_FORMAT_TTML, 0, "<?xml"),  // longer than the stack buffer: on the heap
      write(0, kTtml, ZOLRC_FORMAT_AUTO, ZOLRC_FORMAT_TTML, ZOLRC_TTML_INLINE, "<?xml"),
      write(0, kDuet, ZOLRC_PARSE_ROLES, ZOLRC_FORMAT_SRT, 0, "1\n00:00:10,000 --> "),
      write(2, sylt_body(), 0, ZOLRC_FORMAT_SRT, 0, "1\n00:00:10,000 --> "),
      {"nativeWrite of a file",
       [file, utf8 = std::string("UTF-8")] {
         return Java_org_zolrc_Zolrc_nativeWrite(env(), nullptr, 1, bytes(file), bytes(utf8), ZOLRC_PARSE_ROLES, 0,
                                                 ZOLRC_FORMAT_SRT, 0);
       },
       Null::kOutOfMemory,
       [file](jobject got) {
         zolrc_parse_file_ex(file.c_str(), "UTF-8", ZOLRC_PARSE_ROLES);
         EXPECT_EQ(string_of(got), zolrc_result_srt(0));
       }},
      {"nativeWrite of null",
       [] { return Java_org_zolrc_Zolrc_nativeWrite(env(), nullptr, 0, nullptr, nullptr, 0, 0, ZOLRC_FORMAT_TTML, 0); },
       Null::kOutOfMemory,
       [](jobject got) {
         zolrc_parse(nullptr, 0);
         EXPECT_EQ(string_of(got), zolrc_result_ttml(0));
       }},
      {"nativeWrite of a null SYLT body",
       [] { return Java_org_zolrc_Zolrc_nativeWrite(env(), nullptr, 2, nullptr, nullptr, 0, 0, ZOLRC_FORMAT_SRT, 0); },
       Null::kOutOfMemory,
       [](jobject got) {
         zolrc_parse_sylt(nullptr, 0, 0, 0);
         EXPECT_EQ(string_of(got), zolrc_result_srt(0));
       }},
      {"nativeWrite of what cannot be written",
       [early = std::string("[offset:5000]\n[00:01.00]early\n")] {
         return Java_org_zolrc_Zolrc_nativeWrite(env(), nullptr, 0, bytes(early), nullptr, 0, 0, ZOLRC_FORMAT_TTML, 0);
       },
       Null::kAlways, [](jobject got) { ADD_FAILURE() << string_of(got); }},
      {"nativeGuessEncoding",
       [ascii = std::string("[00:01]plain ASCII")] {
         return Java_org_zolrc_Zolrc_nativeGuessEncoding(env(), nullptr, bytes(ascii));
       },
       Null::kAlways, [](jobject got) { EXPECT_EQ(string_of(got), "UTF-8"); }},
      {"nativeCleanTitle", [title] { return Java_org_zolrc_Zolrc_nativeCleanTitle(env(), nullptr, bytes(title)); },
       Null::kNever, [](jobject got) { EXPECT_EQ(string_of(got), "Song"); }},
      {"nativeCleanTitle of nothing",
       [none = std::string()] { return Java_org_zolrc_Zolrc_nativeCleanTitle(env(), nullptr, bytes(none)); },
       Null::kNever, [](jobject got) { EXPECT_EQ(obj(got)->length, 0); }},
      {"nativeCleanTitle, long",
       [long_title] { return Java_org_zolrc_Zolrc_nativeCleanTitle(env(), nullptr, bytes(long_title)); }, Null::kNever,
       [](jobject got) { EXPECT_EQ(string_of(got), std::string(600, 'a') + " \xF0\x9F\x98\x80"); }},
      {"nativeArtists",
       [t = std::string("Song featuring Bob, Alice/Carol & Dan")] {
         return Java_org_zolrc_Zolrc_nativeArtists(env(), nullptr, bytes(t));
       },
       Null::kNever,
       [](jobject got) {
         std::vector<std::string> names;
         for (jsize k = 0; k < obj(got)->length; ++k)
           names.push_back(utf16_to_utf8(static_cast<Obj **>(obj(got)->data)[k]));
         EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Alice", "Carol", "Dan"}));
       }},
  };
}

std::string temp_song() {
  char path[] = "/tmp/zolrc-jni-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, kDuet.data(), kDuet.size()), static_cast<ssize_t>(kDuet.size()));
  close(fd);
  return path;
}

TEST_F(Jni, EveryFailedJniCallReachesJava) {
  const std::string file = temp_song();
  for (bool throws : {false, true}) {
    g_critical_throws = throws;
    for (const Call &c : parse_calls(file)) sweep_jni(c);
  }
  g_critical_throws = false;
  for (const Call &c : string_calls(file)) sweep_jni(c);
  remove(file.c_str());
}

#ifdef ZOLRC_FAULT_MALLOC
TEST_F(Jni, EveryFailedMallocReachesJava) {
  const std::string file = temp_song();
  for (const Call &c : parse_calls(file)) sweep_malloc(c);
  for (const Call &c : string_calls(file)) sweep_malloc(c);
  remove(file.c_str());
}
#endif

// A string that ends inside a character becomes what Java's own decoder
// makes of it (new String(bytes, UTF_8), whose answers these are): the
// middle of a text is checked on the JVM against that decoder itself.
TEST_F(Jni, ATextCutInsideACharacter) {
  const struct {
    std::string tail;
    std::vector<jchar> units;
  } cases[] = {
      {"\xC3", {0xFFFD}},
      {"\xE2\x82", {0xFFFD}},
      {"\xE0\xA0", {0xFFFD}},
      {"\xE0\x80", {0xFFFD, 0xFFFD}},
      {"\xED\xA0", {0xFFFD}},
      {"\xF0\x9F\x98", {0xFFFD}},
      {"\xF0\x9F", {0xFFFD}},
      {"\xF4\x90", {0xFFFD, 0xFFFD}},
      {"\xF5\x80", {0xFFFD, 0xFFFD}},
      {"\xF0\x9F"
       "A",
       {0xFFFD, 'A'}},
      {"\xE2", {0xFFFD}},
      {"\xF0", {0xFFFD}},
      {"\xF7", {0xFFFD}},
  };
  for (const auto &c : cases) {
    const std::string title = "a" + c.tail;
    ASSERT_STREQ(zolrc_tag_clean_title(title.c_str()), title.c_str());  // the title is kept as it is
    begin(0);
    const jobject got = Java_org_zolrc_Zolrc_nativeCleanTitle(env(), nullptr, bytes(title));
    expect_clean_return(got);
    ASSERT_NE(got, nullptr);
    std::vector<jchar> units(static_cast<const jchar *>(obj(got)->data),
                             static_cast<const jchar *>(obj(got)->data) + obj(got)->length);
    std::vector<jchar> expected = {'a'};
    expected.insert(expected.end(), c.units.begin(), c.units.end());
    EXPECT_EQ(units, expected) << title;
  }
}

// The library's loading: a JNIEnv not to be had, the result class or its
// method not found, no global reference: the load fails, and says so.
TEST_F(Jni, LoadingFailsWhereTheJvmFails) {
  for (long k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " failing");
    begin(k);
    const jint got = JNI_OnLoad(&g_vm, nullptr);
    expect_clean_return(nullptr);
    if (!g_jvm.injected) {
      EXPECT_EQ(got, JNI_VERSION_1_6);
      break;
    }
    EXPECT_EQ(got, JNI_ERR);
  }
}

// Detection touches no JVM object but the bytes; null is none.
TEST_F(Jni, DetectionAndTheBenchmark) {
  begin(0);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetect(env(), nullptr, bytes("x [00:01] y")), JNI_TRUE);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetect(env(), nullptr, nullptr), JNI_FALSE);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetect(env(), nullptr, bytes(std::string(20000, 'x') + "[00:01]")), JNI_FALSE);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetectFormat(env(), nullptr, bytes(kTtml)), ZOLRC_FORMAT_TTML);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetectFormat(env(), nullptr, bytes(std::string(20000, 'x'))), -1);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetectFormat(env(), nullptr, nullptr), -1);
  const std::string lrc = "[00:01.00]a line\n";
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetectFormatNamed(env(), nullptr, bytes(lrc), bytes(std::string("a.eslrc"))),
            ZOLRC_FORMAT_ESLRC);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetectFormatNamed(env(), nullptr, bytes(lrc), bytes(std::string("a.xml"))),
            ZOLRC_FORMAT_LRC);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeDetectFormatNamed(env(), nullptr, bytes(lrc), nullptr), ZOLRC_FORMAT_LRC);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeGuessEncoding(env(), nullptr, nullptr), nullptr);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeGuessEncoding(env(), nullptr, bytes(std::string("\x81\xFF\x80\0\x9F", 5))),
            nullptr);  // nothing fits
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeCleanTitle(env(), nullptr, nullptr), nullptr);
  EXPECT_EQ(Java_org_zolrc_Zolrc_nativeArtists(env(), nullptr, nullptr), nullptr);
  const jobjectArray songs = objects({bytes(kDuet), bytes("[00:01]a")});
  EXPECT_GE(Java_org_zolrc_Zolrc_nativeTimeParse(env(), nullptr, songs, 2), 0);
  expect_clean_return(nullptr);
  EXPECT_EQ(g_jvm.pending, nullptr);
#ifdef ZOLRC_FAULT_MALLOC
  // The benchmark's own copies: out of memory is an OutOfMemoryError.
  for (fault::Mode mode : {fault::Mode::kOnce, fault::Mode::kFromThenOn}) {
    for (long n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      begin(0);
      const jobjectArray two = objects({bytes(kDuet), bytes("[00:01]a")});
      fault::arm(n, mode);
      const jlong ns = Java_org_zolrc_Zolrc_nativeTimeParse(env(), nullptr, two, 1);
      const bool failed = fault::disarm();
      expect_clean_return(nullptr);
      EXPECT_EQ(ns < 0, g_jvm.pending != nullptr);
      zolrc_clear();
      EXPECT_EQ(fault::live(), 0u);
      if (!failed) break;
    }
  }
#endif
}

#ifdef ZOLRC_TEST_AUDIO
std::string fixture(const char *name) { return std::string(ZOLRC_SOURCE_DIR) + "/tests/audio/" + name; }

std::string read_file(const std::string &path) {
  std::string out;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  fclose(f);
  return out;
}

// What crossed is the tag reader's list, payload by payload.
void expect_payloads(jobject got, int status) {
  Obj **parts = static_cast<Obj **>(obj(got)->data);
  ASSERT_EQ(obj(got)->length, 3);
  const jint *v = static_cast<const jint *>(parts[0]->data);
  Obj **strings = static_cast<Obj **>(parts[1]->data);
  Obj **sylt = static_cast<Obj **>(parts[2]->data);
  auto str = [](const Obj *b) {
    return std::string(static_cast<const char *>(b->data), static_cast<size_t>(b->length));
  };
  EXPECT_EQ(v[0], status);
  ASSERT_EQ(v[1], zolrc_audio_count());
  EXPECT_EQ(v[2], zolrc_audio_duration_ms());
  EXPECT_EQ(v[3], zolrc_audio_frame_us());
  EXPECT_EQ(v[4], zolrc_audio_best());
  EXPECT_EQ(str(strings[0]), zolrc_audio_error());
  for (int32_t k = 0; k < v[1]; ++k) {
    EXPECT_EQ(v[5 + 2 * k], zolrc_audio_kind(k));
    EXPECT_EQ(v[6 + 2 * k], zolrc_audio_synced(k));
    EXPECT_EQ(str(strings[1 + 4 * k]), zolrc_audio_key(k));
    EXPECT_EQ(str(strings[2 + 4 * k]), zolrc_audio_lang(k));
    EXPECT_EQ(str(strings[3 + 4 * k]), zolrc_audio_desc(k));
    EXPECT_EQ(str(strings[4 + 4 * k]), zolrc_audio_text(k));
    size_t len = 0;
    const void *body = zolrc_audio_sylt(k, &len);
    ASSERT_EQ(sylt[k] != nullptr, body != nullptr);
    if (body) {
      EXPECT_EQ(str(sylt[k]), std::string(static_cast<const char *>(body), len));
    }
  }
}

std::vector<Call> audio_calls() {
  const std::string song = fixture("sylt-uslt.mp3"), missing = fixture("missing.mp3");
  return {
      {"AudioNative.open", [song] { return Java_org_zolrc_AudioNative_open(env(), nullptr, bytes(song)); },
       Null::kNever, [song](jobject got) { expect_payloads(got, zolrc_audio_open(song.c_str())); }},
      {"AudioNative.open of a missing file",
       [missing] { return Java_org_zolrc_AudioNative_open(env(), nullptr, bytes(missing)); }, Null::kNever,
       [missing](jobject got) { expect_payloads(got, zolrc_audio_open(missing.c_str())); }},
      {"AudioNative.openBytes",
       [b = read_file(song)] { return Java_org_zolrc_AudioNative_openBytes(env(), nullptr, bytes(b)); }, Null::kNever,
       [b = read_file(song)](jobject got) { expect_payloads(got, zolrc_audio_open_bytes(b.data(), b.size())); }},
      {"AudioNative.openBytes of nothing",
       [none = std::string()] { return Java_org_zolrc_AudioNative_openBytes(env(), nullptr, bytes(none)); },
       Null::kNever, [](jobject got) { expect_payloads(got, zolrc_audio_open_bytes("", 0)); }},
  };
}

TEST_F(Jni, TheTagReadersFailedJniCallsReachJava) {
  for (const Call &c : audio_calls()) sweep_jni(c);
#ifdef ZOLRC_FAULT_MALLOC
  // Only the glue's own copy of the path: TagLib is not safe against running
  // out of memory (zolrc_audio.h), so its allocations are not made to fail.
  sweep_malloc(audio_calls()[0], 1);
#endif
}
#endif

}  // namespace
