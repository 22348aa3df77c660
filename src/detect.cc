// Content detection: does the start of a buffer hold a tag that an LRC file
// would hold? A test of its own, independent of the parser, reading nothing
// but its arguments, so that it may run at any time on any thread.
#include <stddef.h>
#include <string.h>

#include "formats.h"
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

namespace {

bool xml_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters of an XML name's part before a colon; bytes of UTF-8 count
// as letters.
bool name_start(unsigned char c) { return ((c | 32) >= 'a' && (c | 32) <= 'z') || c == '_' || c >= 0x80; }
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Whether t[i, n) names a tt element, with or without a prefix, followed by
// one of `after`.
bool tt_name(const char *t, size_t i, size_t n, const char *after) {
  size_t j = i;
  if (j < n && name_start(static_cast<unsigned char>(t[j]))) {
    while (j < n && name_char(static_cast<unsigned char>(t[j]))) ++j;
    i = j < n && t[j] == ':' ? j + 1 : i;
  }
  return n - i >= 3 && t[i] == 't' && t[i + 1] == 't' && strchr(after, t[i + 2]) && t[i + 2] != '\0';
}

// The end of the first `close` at or after i, or 0 when t[i, n) has none.
size_t past(const char *t, size_t i, size_t n, const char *close, size_t k) {
  for (; n - i >= k; ++i) {
    if (memcmp(t + i, close, k) == 0) return i + k;
  }
  return 0;
}

// Whether the markup at t[0, n) opens a TTML document: an XML declaration, or
// past comments, processing instructions and blanks, a tt root element or a
// document type declaration of one (which the reader then refuses).
bool ttml_start(const char *t, size_t n) {
  if (n >= 5 && memcmp(t, "<?xml", 5) == 0) return true;
  size_t i = 0;
  for (;;) {
    while (i < n && xml_blank(t[i])) ++i;
    size_t next = 0;
    if (n - i >= 4 && memcmp(t + i, "<!--", 4) == 0)
      next = past(t, i + 4, n, "-->", 3);
    else if (n - i >= 2 && t[i] == '<' && t[i + 1] == '?')
      next = past(t, i + 2, n, "?>", 2);
    else
      break;
    if (next == 0) return false;  // open past the window: nothing to tell
    i = next;
  }
  if (n - i >= 10 && memcmp(t + i, "<!DOCTYPE", 9) == 0 && xml_blank(t[i + 9])) {
    i += 10;
    while (i < n && xml_blank(t[i])) ++i;
    return tt_name(t, i, n, " \t\r\n[>");
  }
  return i < n && t[i] == '<' && tt_name(t, i + 1, n, " \t\r\n/>");
}

// The line at *at (its end left out), and *at moved past its line end.
size_t line_at(const char *t, size_t len, size_t *at) {
  const size_t from = *at;
  size_t i = from;
  while (i < len && t[i] != '\n' && t[i] != '\r') ++i;
  size_t next = i;
  if (next < len && t[next] == '\r' && next + 1 < len && t[next + 1] == '\n') ++next;
  *at = next < len ? next + 1 : len;
  return i - from;
}

}  // namespace

bool zolrc::detect_ttml(const char *t, size_t n) { return ttml_start(t, n); }

// A cue number then a timing line, or a timing line first.
bool zolrc::detect_srt(const char *t, size_t n) {
  size_t at = 0;
  const char *first = t;
  const size_t first_len = line_at(t, n, &at);
  if (zolrc::srt_timing_line(first, first_len)) return true;
  if (zolrc::srt_cue_number(first, first_len) && at < n) {
    const char *second = t + at;
    const size_t second_len = line_at(t, n, &at);
    if (zolrc::srt_timing_line(second, second_len)) return true;
  }
  return false;
}
