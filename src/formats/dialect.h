// What the word-timed dialects (YRC, QRC, KRC, LYS, LYL, ESLRC) share: their
// lines one at a time, LRC's tag lines, the numbers of their stamps, the
// zero-time separators, the bracket rule for background vocals, the reading
// into the one line model, and the writing out of it.
#ifndef ZOLRC_FORMATS_DIALECT_H
#define ZOLRC_FORMATS_DIALECT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "ascii.h"
#include "brackets.h"
#include "list.h"
#include "meta.h"
#include "stamped.h"
#include "store.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

// ---- Reading ---------------------------------------------------------------

// One line of the input: its bytes without the line end, its number from 1.
struct SourceLine {
  const char *p;
  size_t n;
  size_t number;
};

// The lines of a text one after another; LF, CR LF and CR end them.
struct LineCursor {
  const char *text;
  size_t len;
  size_t at = 0;
  size_t number = 0;
  bool has_cr = true;  // false for a text known to hold no CR
  bool next(SourceLine *out);
};

// Whether a line holds nothing but spaces and tabs.
bool blank_line(const SourceLine &l);

// Whether the n bytes are spaces and tabs only (so also when n is 0).
bool only_blanks(const char *p, size_t n);

// A number of one or more ASCII digits at p[*i] (before p[n]), advancing
// *i past the digits. *fits tells whether it is at most INT32_MAX. False, with
// *i unchanged, when no digit is there.
inline bool read_number(const char *p, size_t n, size_t *i, int32_t *value, bool *fits) {
  size_t k = *i;
  int64_t v = 0;
  bool ok = true;
  while (k < n && is_digit(p[k])) {
    v = v * 10 + (p[k] - '0');
    if (v > INT32_MAX) ok = false, v = INT32_MAX;
    ++k;
  }
  if (k == *i) return false;
  *i = k;
  *value = static_cast<int32_t>(v);
  *fits = ok;
  return true;
}

// Digits, then `close`: a stamp's last field, whose value means nothing
// (YRC's flag, KRC's third number). Advances *i past `close`.
inline bool skip_digits_to(const char *p, size_t n, size_t *i, char close) {
  size_t k = *i;
  while (k < n && is_digit(p[k])) ++k;
  if (k == *i || k >= n || p[k] != close) return false;
  *i = k + 1;
  return true;
}

// `open` INT ',' INT `after` at p[*i], *i then past `after`: the two
// numbers that open every stamp. *fits tells whether both are at most
// INT32_MAX.
inline bool read_two(const char *p, size_t n, size_t *i, char open, char after, int32_t *a, int32_t *b, bool *fits) {
  size_t k = *i;
  bool fa = true, fb = true;
  if (k >= n || p[k] != open) return false;
  ++k;
  if (!read_number(p, n, &k, a, &fa) || k >= n || p[k] != ',') return false;
  ++k;
  if (!read_number(p, n, &k, b, &fb) || k >= n || p[k] != after) return false;
  *i = k + 1;
  *fits = fa && fb;
  return true;
}

// `open` INT ',' INT `close` at p[*i]: a stamp of two numbers, advancing *i
// past it.
inline bool read_pair(const char *p, size_t n, size_t *i, char open, char close, int32_t *a, int32_t *b, bool *fits) {
  return read_two(p, n, i, open, close, a, b, fits);
}

// `open` INT ',' INT ',' DIGITS `close` at p[*i]: a stamp of two numbers and
// a third that means nothing here (YRC's flag, KRC's last field).
inline bool read_triple(const char *p, size_t n, size_t *i, char open, char close, int32_t *a, int32_t *b, bool *fits) {
  size_t k = *i;
  bool two_fit = true;
  if (!read_two(p, n, &k, open, ',', a, b, &two_fit) || !skip_digits_to(p, n, &k, close)) return false;
  *i = k;
  *fits = two_fit;
  return true;
}

// The next stamp of a line at or after p[*i] that `read` takes (each opens
// with `open`): *at is where it opens, *i past it. False when none comes.
template <typename Read>
bool next_stamp(const char *p, size_t n, size_t from, char open, size_t *at, Read read) {
  for (size_t k = from; k < n;) {
    const void *found = memchr(p + k, open, n - k);
    if (!found) return false;
    k = static_cast<size_t>(static_cast<const char *>(found) - p);
    if (read(k)) {
      *at = k;
      return true;
    }
    ++k;
  }
  return false;
}

// The n bytes of a decoded text up to a NUL among them, which ends a text as
// it ends an LRC text.
inline size_t until_nul(const char *s, size_t n) {
  const void *nul = memchr(s, '\0', n);
  return nul ? static_cast<size_t>(static_cast<const char *>(nul) - s) : n;
}

// a + b for times, saturating at INT32_MAX (both 0 or more).
inline int32_t time_sum(int32_t a, int32_t b) { return static_cast<int64_t>(a) + b > INT32_MAX ? INT32_MAX : a + b; }

// A line's role as its reader has it, before the bracket rule.
enum Background : uint8_t {
  kBackgroundUnset,  // the bracket rule decides
  kBackgroundNo,
  kBackgroundYes,  // a background line of the nearest main line before it
};

// A reading of a dialect in progress: the line table being filled, the arena
// that the texts are written into, and LRC's reading of tags.
struct DialectReading {
  const char *name;   // "yrc": the first word of its warnings
  const char *label;  // "YRC": its errors
  bool roles;         // ZOLRC_PARSE_ROLES
  bool bracket_rule;  // with roles, brackets mark background lines (all but KRC)
  TagReading tags;
  // A tag the format takes itself (KRC's language, LYL's type): true when it
  // did, with *ok false when memory ran out. Null for none.
  bool (*own_tag)(DialectReading &, const char *tag, bool *ok);
  void *own;               // the format's own state, for own_tag
  char *w;                 // where the next text goes in the arena
  char *end;               // the arena's end
  List<Piece, 64> pieces;  // the line being read
  StampedCount counts;     // what the texts' stamps came to
  WordsRoom words_room;    // the room their words take
  bool any_less;           // a text may hold a '<' of its own
  int32_t voices[3];       // the voice of side 1 and 2 (LYS), once used
  bool has_cr;             // the text has a CR somewhere
  bool has_nul;            // a NUL byte somewhere
  bool failed;             // memory ran out
};

// What the one counting pass of dialect_begin learns of a text: its CRs
// and LFs, its bytes equal to a stamp's opener, and whether it holds a CR
// (1), a NUL (2) or a '<' (4).
struct TextCounts {
  size_t ends;
  size_t opens;
  unsigned seen;
};

// The counts, a byte at a time (in vector lanes where the compiler has
// them) or, with `words`, eight bytes at a time in a 64-bit word; both give
// the same. Words serve a build without lanes: WebAssembly without SIMD.
TextCounts count_text(const unsigned char *in, size_t len, unsigned char opener, bool words);
#if defined(__wasm__) && !defined(__wasm_simd128__)
constexpr bool kCountInWords = true;
#else
constexpr bool kCountInWords = false;
#endif

// Starts a reading of the `len` bytes of `text` into the cleared store,
// whose word stamps each open with the byte `opener` ('\0' for a format
// without word stamps, which no text holds): room in the line table
// for a line per line of the text and `extra_lines` more, and in the arena
// for their texts and `extra_bytes` more. False when memory runs out.
[[nodiscard]] bool dialect_begin(DialectReading &r, const char *name, const char *label, uint32_t flags,
                                 const char *text, size_t len, char opener, int32_t extra_lines, size_t extra_bytes);

// A line of [key:value] tags (escapes resolved as LRC resolves them, blanks
// after the last), each read as LRC reads it: ti, ar, al, by, offset, and
// every other as an other tag, unless the format takes it itself. True when
// the line is one (r.failed when memory ran out).
bool dialect_tag_line(DialectReading &r, const SourceLine &l);

// Whether the line is a tag line, what dialect_tag_line reads: when it is,
// each of its tags is written into `buf` (a byte per byte of the line is
// enough), one after another with a NUL each, and `each` called with it;
// *used tells how many bytes they took.
bool tag_line(const SourceLine &l, char *buf, size_t *used, void (*each)(void *, const char *), void *arg);

// The line is none of the format's: skipped, with the warning
// "yrc: line skipped at line N".
void dialect_skip(DialectReading &r, const SourceLine &l);

// Room in the arena for n more bytes; false (and r.failed) when there is not.
bool dialect_room(DialectReading &r, size_t n);

// What a line of the file gives besides its pieces (r.pieces, times absolute).
struct LineShape {
  int32_t start;
  bool has_end;  // an end of the line's own: its stamp's
  int32_t end;
  Background background = kBackgroundUnset;
  int side = 0;  // LYS: 1 voice v1, 2 voice v2
};

// A line of the file: its zero-time separators joined, its words written
// into the arena as stamps, its end the later of its own and its last
// word's. Returns the line's seq, or -1 when memory ran out (r.failed).
int32_t dialect_add_line(DialectReading &r, const LineShape &s);

// A line that goes with line `parent` (a translation or romanization, of
// ZOLRC_ROLE_*): the pieces in r.pieces, its start the parent's. -1 when
// memory ran out.
int32_t dialect_add_child(DialectReading &r, int32_t parent, int32_t role);

// A line of the file without words, its text the `n` bytes at `text`.
int32_t dialect_add_text_line(DialectReading &r, const char *text, size_t n, const LineShape &s);

// The reading is done: the offset applied, words cut, the roles the format
// gives (the bracket rule, LYS's backgrounds), lines in order. The status;
// on failure the result is empty with the error set.
int dialect_finish(DialectReading &r);

// Frees the reading's own memory (always, after dialect_finish or on a
// failure before it).
void dialect_end(DialectReading &r);

// The lines of `text` (numbered from `first_line`) in order: blank lines
// pass; `line` is given each other one and says whether it was a line of
// the format's (read, or skipped with its warning); what it does not take is
// a tag line or is skipped.
void dialect_lines(DialectReading &r, const char *text, size_t len, size_t first_line,
                   bool (*line)(DialectReading &, const SourceLine &));

// dialect_finish, then dialect_end: the status.
int dialect_done(DialectReading &r);

// A reading that could not begin for want of memory: the result is empty,
// with the error; kErrNomem.
int dialect_no_memory(DialectReading &r);

// The first lines of a text as the dialects' detectors see them: tag lines,
// JSON lines, blank lines and lines of a line stamp without word stamps
// (which YRC, QRC and KRC share) skipped, the first line that tells a
// dialect apart. Reads n bytes at most, touches nothing.
enum DialectShape { kShapeNone, kShapeYrc, kShapeQrc, kShapeKrc, kShapeLys, kShapeLyl };
DialectShape dialect_shape(const char *text, size_t n);

// Whether a line is LYL's `[type:LyricifyLines]` (in any case, blanks after it).
bool lyl_type_line(const SourceLine &l);

// The QRC and LYS line grammar, which each of the two formats' files may hold
// of the other (qrc.cc): a line of either read by its own shape. False for a
// line of neither; r.failed when memory ran out.
bool read_pairs_line(DialectReading &r, const SourceLine &l);

// A text of QRC or LYS lines read whole, its first line numbered
// `first_line`, `name` and `label` its format's (warnings, errors).
int read_pairs_text(const char *text, size_t len, uint32_t flags, const char *name, const char *label,
                    size_t first_line);

// The words of a line after its line stamp, from l.p[i], each word a stamp
// (START,DURATION,X) between `open` and `close` with its text after it, the
// start counted from `base` (0 for absolute times, the line's start for
// KRC's offsets); text before the first stamp is a lead. False when a number
// does not fit; memory running out sets r.failed and gives true.
bool read_triple_words(DialectReading &r, const SourceLine &l, size_t i, char open, char close, int32_t base);

// ---- Writing ---------------------------------------------------------------

// Text that grows as a writer writes it; `failed` once memory ran out.
struct Writing {
  List<char, 1024> out;
  bool failed;
};

void put(Writing &o, const char *s, size_t n);
void put(Writing &o, const char *s);
void put_char(Writing &o, char c);
void put_number(Writing &o, int64_t v);  // 0 or more
// A time tag as LRC writes one: [mm:ss.xx], or [mm:ss.xxx] when needed.
void put_time_tag(Writing &o, int32_t ms);
// A line's stamp as YRC, QRC and KRC write it: [START,DURATION] from its
// start to its end, or to its last word's end when that is later.
void put_line_stamp(Writing &o, int32_t i);

// The text of the result's tags as LRC writes them ([ti:..], [ar:..],
// [al:..], [by:..], then the other tags of the form key:value), one a line,
// leaving out a tag that would not read back as itself (a value with a line
// break, an other tag without "key:", one that reads as a time or as
// metadata) and those `skip` names (null: none).
void put_dialect_tags(Writing &o, bool (*skip)(const char *tag));

// The two halves of put_dialect_tags: the metadata, then the other tags.
void put_metadata_tags(Writing &o);
void put_other_tags(Writing &o, bool (*skip)(const char *tag));

// How a format writes texts.
struct TextForm {
  bool fullwidth_parens;  // YRC: '(' and ')' as U+FF08 and U+FF09
  // Whether a text would read back as holding a stamp of the format.
  bool (*reads_as_stamp)(const char *text, size_t n);
};

// How QRC and LYS write texts: one that holds a complete (INT,INT) is left out.
extern const TextForm kPairsText;

// Writes a text in the form of the format, between `open` and `close` (the
// brackets a background line's text gets; null for none): line breaks as
// spaces, YRC's parentheses in full width; a text that would read back as
// holding a stamp, the format's or LRC's, is left out whole.
void put_text(Writing &o, const TextForm &form, const char *text, const char *open, const char *close);

// Whether line i can be written by a dialect: none of its times is below 0.
bool writable_line(int32_t i);

// A word as a dialect writer writes it.
struct OutWord {
  const char *text;
  int32_t start;
  int32_t end;
};

// The words of line i as a dialect writes them, into `words` (none for a
// line without stamps): each word of the model with its start and end;
// with `gaps`, an empty word that the gap after the word before it gives
// back on reading is left out. False when memory runs out.
bool out_words(int32_t i, bool gaps, List<OutWord, 32> &words);

// The brackets a background line's text gets in the formats that mark
// background vocals by brackets, when it has none of its own: *open and
// *close set, or null.
void background_brackets(int32_t i, bool fullwidth, const char **open, const char **close);

// Calls f(b) for each background line b of main line m, in order.
template <typename F>
void for_each_background(int32_t m, F f) {
  for (int32_t k = m + 1; k < g_lines.count && zolrc_line_role(k) != ZOLRC_ROLE_MAIN; ++k) {
    if (zolrc_line_role(k) == ZOLRC_ROLE_BACKGROUND && zolrc_line_parent(k) == m) f(k);
  }
}

// Ends a writer's text: its malloc'd text, or null when memory ran out.
char *finish_writing(Writing &o);

// A writer of one line of a dialect: its main line or, with `background`,
// one of that line's background lines; `words` is room it may reuse.
using LineWriter = void (*)(Writing &o, int32_t line, bool background, List<OutWord, 32> &words);

// A dialect's text as most of them are laid out: its tags (but those `skip`
// names), then each main line that can be written, followed by its
// background lines, each by `write_line`; the text as finish_writing gives it.
char *write_lines(Writing &o, bool (*skip)(const char *tag), LineWriter write_line);

}  // namespace zolrc

#endif
