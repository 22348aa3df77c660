// Lyricify Syllable (LYS), as Lyricify and the karaoke renderers built on
// it exchange it: a property [P], then pairs TEXT(START,DURATION) as QRC has
// them (qrc.cc reads both). A line starts at its first word and ends at its
// last word's end. P = 3 x background + side: background 0 unset (the
// bracket rule decides), 1 no, 2 yes; side 1 is voice v1, 2 voice v2, 0 none.
#include <string.h>

#include "dialect.h"
#include "formats.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

int parse_lys(const char *text, size_t len, uint32_t flags) {
  return read_pairs_text(text, len, flags, "lys", "LYS", 1);
}

bool detect_lys(const char *text, size_t n) { return dialect_shape(text, n) == kShapeLys; }

namespace {

// The side of a voice: v1 and v2 are LYS's two; any other has none.
int side_of(int32_t i) {
  const char *voice = zolrc_line_voice(i);
  if (!voice) return 0;
  return strcmp(voice, "v1") == 0 ? 1 : strcmp(voice, "v2") == 0 ? 2 : 0;
}

void write_line(Writing &o, int32_t i, bool background, List<OutWord, 32> &words) {
  // Whether a line is a background line is always said: the bracket rule
  // would take a main line of bracketed text for one.
  put_char(o, '[');
  put_number(o, 3 * (background ? 2 : 1) + side_of(i));
  put_char(o, ']');
  if (!out_words(i, true, words)) o.failed = true;
  // A line is timed by its words: one without gets a word of its whole.
  if (words.count == 0 && !list_push(words, OutWord{line_plain_text(i), g_lines.items[i].start_ms, line_end_ms(i)}))
    o.failed = true;
  for (int32_t k = 0; k < words.count; ++k) {
    const OutWord &w = words.items[k];
    put_text(o, kPairsText, w.text, nullptr, nullptr);
    put_char(o, '(');
    put_number(o, w.start);
    put_char(o, ',');
    put_number(o, static_cast<int64_t>(w.end) - w.start);
    put_char(o, ')');
  }
  put_char(o, '\n');
}

}  // namespace

// Flags are reserved.
char *write_lys_text(uint32_t) {
  Writing o{};
  return write_lines(o, nullptr, write_line);
}

}  // namespace zolrc
