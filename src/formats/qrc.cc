// QQ Music's QRC in its text form (as it is once decrypted): a line stamp
// [START,DURATION], then pairs TEXT(START,DURATION), each text before its
// stamp and running back to the stamp before, so that "((2740,274)" is the
// word "(". Text after the last stamp is a word from the last word's end to
// the line's end. The service's XML container is opened by hand: its
// attribute holds the lyrics with quotes and ampersands not reliably
// escaped, which no XML parser would take.
//
// Lyricify Syllable (lys.cc) has the same pairs after a property [P]; a file
// of either may hold lines of the other, and both are read here, each line by
// its own shape.
#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "dialect.h"
#include "formats.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// Whether a (0,0) word of blanks: a zero-time separator, which no line's
// start is taken from.
bool separator(const Piece &p) {
  return p.kind == kWordPiece && p.start == 0 && p.end == 0 && only_blanks(p.text, p.len);
}

}  // namespace

bool read_pairs_line(DialectReading &r, const SourceLine &l) {
  const char *p = l.p;
  const size_t n = l.n;
  // [INT,INT] is a QRC line, [INT] a LYS line: told by what follows the
  // first number.
  size_t i = 1;
  int32_t start = 0, dur = 0;
  bool fits = true;
  int32_t property = -1;  // a LYS line's; -1 for a QRC line
  size_t digits = 0;      // its digits as written
  if (n < 3 || p[0] != '[' || !read_number(p, n, &i, &start, &fits) || i >= n) return false;
  if (p[i] == ']') {
    digits = i - 1;
    property = fits ? start : INT32_MAX;
    start = 0;
    fits = true;
    ++i;
  } else {
    bool dur_fits = true;
    if (p[i] != ',' || !read_number(p, n, &++i, &dur, &dur_fits) || i >= n || p[i] != ']') return false;
    fits = fits && dur_fits;
    ++i;
  }
  int32_t ws = 0, wd = 0;
  bool word_fits = true;
  size_t at = 0, after = 0, from = i;
  auto stamp = [&](size_t k) {
    size_t j = k;
    if (!read_pair(p, n, &j, '(', ')', &ws, &wd, &word_fits)) return false;
    after = j;
    return true;
  };
  while (next_stamp(p, n, from, '(', &at, stamp)) {
    fits = fits && word_fits;
    if (!list_push(r.pieces, Piece{p + from, at - from, ws, time_sum(ws, wd), kWordPiece, true}))
      return r.failed = true, true;
    from = after;
  }
  const int32_t words = r.pieces.count;
  if (!fits || (property >= 0 && words == 0)) return false;  // a LYS line is timed by its words
  LineShape s{start, property < 0, time_sum(start, dur)};
  if (property >= 0) {
    // Its start is its first word's, its end its last word's.
    s.start = 0;
    for (int32_t k = 0; k < words; ++k) {
      if (!separator(r.pieces.items[k])) {
        s.start = r.pieces.items[k].start;
        break;
      }
    }
    if (r.roles) {
      if (property > 8) {
        warn_fmt("%s: property [%.*s] read as 0 at line %zu", r.name, static_cast<int>(digits), p + 1, l.number);
        property = 0;
      }
      s.background = static_cast<Background>(property / 3);
      s.side = property % 3;
    }
  }
  if (from < n) {
    // Text after the last stamp: a word from the last word's end to the
    // line's end, or the text of a line without words.
    if (words == 0) {
      if (!list_push(r.pieces, Piece{p + from, n - from, 0, 0, kLeadPiece, false})) return r.failed = true, true;
    } else {
      const int32_t last = r.pieces.items[words - 1].end;
      const int32_t end = s.has_end && s.end > last ? s.end : last;
      if (!list_push(r.pieces, Piece{p + from, n - from, last, end, kWordPiece, true})) return r.failed = true, true;
    }
  }
  dialect_add_line(r, s);
  return true;
}

namespace {

bool starts_with(const char *p, const char *end, const char *s) {
  const size_t n = strlen(s);
  return static_cast<size_t>(end - p) >= n && memcmp(p, s, n) == 0;
}

const char *skip_blanks(const char *p, const char *end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  return p;
}

const char *find(const char *p, const char *end, const char *s) {
  const size_t n = strlen(s);
  while (static_cast<size_t>(end - p) >= n) {
    const void *c = memchr(p, s[0], static_cast<size_t>(end - p) - n + 1);
    if (!c) return nullptr;
    p = static_cast<const char *>(c);
    if (memcmp(p, s, n) == 0) return p;
    ++p;
  }
  return nullptr;
}

// Whether the bytes, after blanks and an XML declaration, open QQ Music's
// container.
bool container(const char *text, size_t len) {
  const char *p = text, *end = text + len;
  p = skip_blanks(p, end);
  if (starts_with(p, end, "<?xml")) {
    const char *decl_end = find(p, end, "?>");
    if (!decl_end) return false;
    p = skip_blanks(decl_end + 2, end);
  }
  return starts_with(p, end, "<QrcInfos");
}

// A code point as UTF-8 at w; false for one that is none.
bool put_utf8(char *&w, uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | cp >> 6);
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | cp >> 12);
    *w++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | cp >> 18);
    *w++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

// The value between p and end with XML's five entities and its character
// references decoded, into w (never longer); anything else, an unknown or
// unfinished reference among it, as written. Returns past what it wrote.
char *decode(const char *p, const char *end, char *w) {
  static const struct {
    const char *name;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  while (p < end) {
    const char *amp = static_cast<const char *>(memchr(p, '&', static_cast<size_t>(end - p)));
    const char *to = amp ? amp : end;
    memcpy(w, p, static_cast<size_t>(to - p));
    w += to - p;
    p = to;
    if (!amp) break;
    bool done = false;
    for (const auto &e : kEntities) {
      if (starts_with(p, end, e.name)) {
        *w++ = e.c;
        p += strlen(e.name);
        done = true;
        break;
      }
    }
    if (!done && p + 2 < end && p[1] == '#') {
      const bool hex = p[2] == 'x';
      const char *q = p + (hex ? 3 : 2);
      uint32_t cp = 0;
      const char *digits = q;
      while (q < end && q - digits < 8 &&
             (hex ? is_digit(*q) || (ascii_lower(*q) >= 'a' && ascii_lower(*q) <= 'f') : is_digit(*q))) {
        const char c = ascii_lower(*q++);
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(is_digit(c) ? c - '0' : c - 'a' + 10);
      }
      char *mark = w;
      if (q > digits && q < end && *q == ';' && put_utf8(w, cp)) {
        p = q + 1;
        done = true;
      } else {
        w = mark;
      }
    }
    if (!done) *w++ = *p++;
  }
  return w;
}

// The lyrics of the container: the first LyricContent attribute of a Lyric_1
// element, from its opening quote to the next "/>, decoded into a new block
// (*n bytes); *line the line of the file it starts on, counted from 1. Null
// with *missing when there is none, or without when memory runs out.
char *container_lyrics(const char *text, size_t len, size_t *n, size_t *line, bool *missing) {
  const char *end = text + len;
  *missing = true;
  const char *element = text;
  for (;;) {
    element = find(element, end, "<Lyric_1");
    if (!element) return nullptr;
    element += 8;
    if (element < end && (*element == ' ' || *element == '\t' || *element == '\r' || *element == '\n' ||
                          *element == '/' || *element == '>'))
      break;
  }
  const char *attr = find(element, end, "LyricContent=\"");
  if (!attr) return nullptr;
  const char *from = attr + 14;
  const char *to = find(from, end, "\"/>");
  if (!to) return nullptr;
  *missing = false;
  *line = 1;
  for (const char *q = text; q < from; ++q) *line += *q == '\n' || (*q == '\r' && (q + 1 == from || q[1] != '\n'));
  char *out = static_cast<char *>(malloc(static_cast<size_t>(to - from) + 1));
  if (!out) return nullptr;
  *n = static_cast<size_t>(decode(from, to, out) - out);
  return out;
}

}  // namespace

// Reads the lines of QRC and LYS text; `name` and `label` for its warnings and errors.
int read_pairs_text(const char *text, size_t len, uint32_t flags, const char *name, const char *label,
                    size_t first_line) {
  DialectReading r;
  if (!dialect_begin(r, name, label, flags, text, len, '(', 0, 0)) return dialect_no_memory(r);
  dialect_lines(r, text, len, first_line, read_pairs_line);
  return dialect_done(r);
}

int parse_qrc(const char *text, size_t len, uint32_t flags) {
  if (!container(text, len)) return read_pairs_text(text, len, flags, "qrc", "QRC", 1);
  size_t n = 0, line = 1;
  bool missing = false;
  char *lyrics = container_lyrics(text, len, &n, &line, &missing);
  if (!lyrics) {
    empty_result();
    set_error_fmt(missing ? "QRC: no LyricContent in the QrcInfos container" : "out of memory");
    return missing ? kErrInvalid : kErrNomem;
  }
  const int status = read_pairs_text(lyrics, n, flags, "qrc", "QRC", line);
  free(lyrics);
  return status;
}

bool detect_qrc(const char *text, size_t n) { return container(text, n) || dialect_shape(text, n) == kShapeQrc; }

namespace {

// A text holding a complete (INT,INT) would read back as a stamp.
bool pair_in(const char *text, size_t n) {
  size_t at = 0;
  int32_t a = 0, b = 0;
  bool fits = true;
  return next_stamp(text, n, 0, '(', &at, [&](size_t k) { return read_pair(text, n, &k, '(', ')', &a, &b, &fits); });
}

}  // namespace

const TextForm kPairsText{false, pair_in};

namespace {

void write_line(Writing &o, int32_t i, bool background, List<OutWord, 32> &words) {
  put_line_stamp(o, i);
  const char *open = nullptr, *close = nullptr;
  if (background) background_brackets(i, false, &open, &close);
  if (!out_words(i, true, words)) o.failed = true;
  if (words.count == 0) put_text(o, kPairsText, line_plain_text(i), open, close);
  for (int32_t k = 0; k < words.count; ++k) {
    const OutWord &w = words.items[k];
    put_text(o, kPairsText, w.text, k == 0 ? open : nullptr, k + 1 == words.count ? close : nullptr);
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
char *write_qrc_text(uint32_t) {
  Writing o{};
  return write_lines(o, nullptr, write_line);
}

}  // namespace zolrc
