/* Reading a lyrics file as every command does: only regular files (a FIFO
 * would block forever, a device could be endless), the system's reason on
 * failure, and one rule for which encoding the bytes are read in. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "zolrc.h"

int read_input(const char *path, Input *in) { return read_input_limited(path, 0, in); }

int read_input_limited(const char *path, size_t limit, Input *in) {
  *in = (Input){NULL, 0, NULL, NULL};
  if (strcmp(path, "-") == 0) {
    in->data = read_stream(stdin, limit, &in->len);
    if (!in->data) in->why = "cannot read standard input";
    return in->data ? 0 : errno ? errno : ENOMEM;
  }
  in->name = path;
  /* Non-blocking, so that opening a FIFO with no writer returns at once and
   * is refused below instead of waiting. */
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    in->why = "cannot open";
    return errno;
  }
  struct stat st;
  int err = 0;
  if (fstat(fd, &st) != 0) {
    in->why = "cannot stat";
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    in->why = "cannot read";
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    in->why = "not a regular file";
    err = -1;
  } else {
    FILE *f = fdopen(fd, "rb");
    if (f) {
      in->data = read_stream(f, limit, &in->len);
      if (!in->data) {
        in->why = "cannot read";
        err = errno ? errno : ENOMEM;
      }
      fclose(f);
      return err;
    }
    in->why = "cannot read";
    err = errno;
  }
  close(fd);
  return err;
}

const char *input_error(const Input *in, int err, char *buf, size_t size) {
  if (err < 0)
    snprintf(buf, size, "%s", in->why);
  else
    snprintf(buf, size, "%s: %s", in->why, strerror(err));
  return buf;
}

void input_free(Input *in) {
  free(in->data);
  in->data = NULL;
}

int utf16_marked(const char *data, size_t len) {
  const unsigned char *b = (const unsigned char *)data;
  return len >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE));
}

/* A byte-order mark and well-formed UTF-8 speak for themselves; what was
 * asked for (a guess, a name, or the bytes as they are) applies only to the
 * rest, so one --encoding can be given for a mixed collection. */
const char *input_encoding(const Input *in, const char *requested, int *unicode) {
  *unicode = 1;
  if (utf16_marked(in->data, in->len)) return "auto"; /* converts by its mark */
  /* A UTF-8 mark says UTF-8 too, even before bytes that are not: those stay as they are. */
  if (in->len >= 3 && memcmp(in->data, "\xEF\xBB\xBF", 3) == 0) return NULL;
  if (utf8_valid_n(in->data, in->len)) return NULL;
  *unicode = 0;
  return requested;
}

int parse_input(const Input *in, const char *requested, uint32_t flags) {
  int unicode;
  const char *encoding = input_encoding(in, requested, &unicode);
  const int status = zolrc_parse_as_ex(in->data, in->len, encoding, flags);
  if ((flags & ZOLRC_FORMAT_MASK) != ZOLRC_FORMAT_AUTO || !in->name || zolrc_format_of_name(in->name) < 0) return status;
  /* The content is told from the text the parse read, converted as it was. */
  size_t len = 0;
  char *text = input_utf8(in, &len);
  if (!text) return status;
  const int by_content = zolrc_detect_format(text, len), named = zolrc_detect_format_named(text, len, in->name);
  free(text);
  if (named == by_content) return status;
  return zolrc_parse_as_ex(in->data, in->len, encoding, (flags & ~(uint32_t)ZOLRC_FORMAT_MASK) | (uint32_t)named);
}

char *input_utf8(const Input *in, size_t *len) {
  const char *from = converted_from();
  const char *data = in->data;
  size_t n = in->len;
  char *out;
  if (from) {
    if (utf16_marked(data, n)) data += 2, n -= 2;
    out = utf8_prefix(from, data, n, len);
  } else {
    out = malloc(n + 1);
    if (out) {
      memcpy(out, data, n);
      out[n] = '\0';
      *len = n;
    }
  }
  /* Positions in the engine's warnings count from after a UTF-8 byte-order mark. */
  if (out && *len >= 3 && memcmp(out, "\xEF\xBB\xBF", 3) == 0) {
    memmove(out, out + 3, *len - 3 + 1);
    *len -= 3;
  }
  return out;
}
