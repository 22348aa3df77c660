/* What writing a file in normal form would lose, each with its place in the
 * file: the engine's warnings about defects it tolerated, and three losses
 * that leave no warning because the reading itself is right: a NUL byte
 * (the text after it is gone), a backslash before a character that needs no
 * escape (a player that does not read escapes showed it, and would no
 * longer), and text after a group of tags with no time tag.
 *
 * The scan follows the tokenizer's states: a line opens with '[', tags run to
 * ']', text to the line end or to a '[' that opens the next group. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cli.h"
#include "zolrc.h"

/* A text shown in a loss is cut after this many bytes (at a character), so
 * that a huge dropped text does not make a huge report. */
enum { kShownBytes = 160 };

static void add(Losses *l, size_t line, size_t column, const char *fmt, const char *detail) {
  if (l->count == l->capacity) {
    const size_t cap = l->capacity ? l->capacity * 2 : 8;
    Loss *grown = realloc(l->items, cap * sizeof *grown);
    if (!grown) {
      l->incomplete = 1;
      return;
    }
    l->items = grown;
    l->capacity = cap;
  }
  char cut[kShownBytes + 8];
  if (detail && strlen(detail) > kShownBytes) {
    size_t n = kShownBytes;
    while (n > 0 && ((unsigned char)detail[n] & 0xC0) == 0x80) n--;
    memcpy(cut, detail, n);
    memcpy(cut + n, "...", 4);
    detail = cut;
  }
  char *clean = utf8_or_replacement(detail ? detail : "");
  const size_t size = strlen(fmt) + (clean ? strlen(clean) : 0) + 1;
  char *text = clean ? malloc(size) : NULL;
  if (!text) {
    free(clean);
    l->incomplete = 1;
    return;
  }
  snprintf(text, size, fmt, clean);
  free(clean);
  l->items[l->count++] = (Loss){line, column, text};
}

/* Where a byte of the text is, 1-based line and column in characters. It
 * goes on from the place it last gave, since places are asked for mostly in
 * the text's order: a file with many losses costs one pass, not one a loss. */
typedef struct {
  const char *text;
  size_t len, pos, line, column;
} Locator;

static void locate(Locator *at, size_t pos, size_t *line, size_t *column) {
  if (pos < at->pos || at->line == 0) {
    at->pos = 0;
    at->line = at->column = 1;
  }
  for (; at->pos < pos && at->pos < at->len; at->pos++) {
    const unsigned char c = (unsigned char)at->text[at->pos];
    if (c == '\n' || (c == '\r' && (at->pos + 1 >= at->len || at->text[at->pos + 1] != '\n'))) {
      at->line++;
      at->column = 1;
    } else if ((c & 0xC0) != 0x80 && c != '\r') {
      at->column++;
    }
  }
  *line = at->line;
  *column = at->column;
}

/* The rest of the line from pos, as printable text (at most 60 bytes, cut
 * before a character rather than inside one). */
static char *rest_of_line(const char *text, size_t len, size_t pos) {
  size_t end = pos;
  while (end < len && end - pos < 60 && text[end] != '\n' && text[end] != '\r') end++;
  if (end < len && end - pos == 60) {
    size_t cut = end;
    while (cut > pos && ((unsigned char)text[cut] & 0xC0) == 0x80) cut--;
    if (cut > pos) end = cut; /* not UTF-8 at all: the bytes as they come */
  }
  char *out = malloc(end - pos + 1);
  if (!out) return NULL;
  size_t w = 0;
  for (size_t i = pos; i < end; i++) out[w++] = text[i] == '\0' || (unsigned char)text[i] < 0x20 ? '?' : text[i];
  out[w] = '\0';
  return out;
}

static int is_digit(char c) { return c >= '0' && c <= '9'; }

/* Digits, a '.', digits: at least one digit; n bytes exactly. */
static int decimal(const char *s, size_t n) {
  size_t i = 0, digits = 0;
  while (i < n && is_digit(s[i])) i++, digits++;
  if (i < n && s[i] == '.') {
    i++;
    while (i < n && is_digit(s[i])) i++, digits++;
  }
  return i == n && digits > 0;
}

/* A time tag: digits ':' decimal; leniently also digits ':' digits ':' digits,
 * perhaps '.' and digits. */
static int time_tag(const char *s, size_t n, int lenient) {
  const char *colon = memchr(s, ':', n);
  if (!colon || colon == s) return 0;
  for (const char *p = s; p < colon; p++)
    if (!is_digit(*p)) return 0;
  const char *rest = colon + 1;
  const size_t rest_n = n - (size_t)(rest - s);
  if (!memchr(rest, ':', rest_n)) return decimal(rest, rest_n);
  if (!lenient) return 0;
  const char *second = memchr(rest, ':', rest_n);
  if (second == rest) return 0;
  for (const char *p = rest; p < second; p++)
    if (!is_digit(*p)) return 0;
  const char *last = second + 1;
  const size_t last_n = n - (size_t)(last - s);
  if (last_n == 0 || !is_digit(last[0]) || memchr(last, ':', last_n)) return 0;
  return decimal(last, last_n);
}

/* Letters, then ':'. */
static int key_value_tag(const char *s, size_t n) {
  size_t i = 0;
  while (i < n && ((s[i] | 32) >= 'a' && (s[i] | 32) <= 'z')) i++;
  return i > 0 && i < n && s[i] == ':';
}

typedef struct {
  char *bytes;
  size_t len, cap;
} Buf;

static int buf_put(Buf *b, char c) {
  if (b->len + 1 >= b->cap) {
    const size_t cap = b->cap ? b->cap * 2 : 64;
    char *grown = realloc(b->bytes, cap);
    if (!grown) return 0;
    b->bytes = grown;
    b->cap = cap;
  }
  b->bytes[b->len++] = c;
  b->bytes[b->len] = '\0';
  return 1;
}

/* The place of a metadata tag with this key and value (escapes resolved), for
 * the engine's warnings about metadata, which name the values but not where. */
typedef struct {
  const char *key;
  const char *value;
  size_t line, found;
} MetaQuery;

typedef struct {
  Losses *out;
  const char *text;
  size_t len;
  int lenient;
  MetaQuery *query;
  unsigned kinds;         /* LOSS_* to report */
  const ScanHooks *hooks; /* for other readers of the file's tags, or NULL */
  size_t group;           /* the number of the current group of tags */
  Locator at, text_at; /* for bytes met, and for the starts of texts: each goes forward */
} Scan;

static int is_line_end(char c) { return c == '\n' || c == '\r'; }

static void see_tag(Scan *s, const Buf *tag, size_t at) {
  MetaQuery *q = s->query;
  if (!q || q->found || !tag->bytes) return;
  const size_t key_len = strlen(q->key);
  if (tag->len <= key_len || tag->bytes[key_len] != ':' || strncasecmp(tag->bytes, q->key, key_len) != 0) return;
  const char *v = tag->bytes + key_len + 1;
  size_t n = strlen(v);
  if (s->lenient) { /* values are compared without their blanks */
    while (*v == ' ' || *v == '\t') v++, n--;
    while (n > 0 && (v[n - 1] == ' ' || v[n - 1] == '\t')) n--;
  }
  if (n == strlen(q->value) && strncmp(v, q->value, n) == 0) {
    size_t column;
    locate(&s->at, at, &q->line, &column);
    q->found = 1;
  }
}

static void dropped(Scan *s, const Buf *text, size_t at, int timed) {
  if (s->hooks && s->hooks->text && text->len) s->hooks->text(s->hooks->ctx, text->bytes, text->len, timed);
  if (!(s->kinds & LOSS_DROPPED) || timed || !text->len || text->bytes[0] == '\0') return; /* the engine keeps a text up to its first NUL */
  size_t l, col;
  locate(&s->text_at, at, &l, &col);
  add(s->out, l, col, "text after a tag that is no time tag: %s", text->bytes);
}

static void scan(Scan *s) {
  enum { LINE_START, IN_TAG, IN_TEXT } state = LINE_START;
  const char *t = s->text;
  Buf tag = {0}, text = {0};
  int group_timed = 0, line_timed = 0, in_text_tag = 0;
  size_t text_pos = 0, tag_at = 0; /* where the text, and the tag being read, begin */
  for (size_t p = 0; p <= s->len; p++) {
    /* A lone backslash at the very end is dropped, and the input ends there. */
    const int eof = p == s->len || (t[p] == '\\' && p + 1 == s->len);
    char c = eof ? '\n' : t[p];
    int escaped = 0;
    if (c == '\\' && p + 1 < s->len) {
      const char e = t[++p];
      /* The writer escapes only what would end or open something. */
      const int needed = e == '\\' || e == '\0' || is_line_end(e) || (state == IN_TAG ? e == ']' : e == '[');
      if (!needed && state != LINE_START && (s->kinds & LOSS_BYTES)) {
        size_t l, col;
        locate(&s->at, p - 1, &l, &col);
        char shown[8] = {'\\', e, '\0'};
        if ((unsigned char)e >= 0x80) shown[1] = '\0'; /* a character, not its first byte */
        add(s->out, l, col, "a backslash before a character that needs no escape: %s", shown);
      }
      c = e;
      escaped = 1;
    }
    if (!eof && c == '\0' && (s->kinds & LOSS_BYTES)) {
      size_t l, col;
      locate(&s->at, p, &l, &col);
      char *rest = rest_of_line(t, s->len, p + 1);
      add(s->out, l, col, "a NUL byte, and the text after it on its line: %s", rest ? rest : "");
      free(rest);
    }
    const int line_end = !escaped && is_line_end(c);
    switch (state) {
      case LINE_START:
        if (!escaped && c == '[') {
          state = IN_TAG;
          tag_at = p;
          s->group++;
          group_timed = 0;
          text.len = 0;
          tag.len = 0;
          in_text_tag = 0;
        } else if (!line_end) {
          /* Stray text, skipped unread to the line end, which is then read
           * afresh (an escaped line end is one, too). */
          size_t q = p;
          while (q < s->len && !is_line_end(t[q])) q++;
          p = q - 1;
        }
        break;
      case IN_TAG:
        if (!line_end && (escaped || c != ']')) {
          buf_put(&tag, c);
        } else if (line_end) {
          /* A tag left open: it is dropped, and a text before it ends there. */
          if (in_text_tag) dropped(s, &text, text_pos, group_timed);
          text.len = 0;
          in_text_tag = 0;
          state = LINE_START;
          line_timed = 0;
        } else {
          const char *b = tag.bytes ? tag.bytes : "";
          const size_t n = strnlen(b, tag.len);
          const int proper = time_tag(b, n, s->lenient) || key_value_tag(b, n);
          if (!proper && (in_text_tag || (s->lenient && line_timed))) {
            /* Leniently, [Chorus] after a time on its line is text: it goes on
             * the text, or starts it when it stands among the group's tags. */
            if (!in_text_tag) text_pos = tag_at;
            buf_put(&text, '[');
            for (size_t i = 0; i < tag.len; i++) buf_put(&text, tag.bytes[i]);
            buf_put(&text, ']');
          } else {
            if (in_text_tag) { /* a proper tag after text: the group before it ends */
              dropped(s, &text, text_pos, group_timed);
              s->group++;
              group_timed = 0;
              text.len = 0;
            }
            const int timed = time_tag(b, n, s->lenient);
            group_timed |= timed;
            line_timed |= timed;
            see_tag(s, &tag, p);
            if (s->hooks && s->hooks->tag) s->hooks->tag(s->hooks->ctx, b, n, timed, s->group, tag_at, p + 1);
          }
          tag.len = 0;
          in_text_tag = 0;
          state = IN_TEXT;
        }
        break;
      case IN_TEXT:
        if (!line_end && (escaped || c != '[')) {
          if (text.len == 0) text_pos = p;
          buf_put(&text, c);
          break;
        }
        tag_at = p;
        if (!line_end && s->lenient && line_timed && text.len) {
          in_text_tag = 1; /* decided at its ']' */
          state = IN_TAG;
          break;
        }
        dropped(s, &text, text_pos, group_timed);
        if (line_end) {
          state = LINE_START;
          line_timed = 0;
        } else {
          if (text.len) { /* text so far: a new group starts */
            group_timed = 0;
            s->group++;
          }
          state = IN_TAG;
        }
        text.len = 0;
        break;
    }
  }
  free(tag.bytes);
  free(text.bytes);
}

/* The loss an engine warning reports, placed by its byte position or by the
 * metadata tag it names (for the first kMetaLookups of those). */
enum { kMetaLookups = 32 };

static void add_warning(Losses *l, const char *w, Locator *place, int lenient, int *lookups) {
  const char *text = place->text;
  const size_t len = place->len;
  const char *pos = strstr(w, " at pos ");
  if (pos) {
    const size_t at = (size_t)strtoull(pos + 8, NULL, 10);
    size_t line, column;
    locate(place, at, &line, &column);
    char *rest = rest_of_line(text, len, at);
    char *what = malloc(strlen(w) + (rest ? strlen(rest) : 0) + 4);
    if (what) sprintf(what, "%.*s%s%s", (int)(pos - w), w, rest && rest[0] ? ": " : "", rest ? rest : "");
    add(l, line, column, "%s", what ? what : w);
    free(what);
    free(rest);
    return;
  }
  /* "meta: conflicting ti ('a' vs 'b')", "meta: unparseable offset 'x'" */
  char key[16] = "", value[512] = "";
  const char *v = NULL;
  if (sscanf(w, "meta: conflicting %15s (", key) == 1 && (v = strstr(w, "' vs '")) != NULL) {
    v += 6;
  } else if (strncmp(w, "meta: unparseable offset '", 26) == 0) {
    snprintf(key, sizeof key, "offset");
    v = w + 26;
  }
  size_t line = 0;
  /* Each takes a scan of the whole text: past a few, the place is left out. */
  if (v && ++*lookups <= kMetaLookups) {
    snprintf(value, sizeof value, "%s", v);
    const size_t n = strlen(value);
    if (n >= 1 && value[n - 1] == ')') value[n - 1] = '\0';
    const size_t m = strlen(value);
    if (m >= 1 && value[m - 1] == '\'') value[m - 1] = '\0';
    MetaQuery q = {key, value, 0, 0};
    Losses none = {0};
    Scan s = {&none, text, len, lenient, &q, 0, NULL, 0, {text, len, 0, 0, 0}, {text, len, 0, 0, 0}};
    scan(&s);
    losses_free(&none);
    line = q.line;
  }
  add(l, line, 0, "%s", w);
}

static int by_place(const void *a, const void *b) {
  const Loss *x = a, *y = b;
  if (x->line != y->line) return x->line < y->line ? -1 : 1;
  return x->column < y->column ? -1 : x->column > y->column;
}

void losses_collect(Losses *l, const char *text, size_t len, uint32_t flags, unsigned kinds) {
  const int lenient = (flags & ZOLRC_PARSE_LENIENT) != 0;
  Locator place = {text, len, 0, 0, 0};
  int lookups = 0;
  for (int32_t i = 0; (kinds & LOSS_WARNINGS) && i < zolrc_warning_count(); i++) {
    const char *w = zolrc_warning(i);
    if (strncmp(w, "enhanced:", 9) == 0 || strncmp(w, "encoding:", 9) == 0) continue;
    if (lenient_kind(w) && !(kinds & LOSS_LENIENT)) continue;
    /* A [bg:] the roles reading could not place stays a tag: a problem, no loss. */
    if (strncmp(w, "roles:", 6) == 0 && !(kinds & LOSS_ROLES)) continue;
    add_warning(l, w, &place, lenient, &lookups);
  }
  /* The engine counts the dropped texts; without any, the scan need not look for them. */
  if (zolrc_dropped_text_count() == 0) kinds &= ~(unsigned)LOSS_DROPPED;
  Scan s = {l, text, len, lenient, NULL, kinds, NULL, 0, {text, len, 0, 0, 0}, {text, len, 0, 0, 0}};
  if (kinds & (LOSS_DROPPED | LOSS_BYTES)) scan(&s);
  if (l->count > 1) qsort(l->items, l->count, sizeof *l->items, by_place); /* items is NULL when empty */
}

void lrc_scan(const char *text, size_t len, int lenient, const ScanHooks *hooks) {
  Losses none = {0};
  Scan s = {&none, text, len, lenient, NULL, 0, hooks, 0, {text, len, 0, 0, 0}, {text, len, 0, 0, 0}};
  scan(&s);
  losses_free(&none);
}

void losses_add(Losses *l, size_t line, size_t column, const char *text) { add(l, line, column, "%s", text); }

void losses_free(Losses *l) {
  for (size_t i = 0; i < l->count; i++) free(l->items[i].text);
  free(l->items);
  *l = (Losses){0};
}

void losses_print(const Losses *l, FILE *to, const char *path, const char *prefix) {
  for (size_t i = 0; i < l->count; i++) {
    const Loss *x = &l->items[i];
    if (x->line && x->column)
      fprintf(to, "%s%s:%zu:%zu: %s\n", prefix, path, x->line, x->column, x->text);
    else if (x->line)
      fprintf(to, "%s%s:%zu: %s\n", prefix, path, x->line, x->text);
    else
      fprintf(to, "%s%s: %s\n", prefix, path, x->text);
  }
  if (l->incomplete) fprintf(to, "%s%s: and more (out of memory to list them)\n", prefix, path);
}
