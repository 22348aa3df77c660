/* What a rewrite in normal form changes, named from a short list for fmt's
 * report, and the times of a normal form moved or scaled (--shift,
 * --stretch). */
#define _XOPEN_SOURCE 700
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cli.h"
#include "zolrc.h"

static int is_digit(char c) { return c >= '0' && c <= '9'; }

/* The milliseconds of a time tag of n bytes (digits ':' decimal), by the
 * engine's arithmetic: the nearest millisecond, halves up, capped. -1 when it
 * is no such tag. */
static long long tag_ms(const char *s, size_t n) {
  const char *colon = memchr(s, ':', n);
  if (!colon || colon == s || memchr(colon + 1, ':', n - (size_t)(colon - s) - 1)) return -1;
  double minutes = 0, seconds = 0;
  for (const char *p = s; p < colon; p++) {
    if (!is_digit(*p)) return -1;
    minutes = minutes * 10 + (*p - '0');
  }
  const char *p = colon + 1, *end = s + n;
  int digits = 0;
  for (; p < end && is_digit(*p); p++, digits++) seconds = seconds * 10 + (*p - '0');
  if (p < end && *p == '.') {
    double weight = 0.1, fraction = 0;
    for (p++; p < end && is_digit(*p); p++, digits++) {
      fraction += (*p - '0') * weight;
      weight *= 0.1;
    }
    seconds += fraction;
  }
  if (p != end || digits == 0) return -1;
  double t = minutes * 60 * 1000 + seconds * 1000 + 0.5;
  if (t > 2147483647.0) t = 2147483647.0;
  return (long long)t;
}

/* The writer's spelling of a time: mm:ss.xx, or mm:ss.xxx when needed. */
static void canonical(char *out, size_t size, long long ms) {
  const long long f = ms % 1000;
  if (f % 10 == 0)
    snprintf(out, size, "%02lld:%02lld.%02lld", ms / 60000, ms / 1000 % 60, f / 10);
  else
    snprintf(out, size, "%02lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, f);
}

static int spelled_canonically(const char *s, size_t n) {
  const long long ms = tag_ms(s, n);
  char want[32];
  if (ms < 0) return 0;
  canonical(want, sizeof want, ms);
  return strlen(want) == n && memcmp(want, s, n) == 0;
}

typedef struct {
  int lenient;
  int time_form, order, blanks, several_times;
  int rank;        /* the writer's place of the last tag: ti, ar, al, by, others, lines */
  long long last;  /* the last line time, before the offset */
  size_t group, tags_in_group;
} Seen;

static void on_tag(void *ctx, const char *tag, size_t n, int timed, size_t group, size_t at, size_t end) {
  Seen *s = ctx;
  (void)at;
  (void)end;
  if (group != s->group) {
    s->group = group;
    s->tags_in_group = 0;
  }
  if (timed) {
    if (++s->tags_in_group > 1) s->several_times = 1;
    const long long ms = tag_ms(tag, n);
    if (ms < 0 || !spelled_canonically(tag, n)) s->time_form = 1; /* a lenient form, or another spelling */
    if (s->rank > 5 || (s->rank == 5 && ms >= 0 && ms < s->last)) s->order = 1;
    s->rank = 5;
    if (ms >= 0) s->last = ms;
    return;
  }
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  int rank = 4;
  size_t key = 0;
  while (key < n && tag[key] != ':') key++;
  for (int k = 0; k < 4; k++)
    if (key == 2 && strncasecmp(tag, keys[k], 2) == 0) rank = k;
  const int offset = key == 6 && strncasecmp(tag, "offset", 6) == 0;
  if (key < n && (rank < 4 || offset) && s->lenient) {
    const char *v = tag + key + 1;
    const size_t vn = n - key - 1;
    if (vn && (v[0] == ' ' || v[0] == '\t' || v[vn - 1] == ' ' || v[vn - 1] == '\t')) s->blanks = 1;
  }
  if (offset) return; /* folded into the times, never written as it was */
  if (rank < s->rank) s->order = 1;
  s->rank = rank;
}

/* Stamps in a text: <time> spelled as the writer spells them. */
static void on_text(void *ctx, const char *text, size_t n, int timed) {
  Seen *s = ctx;
  if (!timed) return;
  /* As the word cutter reads them: a '<' before the '>' starts the candidate
   * again there, which also keeps this one pass over the text. */
  const char *end = text + n, *open = NULL;
  for (const char *p = text; p < end; p++) {
    if (*p == '<') {
      open = p;
    } else if (*p == '>' && open) {
      const size_t len = (size_t)(p - open - 1);
      if (tag_ms(open + 1, len) >= 0 && !spelled_canonically(open + 1, len)) s->time_form = 1;
      open = NULL;
    }
  }
}

void describe_changes(const Input *in, const char *utf8, size_t len, const char *lrc, uint32_t flags, int merge,
                      char *out, size_t size) {
  Seen seen = {.lenient = (flags & ZOLRC_PARSE_LENIENT) != 0};
  const ScanHooks hooks = {on_tag, on_text, &seen};
  lrc_scan(utf8, len, seen.lenient, &hooks);
  const unsigned char *b = (const unsigned char *)in->data;
  const int bom = (in->len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) || utf16_marked(in->data, in->len);
  /* CR, empty lines and a missing last line end all become one LF a line. */
  int line_ends = memchr(utf8, '\r', len) != NULL || (len > 0 && utf8[len - 1] != '\n') || (len > 0 && utf8[0] == '\n');
  for (size_t i = 1; !line_ends && i < len; i++) line_ends = utf8[i] == '\n' && utf8[i - 1] == '\n';
  size_t written_lines = 0;
  for (const char *p = lrc; (p = strchr(p, '\n')) != NULL; p++) written_lines++;
  const int merged = merge && written_lines < (size_t)zolrc_line_count();
  const struct {
    int on;
    const char *name;
  } kinds[] = {
      {seen.time_form, "time form"},
      {seen.order || (seen.several_times && !merge), "tag order"},
      {seen.blanks, "blanks in tags"},
      {line_ends, "line ends"},
      {bom, "byte-order mark"},
      {converted_from() != NULL, "encoding"},
      {zolrc_offset_ms() != 0, "offset folded into times"},
      {merged, "merged lines"},
  };
  size_t w = 0;
  out[0] = '\0';
  for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; k++) {
    if (!kinds[k].on) continue;
    const int n = snprintf(out + w, size - w, "%s%s", w ? ", " : "", kinds[k].name);
    if (n < 0 || (size_t)n >= size - w) break;
    w += (size_t)n;
  }
}

/* ---- --shift and --stretch ------------------------------------------------ */

/* The normal form's times all read as [mm:ss.xx] or [mm:ss.xxx] at the start
 * of a line and as <mm:ss.xx> in texts, after an [offset:N] when one is
 * needed: each is rewritten from f(its time), and the offset dropped. */
static int canonical_at(const char *p, char close, size_t *n, long long *ms) {
  size_t i = 0;
  while (is_digit(p[i])) i++;
  if (i < 2 || p[i] != ':' || !is_digit(p[i + 1]) || !is_digit(p[i + 2]) || p[i + 3] != '.') return 0;
  size_t j = i + 4, f = 0;
  while (is_digit(p[j])) j++, f++;
  if ((f != 2 && f != 3) || p[j] != close) return 0;
  *n = j;
  *ms = tag_ms(p, j);
  return *ms >= 0;
}

static int put(char **w, char *end, const char *s, size_t n) {
  if ((size_t)(end - *w) <= n) return 0;
  memcpy(*w, s, n);
  *w += n;
  return 1;
}

char *retime(const char *lrc, double stretch, long long shift, const char **why) {
  long long offset = 0;
  const char *o = strstr(lrc, "[offset:");
  /* The writer puts it on a line of its own before the first timed line. */
  if (o && (o == lrc || o[-1] == '\n')) offset = strtoll(o + 8, NULL, 10);
  const size_t len = strlen(lrc);
  const size_t cap = 2 * len + 64; /* a time grows by a few digits at most */
  char *out = malloc(cap);
  if (!out) {
    *why = "out of memory";
    return NULL;
  }
  char *w = out, *end = out + cap;
  const char *p = lrc;
  int timed_seen = 0;
  while (*p) {
    const char *eol = strchr(p, '\n');
    const size_t line_len = eol ? (size_t)(eol - p + 1) : strlen(p);
    size_t n;
    long long ms;
    if (o && p == o) { /* the offset line goes: its shift is in the times now */
      p += line_len;
      continue;
    }
    /* A background line, which the writer puts after a timed line, has
     * stamps too; a [bg:...] among the other tags before is a tag. */
    const int background = timed_seen && strncmp(p, "[bg:", 4) == 0;
    if (!background && !(p[0] == '[' && canonical_at(p + 1, ']', &n, &ms))) { /* metadata and other tags stay */
      if (!put(&w, end, p, line_len)) goto too_long;
      p += line_len;
      continue;
    }
    timed_seen = 1;
    /* A timed line: its times, then its text with the stamps in it. */
    const char *q = p, *stop = p + line_len;
    while (q < stop) {
      const char open = *q;
      if ((open == '[' || open == '<') && canonical_at(q + 1, open == '[' ? ']' : '>', &n, &ms) &&
          (open == '<' || q == p || q[-1] == ']')) {
        const double t = round((double)(ms - offset) * stretch) + (double)shift;
        if (t < 0) {
          *why = "a time would fall below 0";
          free(out);
          return NULL;
        }
        if (t > 2147483647.0) {
          *why = "a time would pass the largest one (596:31:23.647)";
          free(out);
          return NULL;
        }
        char spelled[40];
        canonical(spelled + 1, sizeof spelled - 2, (long long)t);
        spelled[0] = open;
        const size_t sn = strlen(spelled);
        spelled[sn] = open == '[' ? ']' : '>';
        if (!put(&w, end, spelled, sn + 1)) goto too_long;
        q += n + 2;
      } else if (*q == '\\' && q + 1 < stop) { /* an escape is copied whole: "\<" is no stamp */
        if (!put(&w, end, q, 2)) goto too_long;
        q += 2;
      } else {
        if (!put(&w, end, q, 1)) goto too_long;
        q++;
      }
    }
    p = stop;
  }
  *w = '\0';
  return out;
too_long:
  free(out);
  *why = "out of memory";
  return NULL;
}
