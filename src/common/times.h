// Every time form the engine reads, in one unit.
#ifndef ZOLRC_TIMES_H
#define ZOLRC_TIMES_H

#include <stddef.h>
#include <stdint.h>

namespace zolrc {

// Reads an unsigned decimal number (digits, optionally '.' and more digits)
// spanning exactly n bytes. Rejects anything else, and a number without digits.
[[nodiscard]] bool parse_decimal(const char *s, size_t n, double *value);

// Milliseconds of a time tag (digits ':' decimal) of n bytes: the nearest
// millisecond, halves upward, capped at INT32_MAX. False for any other tag.
// time_tag_ms takes a faster path for the common forms; both give the same.
[[nodiscard]] bool time_tag_ms(const char *tag, size_t n, int32_t *ms);
[[nodiscard]] bool time_tag_ms_exact(const char *tag, size_t n, int32_t *ms);

// The lenient reading of a three-field tag (digits ':' digits ':' digits,
// perhaps '.' and digits): with a fraction, hours:minutes:seconds; without,
// minutes:seconds:hundredths when the last field has two digits, else
// hours:minutes:seconds. The rounding and cap of time_tag_ms. *style tells
// which reading it was.
enum { kHoursWithFraction = 0, kColonHundredths = 1, kHours = 2 };
[[nodiscard]] bool lenient_time_ms(const char *tag, size_t n, int32_t *ms, int *style);

// A word stamp as the LRC writer spells it: <mm:ss.xx>, or <mm:ss.xxx> when
// the milliseconds need it. Requires 0 <= ms; writes at most 24 bytes.
char *put_stamp(char *w, int32_t ms);

// The rates TTML's frame and tick times count in, from the attributes of
// its root (ttp:frameRate, ttp:frameRateMultiplier, ttp:subFrameRate,
// ttp:tickRate), with TTML's defaults for those it lacks. Whole numbers, so
// that a time in them is exact: 24 x 1000/1001 frames a second is no double.
struct TtmlRates {
  uint32_t frame_rate = 30;  // frames per second before the multiplier
  uint32_t multiplier_num = 1, multiplier_den = 1;
  uint32_t sub_frame_rate = 1;
  uint32_t tick_rate = 1;             // ticks per second, unless ticks are sub-frames
  bool ticks_are_sub_frames = false;  // a frame rate and no tick rate given
};

// A TTML time value of n bytes, blanks around it ignored: a clock time
// (h:m:s, h:m:s.fraction, h:m:s:frames[.subframes]), an offset time (a
// decimal and h, m, s, ms, f or t), or a lyric file's m:s[.fraction],
// s[.fraction] or h:m:s.fraction with fields of any width. The nearest
// millisecond, halves up, capped at INT32_MAX, of the value with a fraction
// read to its ninth digit. False for anything else.
[[nodiscard]] bool ttml_time_ms(const char *s, size_t n, const TtmlRates &rates, int32_t *ms);

}  // namespace zolrc

#endif
