// Inline word timings: the stamps inside line texts, cut into words.
#ifndef ZOLRC_WORDS_H
#define ZOLRC_WORDS_H

#include <stddef.h>
#include <stdint.h>

namespace zolrc {

// The room the words of a line table take: its texts that hold a '<' (a
// text that lines share counted once), their words (a '<' each, plus one
// each) and their bytes (each text twice, with a NUL per word and one more).
struct WordsRoom {
  size_t texts;
  size_t words;
  size_t chars;
};

// Adds a text of `len` bytes with `opens` '<' in it to a tally of room.
inline void count_words_room(WordsRoom &room, size_t len, size_t opens) {
  ++room.texts;
  room.words += opens + 1;
  room.chars += 2 * len + opens + 2;
}

// Cuts the texts of the line table, in input order (before any sort) and
// with the offset applied, into g_words; lines find their words by seq. A
// reader that wrote the texts may give their room, tallied as it wrote them
// (exactly, or more), which spares a pass over them. False when memory runs
// out, with g_words left empty.
[[nodiscard]] bool build_words(const WordsRoom *room = nullptr);

struct TextWords;

// The words of line i's text, or null for a line without stamps. Requires a
// valid index.
const TextWords *line_words(int32_t i);

}  // namespace zolrc

#endif
