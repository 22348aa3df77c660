/* Helpers that the commands of the zolrc program share. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

static const char *const kStatusNames[kStatusCount] = {"ZOLRC_OK",       "ZOLRC_ERR_INVALID", "ZOLRC_ERR_EMPTY",
                                           "ZOLRC_ERR_NULL", "ZOLRC_ERR_IO",      "ZOLRC_ERR_NOMEM"};

const char *status_name(int status) {
  return (status >= 0 && status < kStatusCount) ? kStatusNames[status] : "unknown status";
}

int wants_help(int argc, char **argv) {
  for (int i = 0; i < argc; i++)
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return 1;
  return 0;
}

int usage_error(const char *help, const char *what) {
  fprintf(stderr, "zolrc: %s\n%s", what, help);
  return EXIT_USAGE;
}

char *read_stream(FILE *f, size_t limit, size_t *len) {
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

char *utf8_or_replacement(const char *s) {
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

