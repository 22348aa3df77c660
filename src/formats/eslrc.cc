// ESLyric's bracket form, as foobar2000's ESLyric writes word times:
// [mm:ss.xx]TEXT[mm:ss.xx]TEXT...[mm:ss.xx]. The first stamp starts the
// line and its first word; each later one ends the word before it and
// starts the next; the last ends the last word and the line. Stamps take
// every form that LRC's lenient reading takes; a line of one stamp is a
// plain line.
#include "ascii.h"
#include "dialect.h"
#include "formats.h"
#include "store.h"
#include "times.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// A time tag at p[k] ('['), in any form LRC's lenient reading takes; *after
// past its ']'. A '[' before the ']' makes it none (a stamp may start there).
bool time_at(const char *p, size_t n, size_t k, size_t *after, int32_t *ms) {
  size_t j = k + 1;
  while (j < n && p[j] != ']' && p[j] != '[') ++j;
  if (j >= n || p[j] == '[') return false;
  const size_t len = j - k - 1;
  int style = 0;
  if (!time_tag_ms(p + k + 1, len, ms) && !lenient_time_ms(p + k + 1, len, ms, &style)) return false;
  *after = j + 1;
  return true;
}

// A line that starts with a time tag: its words, or its text when it has
// one stamp. False for any other line.
bool read_line(DialectReading &r, const SourceLine &l) {
  const char *p = l.p;
  const size_t n = l.n;
  size_t from = 0;
  int32_t line_start = 0;
  if (n == 0 || p[0] != '[' || !time_at(p, n, 0, &from, &line_start)) return false;
  int32_t cur = line_start;  // the start of the word the next stamp ends
  int32_t ms = 0;
  size_t at = 0, after = 0;
  auto stamp = [&](size_t k) { return time_at(p, n, k, &after, &ms); };
  int stamps = 0;
  while (next_stamp(p, n, from, '[', &at, stamp)) {
    ++stamps;
    const char *text = p + from;
    const size_t len = at - from;
    // A stamp that goes back in time right after blanks is a zero-time
    // separator: its blanks join a word, and the next word starts where
    // they did.
    Piece piece{text, len, cur, ms, kWordPiece, true};
    if (ms < cur && only_blanks(text, len))
      piece.kind = kJoinPiece;
    else
      cur = ms;
    if (!list_push(r.pieces, piece)) return r.failed = true, true;
    from = after;
  }
  if (stamps == 0) {
    dialect_add_text_line(r, p + from, n - from, LineShape{line_start, false, 0});
    return true;
  }
  // Text after the last stamp is a word that runs to the line's end.
  if (from < n && !list_push(r.pieces, Piece{p + from, n - from, cur, 0, kWordPiece, false}))
    return r.failed = true, true;
  dialect_add_line(r, LineShape{line_start, false, 0});
  return true;
}

}  // namespace

int parse_eslrc(const char *text, size_t len, uint32_t flags) {
  DialectReading r;
  if (!dialect_begin(r, "eslrc", "ESLRC", flags, text, len, '[', 0, 0)) return dialect_no_memory(r);
  dialect_lines(r, text, len, 1, read_line);
  return dialect_done(r);
}

// Lines with a time tag, text, and another time tag after the text: at least
// half of the first 20 lines that start with a time tag, so that an LRC file
// with an odd line stays LRC.
bool detect_eslrc(const char *text, size_t n) {
  LineCursor lines{text, n};
  SourceLine l;
  int timed = 0, bracketed_words = 0;
  while (timed < 20 && lines.next(&l)) {
    const char *p = l.p;
    size_t k = 0;
    int32_t ms = 0;
    if (l.n == 0 || p[0] != '[' || !time_at(p, l.n, 0, &k, &ms)) continue;
    ++timed;
    while (k < l.n && p[k] == '[' && time_at(p, l.n, k, &k, &ms)) {
    }
    const size_t text_at = k;
    size_t at = 0, after = 0;
    if (next_stamp(p, l.n, text_at, '[', &at, [&](size_t s) { return time_at(p, l.n, s, &after, &ms); }) &&
        at > text_at)
      ++bracketed_words;
  }
  return bracketed_words > 0 && 2 * bracketed_words >= timed;
}

namespace {

// A text holding a bracketed time would read back as a stamp.
bool time_in(const char *text, size_t n) {
  size_t at = 0, after = 0;
  int32_t ms = 0;
  return next_stamp(text, n, 0, '[', &at, [&](size_t k) { return time_at(text, n, k, &after, &ms); });
}

const TextForm kEslrcText{false, time_in};

void write_line(Writing &o, int32_t i, bool background, List<OutWord, 32> &words) {
  const char *open = nullptr, *close = nullptr;
  if (background) background_brackets(i, false, &open, &close);
  // Every word between its stamps, empty ones too: a gap is a stamp of its own.
  if (!out_words(i, false, words)) o.failed = true;
  if (words.count == 0) {
    put_time_tag(o, g_lines.items[i].start_ms);
    put_text(o, kEslrcText, line_plain_text(i), open, close);
  }
  for (int32_t k = 0; k < words.count; ++k) {
    put_time_tag(o, words.items[k].start);
    put_text(o, kEslrcText, words.items[k].text, k == 0 ? open : nullptr, k + 1 == words.count ? close : nullptr);
  }
  if (words.count > 0) put_time_tag(o, words.items[words.count - 1].end);
  put_char(o, '\n');
}

}  // namespace

// Flags are reserved.
char *write_eslrc_text(uint32_t) {
  Writing o{};
  return write_lines(o, nullptr, write_line);
}

}  // namespace zolrc
