/* zolrc check: every .lrc file below some paths, parsed and reported. */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE /* struct winsize and TIOCGWINSZ */
#include <dirent.h>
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

static const char kCheckHelp[] =
    "usage: zolrc check [--json] PATH...\n"
    "  Parses every file named and every .lrc file below the directories named, and\n"
    "  prints one line per file with a problem (path, status, warning count and the\n"
    "  first warnings), then a summary. With --json, prints one JSON object per file\n"
    "  instead. Shows progress on stderr when it is a terminal. Exit status 0 when\n"
    "  every file parsed, 1 when any failed (or could not be read).\n";

/* A file to parse, or an entry that could not be examined and is reported
 * as a failure with the reason (err, an errno value) and `what` failed. */
typedef struct {
  char *path;
  int err;
  const char *what;
} Entry;

typedef struct {
  Entry *items;
  size_t count, capacity;
} EntryList;

static int push_entry(EntryList *list, const char *path, int err, const char *what) {
  if (list->count == list->capacity) {
    size_t cap = list->capacity ? list->capacity * 2 : 256;
    Entry *grown = realloc(list->items, cap * sizeof *grown);
    if (!grown) return 0;
    list->items = grown;
    list->capacity = cap;
  }
  char *copy = strdup(path);
  if (!copy) return 0;
  list->items[list->count++] = (Entry){copy, err, what};
  return 1;
}

static int has_lrc_extension(const char *name) {
  size_t n = strlen(name);
  if (n < 4) return 0;
  const char *e = name + n - 4;
  return e[0] == '.' && (e[1] | 32) == 'l' && (e[2] | 32) == 'r' && (e[3] | 32) == 'c';
}

typedef struct {
  int json;
  size_t files, ok, warned, failed, unreadable_dirs, lost;
  size_t by_status[kStatusCount];
} CheckReport;

static void add_entry(EntryList *out, CheckReport *report, const char *path, int err, const char *what) {
  if (!push_entry(out, path, err, what)) {
    fprintf(stderr, "zolrc: %s: out of memory\n", path);
    report->lost++;
  }
}

/* Collects the .lrc files below dir, in name order. Symbolic links to
 * directories are not followed, so a link loop cannot trap the walk. An entry
 * that cannot be examined (too long a path, a link to nothing) is kept as a
 * failure: it may be lyrics, or a directory of them. */
static void walk(const char *dir, EntryList *out, CheckReport *report) {
  struct dirent **names = NULL;
  int n = scandir(dir, &names, NULL, alphasort);
  if (n < 0) {
    fprintf(stderr, "zolrc: %s: cannot read directory: %s\n", dir, strerror(errno));
    report->unreadable_dirs++;
    return;
  }
  const size_t dir_len = strlen(dir);
  for (int i = 0; i < n; i++) {
    const char *name = names[i]->d_name;
    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
      size_t len = dir_len + strlen(name) + 2;
      char *path = malloc(len);
      struct stat st;
      if (!path) {
        fprintf(stderr, "zolrc: %s/%s: out of memory\n", dir, name);
        report->lost++;
      } else if (snprintf(path, len, "%s%s%s", dir, dir[dir_len - 1] == '/' ? "" : "/", name), lstat(path, &st) != 0) {
        add_entry(out, report, path, errno, "cannot stat");
      } else if (S_ISDIR(st.st_mode)) {
        walk(path, out, report);
      } else if (has_lrc_extension(name)) {
        if (stat(path, &st) != 0)
          add_entry(out, report, path, errno, "broken link");
        else if (S_ISREG(st.st_mode))
          add_entry(out, report, path, 0, NULL);
      }
      free(path);
    }
    free(names[i]);
  }
  free(names);
}

/* One JSON object for a file; `error` is the failure's text, or NULL. */
static void print_json_record(const char *path, int status, const char *error) {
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
    yyjson_mut_obj_add_int(doc, root, "line_count", zolrc_line_count());
    yyjson_mut_val *warnings = yyjson_mut_obj_add_arr(doc, root, "warnings");
    for (int32_t i = 0; warnings && i < zolrc_warning_count(); i++) {
      char *w = utf8_or_replacement(zolrc_warning(i));
      if (w) yyjson_mut_arr_add_strcpy(doc, warnings, w);
      free(w);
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
  if (e->err) {
    snprintf(reason, sizeof reason, "%s: %s", e->what, strerror(e->err));
    status = ZOLRC_ERR_IO;
  } else {
    status = zolrc_parse_file(e->path);
    snprintf(reason, sizeof reason, "%s", zolrc_last_error());
  }
  const int32_t warnings = zolrc_warning_count();
  count_result(report, status, warnings);
  if (status == ZOLRC_OK && warnings == 0 && !report->json) return;
  progress_erase(progress);
  if (report->json) {
    print_json_record(e->path, status, reason);
    return;
  }
  printf("%s: %s", e->path, status_name(status));
  if (status != ZOLRC_OK) printf(" (%s)", reason);
  printf(", %d warning%s", (int)warnings, warnings == 1 ? "" : "s");
  for (int32_t i = 0; i < warnings && i < 3; i++) printf("%s %s", i ? ";" : ":", zolrc_warning(i));
  if (warnings > 3) printf("; ...");
  printf("\n");
}

int cmd_check(int argc, char **argv) {
  if (wants_help(argc, argv)) return fputs(kCheckHelp, stdout), 0;
  CheckReport report = {0};
  EntryList files = {0};
  int paths = 0;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "--json") == 0) {
      report.json = 1;
      continue;
    }
    paths++;
    struct stat st;
    if (stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode))
      walk(argv[i], &files, &report);
    else
      add_entry(&files, &report, argv[i], 0, NULL); /* the loader says why, if it cannot be read */
  }
  if (paths == 0) return usage_error(kCheckHelp, "check needs at least one PATH");

  Progress progress = {isatty(STDERR_FILENO), 0, 0, files.count};
  size_t i = 0;
  /* A failed write to stdout ends the walk: nothing more could be reported. */
  for (; i < files.count && !ferror(stdout); i++) {
    check_entry(&files.items[i], &report, &progress);
    progress.done = i + 1;
    if (progress.shown == 0 || i % 64 == 63) progress_draw(&progress);
  }
  progress_erase(&progress);
  for (size_t k = 0; k < files.count; k++) free(files.items[k].path);
  free(files.items);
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
    if (report.unreadable_dirs) printf("directories that could not be read: %zu\n", report.unreadable_dirs);
    if (report.lost) printf("entries lost for lack of memory: %zu\n", report.lost);
  }
  return report.failed || report.unreadable_dirs || report.lost ? 1 : 0;
}
