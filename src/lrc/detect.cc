// Content detection: does the start of a buffer hold a tag that an LRC file
// would hold? A test of its own, independent of the parser, reading nothing
// but its arguments, so that it may run at any time on any thread.
#include <stddef.h>
#include <string.h>

#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

constexpr size_t kWindow = 8192;

const char *const meta_prefixes[] = {"ti:", "ar:", "al:", "by:", "offset:", nullptr};

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// digits ':' digits ['.' digits*] ']' from j on, all inside the window.
bool time_tag_at(const unsigned char *w, size_t j, size_t n) {
  const size_t minutes = j;
  while (j < n && is_digit(w[j])) ++j;
  if (j == minutes || j >= n || w[j] != ':') return false;
  const size_t seconds = ++j;
  while (j < n && is_digit(w[j])) ++j;
  if (j == seconds || j >= n) return false;
  if (w[j] == '.') {
    ++j;
    while (j < n && is_digit(w[j])) ++j;
  }
  return j < n && w[j] == ']';
}

struct Scan {
  const unsigned char *w;
  size_t n;
  // The first ']', CR or LF at or after the last position asked for. Positions
  // only grow, so the answer carries over and the whole walk stays linear.
  size_t next_stop = 0;
  bool stop_known = false;

  size_t stop_from(size_t k) {
    if (!stop_known || next_stop < k) {
      next_stop = k;
      while (next_stop < n && w[next_stop] != ']' && w[next_stop] != '\r' && w[next_stop] != '\n') ++next_stop;
      stop_known = true;
    }
    return next_stop;
  }

  bool meta_tag_at(size_t j) {
    for (const char *const *p = meta_prefixes; *p; ++p) {
      size_t k = j;
      const char *c = *p;
      for (; *c && k < n; ++c, ++k) {
        unsigned char b = w[k];
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (b != static_cast<unsigned char>(*c)) break;
      }
      if (*c) continue;  // a mismatch, or the window ended inside the prefix
      const size_t stop = stop_from(k);
      return stop < n && w[stop] == ']';  // the prefixes are distinct: no other can match here
    }
    return false;
  }
};

}  // namespace

}  // namespace zolrc

extern "C" ZOLRC_API int zolrc_detect(const char *text, size_t len) noexcept {
  using namespace zolrc;
  if (!text || len < 3) return 0;
  const unsigned char *w = reinterpret_cast<const unsigned char *>(text);
  if (w[0] == 0xEF && w[1] == 0xBB && w[2] == 0xBF) {
    w += 3;
    len -= 3;
    if (len < 3) return 0;
  }
  Scan scan{w, len < kWindow ? len : kWindow};
  // Every '[' except in the window's last two bytes.
  const unsigned char *end = w + scan.n - 2;
  for (const unsigned char *p = w; p < end; ++p) {
    p = static_cast<const unsigned char *>(memchr(p, '[', static_cast<size_t>(end - p)));
    if (!p) break;
    const size_t i = static_cast<size_t>(p - w);
    if (time_tag_at(w, i + 1, scan.n) || scan.meta_tag_at(i + 1)) return 1;
  }
  return 0;
}
