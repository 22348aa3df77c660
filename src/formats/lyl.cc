// Lyricify Lines (LYL): a [type:LyricifyLines] line, then [START,END]TEXT
// lines, the second number an end rather than a duration; lines may overlap,
// and have no words.
#include "ascii.h"
#include "dialect.h"
#include "formats.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// The format's own mark, which is no other tag of the result.
bool type_tag(const char *tag) { return ascii_equal_nocase(tag, "type:LyricifyLines"); }

bool own_tag(DialectReading &, const char *tag, bool *ok) {
  *ok = true;
  return type_tag(tag);
}

// A [START,END]TEXT line; false for any other.
bool read_line(DialectReading &r, const SourceLine &l) {
  size_t i = 0;
  int32_t start = 0, end = 0;
  bool fits = true;
  if (!read_pair(l.p, l.n, &i, '[', ']', &start, &end, &fits)) return false;
  if (fits)
    dialect_add_text_line(r, l.p + i, l.n - i, LineShape{start, true, end});
  else
    dialect_skip(r, l);
  return true;
}

}  // namespace

int parse_lyl(const char *text, size_t len, uint32_t flags) {
  DialectReading r;
  if (!dialect_begin(r, "lyl", "LYL", flags, text, len, '\0', 0, 0)) return dialect_no_memory(r);
  r.own_tag = own_tag;
  dialect_lines(r, text, len, 1, read_line);
  return dialect_done(r);
}

bool detect_lyl(const char *text, size_t n) { return dialect_shape(text, n) == kShapeLyl; }

namespace {

const TextForm kLylText{false, nullptr};

// LYL has no words: `words` goes unused.
void write_line(Writing &o, int32_t i, bool background, List<OutWord, 32> &) {
  put_char(o, '[');
  put_number(o, g_lines.items[i].start_ms);
  put_char(o, ',');
  put_number(o, line_end_ms(i));
  put_char(o, ']');
  const char *open = nullptr, *close = nullptr;
  if (background) background_brackets(i, false, &open, &close);
  put_text(o, kLylText, line_plain_text(i), open, close);
  put_char(o, '\n');
}

}  // namespace

// Flags are reserved.
char *write_lyl_text(uint32_t) {
  Writing o{};
  put(o, "[type:LyricifyLines]\n");
  return write_lines(o, type_tag, write_line);
}

}  // namespace zolrc
