// The result written back as LRC, in a form that reads back to the same
// lines, metadata and other tags: zolrc_result_lrc.
//
// Times are written with the offset folded in, word stamps included; only
// when some time is below 0 does an [offset:N] come along, the smallest that
// keeps every written time at 0 or more. Backslash escapes keep every byte that would end or open
// something: in texts '\', '[', CR and LF; in tags '\', ']', CR and LF.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brackets.h"
#include "formats.h"
#include "store.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// The longest time tag written: "[35791:23.647]" for INT32_MAX.
constexpr size_t kTimeMax = 16;

// The bytes that take a backslash: for texts ('[' closes nothing there but
// opens a tag), and for tags.
constexpr const char *kTextEscapes = "\\[\r\n";
constexpr const char *kTagEscapes = "\\]\r\n";

inline const char *escapes_for(char closer) { return closer == '[' ? kTextEscapes : kTagEscapes; }

// Runs of bytes that need no escape are measured and copied whole: strcspn
// and memcpy do that many bytes at a time.
size_t escaped_len(const char *s, char closer) {
  const char *set = escapes_for(closer);
  size_t n = 0;
  for (;;) {
    const size_t run = strcspn(s, set);
    n += run;
    s += run;
    if (!*s) return n;
    n += 2;
    ++s;
  }
}

char *put_escaped(char *w, const char *s, char closer) {
  const char *set = escapes_for(closer);
  for (;;) {
    const size_t run = strcspn(s, set);
    memcpy(w, s, run);
    w += run;
    s += run;
    if (!*s) return w;
    *w++ = '\\';
    *w++ = *s++;
  }
}

char *put(char *w, const char *s) {
  const size_t n = strlen(s);
  memcpy(w, s, n);
  return w + n;
}

// [mm:ss.xx] when the milliseconds are a multiple of 10, else [mm:ss.xxx];
// minutes in two digits or more; a word stamp the same between '<' and '>'.
// Requires 0 <= ms <= INT32_MAX. Written by hand: this runs once per line,
// and snprintf would be most of the cost.
char *put_time(char *w, int64_t ms, char open = '[', char close = ']') {
  const int64_t m = ms / 60000, s = ms / 1000 % 60, f = ms % 1000;
  char digits[8];
  int n = 0;
  for (int64_t v = m; v > 0 || n < 2; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  *w++ = open;
  while (n > 0) *w++ = digits[--n];
  *w++ = ':';
  *w++ = static_cast<char>('0' + s / 10);
  *w++ = static_cast<char>('0' + s % 10);
  *w++ = '.';
  *w++ = static_cast<char>('0' + f / 100);
  *w++ = static_cast<char>('0' + f / 10 % 10);
  if (f % 10 != 0) *w++ = static_cast<char>('0' + f % 10);
  *w++ = close;
  return w;
}

// a + b, or SIZE_MAX once any sum has overflowed.
inline size_t add(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

// The earliest and latest time that will be written: line starts, and the
// word stamps of texts that have them (a lead word has no stamp of its own).
void time_range(int64_t *lo, int64_t *hi) {
  const int32_t n = g_lines.count;
  *lo = g_lines.items[0].start_ms;
  *hi = g_lines.items[n - 1].start_ms;
  auto see = [&](int64_t t) {
    if (t < *lo) *lo = t;
    if (t > *hi) *hi = t;
  };
  // Lines that go with others follow them, whatever their start.
  for (int32_t i = 0; g_roles.by_seq && i < n; ++i) see(g_lines.items[i].start_ms);
  for (int32_t t = 0; t < g_words.text_count; ++t) {
    const TextWords &tw = g_words.texts[t];
    for (int32_t k = tw.lead ? 1 : 0; k < tw.count; ++k) see(g_words.words[tw.first + k].start_ms);
    if (tw.has_close) see(tw.close_ms);
  }
}

// The forms a stamped text is written in: as a text, and inside a tag
// ([bg:...]). A text is written in both when the lines of a group that
// share it are a background line at one of its times and not at another.
enum : uint8_t { kAsText = 1, kAsTag = 2 };
constexpr uint8_t kForms[] = {kAsText, kAsTag};

// Texts with stamps are written from their words, each stamp from its time
// with `shift` added, so that the words keep their times whatever offset the
// original carried. One text per entry of the word table, which the lines of
// a group share; out[2t] and len[2t] are its form escaped for a text, where
// forms[t] has kAsText, out[2t + 1] and len[2t + 1] for a tag, where it has
// kAsTag. Null when memory runs out.
char *write_stamped(int64_t shift, char **out, size_t *len, const uint8_t *forms) {
  size_t size = 0;
  for (int32_t t = 0; t < g_words.text_count; ++t) {
    const TextWords &tw = g_words.texts[t];
    for (uint8_t form : kForms) {
      if (!(forms[t] & form)) continue;
      const char closer = form == kAsText ? '[' : ']';
      size_t n = 1 + (tw.has_close ? kTimeMax : 0);
      for (int32_t k = 0; k < tw.count; ++k) n = add(n, kTimeMax + escaped_len(g_words.words[tw.first + k].text, closer));
      size = add(size, n);
    }
  }
  char *block = size == SIZE_MAX ? nullptr : static_cast<char *>(malloc(size ? size : 1));
  if (!block) return nullptr;
  char *w = block;
  for (int32_t t = 0; t < g_words.text_count; ++t) {
    const TextWords &tw = g_words.texts[t];
    for (uint8_t form : kForms) {
      if (!(forms[t] & form)) continue;
      const char closer = form == kAsText ? '[' : ']';
      const size_t at = 2 * static_cast<size_t>(t) + (form == kAsTag);
      out[at] = w;
      for (int32_t k = 0; k < tw.count; ++k) {
        const Word &word = g_words.words[tw.first + k];
        if (k > 0 || !tw.lead) w = put_time(w, word.start_ms + shift, '<', '>');
        w = put_escaped(w, word.text, closer);
      }
      if (tw.has_close) w = put_time(w, tw.close_ms + shift, '<', '>');
      len[at] = static_cast<size_t>(w - out[at]);
      *w++ = '\0';
    }
  }
  return block;
}

// With merging, a line is written as one more stamp on the line of the first
// earlier line with the same text, when reading back keeps the order: no line
// between them that is written elsewhere may share its start. Since starts are
// sorted, that holds when the line before it starts earlier, is that first
// line, or was merged into it too. home[i] is the line that line i is written
// on (i itself when it opens one); next[i] the following line merged into the
// same one, or -1.
bool plan_merge(int32_t *home, int32_t *next) {
  const int32_t n = g_lines.count;
  const LyricLine *lines = g_lines.items;
  // Lines by text, then by position: each finds the first of its equals.
  int32_t *order = static_cast<int32_t *>(malloc(2 * static_cast<size_t>(n) * sizeof(int32_t)));
  if (!order) return false;
  int32_t *first = order + n, *tail = next;  // tail[f]: the last line on f's line so far
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  qsort(order, static_cast<size_t>(n), sizeof *order, [](const void *a, const void *b) {
    const int32_t x = *static_cast<const int32_t *>(a), y = *static_cast<const int32_t *>(b);
    const int c = strcmp(g_lines.items[x].text, g_lines.items[y].text);
    return c != 0 ? c : (x > y) - (x < y);
  });
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = order[k], prev = k > 0 ? order[k - 1] : -1;
    first[i] = prev >= 0 && strcmp(lines[prev].text, lines[i].text) == 0 ? first[prev] : i;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t f = first[i];
    home[i] = i;
    tail[i] = i;
    if (f != i && (lines[i - 1].start_ms < lines[i].start_ms || i - 1 == f || home[i - 1] == f)) home[i] = f;
  }
  // The chains, in order: each line merged into f follows the previous one.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t f = home[i];
    if (f == i) continue;
    order[i] = tail[f];  // reuse: the line before i on f's line
    tail[f] = i;
  }
  for (int32_t i = 0; i < n; ++i) next[i] = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (home[i] != i) next[order[i]] = i;
  }
  free(order);
  return true;
}

// What goes before and around a line's text when roles are written.
struct RoleForm {
  const char *voice;  // "v1", or null
  const char *lang;   // a translation's language, or null
  bool background;    // [bg:...], escaped as a tag
  int32_t time_of;    // the line whose start is written: its parent for a translation
  bool tr;            // [tr:LANG] (LANG empty without a language)
};

// Whether roles change anything that is written.
bool has_roles() { return g_roles.by_seq && (g_voices.count > 0 || g_roles.main_count < g_lines.count); }

inline const LineInfo &info_of(int32_t i) { return g_roles.by_seq[g_lines.items[i].seq]; }

// Whether line i's plain text is in brackets, as the bracket rule has them.
bool plain_bracketed(int32_t i) {
  const char *plain = line_plain_text(i);
  return bracketed(plain, strlen(plain));
}

// A translation without a language is a line at its parent's time, unless
// its text is in brackets: such a line reads as a background line, by the
// bracket rule, and [tr:] keeps it a translation. A background line is
// [bg:TEXT], or where as_line[i] is set a line at its parent's time.
RoleForm role_form(int32_t i, const uint8_t *as_line) {
  const LineInfo &info = info_of(i);
  RoleForm f{nullptr, nullptr, false, i, false};
  if (info.voice >= 0) f.voice = g_voices.items[info.voice].id;
  if (info.role == ZOLRC_ROLE_BACKGROUND) {
    f.background = !as_line[i];
    if (!f.background) f.time_of = info.parent;
  } else if (info.role != ZOLRC_ROLE_MAIN) {
    f.lang = info.lang;
    f.time_of = info.parent;
    f.tr = f.lang || plain_bracketed(i);
  }
  return f;
}

// Whether line k is a background line of main line `main`.
inline bool background_of(int32_t k, int32_t main) {
  const LineInfo &info = info_of(k);
  return info.role == ZOLRC_ROLE_BACKGROUND && info.parent == main;
}

// The background lines that are written as the bracket rule reads them, as
// the file had them: a line at its parent's time, right after it, where
// reading that back makes it the same background line, so that a file in
// that form is written as it was. Such a line is the first background line
// of its main line and one the bracket rule made; the main line has a text,
// not in brackets; the line has its voice or none; and the next line
// written with a time (the first line of the group that is written without
// a tr tag, whose text is then not in brackets, else the next main line) is
// not in brackets. as_line[i] is set for each, of the n lines.
void plan_bracket_lines(uint8_t *as_line) {
  const int32_t n = g_lines.count;
  memset(as_line, 0, static_cast<size_t>(n));
  for (int32_t i = 0, end; i < n; i = end) {
    end = i + 1;
    int32_t first_bg = -1;
    bool timed_after = false;  // a line of the group written with a time after it
    for (; end < n && info_of(end).role != ZOLRC_ROLE_MAIN; ++end) {
      if (background_of(end, i)) {
        if (first_bg < 0) first_bg = end;
      } else if (!timed_after) {
        timed_after = !role_form(end, as_line).tr;
      }
    }
    if (first_bg < 0 || !info_of(first_bg).by_brackets) continue;
    const int32_t voice = info_of(first_bg).voice;
    if (!line_plain_text(i)[0] || plain_bracketed(i) || !plain_bracketed(first_bg)) continue;
    if (voice >= 0 && voice != info_of(i).voice) continue;
    if (!timed_after && end < n && plain_bracketed(end)) continue;
    as_line[first_bg] = 1;
  }
}

// Bytes the role form adds to a line, beyond its time and text.
size_t role_form_len(const RoleForm &f) {
  size_t n = f.voice ? strlen(f.voice) + 2 : 0;
  if (f.tr) n = add(n, 5 + (f.lang ? escaped_len(f.lang, ']') : 0));
  return f.background ? add(n, 5) : n;
}

// The line texts as the writer has them: for the texts with stamps, by
// text_of[seq], stamped[stamped_at(t, form)] of stamped_len[...] bytes; with
// roles, the background lines written as lines (plan_bracket_lines).
struct Texts {
  char *const *stamped;
  const size_t *stamped_len;
  const int32_t *text_of;
  int64_t shift;
  const uint8_t *as_line;
};

// Where text t is in the form a line takes it: inside [bg:] or as a text.
inline size_t stamped_at(int32_t t, const RoleForm &f) { return 2 * static_cast<size_t>(t) + f.background; }

// Bytes of the timed lines; a line merged into another takes only its time.
// With kRoles, the forms of roles too (a separate instance, so that the
// plain writer's loop stays as it was).
template <bool kRoles>
size_t lines_size(const Texts &x, const int32_t *home) {
  const LyricLine *lines = g_lines.items;
  size_t size = 0;
  for (int32_t i = 0; i < g_lines.count; ++i) {
    size = add(size, kTimeMax);
    if (home && home[i] != i) continue;
    const int32_t t = x.text_of ? x.text_of[lines[i].seq] : -1;
    const RoleForm f = kRoles ? role_form(i, x.as_line) : RoleForm{nullptr, nullptr, false, i, false};
    size = add(size, (t >= 0 ? x.stamped_len[stamped_at(t, f)] : escaped_len(lines[i].text, f.background ? ']' : '[')) + 1);
    if (kRoles) size = add(size, role_form_len(f));
  }
  return size;
}

template <bool kRoles>
char *write_line(char *w, const Texts &x, int32_t i, const int32_t *next) {
  const LyricLine *lines = g_lines.items;
  const RoleForm f = kRoles ? role_form(i, x.as_line) : RoleForm{nullptr, nullptr, false, i, false};
  if (f.background) {
    w = put(w, "[bg:");
  } else {
    w = put_time(w, lines[f.time_of].start_ms + x.shift);
    for (int32_t k = next ? next[i] : -1; k >= 0; k = next[k]) w = put_time(w, lines[k].start_ms + x.shift);
  }
  if (f.tr) {
    w = put(w, "[tr:");
    if (f.lang) w = put_escaped(w, f.lang, ']');
    *w++ = ']';
  }
  if (f.voice) {
    w = put(w, f.voice);
    w = put(w, ": ");
  }
  const int32_t t = x.text_of ? x.text_of[lines[i].seq] : -1;
  if (t >= 0) {
    const size_t at = stamped_at(t, f);
    memcpy(w, x.stamped[at], x.stamped_len[at]);
    w += x.stamped_len[at];
  } else {
    w = put_escaped(w, lines[i].text, f.background ? ']' : '[');
  }
  if (f.background) *w++ = ']';
  *w++ = '\n';
  return w;
}

template <bool kRoles>
char *write_lines(char *w, const Texts &x, const int32_t *home, const int32_t *next) {
  const int32_t n = g_lines.count;
  for (int32_t i = 0; i < n; ++i) {
    if (home && home[i] != i) continue;  // written with the line it joins
    w = write_line<kRoles>(w, x, i, next);
    if (!kRoles) continue;
    // What goes with main line i: its background lines right after it, then
    // the rest (its translations) in table order. A [bg:] goes with the group
    // before it, which is then its parent's own, whatever a translation reads
    // back as.
    int32_t end = i + 1;
    while (end < n && g_roles.by_seq[g_lines.items[end].seq].role != ZOLRC_ROLE_MAIN) ++end;
    for (int32_t k = i + 1; k < end; ++k) {
      if (background_of(k, i)) w = write_line<kRoles>(w, x, k, next);
    }
    for (int32_t k = i + 1; k < end; ++k) {
      if (!background_of(k, i)) w = write_line<kRoles>(w, x, k, next);
    }
    i = end - 1;
  }
  return w;
}

char *write_lrc(bool merge, bool roles) {
  const int32_t n = g_lines.count;
  const LyricLine *lines = g_lines.items;
  roles = roles && has_roles();
  if (roles) merge = false;  // a merged line could not say what goes with each of its times
  int64_t shift = 0;  // the offset written, added to every time
  if (n > 0) {
    int64_t lo, hi;
    time_range(&lo, &hi);
    // A time at INT32_MIN may have been cut there; times beyond INT32_MAX
    // would be cut on reading. Neither could read back as it is.
    if (lo == INT32_MIN || hi - lo > INT32_MAX) return nullptr;
    if (lo < 0) shift = -lo;
  }
  // One allocation for the merge plan and the rewritten texts' table.
  const size_t texts = static_cast<size_t>(g_words.text_count);
  const size_t ints = merge && n > 1 ? 2 * static_cast<size_t>(n) : 0;
  const size_t as_lines = roles ? static_cast<size_t>(n) : 0;
  void *plan = malloc(ints * sizeof(int32_t) + texts * (2 * sizeof(char *) + 2 * sizeof(size_t) + 1) + as_lines + 1);
  if (!plan) return nullptr;
  char **stamped = static_cast<char **>(plan);
  size_t *stamped_len = reinterpret_cast<size_t *>(stamped + 2 * texts);
  int32_t *home = ints ? reinterpret_cast<int32_t *>(stamped_len + 2 * texts) : nullptr;
  int32_t *next = home ? home + n : nullptr;
  uint8_t *forms = reinterpret_cast<uint8_t *>(stamped_len + 2 * texts) + ints * sizeof(int32_t);
  uint8_t *as_line = roles ? forms + texts : nullptr;
  if (roles) plan_bracket_lines(as_line);
  const int32_t *text_of = g_words.line_text;  // per seq: its rewritten text, or -1
  memset(forms, roles ? 0 : kAsText, texts);
  for (int32_t i = 0; roles && text_of && i < n; ++i) {
    const int32_t t = text_of[lines[i].seq];
    const bool in_tag = g_roles.by_seq[lines[i].seq].role == ZOLRC_ROLE_BACKGROUND && !as_line[i];
    if (t >= 0) forms[t] |= in_tag ? kAsTag : kAsText;
  }
  char *stamped_block = texts ? write_stamped(shift, stamped, stamped_len, forms) : nullptr;
  if ((texts && !stamped_block) || (home && !plan_merge(home, next))) {
    free(stamped_block);
    free(plan);
    return nullptr;
  }

  const struct {
    const char *key;
    const char *value;
  } meta[] = {{"ti", g_ti}, {"ar", g_ar}, {"al", g_al}, {"by", g_by}};
  size_t size = 1;  // the NUL
  for (const auto &m : meta) {
    if (m.value) size = add(size, 6 + escaped_len(m.value, ']'));
  }
  for (int32_t i = 0; i < g_other_tags.count; ++i) size = add(size, 3 + escaped_len(g_other_tags.items[i], ']'));
  size = add(size, 24);  // [offset:N]
  const Texts written{stamped, stamped_len, text_of, shift, as_line};
  size = add(size, roles ? lines_size<true>(written, home) : lines_size<false>(written, home));
  char *out = size == SIZE_MAX ? nullptr : static_cast<char *>(malloc(size));
  if (!out) {
    free(stamped_block);
    free(plan);
    return nullptr;
  }

  char *w = out;
  for (const auto &m : meta) {
    if (!m.value) continue;
    *w++ = '[';
    w = put(w, m.key);
    *w++ = ':';
    w = put_escaped(w, m.value, ']');
    w = put(w, "]\n");
  }
  for (int32_t i = 0; i < g_other_tags.count; ++i) {
    *w++ = '[';
    w = put_escaped(w, g_other_tags.items[i], ']');
    w = put(w, "]\n");
  }
  if (shift > 0) w += snprintf(w, 24, "[offset:%lld]\n", static_cast<long long>(shift));
  w = roles ? write_lines<true>(w, written, home, next) : write_lines<false>(w, written, home, next);
  *w = '\0';
  free(stamped_block);
  free(plan);
  return out;
}

}  // namespace

}  // namespace zolrc

char *zolrc::write_lrc_text(uint32_t flags) {
  return write_lrc((flags & ZOLRC_LRC_MERGE) != 0, (flags & ZOLRC_LRC_ROLES) != 0);
}

extern "C" ZOLRC_API const char *zolrc_result_lrc(uint32_t flags) noexcept {
  return zolrc::result_in(ZOLRC_FORMAT_LRC, flags);
}
