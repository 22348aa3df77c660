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
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "cli.h"
#include "zolrc.h"

const char kPlayHelp[] =
    "usage: zolrc play [--from TIME] [--speed X] [--no-wait] [--strict] [--encoding E] FILE|-\n"
    "  Plays the lyrics' timing. In a terminal: the lines around the current one,\n"
    "  the current line highlighted and its current word marked, a clock and a\n"
    "  progress bar. Keys: space pauses, left and right seek 5 s, q quits.\n"
    "  Otherwise prints one line per event as its time comes, the changes of what\n"
    "  zolrc_line_at and zolrc_word_at make current (a word whose stamp goes back\n"
    "  is never current; one that starts before its line comes with the line):\n"
    "    00:17.28 line 4 Hold on, hold on\n"
    "    00:17.98 word 4.1 on,\n"
    "  TIME is seconds (75, 75.5) or mm:ss (1:15.5); X scales time (2 is twice as\n"
    "  fast). --no-wait prints every event at once. --strict and --encoding as\n"
    "  for parse.\n"
    "  Exit status as for parse.\n";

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

static void print_line(int32_t ms, int32_t line) {
  char t[24];
  format_time(t, sizeof t, ms);
  printf("%s line %d %s\n", t, (int)line, zolrc_line_plain_text(line));
}

static void print_word(int32_t ms, int32_t line, int32_t word) {
  char t[24];
  format_time(t, sizeof t, ms);
  printf("%s word %d.%d %s\n", t, (int)line, (int)word, zolrc_line_word_text(line, word));
}

/* A line that becomes current is shown with the lines that share its start
 * (a translation under the original). */
static void print_lines_from(int32_t ms, int32_t line) {
  const int32_t n = zolrc_line_count(), start = zolrc_line_start_ms(line);
  for (int32_t i = line; i < n && zolrc_line_start_ms(i) == start; i++) print_line(ms, i);
}

/* The events are exactly the changes of what zolrc_line_at and zolrc_word_at
 * make current, which can change only at a line or word start: a word whose
 * stamp goes back before another is never current, and a word that starts
 * before its line becomes current with the line. */
static int play_events(int32_t from, double speed, int wait) {
  const int32_t n = zolrc_line_count();
  size_t count = 0;
  for (int32_t i = 0; i < n; i++) count += 1 + (size_t)zolrc_line_word_count(i);
  int32_t *times = malloc((count ? count : 1) * sizeof *times);
  if (!times) {
    fprintf(stderr, "zolrc: out of memory\n");
    return ZOLRC_ERR_NOMEM;
  }
  size_t k = 0;
  for (int32_t i = 0; i < n; i++) {
    times[k++] = zolrc_line_start_ms(i);
    for (int32_t w = 0; w < zolrc_line_word_count(i); w++) times[k++] = zolrc_line_word_start_ms(i, w);
  }
  qsort(times, count, sizeof *times, int32_cmp);

  /* What is on screen at the start position comes first, at its own time. */
  int32_t line = zolrc_line_at(from), word = line >= 0 ? zolrc_word_at(line, from) : -1;
  if (line >= 0) {
    const int32_t line_start = zolrc_line_start_ms(line);
    print_lines_from(line_start, line);
    if (word >= 0) {
      const int32_t word_start = zolrc_line_word_start_ms(line, word);
      print_word(word_start > line_start ? word_start : line_start, line, word);
    }
  }
  fflush(stdout);
  const double t0 = now_seconds();
  for (size_t i = 0; i < count && !ferror(stdout); i++) {
    const int32_t t = times[i];
    if (t <= from || (i > 0 && times[i - 1] == t)) continue;
    const int32_t now_line = zolrc_line_at(t), now_word = now_line >= 0 ? zolrc_word_at(now_line, t) : -1;
    if (now_line == line && now_word == word) continue;
    if (wait) sleep_seconds(t0 + (double)(t - from) / 1000.0 / speed - now_seconds());
    if (now_line != line && now_line >= 0) print_lines_from(t, now_line);
    if (now_word >= 0) print_word(t, now_line, now_word);
    fflush(stdout);
    line = now_line;
    word = now_word;
  }
  free(times);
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

/* Text from the file, cut at the row's width. Control bytes become '?', so a
 * file cannot steer the terminal. */
static void emit_text(Frame *f, const char *s) {
  const unsigned char *p = (const unsigned char *)s;
  while (*p && f->col < f->width && f->len + 8 < sizeof f->buf) {
    unsigned cp = *p;
    size_t n = 1;
    if (cp >= 0xC0 && cp < 0xF8) {
      n = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : 2;
      cp &= 0x3Fu >> (n - 1);
      for (size_t k = 1; k < n; k++) {
        if ((p[k] & 0xC0) != 0x80) {
          n = 1;
          cp = '?';
          break;
        }
        cp = (cp << 6) | (p[k] & 0x3Fu);
      }
    }
    const int cols = cp < 0x80 ? 1 : columns_of(cp);
    if (f->col + cols > f->width) break;
    if (*p < 0x20 || *p == 0x7F || (n == 1 && *p >= 0x80)) {
      f->buf[f->len++] = '?';
    } else {
      memcpy(f->buf + f->len, p, n);
      f->len += n;
    }
    f->col += cols;
    p += n;
  }
}

static void end_row(Frame *f) {
  emit(f, "\033[0m\033[K\r\n");
  f->col = 0;
}

typedef struct {
  const char *name;
  int32_t first, last; /* the span played */
  double pos;          /* ms */
  int playing;
  double speed;
} Player;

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

  const int32_t ms = (int32_t)pl->pos;
  const char *ti = zolrc_meta("ti"), *ar = zolrc_meta("ar");
  emit(&f, "\033[1m");
  emit_text(&f, ti ? ti : pl->name);
  if (ar) {
    emit_text(&f, " - ");
    emit_text(&f, ar);
  }
  end_row(&f);
  end_row(&f);

  /* The window: as many lines as fit, the current one in the middle. */
  const int window = rows > 5 ? rows - 5 : 1;
  const int32_t n = zolrc_line_count(), current = zolrc_line_at(ms);
  int32_t top = (current < 0 ? 0 : current) - window / 2;
  if (top > n - window) top = n - window;
  if (top < 0) top = 0;
  for (int32_t i = top; i < top + window; i++) {
    if (i >= n) {
      end_row(&f);
      continue;
    }
    if (i != current) {
      emit_text(&f, "  ");
      emit_text(&f, zolrc_line_plain_text(i));
      end_row(&f);
      continue;
    }
    emit(&f, "\033[7m"); /* the current line in reverse video */
    emit_text(&f, "> ");
    const int32_t words = zolrc_line_word_count(i), word = zolrc_word_at(i, ms);
    if (words == 0) emit_text(&f, zolrc_line_plain_text(i));
    for (int32_t w = 0; w < words; w++) {
      if (w == word) emit(&f, "\033[1;4m"); /* the word being sung: bold, underlined */
      emit_text(&f, zolrc_line_word_text(i, w));
      if (w == word) emit(&f, "\033[22;24m");
    }
    end_row(&f);
  }
  end_row(&f);

  char now[24], total[24], status[160];
  format_time(now, sizeof now, ms);
  format_time(total, sizeof total, pl->last);
  const char *state = pl->pos >= pl->last ? "ended" : pl->playing ? "playing" : "paused";
  const int n_status = snprintf(status, sizeof status, "%s / %s  %s x%g  ", now, total, state, pl->speed);
  emit_text(&f, status);
  int bar = f.width - n_status - 2;
  if (bar > 60) bar = 60;
  if (bar >= 5) {
    const double span = (double)pl->last - pl->first;
    const int filled = span > 0 ? (int)((pl->pos - pl->first) / span * bar) : bar;
    emit_text(&f, "[");
    for (int k = 0; k < bar; k++) emit_text(&f, k < filled ? "#" : ".");
    emit_text(&f, "]");
  }
  end_row(&f);
  emit_text(&f, "space pause  left/right 5 s  q quit");
  emit(&f, "\033[0m\033[K\033[J");
  f.buf[f.len] = '\0';
  put(f.buf);
}

static double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

static int play_terminal(const char *name, int32_t from, double speed) {
  Player pl = {name, 0, 0, 0, 1, speed};
  song_span(&pl.first, &pl.last);
  pl.pos = clamp(from, pl.first, pl.last);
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

  double base_real = now_seconds(), base_pos = pl.pos;
  int quit = 0;
  while (!quit && !got_signal) {
    if (got_stop) { /* Ctrl-Z: give the terminal back, stop, take it again */
      got_stop = 0;
      leave_terminal();
      signal(SIGTSTP, SIG_DFL);
      raise(SIGTSTP);
      sa.sa_handler = on_stop;
      sigaction(SIGTSTP, &sa, NULL);
      enter_terminal();
      base_real = now_seconds();
      base_pos = pl.pos;
    }
    if (pl.playing) pl.pos = base_pos + (now_seconds() - base_real) * 1000.0 * speed;
    if (pl.pos >= pl.last) {
      pl.pos = pl.last;
      pl.playing = 0;
    }
    draw(&pl);
    struct pollfd pfd = {tty_in, POLLIN, 0};
    if (tty_in < 0 || poll(&pfd, 1, 50) <= 0 || !(pfd.revents & POLLIN)) {
      if (tty_in < 0) sleep_seconds(0.05);
      continue;
    }
    unsigned char keys[16];
    const ssize_t got = read(tty_in, keys, sizeof keys);
    for (ssize_t k = 0; k < got; k++) {
      double seek = 0;
      if (keys[k] == 'q' || keys[k] == 'Q') {
        quit = 1;
      } else if (keys[k] == ' ') {
        pl.playing = !pl.playing && pl.pos < pl.last;
      } else if (keys[k] == 0x1B && k + 2 < got && (keys[k + 1] == '[' || keys[k + 1] == 'O')) {
        seek = keys[k + 2] == 'C' ? 5000 : keys[k + 2] == 'D' ? -5000 : 0;
        k += 2;
      }
      if (seek != 0) {
        pl.pos = clamp(pl.pos + seek, pl.first, pl.last);
        if (pl.pos < pl.last && seek < 0 && !pl.playing && pl.pos + 5000 >= pl.last) pl.playing = 1;
      }
      base_pos = pl.pos;
      base_real = now_seconds();
    }
  }
  leave_terminal();
  if (tty_in >= 0) close(tty_in);
  return got_signal ? 128 + got_signal : ZOLRC_OK;
}

int cmd_play(int argc, char **argv) {
  const char *path = NULL, *encoding = "auto";
  long long from = -1;
  double speed = 1;
  int wait = 1;
  uint32_t flags = ZOLRC_PARSE_LENIENT;
  Args a = args_start("play", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (path) return usage_error("play", "play takes one FILE");
      path = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kPlayHelp, stdout), 0;
    } else if (arg_value(&a, "--from")) {
      if ((from = parse_time_ms(a.value)) < 0) return usage_error("play", "--from takes seconds or mm:ss");
    } else if (arg_value(&a, "--speed")) {
      if ((speed = parse_speed(a.value)) < 0) return usage_error("play", "--speed takes 0.01 to 100");
    } else if (arg_flag(&a, "--no-wait")) {
      wait = 0;
    } else if (arg_flag(&a, "--strict")) {
      flags = 0;
    } else if (!arg_encoding(&a, &encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (!path) return usage_error("play", "play needs a FILE, or - for standard input");
  int parsed = 0;
  const int status = load_lyrics(path, encoding, flags, &parsed);
  if (status != ZOLRC_OK) return status; /* nothing timed to play */
  int32_t first, last;
  song_span(&first, &last);
  const int32_t start = from >= 0 ? (int32_t)from : first;
  if (isatty(STDOUT_FILENO)) return play_terminal(strcmp(path, "-") == 0 ? "standard input" : path, start, speed);
  return play_events(start, speed, wait);
}
