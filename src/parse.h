// Meaning of LRC tags: time tags, metadata and the offset.
#ifndef ZOLRC_PARSE_H
#define ZOLRC_PARSE_H

#include <stddef.h>

namespace zolrc {

// Reads an unsigned decimal number (digits, optionally '.' and more digits)
// spanning exactly n bytes. Rejects anything else, and a number without digits.
[[nodiscard]] bool parse_decimal(const char *s, size_t n, double *value);

// qsort comparator over LyricLine: start time, then order in the text.
int lyric_cmp(const void *a, const void *b);

}  // namespace zolrc

#endif
