// Inline word timings (`<00:12.70>on`) as data, and lookup by playback time.
//
// A stamp is '<', a time by the rule of time tags, '>'. Text before the first
// stamp is a word of its own, starting with the line; each stamp starts a
// word that runs to the next stamp, except a last stamp with nothing after it,
// which only ends the word before it. The words and the text without its
// stamps live in one block built by the parse, for files that have stamps;
// the several time tags of a group share one text, which is cut once.
#include "words.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "times.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

struct Stamp {
  const char *begin;  // the '<'
  const char *end;    // one past the '>'
  int32_t ms;         // offset not yet applied
};

// A stamp at `open` in the forms time_tag_ms reads in integers (up to nine
// digits on each side of the colon, whole seconds, up to three after the
// point), as the writers and readers spell them: read in one scan, to the
// value the general path gives. False leaves the candidate to that path.
bool quick_stamp_any(const char *open, const char *end, Stamp *out) {
  const char *q = open + 1, *d = q;
  int64_t minutes = 0, seconds = 0, frac = 0, scale = 1000;
  while (q < end && q - d < 9 && is_digit(*q)) minutes = minutes * 10 + (*q++ - '0');
  if (q == d || q >= end || *q != ':') return false;
  d = ++q;
  while (q < end && q - d < 9 && is_digit(*q)) seconds = seconds * 10 + (*q++ - '0');
  if (q == d) return false;
  if (q < end && *q == '.') {
    d = ++q;
    while (q < end && q - d < 3 && is_digit(*q)) frac = frac * 10 + (*q++ - '0'), scale /= 10;
  }
  if (q >= end || *q != '>') return false;
  const int64_t t = minutes * 60000 + seconds * 1000 + frac * scale;
  *out = Stamp{open, q + 1, t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t)};
  return true;
}

// quick_stamp_any, first for the two forms that every writer and reader
// here spells, <mm:ss.xx> and <mm:ss.xxx> with two digits of minutes, read
// without a loop (each byte looked at once those before it fit).
inline bool quick_stamp(const char *open, const char *end, Stamp *out) {
  const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
  const auto value = [](char c) { return static_cast<int32_t>(c - '0'); };
  const char *o = open;
  if (end - o >= 10 && digit(o[1]) && digit(o[2]) && o[3] == ':' && digit(o[4]) && digit(o[5]) && o[6] == '.' &&
      digit(o[7]) && digit(o[8])) {
    const int32_t whole = (value(o[1]) * 10 + value(o[2])) * 60000 + (value(o[4]) * 10 + value(o[5])) * 1000 +
                          value(o[7]) * 100 + value(o[8]) * 10;
    if (o[9] == '>') {
      *out = Stamp{open, o + 10, whole};
      return true;
    }
    if (end - o >= 11 && digit(o[9]) && o[10] == '>') {
      *out = Stamp{open, o + 11, whole + value(o[9])};
      return true;
    }
  }
  return quick_stamp_any(open, end, out);
}

// The next stamp at or after p in the text that ends at `end` (its NUL),
// or false.
bool next_stamp(const char *p, const char *end, Stamp *out) {
  for (;;) {
    if (p == end) return false;  // after a closing stamp, most often
    const char *open = static_cast<const char *>(memchr(p, '<', static_cast<size_t>(end - p)));
    if (!open) return false;
    if (quick_stamp(open, end, out)) return true;
    const char *q = open + 1;
    while (q < end && *q != '>' && *q != '<') ++q;
    if (q == end) return false;
    if (*q == '<') {  // another '<' first: the candidate starts again there
      p = q;
      continue;
    }
    int32_t ms = 0;
    if (time_tag_ms(open + 1, static_cast<size_t>(q - open - 1), &ms)) {
      *out = Stamp{open, q + 1, ms};
      return true;
    }
    p = open + 1;  // no time inside: ordinary text
  }
}

// Cuts one text of `len` bytes, whose first '<' is at `first`, into words,
// written at *words; the plain text and the word texts are written at
// *chars, which moves past them. False for a text without stamps, which has
// no words and is its own plain text.
bool cut_text(const char *text, size_t len, const char *first, TextWords *tw, Word *words, char **chars) {
  Stamp s;
  const char *end = text + len;
  if (!next_stamp(first, end, &s)) return false;
  char *plain = *chars;
  char *w = plain + len + 1;  // word texts follow the plain text
  size_t plain_len = 0;
  int32_t count = 0;
  auto add_word = [&](const char *from, const char *to, int32_t start) {
    const size_t n = static_cast<size_t>(to - from);
    memcpy(w, from, n);
    w[n] = '\0';
    memcpy(plain + plain_len, from, n);
    plain_len += n;
    words[count++] = Word{w, start};
    w += n + 1;
  };
  *tw = TextWords{text, plain, 0, 0, 0, false, false};
  if (s.begin > text) {
    tw->lead = true;
    add_word(text, s.begin, 0);  // its start is the line's
  }
  for (;;) {
    Stamp next;
    const bool more = next_stamp(s.end, end, &next);
    const char *to = more ? next.begin : text + len;
    if (!more && to == s.end) {  // a closing stamp
      tw->has_close = true;
      tw->close_ms = offset_applied(s.ms);
      break;
    }
    add_word(s.end, to, offset_applied(s.ms));
    if (!more) break;
    s = next;
  }
  plain[plain_len] = '\0';
  tw->count = count;
  *chars = w;
  return true;
}

}  // namespace

bool build_words(const WordsRoom *given) {
  const int32_t n = g_lines.count;
  if (n == 0) return true;
  // The tags of a group share one text and come one after another; each text
  // is cut once. Room for the worst case: a word per '<' plus the lead text,
  // and each text twice (plain text and words) with a NUL per word and one more.
  WordsRoom room{0, 0, 0};
  const char *prev = nullptr;
  for (int32_t i = 0; !given && i < n; ++i) {
    const char *t = g_lines.items[i].text;
    if (t == prev) continue;
    const char *first = strchr(t, '<');
    if (!first) continue;
    prev = t;
    const size_t len = static_cast<size_t>(first - t) + strlen(first);
    size_t opens = 0;
    for (const char *p = first; p < t + len; ++p) opens += *p == '<';
    count_words_room(room, len, opens);
  }
  if (given) room = *given;
  const size_t texts = room.texts, max_words = room.words, chars = room.chars;
  // Every term is bounded by the input's length, so the sum cannot overflow
  // on a 64-bit target; on 32 bits it is checked.
  const size_t index_bytes = static_cast<size_t>(n) * sizeof(int32_t);
  const size_t texts_bytes = texts * sizeof(TextWords);
  const size_t words_bytes = max_words * sizeof(Word);
  if (texts > SIZE_MAX / 4 / sizeof(TextWords) || max_words > SIZE_MAX / 4 / sizeof(Word) || chars > SIZE_MAX / 4)
    return false;
  // The structs come first, each array a multiple of their alignment.
  const size_t index_room = (index_bytes + alignof(TextWords) - 1) / alignof(TextWords) * alignof(TextWords);
  const size_t total = index_room + texts_bytes + words_bytes + chars;
  if (total < chars) return false;
  char *block = static_cast<char *>(malloc(total));
  if (!block) return false;
  WordTable table{reinterpret_cast<int32_t *>(block), reinterpret_cast<TextWords *>(block + index_room), 0,
                  reinterpret_cast<Word *>(block + index_room + texts_bytes), block};
  char *text = block + index_room + texts_bytes + words_bytes;
  int32_t used = 0;
  prev = nullptr;
  int32_t prev_entry = -1;
  for (int32_t i = 0; i < n; ++i) {
    const char *t = g_lines.items[i].text;
    table.line_text[i] = -1;
    if (t == prev) {
      table.line_text[i] = prev_entry;
      continue;
    }
    const char *first = strchr(t, '<');
    if (!first) continue;
    prev = t;
    prev_entry = -1;
    TextWords &tw = table.texts[table.text_count];
    const size_t len = static_cast<size_t>(first - t) + strlen(first);
    if (!cut_text(t, len, first, &tw, table.words + used, &text)) continue;
    tw.first = used;
    used += tw.count;
    prev_entry = table.text_count++;
    table.line_text[i] = prev_entry;
  }
  g_words = table;
  return true;
}

const TextWords *line_words(int32_t i) {
  if (!g_words.line_text) return nullptr;
  const int32_t t = g_words.line_text[g_lines.items[i].seq];
  return t < 0 ? nullptr : &g_words.texts[t];
}

int32_t line_word_count(int32_t i) {
  const TextWords *tw = line_words(i);
  return tw ? tw->count : 0;
}

const char *line_plain_text(int32_t i) {
  const TextWords *tw = line_words(i);
  return tw ? tw->plain : g_lines.items[i].text;
}

int32_t word_start_ms(int32_t i, int32_t w) {
  const TextWords &tw = *line_words(i);
  return w == 0 && tw.lead ? g_lines.items[i].start_ms : g_words.words[tw.first + w].start_ms;
}

const char *word_text(int32_t i, int32_t w) { return g_words.words[line_words(i)->first + w].text; }

int32_t word_end_ms(int32_t i, int32_t w) {
  const TextWords &tw = *line_words(i);
  const int32_t start = word_start_ms(i, w);
  int32_t next;
  if (w + 1 < tw.count)
    next = word_start_ms(i, w + 1);
  else
    next = tw.has_close ? tw.close_ms : line_end_ms(i);
  return next > start ? next : start;
}

}  // namespace zolrc

using namespace zolrc;

namespace {

bool valid_word(int32_t line, int32_t word) {
  return line >= 0 && line < g_lines.count && word >= 0 && word < line_word_count(line);
}

}  // namespace

extern "C" {

ZOLRC_API int32_t zolrc_line_word_count(int32_t line) noexcept {
  return line >= 0 && line < g_lines.count ? line_word_count(line) : 0;
}

ZOLRC_API int32_t zolrc_line_word_start_ms(int32_t line, int32_t word) noexcept {
  return valid_word(line, word) ? word_start_ms(line, word) : 0;
}

ZOLRC_API int32_t zolrc_line_word_end_ms(int32_t line, int32_t word) noexcept {
  return valid_word(line, word) ? word_end_ms(line, word) : 0;
}

ZOLRC_API const char *zolrc_line_word_text(int32_t line, int32_t word) noexcept {
  return valid_word(line, word) ? word_text(line, word) : nullptr;
}

ZOLRC_API const char *zolrc_line_plain_text(int32_t line) noexcept {
  return line >= 0 && line < g_lines.count ? line_plain_text(line) : nullptr;
}

}  // extern "C"

namespace {

// The last of `count` entries in order of start that starts at or before ms,
// then the first of those that share its start; -1 when none does.
template <typename Start>
int32_t last_started(int32_t count, int32_t ms, Start start) {
  int32_t lo = 0, hi = count;  // the first entry starting after ms is in [lo, hi]
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (start(mid) <= ms)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return -1;
  const int32_t at = start(lo - 1);
  int32_t first = 0;
  hi = lo - 1;  // the first entry starting at `at` is in [first, hi]
  while (first < hi) {
    const int32_t mid = first + (hi - first) / 2;
    if (start(mid) < at)
      first = mid + 1;
    else
      hi = mid;
  }
  return first;
}

}  // namespace

extern "C" {

ZOLRC_API int32_t zolrc_line_at(int32_t ms) noexcept {
  const LyricLine *lines = g_lines.items;
  if (!g_roles.by_seq) return last_started(g_lines.count, ms, [lines](int32_t k) { return lines[k].start_ms; });
  // Only main lines are shown for a time; the lines that go with them follow them.
  const int32_t *mains = g_roles.mains;
  const int32_t k = last_started(g_roles.main_count, ms, [lines, mains](int32_t m) { return lines[mains[m]].start_ms; });
  return k < 0 ? -1 : mains[k];
}

ZOLRC_API int32_t zolrc_word_at(int32_t line, int32_t ms) noexcept {
  if (line < 0 || line >= g_lines.count) return -1;
  // Words keep their order in the text, and stamps may go backwards: a scan.
  int32_t best = -1;
  for (int32_t w = 0; w < line_word_count(line); ++w) {
    const int32_t start = word_start_ms(line, w);
    if (start <= ms && (best < 0 || start > word_start_ms(line, best))) best = w;
  }
  return best;
}

}  // extern "C"
