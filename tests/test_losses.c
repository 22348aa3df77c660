/* The program's scan of a file's tags against the engine: the texts it finds
 * that no line holds, with their places, must be exactly as many as the
 * engine counts, strict and lenient, on many small texts made of the pieces
 * where the two readings could part (escapes, line ends, tags left open,
 * brackets in lines, three-field times, a backslash at the end). */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

int main(void) {
  static const char *const pieces[] = {"[ti:x]", "[00:01]",  "[1:02:03]", "[00:05:64]", "words",  " ",      "\\",
                                       "[",      "]",        "\n",        "\r",         "\r\n",   "[Chorus]", "<00:01>",
                                       "\\[",    "\\]",      "[a:b]",     "[offset:5]", "[ti: y ]", "[]",   ":",
                                       "x",      "[00:1",    "\\\n",      "[#:n]"};
  const unsigned n_pieces = sizeof pieces / sizeof pieces[0];
  unsigned seed = 12345;
  int failed = 0, runs = 0;
  char text[512];
  for (int iter = 0; iter < 60000; iter++) {
    size_t len = 0;
    seed = seed * 1103515245u + 12345u;
    const int parts = 1 + (int)((seed >> 16) % 14);
    for (int k = 0; k < parts; k++) {
      seed = seed * 1103515245u + 12345u;
      const char *p = pieces[(seed >> 16) % n_pieces];
      memcpy(text + len, p, strlen(p));
      len += strlen(p);
    }
    for (uint32_t flags = 0; flags <= ZOLRC_PARSE_LENIENT; flags += ZOLRC_PARSE_LENIENT) {
      zolrc_parse_ex(text, len, flags);
      Losses found = {0};
      losses_collect(&found, text, len, flags, LOSS_DROPPED);
      runs++;
      if ((int32_t)found.count != zolrc_dropped_text_count()) {
        if (failed++ < 5)
          printf("flags %u: the scan finds %zu dropped texts, the engine counts %d in: %.*s\n", flags, found.count,
                 (int)zolrc_dropped_text_count(), (int)len, text);
      }
      losses_free(&found);
    }
  }
  printf("%d passed, %d failed\n", runs - failed, failed);
  return failed != 0;
}
