// The charset detector (uchardet), behind one function.
//
// Each thread keeps one detector and resets it between texts: building one
// allocates a dozen probers, and uchardet is not safe against an allocation
// failing halfway through that (what was built is lost). Kept, a detector
// allocates nothing after its first text. uchardet allocates with new, which
// throws when memory runs out; this unit alone is built with exceptions, so
// that such a failure means "out of memory" rather than an exception
// unwinding through code built without them.
#include "detector.h"

#include <pthread.h>
#include <stdio.h>
#include <uchardet/uchardet.h>

namespace zolrc {

namespace {

pthread_key_t g_key;
pthread_once_t g_once = PTHREAD_ONCE_INIT;
bool g_have_key = false;

void release(void *ud) { uchardet_delete(static_cast<uchardet_t>(ud)); }

void make_key() { g_have_key = pthread_key_create(&g_key, release) == 0; }

}  // namespace

Detection detect_charset(const char *text, size_t len, char *out, size_t n) {
  pthread_once(&g_once, make_key);
  if (!g_have_key) return kDetectorOutOfMemory;
  Detection result = kNoProposal;
  uchardet_t ud = static_cast<uchardet_t>(pthread_getspecific(g_key));
  try {
    if (!ud) {
      ud = uchardet_new();
      if (!ud || pthread_setspecific(g_key, ud) != 0) {
        if (ud) uchardet_delete(ud);
        return kDetectorOutOfMemory;
      }
    }
    uchardet_reset(ud);
    // uchardet_handle_data answers non-zero when it ran out of memory.
    if (uchardet_handle_data(ud, text, len) != 0) return kDetectorOutOfMemory;
    uchardet_data_end(ud);
    const char *name = uchardet_get_charset(ud);
    if (name && name[0] && static_cast<size_t>(snprintf(out, n, "%s", name)) < n) result = kProposed;
  } catch (...) {
    // uchardet throws nothing but std::bad_alloc; naming it here would export
    // the type's data from the engine, which exports nothing but its API.
    result = kDetectorOutOfMemory;
  }
  return result;
}

}  // namespace zolrc
