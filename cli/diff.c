/* A unified diff of two texts, line by line, as diff -u prints it, for
 * fmt --diff. Lines are compared by their bytes, line end included.
 *
 * The edit script is Myers' shortest one, over what remains between the
 * common first and last lines. Its trace keeps one diagonal row per step, so
 * past a bound on the steps (texts that differ almost everywhere, which is
 * what a first fmt of a big collection's file can be) the middle is written
 * as one replacement: still a correct diff, only not the shortest. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"

typedef struct {
  const char *p;
  size_t n; /* with its '\n', when it has one */
} Line;

static Line *split(const char *text, size_t len, size_t *count) {
  size_t n = 0;
  for (size_t i = 0; i < len; i++) n += text[i] == '\n';
  if (len > 0 && text[len - 1] != '\n') n++;
  Line *lines = malloc((n ? n : 1) * sizeof *lines);
  if (!lines) return NULL;
  size_t k = 0, start = 0;
  for (size_t i = 0; i < len; i++) {
    if (text[i] == '\n') {
      lines[k++] = (Line){text + start, i + 1 - start};
      start = i + 1;
    }
  }
  if (start < len) lines[k++] = (Line){text + start, len - start};
  *count = k;
  return lines;
}

static int same(Line a, Line b) { return a.n == b.n && memcmp(a.p, b.p, a.n) == 0; }

/* One operation per line of either text: ' ' kept, '-' removed, '+' added. */
typedef struct {
  char *ops;
  size_t count;
} Script;

enum { kMaxSteps = 2000 };

/* The shortest script from a[0..n) to b[0..m), or 0 when it takes more than
 * kMaxSteps steps (or memory runs out). Step d's row of the trace holds the
 * furthest x on diagonals -d..d, at d * d: the trace grows with the steps
 * taken, to 16 MB at most. */
static int myers(const Line *a, size_t n, const Line *b, size_t m, Script *out) {
  const long max = (long)(n + m) < kMaxSteps ? (long)(n + m) : kMaxSteps;
  int *v = calloc((size_t)(2 * max + 3), sizeof *v);
  int *trace = NULL;
  size_t trace_cap = 0;
  long d_end = -1;
  if (!v) return 0;
  int *vk = v + max + 1; /* vk[k] for k in -max-1 .. max+1 */
  for (long d = 0; d <= max && d_end < 0; d++) {
    const size_t need = (size_t)(d + 1) * (size_t)(d + 1);
    if (need > trace_cap) {
      const size_t cap = need * 2 > 1024 ? need * 2 : 1024;
      int *grown = realloc(trace, cap * sizeof *grown);
      if (!grown) {
        free(v);
        free(trace);
        return 0;
      }
      trace = grown;
      trace_cap = cap;
    }
    for (long k = -d; k <= d; k += 2) {
      long x = k == -d || (k != d && vk[k - 1] < vk[k + 1]) ? vk[k + 1] : vk[k - 1] + 1;
      long y = x - k;
      while (x < (long)n && y < (long)m && same(a[x], b[y])) x++, y++;
      vk[k] = (int)x;
      if (x >= (long)n && y >= (long)m) d_end = d;
    }
    for (long k = -d; k <= d; k++) trace[d * d + k + d] = vk[k];
  }
  free(v);
  if (d_end < 0) {
    free(trace);
    return 0;
  }
  /* Back through the trace, the operations come out last first. */
  char *ops = malloc(n + m + 1);
  if (!ops) {
    free(trace);
    return 0;
  }
  size_t w = n + m;
  long x = (long)n, y = (long)m;
  for (long d = d_end; d > 0; d--) {
    const int *prev = trace + (d - 1) * (d - 1) + (d - 1); /* prev[k] for k in -(d-1) .. d-1 */
    const long k = x - y;
    const long pk = k == -d || (k != d && prev[k - 1] < prev[k + 1]) ? k + 1 : k - 1;
    const long px = prev[pk], py = px - pk;
    while (x > px && y > py) ops[--w] = ' ', x--, y--;
    if (pk == k + 1)
      ops[--w] = '+', y--;
    else
      ops[--w] = '-', x--;
  }
  while (x > 0 && y > 0) ops[--w] = ' ', x--, y--;
  free(trace);
  out->count = n + m - w;
  memmove(ops, ops + w, out->count);
  out->ops = ops;
  return 1;
}

static int build_script(const Line *a, size_t n, const Line *b, size_t m, Script *out) {
  size_t head = 0, tail = 0;
  while (head < n && head < m && same(a[head], b[head])) head++;
  while (tail < n - head && tail < m - head && same(a[n - 1 - tail], b[m - 1 - tail])) tail++;
  Script mid = {0};
  const size_t mn = n - head - tail, mm = m - head - tail;
  char *ops = malloc(n + m + 1);
  if (!ops) return 0;
  size_t w = 0;
  memset(ops, ' ', head);
  w = head;
  if (myers(a + head, mn, b + head, mm, &mid)) {
    memcpy(ops + w, mid.ops, mid.count);
    w += mid.count;
    free(mid.ops);
  } else {
    memset(ops + w, '-', mn);
    memset(ops + w + mn, '+', mm);
    w += mn + mm;
  }
  memset(ops + w, ' ', tail);
  w += tail;
  out->ops = ops;
  out->count = w;
  return 1;
}

static void put_line(FILE *to, char op, Line l) {
  fputc(op, to);
  fwrite(l.p, 1, l.n, to);
  if (l.n == 0 || l.p[l.n - 1] != '\n') fputs("\n\\ No newline at end of file\n", to);
}

/* "start,count", as diff -u writes a range: the count left out when it is 1,
 * and the line before the range as its start when it is empty. */
static void put_range(FILE *to, size_t start, size_t count) {
  if (count == 1)
    fprintf(to, "%zu", start + 1);
  else
    fprintf(to, "%zu,%zu", count ? start + 1 : start, count);
}

int unified_diff(FILE *to, const char *name, const char *old, size_t old_len, const char *new_text, size_t new_len) {
  size_t n = 0, m = 0;
  Line *a = split(old, old_len, &n), *b = split(new_text, new_len, &m);
  Script s = {0};
  if (!a || !b || !build_script(a, n, b, m, &s)) {
    free(a);
    free(b);
    return 0;
  }
  enum { kContext = 3 };
  fprintf(to, "--- %s\n+++ %s\n", name, name);
  size_t i = 0, ai = 0, bi = 0; /* position in the script and in each text */
  while (i < s.count) {
    if (s.ops[i] == ' ') {
      i++, ai++, bi++;
      continue;
    }
    /* A hunk: back up to its context, then on until kContext kept lines
     * follow the last change with no change within 2 * kContext. */
    size_t back = 0;
    while (back < kContext && back < i && s.ops[i - back - 1] == ' ') back++;
    size_t start = i - back, end = i;
    for (;;) {
      while (end < s.count && s.ops[end] != ' ') end++;
      size_t kept = 0;
      while (end + kept < s.count && s.ops[end + kept] == ' ' && kept < 2 * kContext + 1) kept++;
      if (end + kept >= s.count || kept > 2 * kContext) {
        end += kept < kContext ? kept : kContext;
        break;
      }
      end += kept;
    }
    size_t a_count = 0, b_count = 0;
    for (size_t k = start; k < end; k++) {
      a_count += s.ops[k] != '+';
      b_count += s.ops[k] != '-';
    }
    const size_t a_start = ai - back, b_start = bi - back;
    fputs("@@ -", to);
    put_range(to, a_start, a_count);
    fputs(" +", to);
    put_range(to, b_start, b_count);
    fputs(" @@\n", to);
    size_t x = a_start, y = b_start;
    for (size_t k = start; k < end; k++) {
      if (s.ops[k] == ' ') {
        put_line(to, ' ', a[x++]);
        y++;
      } else if (s.ops[k] == '-') {
        put_line(to, '-', a[x++]);
      } else {
        put_line(to, '+', b[y++]);
      }
    }
    ai = x;
    bi = y;
    i = end;
  }
  free(s.ops);
  free(a);
  free(b);
  return 1;
}
