/* zolrc check: every .lrc file below some paths, parsed and reported. */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE /* struct winsize and TIOCGWINSZ */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <yyjson.h>

#include "cli.h"
#include "zolrc.h"

const char kCheckHelp[] =
    "usage: zolrc check [--json] [--strict] [--encoding auto|NAME|none] PATH...\n"
    "  Parses every file named and every .lrc file below the directories named, and\n"
    "  prints one line per file with a problem (path, status, warning count and the\n"
    "  first warnings), each text that no line holds as FILE:LINE:COLUMN with the\n"
    "  text, then a summary. With --json, prints one JSON object per file instead\n"
    "  (\"dropped\": line, column, text). Files in UTF-16 or a legacy encoding are read as for parse\n"
    "  (--encoding, default auto), and the summary counts them by encoding. The\n"
    "  reading is lenient as for parse (--strict for the rules alone), and the\n"
    "  summary counts the files that needed it, by kind.\n"
    "  Shows progress on stderr when it is a terminal. Exit status 0 when every\n"
    "  file parsed, 1 when any failed (or could not be read). Only regular files are\n"
    "  read: a FIFO or device named is a failure.\n";

enum { kMaxEncodings = 16 };

typedef struct {
  int json;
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
                              const Losses *dropped) {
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
    if (dropped->count) {
      yyjson_mut_val *list = yyjson_mut_obj_add_arr(doc, root, "dropped");
      for (size_t i = 0; list && i < dropped->count; i++) {
        yyjson_mut_val *d = yyjson_mut_arr_add_obj(doc, list);
        if (!d) continue;
        yyjson_mut_obj_add_uint(doc, d, "line", dropped->items[i].line);
        yyjson_mut_obj_add_uint(doc, d, "column", dropped->items[i].column);
        const char *text = strstr(dropped->items[i].text, ": "); /* past what kind of loss it is */
        yyjson_mut_obj_add_strcpy(doc, d, "text", text ? text + 2 : dropped->items[i].text);
      }
    }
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

static void check_entry(const Entry *e, CheckReport *report, Progress *progress) {
  zolrc_clear(); /* a file that cannot be read must not show the previous file's result */
  char reason[256] = "";
  int status;
  Losses dropped = {0};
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
      status = parse_input(&in, report->encoding, report->flags);
      snprintf(reason, sizeof reason, "%s", zolrc_last_error());
      /* Text that no line holds is lost to every player: each one with its place. */
      if (zolrc_dropped_text_count() > 0) {
        size_t len = 0;
        char *text = input_utf8(&in, &len);
        if (text) losses_collect(&dropped, text, len, report->flags, LOSS_DROPPED);
        free(text);
        if (dropped.count == 0) dropped.incomplete = 1;
      }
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
  const int32_t warnings = zolrc_warning_count();
  const int lost = dropped.count > 0 || dropped.incomplete;
  count_result(report, status, warnings + lost);
  if (status == ZOLRC_OK && warnings == 0 && !lost && !report->json) return;
  progress_erase(progress);
  if (report->json) {
    print_json_record(e->path, status, reason, from, &dropped);
    losses_free(&dropped);
    return;
  }
  printf("%s: %s", e->path, status_name(status));
  if (status != ZOLRC_OK) printf(" (%s)", reason);
  printf(", %d warning%s", (int)warnings, warnings == 1 ? "" : "s");
  for (int32_t i = 0; i < warnings && i < 3; i++) printf("%s %s", i ? ";" : ":", zolrc_warning(i));
  if (warnings > 3) printf("; ...");
  if (lost) printf("%s%d text%s dropped", warnings ? "; " : ": ", (int)zolrc_dropped_text_count(),
                   zolrc_dropped_text_count() == 1 ? "" : "s");
  printf("\n");
  losses_print(&dropped, stdout, e->path, "  ");
  losses_free(&dropped);
}

int cmd_check(int argc, char **argv) {
  CheckReport report = {0};
  report.encoding = "auto";
  report.flags = ZOLRC_PARSE_LENIENT;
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
      report.flags = 0;
    } else if (arg_flag(&a, "--json")) {
      report.json = 1;
    } else if (!arg_encoding(&a, &report.encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (paths == 0) return usage_error("check", "check needs at least one PATH");
  a = args_start("check", argc, argv);
  while (args_next(&a)) {
    if (a.operand) walk_path(&files, a.operand);
    else if (arg_value(&a, "--encoding")) continue; /* past its value */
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
