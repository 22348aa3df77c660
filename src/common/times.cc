// Every time form the engine reads: time tags and word stamps ([01:23.45]),
// the lenient three-field forms, and the decimal numbers inside them and in
// the offset. The tokenizer, the interpretation and the word cutter all read
// times here, and so will other formats' readers.
//
// Time arithmetic is IEEE double in a fixed order of operations; the engine
// is built with floating-point contraction off so that no compiler fuses a
// multiply and an add, which would move rare results by a millisecond.
// TTML's times are integers throughout: its frame rates (24 x 1000/1001) have
// no exact double, and a half millisecond there must still go up.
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
  // mm:ss.xx and mm:ss.xxx, the forms of nearly every file, by position.
  if ((n == 8 || n == 9) && tag[2] == ':' && tag[5] == '.') {
    const auto digit = [tag](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(tag[i])) - '0'; };
    const unsigned m0 = digit(0), m1 = digit(1), s0 = digit(3), s1 = digit(4), f0 = digit(6), f1 = digit(7);
    const unsigned f2 = n == 9 ? digit(8) : 0;
    if (m0 <= 9 && m1 <= 9 && s0 <= 9 && s1 <= 9 && f0 <= 9 && f1 <= 9 && f2 <= 9) {
      *ms = static_cast<int32_t>((m0 * 10 + m1) * 60000 + (s0 * 10 + s1) * 1000 + f0 * 100 + f1 * 10 + f2);
      return true;
    }
  }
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

namespace {

// "00" to "99": two digits a copy.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

inline char *put_pair(char *w, uint32_t v) {
  memcpy(w, kPairs + 2 * v, 2);
  return w + 2;
}

}  // namespace

char *put_stamp(char *w, int32_t ms) {
  // By hand: readers write a stamp a word, and printf is most of that.
  const uint32_t u = static_cast<uint32_t>(ms);
  const uint32_t m = u / 60000, rest = u - m * 60000, sec = rest / 1000, f = rest - sec * 1000;
  *w++ = '<';
  if (m < 100) {
    w = put_pair(w, m);
  } else {
    char digits[12];
    int n = 0;
    for (uint32_t v = m; v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) *w++ = digits[--n];
  }
  *w++ = ':';
  w = put_pair(w, sec);
  *w++ = '.';
  const uint32_t tens = f / 10, last = f - tens * 10;
  w = put_pair(w, tens);
  if (last) *w++ = static_cast<char>('0' + last);
  *w++ = '>';
  return w;
}

namespace {

// A run of digits as a number, saturating far above any time there is.
struct Digits {
  int64_t value;
  size_t count;
};

Digits read_digits(const char *s, size_t n, size_t *i) {
  Digits d{0, 0};
  while (*i < n && is_digit(s[*i])) {
    if (d.value < 1000000000000LL) d.value = d.value * 10 + (s[*i] - '0');
    ++*i, ++d.count;
  }
  return d;
}

// The digits after a point, as numerator over 10^k with k at most 9 (later
// digits are too small to move a millisecond of a time in seconds, save at an
// exact half; frames and ticks are read to the same nine). For sub-frames,
// num is their count.
struct Fraction {
  int64_t num = 0;
  int64_t den = 1;
};

bool read_fraction(const char *s, size_t n, size_t *i, Fraction *f) {
  if (*i >= n || s[*i] != '.') return true;
  ++*i;
  const size_t from = *i;
  while (*i < n && is_digit(s[*i])) {
    if (*i - from < 9) {
      f->num = f->num * 10 + (s[*i] - '0');
      f->den *= 10;
    }
    ++*i;
  }
  return *i > from;
}

int32_t capped(int64_t ms) { return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms); }

// whole * scale + fraction * scale, exactly, rounded half up; scale is an
// integer number of milliseconds.
int32_t scaled(int64_t whole, const Fraction &f, int64_t scale) {
  if (whole > INT32_MAX / scale + 1) return INT32_MAX;
  const int64_t part = (2 * f.num * scale + f.den) / (2 * f.den);
  return capped(whole * scale + part);
}

// An unsigned number of six 32-bit limbs, least significant first: room for
// a frame or tick count times every rate there is, so that such a time is one
// exact division. Each operation keeps within the room by the callers' bounds.
struct Wide {
  uint32_t limb[6] = {};
};

Wide wide(uint64_t v) {
  Wide w;
  w.limb[0] = static_cast<uint32_t>(v);
  w.limb[1] = static_cast<uint32_t>(v >> 32);
  return w;
}

void mul(Wide &w, uint32_t m) {
  uint64_t carry = 0;
  for (uint32_t &l : w.limb) {
    const uint64_t t = static_cast<uint64_t>(l) * m + carry;
    l = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
}

void add(Wide &w, const Wide &x) {
  uint64_t carry = 0;
  for (int i = 0; i < 6; ++i) {
    const uint64_t t = static_cast<uint64_t>(w.limb[i]) + x.limb[i] + carry;
    w.limb[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
}

void divide(Wide &w, uint32_t d) {
  uint64_t rest = 0;
  for (int i = 5; i >= 0; --i) {
    const uint64_t t = rest << 32 | w.limb[i];
    w.limb[i] = static_cast<uint32_t>(t / d);
    rest = t % d;
  }
}

// The digits s[from, to) as a number; past 34 significant digits, 10^34,
// which every rate there is makes a time beyond INT32_MAX ms.
Wide wide_digits(const char *s, size_t from, size_t to) {
  while (from < to && s[from] == '0') ++from;
  Wide w;
  if (to - from > 34) {
    w = wide(1);
    for (int k = 0; k < 34; ++k) mul(w, 10);
    return w;
  }
  for (size_t i = from; i < to; ++i) {
    mul(w, 10);
    add(w, wide(static_cast<uint64_t>(s[i] - '0')));
  }
  return w;
}

// num / (den[0] * ... * den[n-1]) to the nearest whole, halves up, capped at
// INT32_MAX: (2 num + D) / 2D, divided one factor at a time, which floors as
// one division by their product would.
int32_t rounded_ratio(Wide num, const uint32_t *den, int n) {
  Wide d = wide(1);
  for (int k = 0; k < n; ++k) mul(d, den[k]);
  mul(num, 2);
  add(num, d);
  divide(num, 2);
  for (int k = 0; k < n; ++k) divide(num, den[k]);
  for (int i = 1; i < 6; ++i) {
    if (num.limb[i]) return INT32_MAX;
  }
  return num.limb[0] > INT32_MAX ? INT32_MAX : static_cast<int32_t>(num.limb[0]);
}

// A count (whole + f, whole at most 10^34, f.den at most 10^9) of units of
// which `per` go in a second, per = rate[0] * ... / per_den: in milliseconds.
int32_t count_ms(const Wide &whole, const Fraction &f, uint32_t per_den, const uint32_t *rate, int n) {
  Wide num = whole;
  mul(num, static_cast<uint32_t>(f.den));
  add(num, wide(static_cast<uint64_t>(f.num)));
  mul(num, 1000);
  mul(num, per_den);
  uint32_t den[4] = {static_cast<uint32_t>(f.den)};
  for (int k = 0; k < n; ++k) den[k + 1] = rate[k];
  return rounded_ratio(num, den, n + 1);
}

}  // namespace

bool ttml_time_ms(const char *s, size_t n, const TtmlRates &rates, int32_t *ms) {
  // HH:MM:SS.mmm, as written by Apple and by the writer, in integers.
  if (n == 12 && s[2] == ':' && s[5] == ':' && s[8] == '.') {
    static constexpr int kAt[9] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
    int32_t d[9];
    bool digits = true;
    for (int k = 0; k < 9; ++k) {
      d[k] = s[kAt[k]] - '0';
      digits = digits && d[k] >= 0 && d[k] <= 9;
    }
    if (digits) {
      *ms = (((d[0] * 10 + d[1]) * 60 + d[2] * 10 + d[3]) * 60 + d[4] * 10 + d[5]) * 1000 + d[6] * 100 + d[7] * 10 + d[8];
      return true;
    }
  }
  while (n > 0 && (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')) ++s, --n;
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r')) --n;
  size_t i = 0;
  Digits fields[4];
  size_t starts[4];
  int count = 0;
  Fraction f;
  for (;;) {
    starts[count] = i;
    fields[count] = read_digits(s, n, &i);
    if (fields[count++].count == 0) return false;
    if (i < n && s[i] == ':' && count < 4) {
      ++i;
      continue;
    }
    break;
  }
  if (!read_fraction(s, n, &i, &f)) return false;
  if (count > 1) {
    // Clock times: the last field may carry a fraction, frames their sub-frames.
    if (i != n) return false;
    int64_t seconds = 0;
    for (int k = 0; k < (count == 4 ? 3 : count); ++k) {
      seconds = seconds * 60 + fields[k].value;
      if (seconds > INT32_MAX) return *ms = INT32_MAX, true;
    }
    if (count < 4) return *ms = scaled(seconds, f, 1000), true;
    // Sub-frames are a count, not a fraction: "01.1" is a frame and a sub-frame.
    const uint32_t frame[2] = {rates.frame_rate, rates.multiplier_num};
    const Fraction sub{f.num, rates.sub_frame_rate};
    const int32_t frames = count_ms(wide_digits(s, starts[3], starts[3] + fields[3].count), sub, rates.multiplier_den, frame, 2);
    return *ms = capped(seconds * 1000 + frames), true;
  }
  // One number: an offset time with its metric, or seconds as lyric files write them.
  const int64_t whole = fields[0].value;
  const size_t rest = n - i;
  if (rest == 0) return *ms = scaled(whole, f, 1000), true;
  const char *m = s + i;
  if (rest == 2 && m[0] == 'm' && m[1] == 's') return *ms = scaled(whole, f, 1), true;
  if (rest != 1) return false;
  const uint32_t frame[2] = {rates.frame_rate, rates.multiplier_num};
  const uint32_t sub_frame[3] = {rates.frame_rate, rates.multiplier_num, rates.sub_frame_rate};
  switch (m[0]) {
    case 'h': return *ms = scaled(whole, f, 3600000), true;
    case 'm': return *ms = scaled(whole, f, 60000), true;
    case 's': return *ms = scaled(whole, f, 1000), true;
    case 'f': return *ms = count_ms(wide_digits(s, 0, fields[0].count), f, rates.multiplier_den, frame, 2), true;
    case 't':
      if (!rates.ticks_are_sub_frames) return *ms = count_ms(wide_digits(s, 0, fields[0].count), f, 1, &rates.tick_rate, 1), true;
      return *ms = count_ms(wide_digits(s, 0, fields[0].count), f, rates.multiplier_den, sub_frame, 3), true;
    default: return false;
  }
}

}  // namespace zolrc
