// The reading and writing that the word-timed dialects share. A dialect's
// reader cuts each line of its file into pieces (words with their times,
// texts between them); from there on every dialect is read alike: the
// zero-time separators join their blanks to a word, the words become LRC
// stamps in the line's text, and the lines go through the one builder. Tag
// lines are LRC's, read by LRC's own reading of metadata and the offset.
#include "dialect.h"

#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "parse.h"
#include "store.h"
#include "times.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

// ---- Lines and numbers -----------------------------------------------------

bool LineCursor::next(SourceLine *out) {
  if (at >= len) return false;
  const char *from = text + at;
  const size_t left = len - at;
  const char *lf = static_cast<const char *>(memchr(from, '\n', left));
  size_t n = lf ? static_cast<size_t>(lf - from) : left;
  const char *cr = has_cr ? static_cast<const char *>(memchr(from, '\r', n)) : nullptr;
  size_t skip = lf ? 1 : 0;
  if (cr) {
    n = static_cast<size_t>(cr - from);
    skip = n + 1 < left && from[n + 1] == '\n' ? 2 : 1;
  }
  *out = SourceLine{from, n, ++number};
  at += n + skip;
  return true;
}

bool only_blanks(const char *p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!is_blank(p[i])) return false;
  }
  return true;
}

bool blank_line(const SourceLine &l) { return only_blanks(l.p, l.n); }


// ---- Reading ---------------------------------------------------------------

namespace {

// What a line of the file is to the roles reading, in LineInfo.note until
// the table is handed over.
enum : uint8_t {
  kFileLine = 1,       // a line of the file (not one a tag gave)
  kBracketed = 2,      // its text is bracketed
  kBackgroundSet = 4,  // its reader says whether it is a background line
  kIsBackground = 8,   // and that it is
};

inline size_t add_size(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }
inline size_t mul_size(size_t a, size_t b) { return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b; }

}  // namespace

TextCounts count_text(const unsigned char *in, size_t len, unsigned char opener, bool words) {
  TextCounts c{0, 0, 0};
  size_t k = 0;
  // The bytes equal to b are the zero bytes of w ^ b, found exactly (no
  // carry crosses from one byte to the next) and counted by popcount.
  for (; words && len - k >= 8; k += 8) {
    uint64_t w;
    memcpy(&w, in + k, 8);
    const auto equal = [w](unsigned char b) {
      const uint64_t v = w ^ (0x0101010101010101ull * b);
      return ~(((v & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | v) & 0x8080808080808080ull;
    };
    const uint64_t cr = equal('\r');
    c.ends += static_cast<size_t>(__builtin_popcountll(equal('\n')) + __builtin_popcountll(cr));
    c.opens += static_cast<size_t>(__builtin_popcountll(equal(opener)));
    c.seen |= static_cast<unsigned>(cr != 0) | static_cast<unsigned>(equal(0) != 0) << 1 |
              static_cast<unsigned>(equal('<') != 0) << 2;
  }
  const size_t rest = k;
  while (k < len) {
    // Counts of a byte each, which the compiler keeps in vector lanes.
    const size_t block = len - k < 255 ? len - k : 255;
    unsigned char e = 0, o = 0;
    for (size_t j = 0; j < block; ++j) {
      const unsigned char b = in[k + j];
      e += (b == '\n') + (b == '\r');
      o += b == opener;
    }
    c.ends += e, c.opens += o;
    k += block;
  }
  // Whether the bytes hold a CR, a NUL or a '<' at all, which most texts do
  // not: searches that stop at the first cost less than a flag per byte.
  if (rest < len) {
    const unsigned char *p = in + rest;
    const size_t n = len - rest;
    c.seen |= static_cast<unsigned>(memchr(p, '\r', n) != nullptr) | static_cast<unsigned>(memchr(p, 0, n) != nullptr) << 1 |
              static_cast<unsigned>(memchr(p, '<', n) != nullptr) << 2;
  }
  return c;
}

bool dialect_begin(DialectReading &r, const char *name, const char *label, uint32_t flags, const char *text, size_t len,
                   char opener, int32_t extra_lines, size_t extra_bytes) {
  r = DialectReading{};
  r.name = name;
  r.label = label;
  r.roles = (flags & ZOLRC_PARSE_ROLES) != 0;
  r.bracket_rule = true;
  r.tags.lenient = (flags & ZOLRC_PARSE_LENIENT) != 0;
  r.voices[1] = r.voices[2] = -1;
  // One pass for what the line table and the arena need at most: a line per
  // line end, and per word stamp (each opens with `opener`) at most two LRC
  // stamps in place of the stamp; per line its NUL and the word a trailing
  // text makes (two stamps); the texts themselves are never longer. It also
  // tells whether the text has a CR, a NUL or a '<' at all, which most have not.
  const TextCounts c =
      count_text(reinterpret_cast<const unsigned char *>(text), len, static_cast<unsigned char>(opener), kCountInWords);
  const size_t ends = c.ends, opens = c.opens;
  const unsigned seen = c.seen;
  r.has_cr = (seen & 1) != 0;
  r.has_nul = (seen & 2) != 0;
  r.any_less = (seen & 4) != 0;
  const size_t lines = ends + 1;
  if (lines > static_cast<size_t>(INT32_MAX - 1) - static_cast<size_t>(extra_lines)) return false;
  size_t bytes = add_size(len, mul_size(opens, 2 * kStampMax));
  bytes = add_size(bytes, mul_size(lines, 2 * kStampMax + 4));
  bytes = add_size(add_size(bytes, extra_bytes), 1);
  if (bytes == SIZE_MAX) return false;
  if (!begin_lines(static_cast<int32_t>(lines) + extra_lines, true) || !block_fit(g_arena, bytes)) return false;
  r.w = static_cast<char *>(g_arena.data);
  r.end = r.w + bytes;
  return true;
}

bool dialect_room(DialectReading &r, size_t n) {
  if (static_cast<size_t>(r.end - r.w) >= n) return true;
  r.failed = true;
  return false;
}

namespace {

// Reads the bracketed tag at l.p[*i] ('['), escapes resolved, into out
// with a NUL; *n its length up to its first NUL. False when the line ends
// before its ']'.
bool read_tag(const SourceLine &l, size_t *i, char *out, size_t *n) {
  size_t k = *i + 1;
  char *w = out;
  while (k < l.n) {
    const char c = l.p[k];
    if (c == ']') {
      *w = '\0';
      const void *nul = memchr(out, '\0', static_cast<size_t>(w - out));
      *n = nul ? static_cast<size_t>(static_cast<const char *>(nul) - out) : static_cast<size_t>(w - out);
      *i = k + 1;
      return true;
    }
    if (c == '\\') {
      if (k + 1 >= l.n) return false;  // the escape would take the line end
      ++k;
    }
    *w++ = l.p[k++];
  }
  return false;
}

// A tag of the form KEY ':' VALUE that is no time tag.
bool key_value(const char *tag, size_t n) {
  const void *colon = memchr(tag, ':', n);
  if (!colon || colon == tag) return false;
  int32_t ms = 0;
  int style = 0;
  return !time_tag_ms(tag, n, &ms) && !lenient_time_ms(tag, n, &ms, &style);
}

// The tags of a line, each checked, written one after another into buf.
bool read_tags(const SourceLine &l, char *buf, size_t *used, void (*each)(void *, const char *), void *arg) {
  size_t i = 0;
  char *w = buf;
  bool any = false;
  while (i < l.n && l.p[i] == '[') {
    size_t n = 0;
    if (!read_tag(l, &i, w, &n) || !key_value(w, n)) return false;
    if (each) each(arg, w);
    w += strlen(w) + 1;
    any = true;
  }
  *used = static_cast<size_t>(w - buf);
  return any && only_blanks(l.p + i, l.n - i);
}

}  // namespace

bool tag_line(const SourceLine &l, char *buf, size_t *used, void (*each)(void *, const char *), void *arg) {
  if (l.n < 3 || l.p[0] != '[') return false;
  // Checked whole before any tag is read: a line that turns out to be no tag
  // line gives none.
  size_t n = 0;
  if (!read_tags(l, buf, &n, nullptr, nullptr)) return false;
  return read_tags(l, buf, used, each, arg);
}

namespace {

void take_tag(void *arg, const char *tag) {
  DialectReading &r = *static_cast<DialectReading *>(arg);
  if (r.failed) return;
  bool ok = true;
  if (r.own_tag && r.own_tag(r, tag, &ok)) {
    if (!ok) r.failed = true;
    return;
  }
  if (metadata_tag(r.tags, tag)) return;
  if (!list_push(g_other_tags, tag)) r.failed = true;
}

}  // namespace

bool dialect_tag_line(DialectReading &r, const SourceLine &l) {
  if (l.n < 3 || l.p[0] != '[') return false;
  if (!dialect_room(r, l.n + 1)) return true;
  size_t used = 0;
  if (!tag_line(l, r.w, &used, take_tag, &r)) return false;
  r.w += used;
  return true;
}

void dialect_skip(DialectReading &r, const SourceLine &l) {
  warn_fmt("%s: line skipped at line %zu", r.name, l.number);
}

namespace {

// Where a piece's text ends: at its length, or at a NUL byte in it.
inline size_t text_len(const Piece &p) {
  const void *nul = memchr(p.text, '\0', p.len);
  return nul ? static_cast<size_t>(static_cast<const char *>(nul) - p.text) : p.len;
}

// Whether the pieces' texts, joined, are bracketed. (A character cut by a
// stamp counts as none.) Their texts are cut at a NUL by now.
bool pieces_bracketed(const Piece *p, size_t n) {
  size_t a = 0;
  while (a < n && only_blanks(p[a].text, p[a].len)) ++a;
  if (a == n) return false;
  size_t b = n;
  while (b > a && only_blanks(p[b - 1].text, p[b - 1].len)) --b;
  // The first and the last piece that are not blank: their joined ends.
  const Piece &first = p[a], &last = p[b - 1];
  if (a == b - 1) return bracketed(first.text, first.len);
  const size_t fl = first.len, ll = last.len;
  size_t x = 0;
  while (is_blank(first.text[x])) ++x;
  size_t y = ll;
  while (y > 0 && is_blank(last.text[y - 1])) --y;
  const unsigned char *f = reinterpret_cast<const unsigned char *>(first.text + x);
  const unsigned char *e = reinterpret_cast<const unsigned char *>(last.text);
  return opens_bracket(f, fl - x) && closes_bracket(e, y);
}

// The voice of a LYS side, added at its first use; -1 when memory runs out.
int32_t side_voice(DialectReading &r, int side) {
  if (r.voices[side] < 0) r.voices[side] = add_voice(Voice{side == 1 ? "v1" : "v2", nullptr, nullptr});
  return r.voices[side];
}

size_t count_of(char c, const char *s, size_t n) {
  size_t count = 0;
  for (const char *end = s + n; (s = static_cast<const char *>(memchr(s, c, static_cast<size_t>(end - s)))); ++s)
    ++count;
  return count;
}

// A NUL byte ends a piece's text, as it ends an LRC text.
void cut_at_nul(DialectReading &r) {
  if (!r.has_nul) return;
  for (int32_t k = 0; k < r.pieces.count; ++k) r.pieces.items[k].len = text_len(r.pieces.items[k]);
}

// Renders r.pieces into the arena: the text, or null when memory ran out.
const char *render(DialectReading &r) {
  const Piece *p = r.pieces.items;
  const size_t n = static_cast<size_t>(r.pieces.count);
  size_t bytes = 0, opens = 0, words = 0;
  for (size_t k = 0; k < n; ++k) {
    bytes += p[k].len;
    words += p[k].kind == kWordPiece;
    // A '<' of the text itself, which the word cutter may take for a stamp.
    if (r.any_less) opens += count_of('<', p[k].text, p[k].len);
  }
  if (!dialect_room(r, stamped_size(words, bytes))) return nullptr;
  char *text = r.w;
  const size_t stamps = r.counts.stamps;
  r.w = put_stamped(r.w, p, n, &r.counts);
  opens += r.counts.stamps - stamps;
  if (opens > 0) count_words_room(r.words_room, static_cast<size_t>(r.w - text - 1), opens);
  return text;
}

}  // namespace

int32_t dialect_add_line(DialectReading &r, const LineShape &s) {
  cut_at_nul(r);
  // A last word without text or an end would read as a closing stamp: it is
  // none (text a NUL byte ended).
  while (r.pieces.count > 0) {
    const Piece &last = r.pieces.items[r.pieces.count - 1];
    if (last.kind != kWordPiece || last.has_end || last.len > 0) break;
    --r.pieces.count;
  }
  Piece *p = r.pieces.items;
  const size_t n = static_cast<size_t>(r.pieces.count);
  // The zero-time separators: a stamp at 0 of no length, blanks alone, in
  // a line that starts later.
  for (size_t k = 0; s.start > 0 && k < n; ++k) {
    if (p[k].kind == kWordPiece && p[k].start == 0 && p[k].has_end && p[k].end == 0 && only_blanks(p[k].text, p[k].len))
      p[k].kind = kJoinPiece;
  }
  LineDraft d{nullptr, s.start};
  d.has_end = s.has_end;
  d.end_ms = s.end;
  for (size_t k = n; k > 0; --k) {
    if (p[k - 1].kind != kWordPiece) continue;
    if (p[k - 1].has_end && (!d.has_end || p[k - 1].end > d.end_ms)) d.has_end = true, d.end_ms = p[k - 1].end;
    break;
  }
  uint8_t note = kFileLine;
  if (r.roles) {
    if (r.bracket_rule && pieces_bracketed(p, n)) note |= kBracketed;
    if (s.background != kBackgroundUnset) note |= kBackgroundSet;
    if (s.background == kBackgroundYes) note |= kIsBackground;
    if (s.side == 1 || s.side == 2) {
      d.voice = side_voice(r, s.side);
      if (d.voice < 0) return r.failed = true, -1;
    }
  }
  d.text = render(r);
  if (!d.text) return -1;
  const int32_t seq = add_line(d);
  g_roles.by_seq[seq].note = note;
  return seq;
}

int32_t dialect_add_child(DialectReading &r, int32_t parent, int32_t role) {
  cut_at_nul(r);
  LineDraft d{nullptr, 0};
  d.role = role;
  d.parent = parent;
  d.start_ms = g_lines.items[parent].start_ms;  // lines are in the order they were added, seq their index
  d.text = render(r);
  if (!d.text) return -1;
  return add_line(d);
}

int32_t dialect_add_text_line(DialectReading &r, const char *text, size_t n, const LineShape &s) {
  r.pieces.count = 0;
  if (!list_push(r.pieces, Piece{text, n, 0, 0, kLeadPiece, false})) return r.failed = true, -1;
  return dialect_add_line(r, s);
}

namespace {

// The bracket rule and the backgrounds a reader gave, over the lines of the
// file in their order: a background line goes with the nearest main line
// before it; without one it stays a main line.
void read_backgrounds() {
  LineInfo *info = g_roles.by_seq;
  const int32_t n = g_lines.count;
  int32_t last_main = -1;
  bool before = false;  // the file line before is bracketed
  int32_t next = 0;     // the next file line after the current one
  for (int32_t s = 0; s < n; ++s) {
    LineInfo &line = info[s];
    if (!(line.note & kFileLine)) continue;
    if (next <= s) {
      next = s + 1;
      while (next < n && !(info[next].note & kFileLine)) ++next;
    }
    const bool here = (line.note & kBracketed) != 0;
    const bool after = next < n && (info[next].note & kBracketed);
    bool background = (line.note & kIsBackground) != 0;
    if (!(line.note & kBackgroundSet)) background = here && !before && !after;
    if (background && last_main >= 0) {
      line.role = ZOLRC_ROLE_BACKGROUND;
      line.parent = last_main;
    } else {
      last_main = s;
    }
    before = here;
  }
}

}  // namespace

int dialect_finish(DialectReading &r) {
  int status = kOk;
  if (r.failed) {
    status = kErrNomem;
    set_error_fmt("out of memory");
  } else if (g_lines.count == 0) {
    const bool meta = g_ti || g_ar || g_al || g_by || g_has_offset;
    status = meta ? kErrEmpty : kErrInvalid;
    if (meta)
      set_error_fmt("%s has metadata but no lyric lines", r.label);
    else
      set_error_fmt("no %s line found", r.label);
  }
  if (status == kOk) {
    // The offset moves every time: ends here, starts next, stamps as the
    // words are cut.
    LineInfo *info = g_roles.by_seq;
    for (int32_t s = 0; g_has_offset && s < g_lines.count; ++s) {
      if (info[s].has_end) info[s].end_ms = offset_applied(info[s].end_ms);
    }
    apply_offset();
    if (r.words_room.texts > 0 && !build_words(&r.words_room)) status = kErrNomem;
  }
  if (status == kOk) {
    if (r.roles) read_backgrounds();
    sort_added_lines();
    if (!arrange_lines()) status = kErrNomem;
  }
  if (status == kErrNomem) set_error_fmt("out of memory");
  // Metadata without lines is kept with its status, as LRC and TTML keep it.
  if (status != kOk && status != kErrEmpty) empty_result();
  if (status != kOk) return status;
  if (r.counts.cut > 0)
    warn_fmt("%s: word ends cut at the next word: %d", r.name, static_cast<int>(r.counts.cut));
  return kOk;
}

void dialect_end(DialectReading &r) { list_free(r.pieces); }

void dialect_lines(DialectReading &r, const char *text, size_t len, size_t first_line,
                   bool (*line)(DialectReading &, const SourceLine &)) {
  LineCursor lines{text, len};
  lines.has_cr = r.has_cr;
  lines.number = first_line - 1;
  SourceLine l;
  while (!r.failed && lines.next(&l)) {
    if (blank_line(l)) continue;
    r.pieces.count = 0;
    if (line(r, l) || dialect_tag_line(r, l)) continue;
    dialect_skip(r, l);
  }
}

int dialect_done(DialectReading &r) {
  const int status = dialect_finish(r);
  dialect_end(r);
  return status;
}

int dialect_no_memory(DialectReading &r) {
  dialect_end(r);
  empty_result();
  set_error_fmt("out of memory");
  return kErrNomem;
}

// ---- Writing ---------------------------------------------------------------

namespace {

bool room(Writing &o, size_t n) {
  if (o.failed) return false;
  List<char, 1024> &l = o.out;
  if (n <= static_cast<size_t>(l.capacity - l.count)) return true;
  if (n > static_cast<size_t>(INT32_MAX - l.count)) return o.failed = true, false;
  const int32_t need = l.count + static_cast<int32_t>(n);
  const int32_t doubled = l.capacity > INT32_MAX / 2 ? INT32_MAX : 2 * l.capacity;
  if (!list_reserve(l, need > doubled ? need : doubled)) return o.failed = true, false;
  return true;
}

}  // namespace

void put(Writing &o, const char *s, size_t n) {
  if (!room(o, n)) return;
  memcpy(o.out.items + o.out.count, s, n);
  o.out.count += static_cast<int32_t>(n);
}

void put(Writing &o, const char *s) { put(o, s, strlen(s)); }

void put_char(Writing &o, char c) { put(o, &c, 1); }

void put_number(Writing &o, int64_t v) {
  char digits[24];
  int n = 0;
  do digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) > 0);
  put(o, digits + sizeof digits - n, static_cast<size_t>(n));
}

void put_time_tag(Writing &o, int32_t ms) {
  char stamp[kStampMax + 2];
  char *end = put_stamp(stamp, ms);
  stamp[0] = '[';
  end[-1] = ']';
  put(o, stamp, static_cast<size_t>(end - stamp));
}

namespace {

bool has_line_break(const char *s) { return strpbrk(s, "\r\n") != nullptr; }

// A tag, `key` then `value`, with '\' and ']' escaped as LRC writes tags.
void put_tag(Writing &o, const char *key, const char *value) {
  put_char(o, '[');
  put(o, key);
  for (const char *s = value; *s;) {
    const size_t run = strcspn(s, "\\]");
    put(o, s, run);
    s += run;
    if (!*s) break;
    put_char(o, '\\');
    put_char(o, *s++);
  }
  put(o, "]\n", 2);
}

// Whether an other tag reads back as itself from a tag line: key:value,
// neither a time nor a metadata key.
bool writable_other_tag(const char *tag) {
  if (has_line_break(tag) || !key_value(tag, strlen(tag))) return false;
  size_t letters = 0;
  while (is_letter(tag[letters])) ++letters;
  if (tag[letters] != ':') return true;
  static const char *const keys[] = {"ti", "ar", "al", "by", "offset"};
  for (const char *key : keys) {
    if (strlen(key) == letters) {
      bool same = true;
      for (size_t k = 0; k < letters; ++k) same = same && ascii_lower(tag[k]) == key[k];
      if (same) return false;
    }
  }
  return true;
}

}  // namespace

void put_dialect_tags(Writing &o, bool (*skip)(const char *tag)) {
  put_metadata_tags(o);
  put_other_tags(o, skip);
}

void put_metadata_tags(Writing &o) {
  const struct {
    const char *key;
    const char *value;
  } meta[] = {{"ti:", g_ti}, {"ar:", g_ar}, {"al:", g_al}, {"by:", g_by}};
  for (const auto &m : meta) {
    if (m.value && !has_line_break(m.value)) put_tag(o, m.key, m.value);
  }
}

void put_other_tags(Writing &o, bool (*skip)(const char *tag)) {
  for (int32_t t = 0; t < g_other_tags.count; ++t) {
    const char *tag = g_other_tags.items[t];
    if (writable_other_tag(tag) && !(skip && skip(tag))) put_tag(o, "", tag);
  }
}

namespace {

// Whether a text holds a word stamp as LRC reads them (<mm:ss.xx>), which
// the word cutter would take for one: words joined can make one.
bool lrc_stamp_in(const char *text, size_t n) {
  size_t at = 0;
  return next_stamp(text, n, 0, '<', &at, [&](size_t k) {
    size_t j = k + 1;
    while (j < n && text[j] != '>' && text[j] != '<') ++j;
    int32_t ms = 0;
    return j < n && text[j] == '>' && time_tag_ms(text + k + 1, j - k - 1, &ms);
  });
}

}  // namespace

void put_text(Writing &o, const TextForm &form, const char *text, const char *open, const char *close) {
  const int32_t mark = o.out.count;
  if (open) put(o, open);
  for (const char *s = text; *s;) {
    const size_t run = strcspn(s, form.fullwidth_parens ? "\r\n()" : "\r\n");
    put(o, s, run);
    s += run;
    if (!*s) break;
    const char c = *s++;
    if (c == '(') {
      put(o, "\xEF\xBC\x88", 3);
    } else if (c == ')') {
      put(o, "\xEF\xBC\x89", 3);
    } else {
      put_char(o, ' ');  // a line break, CR LF as one
      if (c == '\r' && *s == '\n') ++s;
    }
  }
  if (close) put(o, close);
  if (o.failed) return;
  const char *written = o.out.items + mark;
  const size_t n = static_cast<size_t>(o.out.count - mark);
  if ((form.reads_as_stamp && form.reads_as_stamp(written, n)) || lrc_stamp_in(written, n)) o.out.count = mark;
}

bool writable_line(int32_t i) {
  if (g_lines.items[i].start_ms < 0) return false;
  for (int32_t w = 0; w < line_word_count(i); ++w) {
    if (word_start_ms(i, w) < 0) return false;
  }
  return true;
}

bool out_words(int32_t i, bool gaps, List<OutWord, 32> &words) {
  words.count = 0;
  const int32_t n = line_word_count(i);
  bool after_word = false;  // the word before was written
  for (int32_t w = 0; w < n; ++w) {
    const char *text = word_text(i, w);
    const int32_t start = word_start_ms(i, w);
    // An empty word between two words that the gap after the word before
    // it gives back: that word's end is its start, later than the word's own
    // start (or it would be a word of no length), earlier than the next.
    const bool gap = gaps && text[0] == '\0' && after_word && w + 1 < n && start > word_start_ms(i, w - 1) &&
                     start < word_start_ms(i, w + 1);
    after_word = !gap;
    if (gap) continue;
    if (!list_push(words, OutWord{text, start, word_end_ms(i, w)})) return false;
  }
  return true;
}

void background_brackets(int32_t i, bool fullwidth, const char **open, const char **close) {
  *open = *close = nullptr;
  const char *plain = line_plain_text(i);
  if (bracketed(plain, strlen(plain))) return;
  *open = fullwidth ? "\xEF\xBC\x88" : "(";
  *close = fullwidth ? "\xEF\xBC\x89" : ")";
}

char *finish_writing(Writing &o) {
  put_char(o, '\0');
  if (o.failed) {
    list_free(o.out);
    return nullptr;
  }
  return o.out.items;
}

bool read_triple_words(DialectReading &r, const SourceLine &l, size_t i, char open, char close, int32_t base) {
  const char *p = l.p;
  const size_t n = l.n;
  int32_t first = 0, dur = 0;
  bool fits = true, all_fit = true;
  size_t at = 0, after = 0;
  auto stamp = [&](size_t k) {
    size_t j = k;
    if (!read_triple(p, n, &j, open, close, &first, &dur, &fits)) return false;
    after = j;
    return true;
  };
  bool found = next_stamp(p, n, i, open, &at, stamp);
  if (!found || at > i) {
    if (!list_push(r.pieces, Piece{p + i, (found ? at : n) - i, 0, 0, kLeadPiece, false})) return r.failed = true, true;
  }
  while (found) {
    all_fit = all_fit && fits;
    const int32_t start = time_sum(base, first), end = time_sum(start, dur);
    const size_t text = after;
    found = next_stamp(p, n, text, open, &at, stamp);
    const size_t to = found ? at : n;
    if (!list_push(r.pieces, Piece{p + text, to - text, start, end, kWordPiece, true})) return r.failed = true, true;
  }
  return all_fit;
}

void put_line_stamp(Writing &o, int32_t i) {
  const int32_t start = g_lines.items[i].start_ms;
  // A line read back ends at its stamp's end or its last word's, whichever
  // is later: a stamp that ended first would read back otherwise.
  int32_t end = line_end_ms(i);
  const int32_t words = line_word_count(i);
  if (words > 0 && word_end_ms(i, words - 1) > end) end = word_end_ms(i, words - 1);
  put_char(o, '[');
  put_number(o, start);
  put_char(o, ',');
  put_number(o, static_cast<int64_t>(end) - start);
  put_char(o, ']');
}

char *write_lines(Writing &o, bool (*skip)(const char *tag), LineWriter write_line) {
  List<OutWord, 32> words{};
  put_dialect_tags(o, skip);
  for (int32_t i = 0; i < g_lines.count; ++i) {
    if (zolrc_line_role(i) != ZOLRC_ROLE_MAIN || !writable_line(i)) continue;
    write_line(o, i, false, words);
    for_each_background(i, [&](int32_t b) {
      if (writable_line(b)) write_line(o, b, true, words);
    });
  }
  list_free(words);
  return finish_writing(o);
}

}  // namespace zolrc

// ---- Detection -------------------------------------------------------------

namespace zolrc {

namespace {

// '[', a key that does not start with a digit, and ':' before the first ']':
// a tag line as detection tells it, without reading its escapes.
bool looks_like_tag_line(const SourceLine &l) {
  if (l.n < 3 || l.p[0] != '[' || is_digit(l.p[1])) return false;
  const void *close = memchr(l.p, ']', l.n);
  const void *colon = memchr(l.p, ':', l.n);
  return close && colon && colon < close;
}

}  // namespace

bool lyl_type_line(const SourceLine &l) {
  static const char kType[] = "[type:lyricifylines]";
  const size_t n = sizeof kType - 1;
  if (l.n < n) return false;
  for (size_t k = 0; k < n; ++k) {
    if (ascii_lower(l.p[k]) != kType[k]) return false;
  }
  return only_blanks(l.p + n, l.n - n);
}

DialectShape dialect_shape(const char *text, size_t n) {
  LineCursor c{text, n};
  SourceLine l;
  while (c.next(&l)) {
    if (blank_line(l) || l.p[0] == '{') continue;
    if (lyl_type_line(l)) return kShapeLyl;
    if (looks_like_tag_line(l)) continue;
    if (l.p[0] != '[') return kShapeNone;
    const char *p = l.p;
    size_t i = 0;
    int32_t a = 0, b = 0;
    bool fits = true;
    if (read_pair(p, l.n, &i, '[', ']', &a, &b, &fits)) {
      // The first complete word stamp tells the three apart.
      for (size_t k = i; k < l.n; ++k) {
        size_t j = k;
        if (p[k] == '(' && read_triple(p, l.n, &j, '(', ')', &a, &b, &fits)) return kShapeYrc;
        if (p[k] == '(' && read_pair(p, l.n, &j, '(', ')', &a, &b, &fits)) return kShapeQrc;
        if (p[k] == '<' && read_triple(p, l.n, &j, '<', '>', &a, &b, &fits)) return kShapeKrc;
      }
      continue;  // a line without word stamps, as each of the three writes one
    }
    i = 1;
    if (read_number(p, l.n, &i, &a, &fits) && i < l.n && p[i] == ']') {
      for (size_t k = i; k < l.n; ++k) {
        size_t j = k;
        if (p[k] == '(' && read_pair(p, l.n, &j, '(', ')', &a, &b, &fits)) return kShapeLys;
      }
    }
    return kShapeNone;
  }
  return kShapeNone;
}

}  // namespace zolrc
