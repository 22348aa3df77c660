// Inline word timings: the stamps inside line texts, cut into words.
#ifndef ZOLRC_WORDS_H
#define ZOLRC_WORDS_H

#include <stdint.h>

namespace zolrc {

// Cuts the texts of the line table, in input order (before any sort) and
// with the offset applied, into g_words; lines find their words by seq. False
// when memory runs out, with g_words left empty.
[[nodiscard]] bool build_words();

struct TextWords;

// The words of line i's text, or null for a line without stamps. Requires a
// valid index.
const TextWords *line_words(int32_t i);

}  // namespace zolrc

#endif
