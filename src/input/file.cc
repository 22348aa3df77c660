// File loading, and conversion to UTF-8: read a whole file, convert UTF-16
// with a byte-order mark (or bytes in an encoding a host names), and hand
// the bytes to zolrc_parse.
#include "file.h"

#include <errno.h>
#if !defined(ZOLRC_HOST_DECODER)
#include <iconv.h>
#endif
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "parse.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

#if !defined(ZOLRC_HOST_DECODER)

namespace {

// iconv_open from `from` to UTF-8, or (iconv_t)-1 with *result saying why.
// glibc reports a converter it had no memory to load as unknown (EINVAL), so
// a failed open is tried again, and a name is called unknown only when iconv
// can open another converter meanwhile.
iconv_t open_to_utf8(const char *from, ConvertResult *result) {
  const iconv_t none = reinterpret_cast<iconv_t>(-1);
  *result = kConverted;
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == none) cd = iconv_open("UTF-8", from);
  if (cd != none) return cd;
  iconv_t probe = iconv_open("UTF-8", "UTF-8");
  *result = probe == none ? kNoMemory : kUnknownEncoding;
  if (probe != none) iconv_close(probe);
  return none;
}

}  // namespace

ConvertResult convert_to_utf8(const char *from, const char *in, size_t len, char **out, size_t *out_len,
                              size_t *bad_at) {
  ConvertResult opened;
  iconv_t cd = open_to_utf8(from, &opened);
  if (opened != kConverted) return opened;
  // A UTF-16 unit needs at most 3 bytes of UTF-8 and a surrogate pair 4, and
  // a byte of a legacy code page at most 3, so 4 bytes per input byte nearly
  // always do in one call; an encoding that needs more makes the buffer grow.
  size_t cap = len > (SIZE_MAX - 16) / 4 ? 0 : 4 * len + 16;
  char *buf = cap ? static_cast<char *>(malloc(cap)) : nullptr;
  char *src = const_cast<char *>(in);
  size_t src_left = len, used = 0;
  ConvertResult result = buf ? kConverted : kNoMemory;
  while (result == kConverted) {
    char *dst = buf + used;
    size_t dst_left = cap - used - 1;  // the last byte is kept for the NUL
    const size_t room = dst_left;
    size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
    // A shift state (ISO-2022-JP) may still need to be closed once all is read.
    if (done != static_cast<size_t>(-1)) done = iconv(cd, nullptr, nullptr, &dst, &dst_left);
    used += room - dst_left;
    if (done != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) {
      *bad_at = static_cast<size_t>(src - in);
      result = kBadBytes;
    } else if (cap > SIZE_MAX / 2) {
      result = kNoMemory;
    } else if (char *grown = static_cast<char *>(realloc(buf, cap * 2))) {
      buf = grown;
      cap *= 2;
    } else {
      result = kNoMemory;
    }
  }
  iconv_close(cd);
  if (result != kConverted) {
    free(buf);
    return result;
  }
  buf[used] = '\0';
  *out = buf;
  *out_len = used;
  return kConverted;
}

ConvertResult check_convert(const char *from, const char *text, size_t len) {
  ConvertResult opened;
  iconv_t cd = open_to_utf8(from, &opened);
  if (opened != kConverted) return opened;
  char scratch[4096];
  char *src = const_cast<char *>(text);
  size_t left = len;
  size_t r;
  do {  // the output is thrown away as it comes
    char *dst = scratch;
    size_t room = sizeof scratch;
    r = iconv(cd, &src, &left, &dst, &room);
  } while (r == static_cast<size_t>(-1) && errno == E2BIG);
  bool ok = r != static_cast<size_t>(-1);
  while (ok) {  // a shift state (ISO-2022-JP) must close
    char *dst = scratch;
    size_t room = sizeof scratch;
    r = iconv(cd, nullptr, nullptr, &dst, &room);
    if (r != static_cast<size_t>(-1) || errno != E2BIG) {
      ok = r != static_cast<size_t>(-1);
      break;
    }
  }
  iconv_close(cd);
  return ok ? kConverted : kBadBytes;
}

#else

// The host's decoder (the JavaScript glue's TextDecoder), for len bytes at
// `in` from `from`: kConverted with the UTF-8 written to out (cap bytes of
// room; out may be null to only check) and its length in *used; 4 when it
// needs more room, the length it needs in *used; kUnknownEncoding; kBadBytes
// with the offset of the first byte not in the encoding in *used.
extern "C" __attribute__((import_module("zolrc"), import_name("decode"))) int zolrc_host_decode(
    const char *from, const char *in, size_t len, char *out, size_t cap, size_t *used);

namespace {
constexpr int kNeedsRoom = 4;
}

ConvertResult convert_to_utf8(const char *from, const char *in, size_t len, char **out, size_t *out_len,
                              size_t *bad_at) {
  // Three bytes of UTF-8 for each byte read serve every decoder the host has
  // but for rare sequences; then the host says how much it needs.
  size_t cap = len > (SIZE_MAX - 16) / 3 ? 0 : 3 * len + 16;
  char *buf = cap ? static_cast<char *>(malloc(cap)) : nullptr;
  for (;;) {
    if (!buf) return kNoMemory;
    size_t used = 0;
    const int r = zolrc_host_decode(from, in, len, buf, cap - 1, &used);
    if (r == kConverted) {
      buf[used] = '\0';
      *out = buf;
      *out_len = used;
      return kConverted;
    }
    free(buf);
    if (r != kNeedsRoom) {
      if (r == kBadBytes) *bad_at = used;
      return static_cast<ConvertResult>(r);
    }
    cap = used < SIZE_MAX ? used + 1 : 0;
    buf = cap ? static_cast<char *>(malloc(cap)) : nullptr;
  }
}

ConvertResult check_convert(const char *from, const char *text, size_t len) {
  size_t used = 0;
  return static_cast<ConvertResult>(zolrc_host_decode(from, text, len, nullptr, 0, &used));
}

#endif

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

const char *utf16_mark(const char *data, size_t len) {
  if (len < 2) return nullptr;
  const unsigned char a = static_cast<unsigned char>(data[0]);
  const unsigned char b = static_cast<unsigned char>(data[1]);
  if (a == 0xFE && b == 0xFF) return "UTF-16BE";
  if (a == 0xFF && b == 0xFE) return "UTF-16LE";
  return nullptr;
}

int parse_utf16(const char *encoding, const char *data, size_t len, void *release, uint32_t flags) {
  char *utf8 = nullptr;
  size_t utf8_len = 0, bad_at = 0;
  const bool converted = convert_to_utf8(encoding, data + 2, len - 2, &utf8, &utf8_len, &bad_at) == kConverted;
  free(release);  // the bytes are not needed while the text is parsed
  if (!converted) {
    set_error_fmt("iconv %s failed", encoding);
    return kErrInvalid;
  }
  const int result = parse_text(utf8, utf8_len, flags);
  warn_fmt("encoding: converted %s BOM to UTF-8", encoding);
  free(utf8);
  return result;
}

int parse_converted(const char *from, const char *data, size_t len, uint32_t flags) {
  char *utf8 = nullptr;
  size_t utf8_len = 0, bad_at = 0;
  switch (convert_to_utf8(from, data, len, &utf8, &utf8_len, &bad_at)) {
    case kConverted:
      break;
    case kUnknownEncoding:
      set_error_fmt("unknown encoding '%s'", from);
      return kErrInvalid;
    case kBadBytes:
      set_error_fmt("cannot convert from %s: bytes not in it at pos %zu", from, bad_at);
      return kErrInvalid;
    case kNoMemory:
      set_error_fmt("out of memory");
      return kErrNomem;
  }
  const int result = parse_text(utf8, utf8_len, flags);
  warn_fmt("encoding: converted %s to UTF-8", from);
  free(utf8);
  return result;
}

int parse_file(const char *path, const char *encoding, uint32_t flags) {
  if (!path) {
    set_error_fmt("null path");
    return kErrNull;
  }
  char *data = nullptr;
  size_t len = 0;
  const int status = read_file(path, &data, &len);
  if (status != kOk) return status;
  int result;
  if (encoding && encoding[0]) {
    result = parse_as(data, len, encoding, flags);
  } else if (const char *mark = utf16_mark(data, len)) {
    return parse_utf16(mark, data, len, data, flags);
  } else {
    result = parse_text(data, len, flags);
  }
  free(data);
  return result;
}

}  // namespace zolrc

using namespace zolrc;

extern "C" ZOLRC_API int zolrc_parse_file(const char *path) noexcept { return parse_file(path, nullptr, 0); }
