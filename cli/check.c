/* zolrc check: every .lrc file below some paths, parsed and reported. */
#define _XOPEN_SOURCE 700
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

typedef struct {
  char **items;
  size_t count, capacity;
} PathList;

static int push_path(PathList *list, const char *path) {
  if (list->count == list->capacity) {
    size_t cap = list->capacity ? list->capacity * 2 : 256;
    char **grown = realloc(list->items, cap * sizeof *grown);
    if (!grown) return 0;
    list->items = grown;
    list->capacity = cap;
  }
  char *copy = strdup(path);
  if (!copy) return 0;
  list->items[list->count++] = copy;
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
  size_t files, ok, warned, failed, unreadable_dirs;
  size_t by_status[kStatusCount];
} CheckReport;

/* Collects the .lrc files below dir, in name order. Symbolic links to
 * directories are not followed, so a link loop cannot trap the walk. */
static void walk(const char *dir, PathList *out, CheckReport *report) {
  struct dirent **names = NULL;
  int n = scandir(dir, &names, NULL, alphasort);
  if (n < 0) {
    fprintf(stderr, "zolrc: %s: cannot read directory: %s\n", dir, strerror(errno));
    report->unreadable_dirs++;
    return;
  }
  for (int i = 0; i < n; i++) {
    const char *name = names[i]->d_name;
    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
      size_t len = strlen(dir) + strlen(name) + 2;
      char *path = malloc(len);
      if (path) {
        snprintf(path, len, "%s%s%s", dir, dir[strlen(dir) - 1] == '/' ? "" : "/", name);
        struct stat st;
        if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
          walk(path, out, report);
        else if (has_lrc_extension(name) && stat(path, &st) == 0 && S_ISREG(st.st_mode) && !push_path(out, path))
          fprintf(stderr, "zolrc: out of memory\n");
        free(path);
      }
    }
    free(names[i]);
  }
  free(names);
}

/* A copy of s in which every byte that is not part of well-formed UTF-8 is
 * replaced by U+FFFD, so that any path can be written as JSON. */
static void print_json_record(const char *path, int status) {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  char *clean_path = utf8_or_replacement(path);
  char *json = NULL;
  if (root && clean_path) {
    yyjson_mut_doc_set_root(doc, root);
    yyjson_mut_obj_add_strcpy(doc, root, "path", clean_path);
    yyjson_mut_obj_add_int(doc, root, "status", status);
    yyjson_mut_obj_add_str(doc, root, "status_name", status_name(status));
    if (zolrc_last_error()[0]) {
      char *error = utf8_or_replacement(zolrc_last_error());
      if (error) yyjson_mut_obj_add_strcpy(doc, root, "error", error);
      free(error);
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

static void check_file(const char *path, CheckReport *report) {
  zolrc_clear(); /* a file that cannot be read must not show the previous file's result */
  const int status = zolrc_parse_file(path);
  const int32_t warnings = zolrc_warning_count();
  report->files++;
  if (status >= 0 && status < kStatusCount) report->by_status[status]++;
  if (status != ZOLRC_OK)
    report->failed++;
  else if (warnings > 0)
    report->warned++;
  else
    report->ok++;
  if (report->json) {
    print_json_record(path, status);
    return;
  }
  if (status == ZOLRC_OK && warnings == 0) return;
  printf("%s: %s", path, status_name(status));
  if (status != ZOLRC_OK) printf(" (%s)", zolrc_last_error());
  printf(", %d warning%s", (int)warnings, warnings == 1 ? "" : "s");
  for (int32_t i = 0; i < warnings && i < 3; i++) printf("%s %s", i ? ";" : ":", zolrc_warning(i));
  if (warnings > 3) printf("; ...");
  printf("\n");
}

static void progress(size_t done, size_t total) {
  enum { kWidth = 30 };
  const size_t filled = total ? done * kWidth / total : kWidth;
  char bar[kWidth + 1];
  for (size_t i = 0; i < kWidth; i++) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  fprintf(stderr, "\r[%s] %zu/%zu files", bar, done, total);
  if (done == total) fputc('\n', stderr);
}

int cmd_check(int argc, char **argv) {
  if (wants_help(argc, argv)) return fputs(kCheckHelp, stdout), 0;
  CheckReport report = {0};
  PathList files = {0};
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
    else if (!push_path(&files, argv[i]))
      fprintf(stderr, "zolrc: out of memory\n");
  }
  if (paths == 0) return usage_error(kCheckHelp, "check needs at least one PATH");

  const int show_progress = isatty(STDERR_FILENO);
  for (size_t i = 0; i < files.count; i++) {
    check_file(files.items[i], &report);
    if (show_progress && (i % 64 == 63 || i + 1 == files.count)) progress(i + 1, files.count);
    free(files.items[i]);
  }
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
  }
  return report.failed || report.unreadable_dirs ? 1 : 0;
}

