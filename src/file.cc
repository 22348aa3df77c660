// File loading: read a whole file, convert UTF-16 with a byte-order mark to
// UTF-8, and hand the bytes to zolrc_parse.
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "store.h"
#include "zolrc.h"

namespace zolrc {

// Converts len bytes from `from` ("UTF-16BE" or "UTF-16LE") into a new
// NUL-terminated UTF-8 buffer. Returns 0, or -1 on any failure with nothing
// allocated and the out-parameters untouched.
int iconv_to_utf8(const char *from, const char *in, size_t len, char **out, size_t *out_len) {
  // A UTF-16 unit needs at most 3 bytes of UTF-8 and a surrogate pair 4, so 4
  // bytes per input byte are twice what any input needs: one call suffices.
  if (len > (SIZE_MAX - 16) / 4) return -1;
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  const size_t cap = 4 * len + 16;
  char *buf = static_cast<char *>(malloc(cap));
  if (!buf) {
    iconv_close(cd);
    return -1;
  }
  char *src = const_cast<char *>(in);
  size_t src_left = len;
  char *dst = buf;
  size_t dst_left = cap - 1;  // the last byte is kept for the NUL
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
    free(buf);
    iconv_close(cd);
    return -1;
  }
  *dst = '\0';
  *out = buf;
  *out_len = static_cast<size_t>(dst - buf);
  iconv_close(cd);
  return 0;
}

namespace {

// Reads the whole file into a new buffer with a NUL after the bytes read.
// On failure sets the error text, returns the status and allocates nothing.
int read_file(const char *path, char **data, size_t *len) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    set_error_fmt("cannot open %s", path);
    return kErrIo;
  }
  // A directory opens on some systems but has no bytes to read.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    set_error_fmt("cannot open %s", path);
    return kErrIo;
  }
  if (fseek(f, 0, SEEK_END) != 0) {
    fclose(f);
    set_error_fmt("seek failed");
    return kErrIo;
  }
  const long size = ftell(f);
  if (size < 0) {
    fclose(f);
    set_error_fmt("tell failed");
    return kErrIo;
  }
  rewind(f);
  const size_t want = static_cast<size_t>(size);
  char *buf = want < SIZE_MAX ? static_cast<char *>(malloc(want + 1)) : nullptr;
  if (!buf) {
    fclose(f);
    set_error_fmt("oom");
    return kErrNomem;
  }
  const size_t got = fread(buf, 1, want, f);
  // Partial bytes after a read error are not the file: parsing them could
  // report success for a damaged read. A file that merely shrank is used as is.
  const bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) {
    free(buf);
    set_error_fmt("read failed");
    return kErrIo;
  }
  buf[got] = '\0';
  *data = buf;
  *len = got;
  return kOk;
}

}  // namespace

}  // namespace zolrc

using namespace zolrc;

extern "C" ZOLRC_API int zolrc_parse_file(const char *path) noexcept {
  if (!path) {
    set_error_fmt("null path");
    return kErrNull;
  }
  char *data = nullptr;
  size_t len = 0;
  const int status = read_file(path, &data, &len);
  if (status != kOk) return status;

  const char *encoding = nullptr;
  if (len >= 2) {
    const unsigned char a = static_cast<unsigned char>(data[0]);
    const unsigned char b = static_cast<unsigned char>(data[1]);
    if (a == 0xFE && b == 0xFF)
      encoding = "UTF-16BE";
    else if (a == 0xFF && b == 0xFE)
      encoding = "UTF-16LE";
  }
  if (!encoding) {
    const int result = zolrc_parse(data, len);
    free(data);
    return result;
  }

  char *utf8 = nullptr;
  size_t utf8_len = 0;
  const int converted = iconv_to_utf8(encoding, data + 2, len - 2, &utf8, &utf8_len);
  free(data);
  if (converted != 0) {
    set_error_fmt("iconv %s failed", encoding);
    return kErrInvalid;
  }
  const int result = zolrc_parse(utf8, utf8_len);
  warn_fmt("encoding: converted %s BOM to UTF-8", encoding);
  free(utf8);
  return result;
}
