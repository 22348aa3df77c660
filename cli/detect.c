/* zolrc detect: does a text look like LRC? */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

static const char kDetectHelp[] =
    "usage: zolrc detect [--encoding auto|NAME|none] FILE|-\n"
    "  Prints \"lrc\" when the first 8 KiB of text hold a time tag or a\n"
    "  ti/ar/al/by/offset tag, else \"not lrc\". Text in UTF-16 with a byte-order\n"
    "  mark or (with the default auto) a guessed legacy encoding is read as UTF-8\n"
    "  first; --encoding NAME reads it from NAME, none takes the bytes as they are.\n"
    "  Exit status 0 for lrc, 1 for not lrc, 4 when unreadable.\n";

/* Enough bytes for 8 KiB of text in any encoding a guess can give (UTF-16 needs
 * two bytes where UTF-8 needs one). */
enum { kWindow = 8192, kRead = 4 * 8192 };

int cmd_detect(int argc, char **argv) {
  if (wants_help(argc, argv)) return fputs(kDetectHelp, stdout), 0;
  const char *path = NULL, *encoding = "auto";
  for (int i = 0; i < argc; i++) {
    const int e = encoding_option(argc, argv, &i, &encoding);
    if (e < 0) return usage_error(kDetectHelp, "--encoding needs auto, none or a name");
    if (e > 0) continue;
    if (path) return usage_error(kDetectHelp, "detect takes one FILE, or - for standard input");
    path = argv[i];
  }
  if (!path) return usage_error(kDetectHelp, "detect takes one FILE, or - for standard input");
  FILE *f = strcmp(path, "-") == 0 ? stdin : fopen(path, "rb");
  size_t len = 0;
  char *data = f ? read_stream(f, encoding ? kRead : kWindow + 3, &len) : NULL;
  if (f && f != stdin) fclose(f);
  if (!data) {
    fprintf(stderr, "zolrc: %s: %s: cannot read: %s\n", path, status_name(ZOLRC_ERR_IO), strerror(errno));
    return ZOLRC_ERR_IO;
  }
  /* The guess looks at what was read. When the read stopped at its limit, the
   * last character may be cut in two, which would make a UTF-8 text look like
   * no UTF-8: the guess leaves out the trailing bytes of a multibyte sequence. */
  size_t guess_len = len;
  if (len == kRead) {
    const unsigned char *b = (const unsigned char *)data;
    while (guess_len > 0 && len - guess_len < 3 && (b[guess_len - 1] & 0xC0) == 0x80) guess_len--;
    if (guess_len > 0 && b[guess_len - 1] >= 0xC0) guess_len--;
  }
  const char *from = encoding && strcmp(encoding, "auto") == 0 ? zolrc_guess_encoding(data, guess_len) : encoding;
  if (from && strcmp(from, "UTF-8") != 0) {
    size_t n = 0;
    char *text = utf8_prefix(from, data, len, &n);
    if (!text) {
      fprintf(stderr, "zolrc: %s: cannot read it as %s\n", path, from);
      free(data);
      return ZOLRC_ERR_IO;
    }
    free(data);
    data = text;
    len = n;
  }
  const int lrc = zolrc_detect(data, len);
  free(data);
  puts(lrc ? "lrc" : "not lrc");
  return lrc ? 0 : 1;
}
