// Which scan the tokenizer uses: the fastest the build has, unless a test or
// the benchmark asks for another.
#include "scan.h"

namespace zolrc {

namespace {

constexpr int best_scan() {
#if defined(__SSE2__)
  return kScanSse2;
#elif defined(ZOLRC_SCAN_NEON)
  return kScanNeon;
#elif defined(ZOLRC_SCAN_WORDS)
  return kScanWords;
#else
  return kScanBytes;
#endif
}

}  // namespace

constinit int g_scan = best_scan();

bool scan_available(int path) {
  switch (path) {
    case kScanBytes:
      return true;
#if defined(__SSE2__)
    case kScanSse2:
      return true;
#endif
#if defined(ZOLRC_SCAN_NEON)
    case kScanNeon:
      return true;
#endif
#if defined(ZOLRC_SCAN_WORDS)
    case kScanWords:
      return true;
#endif
    default:
      return false;
  }
}

bool set_scan(int path) {
  if (path < 0) path = best_scan();
  if (!scan_available(path)) return false;
  g_scan = path;
  return true;
}

}  // namespace zolrc
