// Meaning of LRC tags: time tags, metadata and the offset.
#ifndef ZOLRC_PARSE_H
#define ZOLRC_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include "store.h"

namespace zolrc {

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

// Clears the store and parses into it, with ZOLRC_PARSE_* flags; records and
// returns the status. zolrc_parse is parse_text with no flags.
int parse_text(const char *text, size_t len, uint32_t flags);

// qsort comparator over LyricLine: start time, then order in the text.
int lyric_cmp(const void *a, const void *b);

}  // namespace zolrc

#endif
