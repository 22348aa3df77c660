// SubRip subtitles (SRT) as lyrics: cues read into the one line model, and
// the result written back as cues.
//
// A cue: a line of digits (optional), a timing line "HH:MM:SS,mmm -->
// HH:MM:SS,mmm", then text lines up to a blank line or the end. Each cue is
// a main line with the end it gives; its text lines are joined with a line
// feed, as written.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "formats.h"
#include "parse.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

struct Line {
  const char *p;
  size_t n;
};

// The next line of text from *at, its line end (CR LF, LF or CR) left out.
bool next_line(const char *text, size_t len, size_t *at, Line *out) {
  if (*at >= len) return false;
  const size_t from = *at;
  size_t i = from;
  while (i < len && text[i] != '\n' && text[i] != '\r') ++i;
  *out = Line{text + from, i - from};
  if (i < len && text[i] == '\r' && i + 1 < len && text[i + 1] == '\n') ++i;
  *at = i < len ? i + 1 : len;
  return true;
}

inline bool space_or_tab(char c) { return c == ' ' || c == '\t'; }

bool blank(const Line &l) {
  for (size_t i = 0; i < l.n; ++i) {
    if (!space_or_tab(l.p[i])) return false;
  }
  return true;
}

// A cue number: digits, with blanks around them (files made by hand and by
// some editors leave a space after it).
bool cue_number(const Line &l) {
  size_t i = 0;
  while (i < l.n && space_or_tab(l.p[i])) ++i;
  const size_t digits = i;
  while (i < l.n && l.p[i] >= '0' && l.p[i] <= '9') ++i;
  if (i == digits) return false;
  while (i < l.n && space_or_tab(l.p[i])) ++i;
  return i == l.n;
}

// HH:MM:SS,mmm (or '.' for ','): hours of one or more digits, the rest of
// two and three. Advances *i past it; the time, capped at INT32_MAX.
bool srt_time(const Line &l, size_t *i, int64_t *ms) {
  size_t k = *i;
  int64_t h = 0;
  size_t hd = 0;
  while (k < l.n && l.p[k] >= '0' && l.p[k] <= '9') {
    if (h < 1000000) h = h * 10 + (l.p[k] - '0');
    ++k, ++hd;
  }
  auto two = [&](int64_t *v) {
    if (k + 2 > l.n || l.p[k] < '0' || l.p[k] > '9' || l.p[k + 1] < '0' || l.p[k + 1] > '9') return false;
    *v = (l.p[k] - '0') * 10 + (l.p[k + 1] - '0');
    k += 2;
    return true;
  };
  int64_t m = 0, s = 0;
  if (hd == 0 || k >= l.n || l.p[k++] != ':' || !two(&m) || k >= l.n || l.p[k++] != ':' || !two(&s)) return false;
  if (k + 4 > l.n || (l.p[k] != ',' && l.p[k] != '.')) return false;
  int64_t f = 0;
  for (size_t d = 1; d <= 3; ++d) {
    const char c = l.p[k + d];
    if (c < '0' || c > '9') return false;
    f = f * 10 + (c - '0');
  }
  k += 4;
  const int64_t t = ((h * 60 + m) * 60 + s) * 1000 + f;
  *ms = t > INT32_MAX ? INT32_MAX : t;
  *i = k;
  return true;
}

// A timing line: a time, blanks, "-->", blanks, a time; anything after it is
// ignored (SRT players put positions there).
bool timing(const Line &l, int32_t *start, int32_t *end) {
  size_t i = 0;
  int64_t a = 0, b = 0;
  while (i < l.n && space_or_tab(l.p[i])) ++i;
  if (!srt_time(l, &i, &a)) return false;
  while (i < l.n && space_or_tab(l.p[i])) ++i;
  if (i + 3 > l.n || memcmp(l.p + i, "-->", 3) != 0) return false;
  i += 3;
  while (i < l.n && space_or_tab(l.p[i])) ++i;
  if (!srt_time(l, &i, &b)) return false;
  *start = static_cast<int32_t>(a);
  *end = static_cast<int32_t>(b);
  return true;
}

}  // namespace

namespace {

// The line at *at (its end left out), and *at moved past its line end.
size_t line_at(const char *t, size_t len, size_t *at) {
  const size_t from = *at;
  size_t i = from;
  while (i < len && t[i] != '\n' && t[i] != '\r') ++i;
  size_t next = i;
  if (next < len && t[next] == '\r' && next + 1 < len && t[next + 1] == '\n') ++next;
  *at = next < len ? next + 1 : len;
  return i - from;
}

}  // namespace

// A cue number then a timing line, or a timing line first.
bool detect_srt(const char *t, size_t n) {
  size_t at = 0;
  const char *first = t;
  const size_t first_len = line_at(t, n, &at);
  if (srt_timing_line(first, first_len)) return true;
  if (srt_cue_number(first, first_len) && at < n) {
    const char *second = t + at;
    const size_t second_len = line_at(t, n, &at);
    if (srt_timing_line(second, second_len)) return true;
  }
  return false;
}

bool srt_timing_line(const char *p, size_t n) {
  int32_t start = 0, end = 0;
  return timing(Line{p, n}, &start, &end);
}

bool srt_cue_number(const char *p, size_t n) { return cue_number(Line{p, n}); }

// The flags other than the format are ignored.
int parse_srt(const char *text, size_t len, uint32_t) {
  if (len == 0) {
    set_error_fmt("no SRT cue found");
    return kErrInvalid;
  }
  // Cues at most every other line: the line table for the most there can be.
  size_t lines = 1;
  for (size_t i = 0; i < len; ++i) lines += text[i] == '\n' || text[i] == '\r';
  const int32_t max_cues = lines / 2 + 1 < INT32_MAX ? static_cast<int32_t>(lines / 2 + 1) : INT32_MAX;
  if (!block_fit(g_arena, len + 1) || !begin_lines(max_cues, true)) return lines_out_of_memory();
  char *w = static_cast<char *>(g_arena.data);
  size_t at = 0, number = 0;
  Line l;
  bool have = next_line(text, len, &at, &l);
  ++number;
  while (have) {
    if (blank(l)) {  // between cues
      have = next_line(text, len, &at, &l);
      ++number;
      continue;
    }
    // A cue: its number, if any, then its timing line.
    size_t timing_number = number;
    if (cue_number(l)) {
      have = next_line(text, len, &at, &l);
      ++number;
      timing_number = number;
      if (!have || blank(l)) {
        warn_fmt("srt: no timing line after the cue number at line %zu", timing_number - 1);
        continue;
      }
    }
    int32_t start = 0, end = 0;
    const bool timed = timing(l, &start, &end);
    if (!timed) warn_fmt("srt: cue skipped, no timing at line %zu", timing_number);
    // Its text: every line up to a blank line or the end.
    char *cue = w;
    bool first = true;
    while ((have = next_line(text, len, &at, &l)) && (++number, !blank(l))) {
      if (!timed) continue;
      // A NUL byte ends the line's text, as it ends an LRC text; a line left
      // with only blanks is dropped, since no cue could hold it.
      const void *nul = memchr(l.p, 0, l.n);
      const Line t{l.p, nul ? static_cast<size_t>(static_cast<const char *>(nul) - l.p) : l.n};
      if (nul && blank(t)) continue;
      if (!first) *w++ = '\n';
      memcpy(w, t.p, t.n);
      w += t.n;
      first = false;
    }
    if (!timed) continue;
    *w++ = '\0';
    LineDraft made{cue, start};
    made.has_end = true;
    made.end_ms = end;
    add_line(made);
  }
  // Cues in order of start, as LRC lines are; then the given ends (an end
  // before its start is taken as the start).
  sort_added_lines();
  if (!arrange_lines()) return lines_out_of_memory();
  if (g_lines.count > 0) return kOk;
  set_error_fmt("no SRT cue found");
  return kErrInvalid;
}

namespace {

// HH:MM:SS,mmm, hours in two digits or more. SRT has no time before 0 (nor
// an offset to carry one): such a time is written as 0, where a player would
// start the cue anyway.
char *put_srt_time(char *w, int32_t ms) {
  if (ms < 0) ms = 0;
  return w + snprintf(w, 32, "%02d:%02d:%02d,%03d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                      static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
}

// A text's lines, those that hold only blanks left out: they would end the cue.
char *put_text(char *w, const char *s) {
  while (*s) {
    const char *e = s;
    while (*e && *e != '\n' && *e != '\r') ++e;
    bool only_blanks = true;
    for (const char *p = s; p < e; ++p) only_blanks = only_blanks && (*p == ' ' || *p == '\t');
    if (!only_blanks) {
      memcpy(w, s, static_cast<size_t>(e - s));
      w += e - s;
      *w++ = '\n';
    }
    s = *e == '\r' && e[1] == '\n' ? e + 2 : *e ? e + 1 : e;
  }
  return w;
}

char *write_srt() {
  const int32_t n = g_lines.count;
  size_t size = 1;
  for (int32_t i = 0; i < n; ++i) size += 64 + 2 * strlen(line_plain_text(i)) + 2;
  char *out = static_cast<char *>(malloc(size));
  if (!out) return nullptr;
  char *w = out;
  int32_t cue = 0;
  for (int32_t i = 0; i < n;) {
    w += snprintf(w, 24, "%d\n", static_cast<int>(++cue));
    w = put_srt_time(w, g_lines.items[i].start_ms);
    memcpy(w, " --> ", 5);
    w += 5;
    w = put_srt_time(w, line_end_ms(i));
    *w++ = '\n';
    w = put_text(w, line_plain_text(i));
    // What goes with the line: its translations and romanizations add lines
    // (not those of its background lines, which are not written).
    int32_t k = i + 1;
    for (; k < n && zolrc_line_role(k) != ZOLRC_ROLE_MAIN; ++k) {
      const int32_t role = zolrc_line_role(k);
      if ((role == ZOLRC_ROLE_TRANSLATION || role == ZOLRC_ROLE_ROMANIZATION) && zolrc_line_parent(k) == i)
        w = put_text(w, line_plain_text(k));
    }
    *w++ = '\n';
    i = k;
  }
  *w = '\0';
  return out;
}

}  // namespace

}  // namespace zolrc

// Flags are reserved.
char *zolrc::write_srt_text(uint32_t) { return write_srt(); }

extern "C" ZOLRC_API const char *zolrc_result_srt(uint32_t flags) noexcept {
  return zolrc::result_in(ZOLRC_FORMAT_SRT, flags);
}
