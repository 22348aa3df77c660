// Inline word timings: the stamps inside line texts, cut into words.
#ifndef ZOLRC_WORDS_H
#define ZOLRC_WORDS_H

namespace zolrc {

// Cuts the texts of the line table, in input order and with the offset
// applied, into g_words. False when memory runs out, with g_words left empty.
[[nodiscard]] bool build_words();

// Points each line at its text's words, once the table is sorted.
void index_words();

}  // namespace zolrc

#endif
