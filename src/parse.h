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

// Scratch for sorting up to kSortOnStack lines without the heap: a 64-bit key
// per line, then a copy of the lines. Aligned for both, whatever the target's
// alignment of either is (on 32-bit ARM a line needs 4 bytes, a key 8).
constexpr size_t kSortOnStack = 256;
// (One alignas with the larger value: GCC 12 for ARM keeps only the last of
// two alignas(type) specifiers.)
struct alignas(alignof(uint64_t) > alignof(LyricLine) ? alignof(uint64_t) : alignof(LyricLine)) SortScratch {
  unsigned char bytes[kSortOnStack * (sizeof(uint64_t) + sizeof(LyricLine))];
};

// qsort comparator over LyricLine: start time, then order in the text.
int lyric_cmp(const void *a, const void *b);

}  // namespace zolrc

#endif
