/* zolrc: the command line of the lyrics engine, linked like any host. */
#define _XOPEN_SOURCE 700
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yyjson.h>

#include "zolrc.h"

#ifndef ZOLRC_VERSION
#define ZOLRC_VERSION "unknown"
#endif

enum { EXIT_USAGE = 64 };

static const char *const kStatusNames[] = {"ZOLRC_OK",       "ZOLRC_ERR_INVALID", "ZOLRC_ERR_EMPTY",
                                           "ZOLRC_ERR_NULL", "ZOLRC_ERR_IO",      "ZOLRC_ERR_NOMEM"};
enum { kStatusCount = sizeof kStatusNames / sizeof kStatusNames[0] };

static const char *status_name(int status) {
  return (status >= 0 && status < kStatusCount) ? kStatusNames[status] : "unknown status";
}

static const char kHelp[] =
    "usage: zolrc COMMAND [ARGS]\n"
    "\n"
    "Commands (each takes --help):\n"
    "  parse [--text] FILE|-   parse LRC lyrics; print the result as JSON, or as a table\n"
    "  detect FILE|-           print \"lrc\" or \"not lrc\": does the text look like LRC?\n"
    "  title TEXT              print the cleaned title and featured artists as JSON\n"
    "  check [--json] PATH...  parse every .lrc file below the paths and report problems\n"
    "\n"
    "Options: --help, --version\n"
    "\n"
    "Exit status:\n"
    "  parse   the parse status: 0 ZOLRC_OK, 1 ZOLRC_ERR_INVALID, 2 ZOLRC_ERR_EMPTY,\n"
    "          3 ZOLRC_ERR_NULL, 4 ZOLRC_ERR_IO, 5 ZOLRC_ERR_NOMEM\n"
    "  detect  0 lrc, 1 not lrc, 4 unreadable input\n"
    "  title   0, or 1 when the text is not UTF-8\n"
    "  check   0 when every file parsed, 1 when any failed\n"
    "  64      a usage error\n"
    "Results go to stdout, errors to stderr.\n";

static const char kParseHelp[] =
    "usage: zolrc parse [--text] FILE|-\n"
    "  Parses LRC lyrics from FILE (UTF-8, or UTF-16 with a byte-order mark) or from\n"
    "  standard input, and prints the result as one JSON text. With --text, prints a\n"
    "  table instead: index, start and end (mm:ss.cc), text; then metadata, offset,\n"
    "  warnings and status. Exit status: the parse status (0 to 5, see zolrc --help).\n";
static const char kDetectHelp[] =
    "usage: zolrc detect FILE|-\n"
    "  Prints \"lrc\" when the first 8 KiB hold a time tag or a ti/ar/al/by/offset tag,\n"
    "  else \"not lrc\". Exit status 0 for lrc, 1 for not lrc, 4 when unreadable.\n";
static const char kTitleHelp[] =
    "usage: zolrc title TEXT\n"
    "  Prints {\"title\":CLEANED,\"artists\":[NAMES]} for a song title: the title without\n"
    "  track number, brackets, featuring part or web address, and the names after its\n"
    "  featuring or joining separator. Exit status 0, or 1 when TEXT is not UTF-8.\n";
static const char kCheckHelp[] =
    "usage: zolrc check [--json] PATH...\n"
    "  Parses every file named and every .lrc file below the directories named, and\n"
    "  prints one line per file with a problem (path, status, warning count and the\n"
    "  first warnings), then a summary. With --json, prints one JSON object per file\n"
    "  instead. Shows progress on stderr when it is a terminal. Exit status 0 when\n"
    "  every file parsed, 1 when any failed (or could not be read).\n";

static int wants_help(int argc, char **argv) {
  for (int i = 0; i < argc; i++)
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return 1;
  return 0;
}

static int usage_error(const char *help, const char *what) {
  fprintf(stderr, "zolrc: %s\n%s", what, help);
  return EXIT_USAGE;
}

/* Reads a whole stream; NULL on failure. At most `limit` bytes when limit > 0. */
static char *read_stream(FILE *f, size_t limit, size_t *len) {
  size_t cap = 1 << 16, n = 0;
  char *buf = malloc(cap);
  if (!buf) return NULL;
  for (;;) {
    if (n == cap) {
      char *grown = cap > ((size_t)-1) / 2 ? NULL : realloc(buf, cap * 2);
      if (!grown) {
        free(buf);
        return NULL;
      }
      buf = grown;
      cap *= 2;
    }
    size_t want = cap - n;
    if (limit && want > limit - n) want = limit - n;
    size_t got = fread(buf + n, 1, want, f);
    n += got;
    if (got == 0 || (limit && n >= limit)) break;
  }
  if (ferror(f)) {
    free(buf);
    return NULL;
  }
  *len = n;
  return buf;
}

/* mm:ss.cc, with a sign for negative times. */
static void format_time(char *out, size_t size, int32_t ms) {
  long long v = ms;
  const char *sign = v < 0 ? "-" : "";
  if (v < 0) v = -v;
  snprintf(out, size, "%s%02lld:%02lld.%02lld", sign, v / 60000, v / 1000 % 60, v % 1000 / 10);
}

static void print_table(int status) {
  char start[24], end[24];
  const int32_t n = zolrc_line_count();
  printf("%5s  %-9s  %-9s  %s\n", "#", "start", "end", "text");
  for (int32_t i = 0; i < n; i++) {
    format_time(start, sizeof start, zolrc_line_start_ms(i));
    format_time(end, sizeof end, zolrc_line_end_ms(i));
    printf("%5d  %-9s  %-9s  %s\n", (int)i, start, end, zolrc_line_text(i));
  }
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  static const char *const labels[] = {"title", "artist", "album", "by"};
  printf("\n");
  for (int k = 0; k < 4; k++) {
    const char *v = zolrc_meta(keys[k]);
    if (v) printf("%-9s%s\n", labels[k], v);
  }
  printf("%-9s%d ms\n", "offset", (int)zolrc_offset_ms());
  printf("%-9s%d\n", "warnings", (int)zolrc_warning_count());
  for (int32_t i = 0; i < zolrc_warning_count(); i++) printf("  %s\n", zolrc_warning(i));
  printf("%-9s%s%s%s\n", "status", status_name(status), zolrc_last_error()[0] ? ": " : "", zolrc_last_error());
}

static int cmd_parse(int argc, char **argv) {
  if (wants_help(argc, argv)) return fputs(kParseHelp, stdout), 0;
  int text = 0;
  const char *path = NULL;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "--text") == 0)
      text = 1;
    else if (!path)
      path = argv[i];
    else
      return usage_error(kParseHelp, "parse takes one FILE");
  }
  if (!path) return usage_error(kParseHelp, "parse needs a FILE, or - for standard input");

  int status;
  int parsed = 1; /* whether the store now holds this input's result */
  if (strcmp(path, "-") == 0) {
    size_t len = 0;
    char *data = read_stream(stdin, 0, &len);
    if (!data) {
      fprintf(stderr, "zolrc: -: %s: cannot read standard input\n", status_name(ZOLRC_ERR_IO));
      return ZOLRC_ERR_IO;
    }
    status = zolrc_parse(data, len);
    free(data);
  } else {
    status = zolrc_parse_file(path);
    /* A loader failure keeps the previous (here empty) result, whose recorded
     * status then differs from the one returned. */
    const char *json = zolrc_result_json();
    parsed = json == NULL || (strncmp(json, "{\"status\":", 10) == 0 && atoi(json + 10) == status);
  }
  if (status != ZOLRC_OK) fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), zolrc_last_error());
  if (!parsed) return status;
  if (text) {
    print_table(status);
    return status;
  }
  const char *json = zolrc_result_json();
  if (!json) {
    fprintf(stderr, "zolrc: %s: the lyrics are not well-formed UTF-8 and have no JSON form (try --text)\n", path);
    return status == ZOLRC_OK ? ZOLRC_ERR_INVALID : status;
  }
  puts(json);
  return status;
}

static int cmd_detect(int argc, char **argv) {
  if (wants_help(argc, argv)) return fputs(kDetectHelp, stdout), 0;
  if (argc != 1) return usage_error(kDetectHelp, "detect takes one FILE, or - for standard input");
  FILE *f = strcmp(argv[0], "-") == 0 ? stdin : fopen(argv[0], "rb");
  size_t len = 0;
  /* Detection never looks past 8 KiB after a byte-order mark. */
  char *data = f ? read_stream(f, 8192 + 3, &len) : NULL;
  if (f && f != stdin) fclose(f);
  if (!data) {
    fprintf(stderr, "zolrc: %s: %s: cannot read: %s\n", argv[0], status_name(ZOLRC_ERR_IO), strerror(errno));
    return ZOLRC_ERR_IO;
  }
  const int lrc = zolrc_detect(data, len);
  free(data);
  puts(lrc ? "lrc" : "not lrc");
  return lrc ? 0 : 1;
}

static int cmd_title(int argc, char **argv) {
  if (wants_help(argc, argv)) return fputs(kTitleHelp, stdout), 0;
  if (argc != 1) return usage_error(kTitleHelp, "title takes one TEXT");
  const char *title = argv[0];
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  yyjson_mut_val *artists = NULL;
  int ok = root != NULL;
  if (ok) {
    yyjson_mut_doc_set_root(doc, root);
    const char *clean = zolrc_tag_clean_title(title);
    ok = clean && yyjson_mut_obj_add_strcpy(doc, root, "title", clean) &&
         (artists = yyjson_mut_obj_add_arr(doc, root, "artists")) != NULL;
  }
  ok = ok && zolrc_tag_parse_title(title) == ZOLRC_OK;
  for (int32_t i = 0; ok && i < zolrc_tag_artist_count(); i++)
    ok = yyjson_mut_arr_add_strcpy(doc, artists, zolrc_tag_artist(i));
  char *json = ok ? yyjson_mut_write(doc, 0, NULL) : NULL;
  yyjson_mut_doc_free(doc);
  if (!json) {
    fprintf(stderr, "zolrc: the title has no JSON form (not well-formed UTF-8, or out of memory)\n");
    return 1;
  }
  puts(json);
  free(json);
  return 0;
}

/* ---- check ----------------------------------------------------------- */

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
static char *utf8_or_replacement(const char *s) {
  size_t n = strlen(s);
  char *out = malloc(3 * n + 1);
  if (!out) return NULL;
  size_t w = 0;
  for (size_t i = 0; i < n;) {
    const unsigned char c = (unsigned char)s[i];
    size_t len = c < 0x80                   ? 1
                 : (c >= 0xC2 && c <= 0xDF) ? 2
                 : (c >= 0xE0 && c <= 0xEF) ? 3
                 : (c >= 0xF0 && c <= 0xF4) ? 4
                                            : 0;
    int valid = len > 0 && i + len <= n;
    for (size_t k = 1; valid && k < len; k++) valid = ((unsigned char)s[i + k] & 0xC0) == 0x80;
    if (valid && len == 3) {
      const unsigned char d = (unsigned char)s[i + 1];
      valid = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d > 0x9F);
    } else if (valid && len == 4) {
      const unsigned char d = (unsigned char)s[i + 1];
      valid = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d > 0x8F);
    }
    if (valid) {
      memcpy(out + w, s + i, len);
      w += len;
      i += len;
    } else {
      memcpy(out + w, "\xEF\xBF\xBD", 3);
      w += 3;
      i++;
    }
  }
  out[w] = '\0';
  return out;
}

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

static int cmd_check(int argc, char **argv) {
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

int main(int argc, char **argv) {
  if (argc < 2) return usage_error(kHelp, "no command given");
  const char *cmd = argv[1];
  if (strcmp(cmd, "--help") == 0 || strcmp(cmd, "-h") == 0 || strcmp(cmd, "help") == 0) return fputs(kHelp, stdout), 0;
  if (strcmp(cmd, "--version") == 0) return printf("zolrc %s\n", ZOLRC_VERSION), 0;
  if (strcmp(cmd, "parse") == 0) return cmd_parse(argc - 2, argv + 2);
  if (strcmp(cmd, "detect") == 0) return cmd_detect(argc - 2, argv + 2);
  if (strcmp(cmd, "title") == 0) return cmd_title(argc - 2, argv + 2);
  if (strcmp(cmd, "check") == 0) return cmd_check(argc - 2, argv + 2);
  fprintf(stderr, "zolrc: unknown command '%s'\n", cmd);
  return usage_error(kHelp, "see the commands above");
}
