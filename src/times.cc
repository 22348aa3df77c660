// Every time form the engine reads: time tags and word stamps ([01:23.45]),
// the lenient three-field forms, and the decimal numbers inside them and in
// the offset. The tokenizer, the interpretation and the word cutter all read
// times here, and so will other formats' readers.
//
// Time arithmetic is IEEE double in a fixed order of operations; the engine
// is built with floating-point contraction off so that no compiler fuses a
// multiply and an add, which would move rare results by a millisecond.
#include "times.h"

#include <string.h>

#include "ascii.h"

namespace zolrc {

bool parse_decimal(const char *s, size_t n, double *value) {
  size_t i = 0;
  bool digit_seen = false;
  double v = 0.0;
  while (i < n && is_digit(s[i])) {
    v = v * 10.0 + static_cast<double>(s[i] - '0');
    digit_seen = true;
    ++i;
  }
  if (i < n && s[i] == '.') {
    ++i;
    double weight = 0.1;
    double fraction = 0.0;
    while (i < n && is_digit(s[i])) {
      fraction = fraction + static_cast<double>(s[i] - '0') * weight;
      weight = weight * 0.1;
      digit_seen = true;
      ++i;
    }
    v = v + fraction;
  }
  if (i != n || !digit_seen) return false;
  *value = v;
  return true;
}

bool time_tag_ms_exact(const char *tag, size_t n, int32_t *ms) {
  const char *colon = static_cast<const char *>(memchr(tag, ':', n));
  if (!colon || colon == tag) return false;
  for (const char *q = tag; q < colon; ++q) {
    if (!is_digit(*q)) return false;
  }
  const char *sec = colon + 1;
  const size_t sec_len = n - static_cast<size_t>(sec - tag);
  if (sec_len == 0 || memchr(sec, ':', sec_len)) return false;
  double minutes = 0.0;
  double seconds = 0.0;
  if (!parse_decimal(tag, static_cast<size_t>(colon - tag), &minutes)) return false;
  if (!parse_decimal(sec, sec_len, &seconds)) return false;
  double t = ((minutes * 60.0) * 1000.0) + (seconds * 1000.0);
  t = t + 0.5;
  if (t > 2147483647.0) t = 2147483647.0;
  *ms = static_cast<int32_t>(t);
  return true;
}

bool time_tag_ms(const char *tag, size_t n, int32_t *ms) {
  // The common forms (up to 9 digits on each side of the colon, up to three
  // after the point) in integers. Their double result is the exact whole
  // number of milliseconds give or take far less than half a millisecond,
  // so rounding it gives the same value; everything else takes the exact path.
  size_t i = 0;
  int64_t minutes = 0, seconds = 0, frac = 0;
  while (i < n && i < 9 && is_digit(tag[i])) minutes = minutes * 10 + (tag[i++] - '0');
  if (i == 0 || i >= n || tag[i] != ':') return time_tag_ms_exact(tag, n, ms);
  const size_t s0 = ++i;
  while (i < n && i - s0 < 9 && is_digit(tag[i])) seconds = seconds * 10 + (tag[i++] - '0');
  const bool whole_seconds = i > s0;
  int64_t scale = 1000;
  if (i < n && tag[i] == '.') {
    const size_t f0 = ++i;
    while (i < n && i - f0 < 3 && is_digit(tag[i])) {
      frac = frac * 10 + (tag[i++] - '0');
      scale /= 10;
    }
    if (!whole_seconds && i == f0) return time_tag_ms_exact(tag, n, ms);
  } else if (!whole_seconds) {
    return time_tag_ms_exact(tag, n, ms);
  }
  if (i != n) return time_tag_ms_exact(tag, n, ms);
  const int64_t t = minutes * 60000 + seconds * 1000 + frac * scale;
  *ms = t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t);
  return true;
}

bool lenient_time_ms(const char *tag, size_t n, int32_t *ms, int *style) {
  // Three runs of digits, split by ':', then perhaps '.' and digits.
  size_t starts[3], lens[3], i = 0;
  for (int f = 0; f < 3; ++f) {
    if (f > 0) {
      if (i >= n || tag[i] != ':') return false;
      ++i;
    }
    starts[f] = i;
    while (i < n && is_digit(tag[i])) ++i;
    lens[f] = i - starts[f];
    if (lens[f] == 0) return false;
  }
  const bool fraction = i < n && tag[i] == '.';
  if (fraction) {
    ++i;
    while (i < n && is_digit(tag[i])) ++i;
  }
  if (i != n) return false;
  double a = 0.0, b = 0.0, c = 0.0;
  if (!parse_decimal(tag + starts[0], lens[0], &a) || !parse_decimal(tag + starts[1], lens[1], &b)) return false;
  double minutes, seconds_ms;  // as the two-field rule has them: minutes, and seconds times 1000
  if (fraction) {
    if (!parse_decimal(tag + starts[2], n - starts[2], &c)) return false;
    *style = kHoursWithFraction;
    minutes = (a * 60.0) + b;
    seconds_ms = c * 1000.0;
  } else if (!parse_decimal(tag + starts[2], lens[2], &c)) {
    return false;
  } else if (lens[2] == 2) {
    *style = kColonHundredths;
    minutes = a;
    seconds_ms = (b * 1000.0) + (c * 10.0);
  } else {
    *style = kHours;
    minutes = (a * 60.0) + b;
    seconds_ms = c * 1000.0;
  }
  double t = ((minutes * 60.0) * 1000.0) + seconds_ms;
  t = t + 0.5;
  if (t > 2147483647.0) t = 2147483647.0;
  *ms = static_cast<int32_t>(t);
  return true;
}

}  // namespace zolrc
