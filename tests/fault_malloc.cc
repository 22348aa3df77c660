// Replaces malloc, calloc, realloc and free for the process. glibc routes its
// own allocations (stdio, iconv) and those of every shared library through
// these symbols, so the engine, yyjson and iconv all see the failures.
#include "fault_malloc.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace fault {
namespace {

constexpr size_t kMaxTracked = 1 << 16;
bool g_armed = false;
Mode g_mode = Mode::kOnce;
long g_countdown = 0;
bool g_failed = false;
void *g_tracked[kMaxTracked];
size_t g_tracked_count = 0;

bool should_fail() {
  if (!g_armed) return false;
  if (g_countdown > 1) {
    --g_countdown;
    return false;
  }
  if (g_countdown == 1) {
    g_countdown = g_mode == Mode::kOnce ? 0 : 1;
    g_failed = true;
    return true;
  }
  return false;
}

void track(void *p) {
  if (!g_armed || !p) return;
  if (g_tracked_count == kMaxTracked) abort();
  g_tracked[g_tracked_count++] = p;
}

void untrack(void *p) {
  if (!p) return;
  for (size_t i = g_tracked_count; i-- > 0;) {
    if (g_tracked[i] == p) {
      g_tracked[i] = g_tracked[--g_tracked_count];
      return;
    }
  }
}

}  // namespace

void arm(long n, Mode mode) {
  g_mode = mode;
  g_countdown = n;
  g_failed = false;
  g_tracked_count = 0;
  g_armed = true;
}

bool disarm() {
  g_armed = false;
  return g_failed;
}

size_t live() { return g_tracked_count; }

namespace {
enum class Read { kNormal, kShort, kShortWithError };
Read g_next_read = Read::kNormal;
}  // namespace

void short_next_read(bool error) { g_next_read = error ? Read::kShortWithError : Read::kShort; }

}  // namespace fault

// Default visibility: the build hides symbols, and these must replace libc's.
#define EXPORT __attribute__((visibility("default")))

extern "C" {

// A failure says ENOMEM in errno, as glibc's does: callers (opendir among
// them) pass it on, and code that tells running out of memory from other
// failures reads it.
EXPORT void *malloc(size_t n) {
  if (fault::should_fail()) return errno = ENOMEM, nullptr;
  void *p = __libc_malloc(n);
  fault::track(p);
  return p;
}

EXPORT void *calloc(size_t n, size_t size) {
  if (fault::should_fail()) return errno = ENOMEM, nullptr;
  void *p = __libc_calloc(n, size);
  fault::track(p);
  return p;
}

EXPORT void *realloc(void *old, size_t n) {
  if (fault::should_fail()) return errno = ENOMEM, nullptr;
  void *p = __libc_realloc(old, n);
  if (p || n == 0) fault::untrack(old);
  fault::track(p);
  return p;
}

EXPORT void free(void *p) {
  fault::untrack(p);
  __libc_free(p);
}

EXPORT size_t fread(void *buf, size_t size, size_t n, FILE *f) {
  using Fn = size_t (*)(void *, size_t, size_t, FILE *);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fread"));
  const fault::Read mode = fault::g_next_read;
  fault::g_next_read = fault::Read::kNormal;
  if (mode == fault::Read::kNormal) return real(buf, size, n, f);
  const size_t got = real(buf, size, n / 2, f);
  // Writing to a read-only stream fails and sets its error flag.
  if (mode == fault::Read::kShortWithError) fputc(0, f);
  return got;
}

}  // extern "C"
