// Reading files and converting bytes to UTF-8: what the file loader and the
// parses that name an encoding share.
#ifndef ZOLRC_FILE_H
#define ZOLRC_FILE_H

#include <stddef.h>
#include <stdint.h>

namespace zolrc {

// Reads the whole file into a new buffer with a NUL after the bytes read.
// On failure sets the error text, returns the status and allocates nothing.
int read_file(const char *path, char **data, size_t *len);

enum ConvertResult { kConverted = 0, kUnknownEncoding = 1, kBadBytes = 2, kNoMemory = 3 };

// Converts len bytes from `from` into a new NUL-terminated UTF-8 buffer. On
// failure allocates nothing; *bad_at is the offset of the first byte that is
// not in the encoding (kBadBytes, also for a sequence cut off at the end).
// iconv converts; a build without it (WebAssembly, ZOLRC_HOST_DECODER) has
// its host do it.
ConvertResult convert_to_utf8(const char *from, const char *in, size_t len, char **out, size_t *out_len,
                              size_t *bad_at);

// Whether all len bytes convert from `from`, keeping nothing of the result.
ConvertResult check_convert(const char *from, const char *in, size_t len);

// "UTF-16LE" or "UTF-16BE" when the bytes start with that byte-order mark, else null.
const char *utf16_mark(const char *data, size_t len);

// The parses below take ZOLRC_PARSE_* flags.

// Parses bytes that start with a UTF-16 byte-order mark as the file loader
// does: converted, parsed, and the encoding warning recorded last; a failed
// conversion replaces only the error text ("iconv UTF-16LE failed").
// `release` (may be null) is freed once the bytes are converted.
int parse_utf16(const char *encoding, const char *data, size_t len, void *release, uint32_t flags);

// Parses bytes converted from `from`, with the warning "encoding: converted
// FROM to UTF-8" last. A name iconv does not know, or bytes that are not in
// it, give ZOLRC_ERR_INVALID and replace only the error text.
int parse_converted(const char *from, const char *data, size_t len, uint32_t flags);

// zolrc_parse_as_ex, which zolrc_parse_as is.
int parse_as(const char *text, size_t len, const char *encoding, uint32_t flags);

// zolrc_parse_file_ex, which zolrc_parse_file and zolrc_parse_file_as are.
int parse_file(const char *path, const char *encoding, uint32_t flags);

}  // namespace zolrc

#endif
