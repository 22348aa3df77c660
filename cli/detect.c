/* zolrc detect: does a text look like LRC? */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

/* Enough bytes for 8 KiB of text in any encoding a guess can give (UTF-16 needs
 * two bytes where UTF-8 needs one). */
enum { kWindow = 8192, kRead = 4 * 8192 };

int cmd_detect(int argc, char **argv) {
  const char *path = NULL, *encoding = "auto";
  Args a = args_start("detect", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (path) return usage_error("detect", "detect takes one FILE, or - for standard input");
      path = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kDetectHelp, stdout), 0;
    } else if (!arg_encoding(&a, &encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (!path) return usage_error("detect", "detect takes one FILE, or - for standard input");
  Input in;
  const int err = read_input_limited(path, encoding ? kRead : kWindow + 3, &in);
  if (err) {
    char why[256];
    fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(ZOLRC_ERR_IO), input_error(&in, err, why, sizeof why));
    return ZOLRC_ERR_IO;
  }
  char *data = in.data;
  size_t len = in.len;
  if (is_audio(data, len)) {
    /* An audio file: LRC when its tags hold synced lyrics (standard input
     * gives only what was read of it). */
    int parsed = 0;
    const Input whole = {data, len, NULL, NULL};
    const int status = strcmp(path, "-") == 0 ? load_audio(&whole, path, 0, -1, &parsed)
                                              : load_lyrics_payload(path, NULL, 0, -1, &parsed);
    free(data);
    if (status == ZOLRC_ERR_IO) return ZOLRC_ERR_IO;
    puts(status == ZOLRC_OK ? "lrc" : "not lrc");
    return status == ZOLRC_OK ? 0 : 1;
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
  /* A name applies as in every command, only to bytes that are neither marked
   * nor well-formed UTF-8; none looks at the bytes as they are, marks and all. */
  const Input window = {data, guess_len, NULL, NULL};
  int unicode;
  const char *asked = encoding ? input_encoding(&window, encoding, &unicode) : NULL;
  const char *from = encoding_is_guess(asked) ? zolrc_guess_encoding(data, guess_len) : asked;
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
