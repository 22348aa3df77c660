/* zolrc check: every .lrc file below some paths, parsed and reported. */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE /* struct winsize and TIOCGWINSZ */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yyjson.h>

#include "cli.h"
#include "zolrc.h"
#ifdef ZOLRC_HAVE_AUDIO
#include "zolrc_audio.h"
#endif

const char kCheckHelp[] =
    "usage: zolrc check [--quiet | --summary] [--json] [--strict] [--no-roles] [--encoding auto|NAME|none]\n"
    "                   PATH...\n"
    "  Parses every file named and every .lrc file below the directories named. For\n"
    "  each file with a problem it prints a line (path, status, number of problems)\n"
    "  and then every problem as FILE:LINE:COLUMN: TEXT (LINE alone, or neither,\n"
    "  where the place is not known; COLUMN counts characters): each defect the\n"
    "  parse tolerated, each lenient reading, each text that no line holds. Inline\n"
    "  word timings are no problem. Then a summary. --quiet prints only the files\n"
    "  that failed, and the summary; --summary the summary alone. With --json, one\n"
    "  JSON object per file instead (\"problems\": line, column, text).\n"
    "  Files in UTF-16 or a legacy encoding are read as for parse (--encoding,\n"
    "  default auto); a conversion is a note (FILE: note: converted from X to\n"
    "  UTF-8), and the summary counts them by encoding; with --encoding none a file\n"
    "  that is not UTF-8 has the note that its text is shown as bytes. The reading\n"
    "  is lenient as for parse, and the summary counts the files that needed it, by\n"
    "  kind; --strict reads by the rules alone and counts a conversion as a problem.\n"
    "  Roles (voices, background lines, translations) are read as for parse, and a\n"
    "  [bg:...] with no timed line before it is a problem; --no-roles as for parse.\n"
    "  Shows progress on stderr when it is a terminal. Exit status 0 when every\n"
    "  file parsed, 1 when any failed (or could not be read). Only regular files are\n"
    "  read: a FIFO or device named is a failure.\n"
    "  Audio files (MP3, FLAC, Ogg, Opus, M4A, WAV, ...) are checked too: what\n"
    "  lyrics their tags hold, whether a sidecar .lrc of the same name lies beside\n"
    "  them, and a warning when the lyrics' last line starts after the song's end\n"
    "  (lyrics of another version); a summary line counts the songs by what they\n"
    "  hold. (Not with --json.)\n";

enum { kMaxEncodings = 16 };

enum Show { SHOW_ALL, SHOW_FAILED, SHOW_SUMMARY };

typedef struct {
  int json;
  enum Show show;
  int strict_notes; /* --strict: a conversion is a problem, not a note */
  const char *encoding;
  size_t files, ok, warned, failed;
  size_t by_status[kStatusCount];
  struct {
    char name[32];
    size_t files;
  } converted[kMaxEncodings]; /* the files read from each encoding, in order of first meeting */
  size_t encodings;
  uint32_t flags;
  /* files that needed each kind of lenient reading, in the order of kLenientKinds */
  size_t lenient[4];
  size_t songs, synced, unsynced, no_lyrics, sidecars; /* audio files, by what their tags hold */
} CheckReport;

static const char *const kLenientKinds[] = {"hours", "colon hundredths", "offset blanks", "bracketed text"};

static void count_encoding(CheckReport *report, const char *name) {
  size_t k = 0;
  while (k < report->encodings && strcmp(report->converted[k].name, name) != 0) k++;
  if (k == report->encodings) {
    if (k == kMaxEncodings)
      k--; /* past that many, the last row gathers the rest */
    else
      report->encodings++;
    snprintf(report->converted[k].name, sizeof report->converted[k].name, "%s",
             k == kMaxEncodings - 1 ? "other" : name);
  }
  report->converted[k].files++;
}

/* One JSON object for a file; `error` is the failure's text, or NULL;
 * `encoding` what it was converted from, or NULL. */
static void print_json_record(const char *path, int status, const char *error, const char *encoding,
                              const Losses *problems, const char *note) {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  char *clean_path = utf8_or_replacement(path);
  char *json = NULL;
  if (root && clean_path) {
    yyjson_mut_doc_set_root(doc, root);
    yyjson_mut_obj_add_strcpy(doc, root, "path", clean_path);
    yyjson_mut_obj_add_int(doc, root, "status", status);
    yyjson_mut_obj_add_str(doc, root, "status_name", status_name(status));
    if (error && error[0]) {
      char *clean_error = utf8_or_replacement(error);
      if (clean_error) yyjson_mut_obj_add_strcpy(doc, root, "error", clean_error);
      free(clean_error);
    }
    if (encoding) yyjson_mut_obj_add_strcpy(doc, root, "encoding", encoding);
    yyjson_mut_obj_add_int(doc, root, "line_count", zolrc_line_count());
    yyjson_mut_val *warnings = yyjson_mut_obj_add_arr(doc, root, "warnings");
    for (int32_t i = 0; warnings && i < zolrc_warning_count(); i++) {
      char *w = utf8_or_replacement(zolrc_warning(i));
      if (w) yyjson_mut_arr_add_strcpy(doc, warnings, w);
      free(w);
    }
    yyjson_mut_val *list = yyjson_mut_obj_add_arr(doc, root, "problems");
    for (size_t i = 0; list && i < problems->count; i++) {
      yyjson_mut_val *d = yyjson_mut_arr_add_obj(doc, list);
      if (!d) continue;
      if (problems->items[i].line) yyjson_mut_obj_add_uint(doc, d, "line", problems->items[i].line);
      if (problems->items[i].column) yyjson_mut_obj_add_uint(doc, d, "column", problems->items[i].column);
      yyjson_mut_obj_add_strcpy(doc, d, "text", problems->items[i].text);
    }
    if (note && note[0]) yyjson_mut_obj_add_strcpy(doc, root, "note", note);
    json = yyjson_mut_write(doc, 0, NULL);
  }
  if (json)
    puts(json);
  else
    fprintf(stderr, "zolrc: %s: out of memory\n", path);
  free(json);
  free(clean_path);
  yyjson_mut_doc_free(doc);
}

/* The progress bar on stderr, when that is a terminal. It is drawn within the
 * terminal's width, so it never wraps, and erased before any line is printed,
 * so no line is glued to it. */
typedef struct {
  int on;
  size_t shown; /* columns the bar now takes, 0 when it is not on screen */
  size_t done, total;
} Progress;

static void progress_erase(Progress *p) {
  if (!p->shown) return;
  fprintf(stderr, "\r%*s\r", (int)p->shown, "");
  p->shown = 0;
}

static void progress_draw(Progress *p) {
  if (!p->on) return;
  struct winsize ws;
  const int cols = ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
  /* The last column stays free: filling it makes a terminal wrap the cursor. */
  const size_t room = (size_t)cols - 1;
  char count[64], line[128];
  const size_t count_len = (size_t)snprintf(count, sizeof count, "%zu/%zu files", p->done, p->total);
  size_t bar = room > count_len + 3 ? room - count_len - 3 : 0;
  if (bar > 30) bar = 30;
  size_t len = 0;
  if (bar >= 5) {
    const size_t filled = p->total ? p->done * bar / p->total : bar;
    line[len++] = '[';
    for (size_t i = 0; i < bar; i++) line[len++] = i < filled ? '#' : '.';
    line[len++] = ']';
    line[len++] = ' ';
  }
  progress_erase(p);
  if (len + count_len > room) return; /* too narrow for even the count */
  memcpy(line + len, count, count_len + 1);
  len += count_len;
  fprintf(stderr, "%s", line);
  p->shown = len;
}

static void count_result(CheckReport *report, int status, int32_t warnings) {
  report->files++;
  if (status >= 0 && status < kStatusCount) report->by_status[status]++;
  if (status != ZOLRC_OK)
    report->failed++;
  else if (warnings > 0)
    report->warned++;
  else
    report->ok++;
}

/* The problems of the file just parsed: every warning that is a defect (by
 * its place in the file), every text no line holds; and its notes: what it
 * was converted from, or that its bytes are shown as they are. */
static void gather(const Input *in, const CheckReport *report, Losses *problems, char *note, size_t note_size) {
  size_t len = 0;
  char *text = input_utf8(in, &len);
  if (text) {
    /* TTML and SRT have no LRC tags to look at: their problems are the warnings. */
    const unsigned kinds = format_read(text, len, report->flags) == ZOLRC_FORMAT_LRC
                               ? LOSS_WARNINGS | LOSS_DROPPED | LOSS_LENIENT | LOSS_ROLES
                               : LOSS_WARNINGS;
    losses_collect(problems, text, len, report->flags, kinds);
  } else {
    problems->incomplete = 1;
  }
  free(text);
  const char *from = converted_from();
  int unicode;
  input_encoding(in, report->encoding, &unicode);
  note[0] = '\0';
  if (from)
    snprintf(note, note_size, "converted from %s to UTF-8", from);
  else if (!unicode && !report->encoding)
    snprintf(note, note_size, "not UTF-8; its text is shown as bytes");
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    if (strncmp(zolrc_warning(i), "encoding: no encoding fits", 26) == 0) losses_add(problems, 0, 0, zolrc_warning(i));
  }
  /* Read strictly, a conversion is a problem too: the file is not in the encoding players expect. */
  if (report->strict_notes && note[0]) {
    losses_add(problems, 0, 0, note);
    note[0] = '\0';
  }
}

#ifdef ZOLRC_HAVE_AUDIO
/* The start of the last line of the lyrics in the store, or -1 without lines. */
static int32_t last_start(void) {
  int32_t last = -1;
  for (int32_t i = 0; i < zolrc_line_count(); i++)
    if (zolrc_line_start_ms(i) > last) last = zolrc_line_start_ms(i);
  return last;
}

/* An audio file: what its tags hold, whether a sidecar .lrc lies beside it,
 * and a warning when lyrics start after the song ends (lyrics of another
 * version of it). */
static void check_song(const Entry *e, const Input *in, CheckReport *report, Progress *progress) {
  report->songs++;
  const int opened = zolrc_audio_open_bytes(in->data, in->len);
  char sidecar[4096];
  const char *dot = strrchr(e->path, '.'), *slash = strrchr(e->path, '/');
  const int stem = dot && (!slash || dot > slash) ? (int)(dot - e->path) : (int)strlen(e->path);
  snprintf(sidecar, sizeof sidecar, "%.*s.lrc", stem, e->path);
  struct stat st;
  const int has_sidecar = stat(sidecar, &st) == 0 && S_ISREG(st.st_mode);
  report->sidecars += (size_t)has_sidecar;
  const int32_t duration = zolrc_audio_duration_ms();
  char what[512] = "";
  size_t w = 0;
  int synced = 0;
  for (int32_t k = 0; k < zolrc_audio_count() && w < sizeof what - 64; k++) {
    synced |= zolrc_audio_synced(k);
    w += (size_t)snprintf(what + w, sizeof what - w, "%s%s%s%s", k ? ", " : "", zolrc_audio_key(k),
                          zolrc_audio_lang(k)[0] ? " " : "", zolrc_audio_lang(k));
  }
  const int count = opened == ZOLRC_OK ? zolrc_audio_count() : 0;
  if (opened != ZOLRC_OK)
    report->no_lyrics++;
  else if (synced)
    report->synced++;
  else if (count)
    report->unsynced++;
  else
    report->no_lyrics++;
  /* The lyrics to compare with the song's length: the tags' best, else the sidecar's. */
  int32_t late = -1;
  if (synced && zolrc_audio_parse_best(report->flags) == ZOLRC_OK) late = last_start();
  int parsed = 0;
  if (late < 0 && has_sidecar && load_lyrics(sidecar, report->encoding, report->flags, &parsed) == ZOLRC_OK) late = last_start();
  const int warn = duration > 0 && late > duration;
  if (report->show != SHOW_ALL && !(report->show == SHOW_FAILED && opened != ZOLRC_OK)) return;
  progress_erase(progress);
  if (opened != ZOLRC_OK) {
    printf("%s: audio: %s (%s)\n", e->path, status_name(opened), zolrc_audio_error());
    return;
  }
  printf("%s: audio: %s%s%s%s; %s\n", e->path, synced ? "synced lyrics" : count ? "unsynced lyrics" : "no lyrics",
         count ? " (" : "", what, count ? ")" : "", has_sidecar ? "sidecar .lrc" : "no sidecar .lrc");
  if (warn) {
    char at[24], end[24];
    format_time(at, sizeof at, late);
    format_time(end, sizeof end, duration);
    printf("%s: warning: the lyrics' last line starts at %s, after the song's end at %s (lyrics of another version?)\n",
           e->path, at, end);
  }
}
#endif

static void check_entry(const Entry *e, CheckReport *report, Progress *progress) {
  zolrc_clear(); /* a file that cannot be read must not show the previous file's result */
  char reason[256] = "", note[96] = "";
  int status;
  Losses problems = {0};
  if (e->err) {
    snprintf(reason, sizeof reason, "%s: %s", e->what, strerror(e->err));
    status = ZOLRC_ERR_IO;
  } else {
    Input in;
    const int err = read_input(e->path, &in);
    if (err) {
      input_error(&in, err, reason, sizeof reason);
      status = err == ENOMEM ? ZOLRC_ERR_NOMEM : ZOLRC_ERR_IO;
    } else {
#ifdef ZOLRC_HAVE_AUDIO
      if (is_audio(in.data, in.len) && !report->json) {
        check_song(e, &in, report, progress);
        input_free(&in);
        return;
      }
#endif
      status = parse_input(&in, report->encoding, report->flags);
      snprintf(reason, sizeof reason, "%s", zolrc_last_error());
      gather(&in, report, &problems, note, sizeof note);
      input_free(&in);
    }
  }
  const char *from = e->err ? NULL : converted_from();
  if (from) count_encoding(report, from);
  int kinds[4] = {0};
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    const char *kind = lenient_kind(zolrc_warning(i));
    for (int k = 0; kind && k < 4; k++) kinds[k] |= strcmp(kind, kLenientKinds[k]) == 0;
  }
  for (int k = 0; k < 4; k++) report->lenient[k] += (size_t)kinds[k];
  const size_t count = problems.count + (problems.incomplete != 0);
  count_result(report, status, (int32_t)(count > INT32_MAX ? INT32_MAX : count));
  if (report->json) {
    progress_erase(progress);
    print_json_record(e->path, status, reason, from, &problems, note);
    losses_free(&problems);
    return;
  }
  const int shown = report->show == SHOW_ALL ? status != ZOLRC_OK || count > 0 || note[0]
                    : report->show == SHOW_FAILED ? status != ZOLRC_OK
                                                  : 0;
  if (!shown) {
    losses_free(&problems);
    return;
  }
  progress_erase(progress);
  if (status != ZOLRC_OK || count > 0) {
    printf("%s: %s", e->path, status_name(status));
    if (status != ZOLRC_OK) printf(" (%s)", reason);
    if (count) printf(", %zu problem%s", count, count == 1 ? "" : "s");
    printf("\n");
    losses_print(&problems, stdout, e->path, "  ");
  }
  if (note[0] && report->show == SHOW_ALL) printf("%s: note: %s\n", e->path, note);
  losses_free(&problems);
}

int cmd_check(int argc, char **argv) {
  CheckReport report = {0};
  report.encoding = "auto";
  report.flags = ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES | ZOLRC_FORMAT_AUTO;
  Walk files = {0};
  int paths = 0;
  /* Options first, all of them: a bad one must stop the command before any walk. */
  Args a = args_start("check", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      paths++;
    } else if (arg_help(&a)) {
      return fputs(kCheckHelp, stdout), 0;
    } else if (arg_flag(&a, "--strict")) {
      report.flags &= ~(uint32_t)ZOLRC_PARSE_LENIENT;
      report.strict_notes = 1;
    } else if (arg_flag(&a, "--no-roles")) {
      report.flags &= ~(uint32_t)ZOLRC_PARSE_ROLES;
    } else if (arg_format(&a, &report.flags)) {
      continue;
    } else if (arg_flag(&a, "--quiet") || arg_flag(&a, "-q")) {
      report.show = SHOW_FAILED;
    } else if (arg_flag(&a, "--summary")) {
      report.show = SHOW_SUMMARY;
    } else if (arg_flag(&a, "--json")) {
      report.json = 1;
    } else if (!arg_encoding(&a, &report.encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (paths == 0) return usage_error("check", "check needs at least one PATH");
  files.audio = audio_available() && !report.json; /* songs are reported in the text form */
  files.other_formats = 1;
  a = args_start("check", argc, argv);
  while (args_next(&a)) {
    if (a.operand) walk_path(&files, a.operand);
    else if (arg_value(&a, "--encoding") || arg_value(&a, "--format")) continue; /* past its value */
  }

  Progress progress = {isatty(STDERR_FILENO), 0, 0, files.count};
  size_t i = 0;
  /* A failed write to stdout ends the walk: nothing more could be reported. */
  for (; i < files.count && !ferror(stdout); i++) {
    check_entry(&files.items[i], &report, &progress);
    progress.done = i + 1;
    if (progress.shown == 0 || i % 64 == 63) progress_draw(&progress);
  }
  progress_erase(&progress);
  zolrc_clear();

  if (!report.json) {
    printf("files %zu, ok %zu, with warnings %zu, failed %zu", report.files, report.ok, report.warned, report.failed);
    const char *sep = " (";
    for (int s = 1; s < kStatusCount; s++) {
      if (!report.by_status[s]) continue;
      printf("%s%s %zu", sep, status_name(s), report.by_status[s]);
      sep = ", ";
    }
    printf("%s\n", sep[0] == ',' ? ")" : "");
    const char *sep_l = "lenient readings:";
    for (int k = 0; k < 4; k++) {
      if (!report.lenient[k]) continue;
      printf("%s %s %zu", sep_l, kLenientKinds[k], report.lenient[k]);
      sep_l = ",";
    }
    if (sep_l[0] == ',') printf("\n");
    if (report.songs)
      printf("songs %zu: synced lyrics %zu, unsynced %zu, none %zu; sidecar .lrc %zu\n", report.songs, report.synced,
             report.unsynced, report.no_lyrics, report.sidecars);
    if (report.encodings) {
      printf("converted to UTF-8:");
      for (size_t k = 0; k < report.encodings; k++)
        printf("%s %s %zu", k ? "," : "", report.converted[k].name, report.converted[k].files);
      printf("\n");
    }
    walk_summary(&files);
  }
  const int failed = report.failed || files.unreadable_dirs || files.lost;
  walk_free(&files);
  return failed ? 1 : 0;
}
