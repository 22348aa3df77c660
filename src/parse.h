// Meaning of LRC tags: time tags, metadata and the offset.
#ifndef ZOLRC_PARSE_H
#define ZOLRC_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include "store.h"

namespace zolrc {

// Reads an unsigned decimal number (digits, optionally '.' and more digits)
// spanning exactly n bytes. Rejects anything else, and a number without digits.
[[nodiscard]] bool parse_decimal(const char *s, size_t n, double *value);

// Milliseconds of a time tag (digits ':' decimal) of n bytes: the nearest
// millisecond, halves upward, capped at INT32_MAX. False for any other tag.
// time_tag_ms takes a faster path for the common forms; both give the same.
[[nodiscard]] bool time_tag_ms(const char *tag, size_t n, int32_t *ms);
[[nodiscard]] bool time_tag_ms_exact(const char *tag, size_t n, int32_t *ms);

// Up to this many lines are sorted with room on the stack.
constexpr size_t kSortOnStack = 256;

// From this many lines on, the sort is a radix sort.
constexpr size_t kRadixFrom = 2048;

// Sorts lines into the result's order (start, then order in the text); they
// must come in the order of the text, seq counting from 0. Beyond
// kSortOnStack lines it needs `scratch` (aligned as malloc aligns) of a line
// per line, better a key and a line below kRadixFrom lines, and takes a
// slower sort needing no memory without it.
void sort_lines(LyricLine *lines, size_t n, void *scratch, size_t scratch_bytes);

// The lenient reading of a three-field tag (digits ':' digits ':' digits,
// perhaps '.' and digits): with a fraction, hours:minutes:seconds; without,
// minutes:seconds:hundredths when the last field has two digits, else
// hours:minutes:seconds. The rounding and cap of time_tag_ms. *style tells
// which reading it was.
enum { kHoursWithFraction = 0, kColonHundredths = 1, kHours = 2 };
[[nodiscard]] bool lenient_time_ms(const char *tag, size_t n, int32_t *ms, int *style);

// Clears the store and parses into it, with ZOLRC_PARSE_* flags; records and
// returns the status. zolrc_parse is parse_text with no flags.
int parse_text(const char *text, size_t len, uint32_t flags);

// qsort comparator over LyricLine: start time, then order in the text.
int lyric_cmp(const void *a, const void *b);

}  // namespace zolrc

#endif
