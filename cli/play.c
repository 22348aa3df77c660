/* zolrc play: a karaoke preview, for people who time lyrics.
 *
 * In a terminal it redraws a window of lines around the current one, with
 * the current word marked, a clock and a progress bar, and takes keys. When
 * stdout is no terminal it prints one line per line and word event as the
 * time of each comes. Positions come from zolrc_line_at and zolrc_word_at.
 */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE /* struct winsize, TIOCGWINSZ */
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "cli.h"
#include "zolrc.h"

/* ---- options and time ------------------------------------------------- */

/* A speed factor from 0.01 to 100; -1 otherwise. */
static double parse_speed(const char *s) {
  if (!plain_decimal(s, strlen(s))) return -1;
  const double v = strtod(s, NULL);
  return v >= 0.01 && v <= 100 ? v : -1;
}

static double now_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void sleep_seconds(double s) {
  if (s <= 0) return;
  struct timespec ts = {(time_t)s, (long)((s - (double)(time_t)s) * 1e9)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

/* The span that playing covers: from the first start (or 0) to the last end. */
static void song_span(int32_t *first, int32_t *last) {
  const int32_t n = zolrc_line_count();
  *first = n > 0 && zolrc_line_start_ms(0) < 0 ? zolrc_line_start_ms(0) : 0;
  *last = 0;
  for (int32_t i = 0; i < n; i++)
    if (zolrc_line_end_ms(i) > *last) *last = zolrc_line_end_ms(i);
}

/* ---- events, when stdout is no terminal -------------------------------- */

static int int32_cmp(const void *a, const void *b) {
  const int32_t x = *(const int32_t *)a, y = *(const int32_t *)b;
  return (x > y) - (x < y);
}

/* Lines by end, then by index. */
static int by_end_cmp(const void *a, const void *b) {
  const int32_t x = *(const int32_t *)a, y = *(const int32_t *)b;
  const int32_t ex = zolrc_line_end_ms(x), ey = zolrc_line_end_ms(y);
  if (ex != ey) return ex < ey ? -1 : 1;
  return (x > y) - (x < y);
}

/* A JSON string of text that may not be UTF-8 (its bad bytes become U+FFFD). */
static void put_json_string(const char *text) {
  char *clean = utf8_or_replacement(text);
  const char *s = clean ? clean : "";
  putchar('"');
  for (; *s; s++) {
    const unsigned char c = (unsigned char)*s;
    if (c == '"' || c == '\\')
      printf("\\%c", c);
    else if (c < 0x20)
      printf("\\u%04x", c);
    else
      putchar(c);
  }
  putchar('"');
  free(clean);
}

typedef struct {
  int json;
} Events;

static void print_event(const Events *ev, int32_t ms, const char *kind, int32_t line, int32_t word, const char *text) {
  if (ev->json) {
    printf("{\"time_ms\":%d,\"event\":\"%s\"", (int)ms, kind);
    if (line >= 0) printf(",\"line\":%d", (int)line);
    if (word >= 0) printf(",\"word\":%d", (int)word);
    if (text) {
      printf(",\"text\":");
      put_json_string(text);
    }
    printf("}\n");
    return;
  }
  char t[24];
  format_time(t, sizeof t, ms);
  if (word >= 0)
    printf("%s %s %d.%d %s\n", t, kind, (int)line, (int)word, text);
  else if (line >= 0 && text)
    printf("%s %s %d %s\n", t, kind, (int)line, text);
  else if (line >= 0)
    printf("%s %s %d\n", t, kind, (int)line);
  else
    printf("%s %s\n", t, kind);
}

static const char *const kRoleNames[] = {"main", "background", "translation", "romanization"};

/* A line event: with what the line is, when it is not a main line alone. */
static void print_line(const Events *ev, int32_t ms, int32_t i) {
  const int32_t role = zolrc_line_role(i), parent = zolrc_line_parent(i);
  const char *voice = zolrc_line_voice(i), *lang = zolrc_line_lang(i), *text = zolrc_line_plain_text(i);
  if (ev->json) {
    printf("{\"time_ms\":%d,\"event\":\"line\",\"line\":%d", (int)ms, (int)i);
    if (role != ZOLRC_ROLE_MAIN) printf(",\"role\":\"%s\",\"parent\":%d", kRoleNames[role], (int)parent);
    if (voice) printf(",\"voice\":\"%s\"", voice); /* 'v' and digits: nothing to escape */
    if (lang) {
      printf(",\"lang\":");
      put_json_string(lang);
    }
    printf(",\"text\":");
    put_json_string(text);
    printf("}\n");
    return;
  }
  if (role == ZOLRC_ROLE_MAIN && !voice && !lang) {
    print_event(ev, ms, "line", i, -1, text);
    return;
  }
  char t[24];
  format_time(t, sizeof t, ms);
  printf("%s line %d [", t, (int)i);
  const char *sep = "";
  if (role != ZOLRC_ROLE_MAIN) printf("%s of %d", kRoleNames[role], (int)parent), sep = ", ";
  if (lang) printf("%s%s", sep, lang), sep = ", ";
  if (voice) printf("%s%s", sep, voice);
  printf("] %s\n", text);
}

/* A word's text without its trailing blanks, which separate it from the next. */
static void print_word(const Events *ev, int32_t ms, int32_t line, int32_t word) {
  const char *text = zolrc_line_word_text(line, word);
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) n--;
  char *trimmed = strndup(text, n);
  print_event(ev, ms, "word", line, word, trimmed ? trimmed : text);
  free(trimmed);
}

/* The lines that go with main line `line` (its translations and background
 * vocals, which follow it) and those that share its start: each whose start
 * is in (after, upto], at its start or at ms when that is later. A
 * translation starts with its line; background vocals start at their own
 * time, so they come with the line only when they start with it or before. */
static void print_companions(const Events *ev, int32_t ms, int32_t line, int32_t after, int32_t upto) {
  const int32_t n = zolrc_line_count(), start = zolrc_line_start_ms(line);
  for (int32_t i = line + 1; i < n && (zolrc_line_role(i) != ZOLRC_ROLE_MAIN || zolrc_line_start_ms(i) == start); i++) {
    const int32_t at = zolrc_line_start_ms(i);
    if (at > after && at <= upto) print_line(ev, at > ms ? at : ms, i);
  }
}

/* What lookup makes current at t, printed when it changed from *line, *word;
 * and the lines that go with the current line and start after *last, the
 * time of the previous call, up to t. */
static void print_changes(const Events *ev, int32_t t, int32_t *line, int32_t *word, int32_t *last) {
  if (*line >= 0) print_companions(ev, t, *line, *last, t);
  *last = t;
  const int32_t now_line = zolrc_line_at(t), now_word = now_line >= 0 ? zolrc_word_at(now_line, t) : -1;
  if (now_line == *line && now_word == *word) return;
  if (now_line != *line && now_line >= 0) {
    print_line(ev, t, now_line);
    print_companions(ev, t, now_line, INT32_MIN, t);
  }
  if (now_word >= 0) print_word(ev, t, now_line, now_word);
  *line = now_line;
  *word = now_word;
}

/* The events are exactly the changes of what zolrc_line_at and zolrc_word_at
 * make current, which can change only at a line or word start: a word whose
 * stamp goes back before another is never current, and a word that starts
 * before its line becomes current with the line. Each line's end comes at its
 * end, before what starts then, and the song's after the last. */
static int play_events(const Events *ev, int32_t from, double speed, int wait) {
  const int32_t n = zolrc_line_count();
  size_t count = 0;
  for (int32_t i = 0; i < n; i++) count += 2 + (size_t)zolrc_line_word_count(i);
  int32_t *times = malloc((count ? count : 1) * sizeof *times);
  if (!times) {
    fprintf(stderr, "zolrc: out of memory\n");
    return ZOLRC_ERR_NOMEM;
  }
  size_t k = 0;
  for (int32_t i = 0; i < n; i++) {
    times[k++] = zolrc_line_start_ms(i);
    times[k++] = zolrc_line_end_ms(i);
    for (int32_t w = 0; w < zolrc_line_word_count(i); w++) times[k++] = zolrc_line_word_start_ms(i, w);
  }
  qsort(times, count, sizeof *times, int32_cmp);
  /* Ends are not in line order: a line whose next one shares its start ends
   * 3 s on, after the ends of lines that come later. */
  int32_t *by_end = malloc(((size_t)n + 1) * sizeof *by_end);
  if (!by_end) {
    free(times);
    fprintf(stderr, "zolrc: out of memory\n");
    return ZOLRC_ERR_NOMEM;
  }
  for (int32_t i = 0; i < n; i++) by_end[i] = i;
  qsort(by_end, (size_t)n, sizeof *by_end, by_end_cmp);
  int32_t first, song_end;
  song_span(&first, &song_end);

  /* What is on screen at the start position comes first, at its own time. */
  int32_t line = zolrc_line_at(from), word = line >= 0 ? zolrc_word_at(line, from) : -1, last = from;
  if (line >= 0) {
    const int32_t line_start = zolrc_line_start_ms(line);
    print_line(ev, line_start, line);
    print_companions(ev, line_start, line, INT32_MIN, from);
    if (word >= 0) {
      const int32_t word_start = zolrc_line_word_start_ms(line, word);
      print_word(ev, word_start > line_start ? word_start : line_start, line, word);
    }
  }
  fflush(stdout);
  const double t0 = now_seconds();
  int32_t ended = 0;
  for (size_t i = 0; i < count && !ferror(stdout); i++) {
    const int32_t t = times[i];
    if (t <= from || (i > 0 && times[i - 1] == t)) continue;
    if (wait) sleep_seconds(t0 + (double)(t - from) / 1000.0 / speed - now_seconds());
    /* The lines that end now, of those that end after `from`, by end. */
    for (; ended < n && zolrc_line_end_ms(by_end[ended]) <= t; ended++) {
      if (zolrc_line_end_ms(by_end[ended]) > from) print_event(ev, t, "line-end", by_end[ended], -1, NULL);
    }
    print_changes(ev, t, &line, &word, &last);
    fflush(stdout);
  }
  if (!ferror(stdout) && song_end >= from) {
    if (wait) sleep_seconds(t0 + (double)(song_end - from) / 1000.0 / speed - now_seconds());
    print_event(ev, song_end, "song-end", -1, -1, NULL);
  }
  free(times);
  free(by_end);
  return ZOLRC_OK;
}

/* Events as a followed mpv plays: the changes of lookup at the position mpv
 * reports, seeks included, until mpv closes its socket. */
static int follow_events(const Events *ev, Clock *clock) {
  int32_t line = -2, word = -2, last_end = -1, first, last, previous = INT32_MIN;
  song_span(&first, &last);
  while (!clock->gone && !ferror(stdout)) {
    clock_wait(clock, -1, 20);
    if (!clock->known) continue;
    const double now = clock_now(clock);
    const int32_t t = now > INT32_MAX ? INT32_MAX : now < INT32_MIN ? INT32_MIN : (int32_t)now;
    const int32_t before = line;
    print_changes(ev, t, &line, &word, &previous);
    if (before >= 0 && line != before) print_event(ev, t, "line-end", before, -1, NULL);
    if (t >= last && last_end != last) {
      print_event(ev, last, "song-end", -1, -1, NULL);
      last_end = last;
    } else if (t < last) {
      last_end = -1;
    }
    fflush(stdout);
  }
  return ZOLRC_OK;
}

/* ---- the terminal ------------------------------------------------------ */

static struct termios saved_termios;
static int tty_in = -1;
static volatile sig_atomic_t got_signal, got_stop;

static void on_signal(int sig) { got_signal = sig; }
static void on_stop(int sig) {
  (void)sig;
  got_stop = 1;
}

static void put(const char *s) {
  size_t n = strlen(s);
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= (size_t)w;
  }
}

/* Keys arrive byte by byte, without echo; signals still come from the keys
 * that make them (Ctrl-C), so they can be answered by restoring the terminal. */
static int enter_terminal(void) {
  if (tty_in >= 0 && tcgetattr(tty_in, &saved_termios) == 0) {
    struct termios raw = saved_termios;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty_in, TCSANOW, &raw);
  }
  put("\033[?1049h\033[?25l"); /* the alternate screen, without a cursor */
  return 0;
}

static void leave_terminal(void) {
  put("\033[?25h\033[?1049l");
  if (tty_in >= 0) tcsetattr(tty_in, TCSANOW, &saved_termios);
}

/* Columns a code point takes: 2 for the wide East Asian ranges, else 1. */
static int columns_of(unsigned cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                 (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                 (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
                 (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD)
             ? 2
             : 1;
}

/* A frame is built whole, then written at once, so the screen never shows half of one. */
typedef struct {
  char buf[1 << 16];
  size_t len;
  int col, width; /* columns used on the current row, and the row's limit */
} Frame;

static void emit(Frame *f, const char *s) {
  const size_t n = strlen(s);
  if (f->len + n < sizeof f->buf) {
    memcpy(f->buf + f->len, s, n);
    f->len += n;
  }
}

/* Writing into a frame row by row. Text from the file wraps at the row's
 * width onto rows that begin with `indent` columns of blanks; only the rows
 * from `skip` on, and at most `max` of them, are written (with no frame,
 * rows are only counted). The line's style (reverse video for the current
 * line) and the word's (bold, underlined) go on again on each new row.
 * Control bytes become '?', so a file cannot steer the terminal. */
typedef struct {
  Frame *f;
  int width, indent;
  int row, skip, max; /* the row being written, of the line's rows */
  int col;
  const char *line_style, *word_style;
  int clip; /* one row only: what does not fit is left out */
} Pen;

static int pen_visible(const Pen *p) { return p->f && p->row >= p->skip && p->row < p->skip + p->max; }

static void pen_styles(Pen *p) {
  if (!pen_visible(p)) return;
  if (p->line_style) emit(p->f, p->line_style);
  if (p->word_style) emit(p->f, p->word_style);
}

static void pen_new_row(Pen *p) {
  if (pen_visible(p)) {
    emit(p->f, "\033[0m\033[K\r\n");
    p->f->col = 0;
  }
  p->row++;
  p->col = 0;
  pen_styles(p);
  if (pen_visible(p)) {
    for (int k = 0; k < p->indent; k++) emit(p->f, " ");
  }
  p->col = p->indent;
}

static void pen_text(Pen *p, const char *s) {
  const unsigned char *q = (const unsigned char *)s;
  while (*q) {
    unsigned cp = *q;
    size_t n = 1;
    if (cp >= 0xC0 && cp < 0xF8) {
      n = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : 2;
      cp &= 0x3Fu >> (n - 1);
      for (size_t k = 1; k < n; k++) {
        if ((q[k] & 0xC0) != 0x80) {
          n = 1;
          cp = '?';
          break;
        }
        cp = (cp << 6) | (q[k] & 0x3Fu);
      }
    }
    const int cols = cp < 0x80 ? 1 : columns_of(cp);
    if (p->col + cols > p->width && p->clip) return;
    if (p->col + cols > p->width && p->col > p->indent) pen_new_row(p);
    if (pen_visible(p) && p->f->len + 8 < sizeof p->f->buf) {
      if (*q < 0x20 || *q == 0x7F || (n == 1 && *q >= 0x80))
        p->f->buf[p->f->len++] = '?';
      else {
        memcpy(p->f->buf + p->f->len, q, n);
        p->f->len += n;
      }
    }
    p->col += cols;
    q += n;
  }
}

/* Text cut at the frame's width, for the header and status rows. */
static void emit_text(Frame *f, const char *s) {
  Pen p = {f, f->width, 0, 0, 0, 1, f->col, NULL, NULL, 1};
  pen_text(&p, s);
  f->col = p.col;
}

static void end_row(Frame *f) {
  emit(f, "\033[0m\033[K\r\n");
  f->col = 0;
}

typedef struct {
  const char *path, *name; /* the file, and the name the header shows */
  const char *source;      /* of a song: where its lyrics come from, which the header names; or NULL */
  const char *encoding;
  uint32_t flags;
  Clock clock;
  int32_t first, last; /* the span played */
  int32_t nudge;       /* ms added to the file's offset, not yet written */
  int32_t loop_a, loop_b;
  int payload; /* of an audio file, or -1 */
  int audio;   /* the lyrics came from an audio file's tags */
  uint32_t format; /* what the file was read as */
  const char *refusal; /* why w cannot write the offset into it, or NULL */
  char message[160];
  double message_until;
} Player;

static double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

/* Where playing ends: the song's end as mpv says it (none while it does not),
 * else the lyrics' end, where the clock of its own stops. */
static double end_of(const Player *pl) {
  if (!pl->clock.mpv) return pl->last;
  return pl->clock.duration >= 0 ? pl->clock.duration : INFINITY;
}

/* The time the lyrics are looked up at: the nudge shows them earlier. */
static int32_t lyric_time(const Player *pl) {
  const double t = clock_now(&pl->clock) + pl->nudge;
  return t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : (int32_t)t;
}

/* Writes line i with a pen, as the current line (its word `word`
 * highlighted, -1 for none) or as another; returns the rows it takes. A
 * line that goes with another is indented under it: a translation in
 * italics, background vocals dimmed. A voice comes first. */
static int pen_line(Pen *p, int32_t i, int current, int32_t word) {
  const int32_t role = zolrc_line_role(i);
  const int under = role != ZOLRC_ROLE_MAIN;
  p->row = 0;
  p->col = under ? 4 : 2;
  p->indent = p->col;
  p->line_style = current ? "\033[7m" : role == ZOLRC_ROLE_BACKGROUND ? "\033[2m" : under ? "\033[3m" : NULL;
  p->word_style = NULL;
  pen_styles(p);
  if (pen_visible(p)) emit(p->f, current ? "> " : under ? "    " : "  ");
  const char *voice = zolrc_line_voice(i);
  if (voice) {
    pen_text(p, voice);
    pen_text(p, ": ");
  }
  const int32_t words = current ? zolrc_line_word_count(i) : 0;
  if (words == 0) pen_text(p, zolrc_line_plain_text(i));
  for (int32_t w = 0; w < words; w++) {
    if (w == word) {
      p->word_style = "\033[1;4m"; /* the word being sung: bold, underlined */
      if (pen_visible(p)) emit(p->f, p->word_style);
    }
    pen_text(p, zolrc_line_word_text(i, w));
    if (w == word) {
      p->word_style = NULL;
      if (pen_visible(p)) emit(p->f, "\033[22;24m");
    }
  }
  if (pen_visible(p)) {
    emit(p->f, "\033[0m\033[K\r\n");
    p->f->col = 0;
  }
  return p->row + 1;
}

static int rows_of(int width, int32_t i, int current, int32_t word) {
  Pen p = {NULL, width, 2, 0, 0, 0, 0, NULL, NULL, 0};
  return pen_line(&p, i, current, word);
}

/* The row of line i that its word w begins on (the current line is a main line). */
static int row_of_word(int width, int32_t i, int32_t w) {
  Pen p = {NULL, width, 2, 0, 0, 0, 2, NULL, NULL, 0};
  const char *voice = zolrc_line_voice(i);
  if (voice) {
    pen_text(&p, voice);
    pen_text(&p, ": ");
  }
  for (int32_t k = 0; k < w; k++) pen_text(&p, zolrc_line_word_text(i, k));
  return p.row;
}

/* The main line before line i that starts earlier, and the next that starts
 * later; -1 when there is none. Lines that go with another are passed over. */
static int32_t main_before(int32_t i) {
  int32_t k = i - 1;
  while (k >= 0 && (zolrc_line_role(k) != ZOLRC_ROLE_MAIN || zolrc_line_start_ms(k) == zolrc_line_start_ms(i))) k--;
  return k;
}

static int32_t main_after(int32_t i) {
  const int32_t n = zolrc_line_count();
  int32_t k = i + 1;
  while (k < n && (zolrc_line_role(k) != ZOLRC_ROLE_MAIN || (i >= 0 && zolrc_line_start_ms(k) == zolrc_line_start_ms(i)))) k++;
  return k < n ? k : -1;
}

static void draw(const Player *pl) {
  static Frame f;
  struct winsize ws;
  const int sized = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0;
  const int cols = sized && ws.ws_col > 0 ? ws.ws_col : 80;
  const int rows = sized && ws.ws_row > 0 ? ws.ws_row : 24;
  f.len = 0;
  f.col = 0;
  f.width = cols - 1;
  emit(&f, "\033[H");

  const int32_t ms = lyric_time(pl);
  const char *ti = zolrc_meta("ti"), *ar = zolrc_meta("ar");
  emit(&f, "\033[1m");
  if (ti || ar) {
    emit_text(&f, ti ? ti : "");
    if (ti && ar) emit_text(&f, " - ");
    if (ar) emit_text(&f, ar);
  } else {
    emit_text(&f, pl->name);
  }
  if (pl->source) {
    emit(&f, "\033[22m");
    emit_text(&f, "  (");
    if (ti || ar) {
      emit_text(&f, pl->name);
      emit_text(&f, "; ");
    }
    emit_text(&f, pl->source);
    emit_text(&f, ")");
  }
  end_row(&f);
  end_row(&f);

  /* The window: the current line in the middle, whatever the song's length
   * and wherever in it, so the eye stays on one row; as many lines around it
   * as fit, each wrapped over the rows it needs. */
  const int window = rows > 5 ? rows - 5 : 1;
  const int32_t n = zolrc_line_count(), current = zolrc_line_at(ms);
  const int32_t word = current >= 0 ? zolrc_word_at(current, ms) : -1;
  const int32_t middle = current < 0 ? 0 : current;
  int used = n > 0 ? rows_of(f.width, middle, middle == current, word) : 0;
  int32_t top = middle, bottom = middle; /* lines top..bottom are shown */
  /* Above, half of what the current line leaves, blank where the song has
   * no more lines; below, the rest. */
  const int half = window > used ? (window - used) / 2 : 0;
  int above = 0;
  for (; n > 0 && top > 0;) {
    const int r = rows_of(f.width, top - 1, 0, -1);
    if (above + r > half) break;
    top--, above += r;
  }
  const int blank = n > 0 ? half - above : 0;
  used += half;
  for (; n > 0 && bottom + 1 < n;) {
    const int r = rows_of(f.width, bottom + 1, 0, -1);
    if (used + r > window) break;
    bottom++, used += r;
  }
  int shown = 0;
  for (; shown < blank; shown++) end_row(&f);
  for (int32_t i = top; n > 0 && i <= bottom; i++) {
    Pen p = {&f, f.width, 2, 0, 0, window - shown, 0, NULL, NULL, 0};
    if (i == current && word >= 0 && rows_of(f.width, i, 1, word) > window) {
      /* A line taller than the window: the rows from its current word on. */
      p.skip = row_of_word(f.width, i, word);
    }
    const int r = pen_line(&p, i, i == current, word);
    shown += r - p.skip < window - shown ? r - p.skip : window - shown;
  }
  for (; shown < window; shown++) end_row(&f);
  end_row(&f);

  char now[24], total[24], status[256];
  format_time(now, sizeof now, (int32_t)clock_now(&pl->clock));
  const double end = end_of(pl);
  /* Following mpv, the length is the song's, which mpv may not know yet. */
  if (isfinite(end))
    format_time(total, sizeof total, end > INT32_MAX ? INT32_MAX : (int32_t)end);
  else
    snprintf(total, sizeof total, "--:--");
  const double pos = clock_now(&pl->clock);
  const char *state = pl->clock.gone ? "mpv gone" : pos >= end ? "ended" : pl->clock.playing ? "playing" : "paused";
  int n_status = snprintf(status, sizeof status, "%s / %s  %s x%.2g  offset %d ms", now, total, state,
                          pl->clock.speed, (int)(zolrc_offset_ms() + pl->nudge));
  if (pl->nudge)
    n_status += snprintf(status + n_status, sizeof status - (size_t)n_status, " (%+d, %s%s)", (int)pl->nudge,
                         pl->refusal ? "w cannot write it: " : "w writes", pl->refusal ? pl->refusal : "");
  if (pl->loop_a >= 0 && pl->loop_b >= 0)
    n_status += snprintf(status + n_status, sizeof status - (size_t)n_status, "  loop %d-%d", (int)pl->loop_a, (int)pl->loop_b);
  else if (pl->loop_a >= 0)
    n_status += snprintf(status + n_status, sizeof status - (size_t)n_status, "  loop %d-?", (int)pl->loop_a);
  emit_text(&f, status);
  emit_text(&f, "  ");
  int bar = f.width - f.col - 2;
  if (bar > 40) bar = 40;
  if (bar >= 5) {
    const double span = end - pl->first;
    const int filled = !isfinite(end) ? 0 : span > 0 ? (int)(clamp(pos - pl->first, 0, span) / span * bar) : bar;
    emit_text(&f, "[");
    for (int k = 0; k < bar; k++) emit_text(&f, k < filled ? "#" : ".");
    emit_text(&f, "]");
  }
  end_row(&f);
  if (now_seconds() < pl->message_until)
    emit_text(&f, pl->message);
  else
    emit_text(&f, pl->refusal
                      ? "space pause  <- -> 5 s  up/down line  [ ] { } offset  a b loop  + - speed  q quit"
                      : "space pause  <- -> 5 s  up/down line  [ ] { } offset  w write  a b loop  + - speed  q quit");
  emit(&f, "\033[0m\033[K\033[J");
  f.buf[f.len] = '\0';
  put(f.buf);
}

static void say(Player *pl, const char *fmt, const char *detail) {
  snprintf(pl->message, sizeof pl->message, fmt, detail);
  pl->message_until = now_seconds() + 3;
}

/* Seeks to where line i shows, given the nudge. */
static void seek_line(Player *pl, int32_t i) {
  if (i < 0 || i >= zolrc_line_count()) return;
  clock_seek(&pl->clock, (double)zolrc_line_start_ms(i) - pl->nudge);
}

/* Why w cannot write the offset into the file the lyrics came from, or
 * NULL: known before the key is pressed, so the status line can say it. */
static const char *refusal_of(const Player *pl) {
  if (strcmp(pl->path, "-") == 0) return "it is standard input";
  if (pl->audio) return "it is an audio file";
  if (pl->format != ZOLRC_FORMAT_LRC) {
    static char why[48];
    snprintf(why, sizeof why, "%s has no offset tag", format_label(pl->format));
    return why;
  }
  return offset_refusal(pl->path);
}

/* The nudged offset written into the file, then the file read again. */
static void write_nudge(Player *pl) {
  if (!pl->nudge) {
    say(pl, "%s", "the offset is as the file has it");
    return;
  }
  if (pl->refusal) {
    say(pl, "not written: %s", pl->refusal);
    return;
  }
  const long long offset = (long long)zolrc_offset_ms() + pl->nudge;
  const char *why = write_offset(pl->path, offset);
  if (why) {
    say(pl, "not written: %s", why);
    return;
  }
  int parsed = 0;
  if (load_lyrics_payload(pl->path, pl->encoding, pl->flags, pl->payload, &parsed) != ZOLRC_OK || !parsed) {
    say(pl, "%s", "written, but the file no longer parses");
    return;
  }
  pl->nudge = 0;
  char done[64];
  snprintf(done, sizeof done, "[offset:%lld]", offset);
  say(pl, "written: %s", done);
}

static int play_terminal(Player *pl) {
  pl->refusal = refusal_of(pl);
  tty_in = open("/dev/tty", O_RDONLY | O_NOCTTY);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal; /* no SA_RESTART: poll wakes up for it */
  sigaction(SIGINT, &sa, NULL);
  sigaction(SIGTERM, &sa, NULL);
  sigaction(SIGHUP, &sa, NULL);
  sa.sa_handler = on_stop;
  sigaction(SIGTSTP, &sa, NULL);
  enter_terminal();

  int quit = 0;
  while (!quit && !got_signal) {
    if (got_stop) { /* Ctrl-Z: give the terminal back, stop, take it again */
      got_stop = 0;
      const int was_playing = pl->clock.playing;
      if (!pl->clock.mpv) clock_set_playing(&pl->clock, 0);
      leave_terminal();
      signal(SIGTSTP, SIG_DFL);
      raise(SIGTSTP);
      sa.sa_handler = on_stop;
      sigaction(SIGTSTP, &sa, NULL);
      enter_terminal();
      if (!pl->clock.mpv) clock_set_playing(&pl->clock, was_playing);
    }
    const double pos = clock_now(&pl->clock);
    if (!pl->clock.mpv && pos >= pl->last && pl->clock.playing) {
      clock_seek(&pl->clock, pl->last);
      clock_set_playing(&pl->clock, 0);
    }
    /* The loop: past the end of its last line, back to its first. */
    if (pl->loop_a >= 0 && pl->loop_b >= 0 && lyric_time(pl) >= zolrc_line_end_ms(pl->loop_b)) seek_line(pl, pl->loop_a);
    draw(pl);
    if (!clock_wait(&pl->clock, tty_in, 50)) {
      if (tty_in < 0 && !pl->clock.mpv) sleep_seconds(0.05);
      continue;
    }
    unsigned char keys[16];
    const ssize_t got = read(tty_in, keys, sizeof keys);
    for (ssize_t k = 0; k < got; k++) {
      const int32_t t = lyric_time(pl), current = zolrc_line_at(t);
      const unsigned char key = keys[k];
      if (key == 'q' || key == 'Q') {
        quit = 1;
      } else if (key == ' ') {
        if (clock_now(&pl->clock) >= end_of(pl)) { /* at the end: from the start again */
          clock_seek(&pl->clock, pl->first);
          clock_set_playing(&pl->clock, 1);
        } else {
          clock_set_playing(&pl->clock, !pl->clock.playing);
        }
      } else if (key == 0x1B && k + 2 < got && (keys[k + 1] == '[' || keys[k + 1] == 'O')) {
        const unsigned char arrow = keys[k + 2];
        k += 2;
        if (arrow == 'C' || arrow == 'D') {
          const double to = clamp(clock_now(&pl->clock) + (arrow == 'C' ? 5000 : -5000), pl->first, end_of(pl));
          clock_seek(&pl->clock, to);
          if (!pl->clock.mpv && to < pl->last && arrow == 'D' && !pl->clock.playing && to + 5000 >= pl->last)
            clock_set_playing(&pl->clock, 1);
        } else if (arrow == 'A') { /* the line before: the nearest that starts earlier */
          const int32_t prev = current < 0 ? -1 : main_before(current);
          if (prev >= 0) seek_line(pl, zolrc_line_at(zolrc_line_start_ms(prev)));
        } else if (arrow == 'B') { /* the next line that starts later */
          seek_line(pl, main_after(current));
        }
      } else if (key == '[' || key == ']' || key == '{' || key == '}') {
        pl->nudge += key == ']' ? 10 : key == '[' ? -10 : key == '}' ? 100 : -100;
      } else if (key == 'w') {
        write_nudge(pl);
      } else if (key == 'a') {
        pl->loop_a = pl->loop_a >= 0 && pl->loop_b >= 0 ? -1 : current;
        pl->loop_b = -1;
      } else if (key == 'b' && pl->loop_a >= 0 && current >= 0) {
        pl->loop_b = current >= pl->loop_a ? current : pl->loop_a;
      } else if (key == '+' || key == '=') {
        clock_set_speed(&pl->clock, clamp(pl->clock.speed + 0.1, 0.1, 4));
      } else if (key == '-') {
        clock_set_speed(&pl->clock, clamp(pl->clock.speed - 0.1, 0.1, 4));
      }
    }
  }
  leave_terminal();
  if (tty_in >= 0) close(tty_in);
  return got_signal ? 128 + got_signal : ZOLRC_OK;
}

int cmd_play(int argc, char **argv) {
  const char *path = NULL, *encoding = "auto", *mpv = NULL;
  long long from = -1;
  double speed = 1;
  int wait = 1;
  Events ev = {0};
  uint32_t flags = ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES | ZOLRC_FORMAT_AUTO;
  int payload = -1;
  Args a = args_start("play", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (path) return usage_error("play", "play takes one FILE");
      path = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kPlayHelp, stdout), 0;
    } else if (arg_value(&a, "--payload")) {
      if ((payload = parse_payload(a.value)) < 0) return usage_error("play", "--payload takes a payload's number (0, 1, ...)");
    } else if (arg_value(&a, "--from")) {
      if ((from = parse_time_ms(a.value)) < 0)
        return usage_error("play", "--from takes seconds, mm:ss, or a number and s or ms");
    } else if (arg_value(&a, "--speed")) {
      if ((speed = parse_speed(a.value)) < 0) return usage_error("play", "--speed takes 0.01 to 100");
    } else if (arg_value(&a, "--mpv")) {
      mpv = a.value;
    } else if (arg_flag(&a, "--no-wait")) {
      wait = 0;
    } else if (arg_flag(&a, "--json")) {
      ev.json = 1;
    } else if (arg_flag(&a, "--strict")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_LENIENT;
    } else if (arg_flag(&a, "--no-roles")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_ROLES;
    } else if (arg_format(&a, &flags)) {
      continue;
    } else if (!arg_encoding(&a, &encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (!path) return usage_error("play", "play needs a FILE, or - for standard input");
  if (mpv && (!wait || from >= 0)) return usage_error("play", "--mpv takes its position from mpv: no --no-wait or --from");
  /* A song whose tags hold no synced lyrics plays the best lyrics file that
   * goes with it, which w then writes the offset into. */
  char *file = NULL, source[320];
  const char *file_name = NULL;
  if (payload < 0 && song_without_synced_tags(path)) {
    SongFiles files;
    if (song_files(path, &files) == 0 && files.count) {
      file = strdup(files.paths[0]);
      if (file) file_name = file + (files.names[0] - files.paths[0]);
    }
    song_files_free(&files);
    song_files_forget();
  }
  int parsed = 0;
  const int status = load_lyrics_payload(file ? file : path, encoding, flags, payload, &parsed);
  if (status != ZOLRC_OK) { /* nothing timed to play */
    free(file);
    return status;
  }
  Player pl = {.path = file ? file : path, .encoding = encoding, .flags = flags, .loop_a = -1, .loop_b = -1,
               .payload = payload, .audio = g_loaded_audio, .format = g_loaded_format};
  if (file) {
    snprintf(source, sizeof source, "lyrics: %s", file_name);
    pl.source = source;
    if (!isatty(STDOUT_FILENO)) fprintf(stderr, "zolrc: %s: note: its tags hold no synced lyrics: playing %s\n", path, file);
  } else if (g_loaded_audio) {
    const int32_t k = payload >= 0 ? payload : song_best_payload();
    char label[256];
    payload_label(k, label, sizeof label);
    snprintf(source, sizeof source, "lyrics: tags, payload %d, %s", (int)k, label);
    pl.source = source;
  }
  const char *slash = strrchr(path, '/');
  pl.name = strcmp(path, "-") == 0 ? "standard input" : slash && slash[1] ? slash + 1 : path;
  song_span(&pl.first, &pl.last);
  const int32_t start = from >= 0 ? (int32_t)from : pl.first;
  if (mpv) {
    const char *why = NULL;
    if (!clock_follow_mpv(&pl.clock, mpv, speed, &why)) {
      fprintf(stderr, "zolrc: cannot follow mpv at %s: %s\n", mpv, why ? why : "it closed the socket");
      free(file);
      return ZOLRC_ERR_IO;
    }
  } else {
    clock_start(&pl.clock, clamp(start, pl.first, pl.last), speed);
  }
  int result;
  if (isatty(STDOUT_FILENO))
    result = play_terminal(&pl);
  else if (mpv)
    result = follow_events(&ev, &pl.clock);
  else
    result = play_events(&ev, start, speed, wait);
  clock_close(&pl.clock);
  free(file);
  return result;
}
