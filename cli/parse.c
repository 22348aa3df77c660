/* zolrc parse: the result of one file or of standard input. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

static const char kParseHelp[] =
    "usage: zolrc parse [--text] FILE|-\n"
    "  Parses LRC lyrics from FILE (UTF-8, or UTF-16 with a byte-order mark) or from\n"
    "  standard input, and prints the result as one JSON text. With --text, prints a\n"
    "  table instead: index, start and end (mm:ss.cc), text; then metadata, offset,\n"
    "  warnings and status. Exit status: the parse status (0 to 5, see zolrc --help).\n";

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

int cmd_parse(int argc, char **argv) {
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

