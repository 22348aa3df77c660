/* zolrc detect: does a text look like LRC? */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

static const char kDetectHelp[] =
    "usage: zolrc detect FILE|-\n"
    "  Prints \"lrc\" when the first 8 KiB hold a time tag or a ti/ar/al/by/offset tag,\n"
    "  else \"not lrc\". Exit status 0 for lrc, 1 for not lrc, 4 when unreadable.\n";
int cmd_detect(int argc, char **argv) {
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
