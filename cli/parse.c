/* zolrc parse: the result of one file or of standard input. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cli.h"
#include "zolrc.h"

static const char kParseHelp[] =
    "usage: zolrc parse [--text] FILE|-\n"
    "  Parses LRC lyrics from FILE (UTF-8, or UTF-16 with a byte-order mark) or from\n"
    "  standard input, and prints the result as one JSON text. With --text, prints a\n"
    "  table instead: index, start and end (mm:ss.cc), text; then metadata, offset,\n"
    "  warnings and status. Exit status: the parse status (0 to 5, see zolrc --help),\n"
    "  or 6 when the lyrics parsed but are not UTF-8 and so have no JSON form.\n";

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

/* Whether the status is the file loader's own failure, which leaves the
 * previous result in place: the loader's error texts are fixed ("oom",
 * "iconv UTF-16LE failed"); the parse's own are different. */
static int loader_failed(int status) {
  const char *error = zolrc_last_error();
  return status == ZOLRC_ERR_IO || status == ZOLRC_ERR_NULL ||
         (status == ZOLRC_ERR_NOMEM && strcmp(error, "oom") == 0) ||
         (status == ZOLRC_ERR_INVALID && strncmp(error, "iconv ", 6) == 0);
}

/* Standard input is read the way files are: text with a UTF-16 byte-order
 * mark goes through the file loader, which alone converts it, by way of a
 * temporary file that is removed at once. */
static int parse_stdin(void) {
  size_t len = 0;
  char *data = read_stream(stdin, 0, &len);
  if (!data) {
    fprintf(stderr, "zolrc: -: %s: cannot read standard input: %s\n", status_name(ZOLRC_ERR_IO), strerror(errno));
    return -1;
  }
  const unsigned char *b = (const unsigned char *)data;
  if (len < 2 || !((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    const int status = zolrc_parse(data, len);
    free(data);
    return status;
  }
  const char *dir = getenv("TMPDIR");
  char path[4096];
  snprintf(path, sizeof path, "%s/zolrc-stdin-XXXXXX", dir && dir[0] ? dir : "/tmp");
  const int fd = mkstemp(path);
  FILE *f = fd >= 0 ? fdopen(fd, "wb") : NULL;
  int written = f && fwrite(data, 1, len, f) == len;
  if (f) written = fclose(f) == 0 && written;
  else if (fd >= 0) close(fd);
  free(data);
  if (!written) {
    fprintf(stderr, "zolrc: -: %s: cannot convert UTF-16 input: no temporary file in %s: %s\n",
            status_name(ZOLRC_ERR_IO), dir && dir[0] ? dir : "/tmp", strerror(errno));
    if (fd >= 0) unlink(path);
    return -1;
  }
  const int status = zolrc_parse_file(path);
  unlink(path);
  return status;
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

  const int status = strcmp(path, "-") == 0 ? parse_stdin() : zolrc_parse_file(path);
  if (status < 0) return ZOLRC_ERR_IO;
  if (status != ZOLRC_OK) fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), zolrc_last_error());
  if (loader_failed(status)) return status; /* nothing was parsed, so there is nothing to show */
  if (text) {
    print_table(status);
    return status;
  }
  const char *json = zolrc_result_json();
  if (!json) {
    fprintf(stderr, "zolrc: %s: the lyrics are not well-formed UTF-8 and have no JSON form (try --text)\n", path);
    /* A failed parse says so by its status already; a good one must not look like success. */
    return status == ZOLRC_OK ? EXIT_NO_JSON : status;
  }
  puts(json);
  return status;
}
