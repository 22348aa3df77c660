// zolrc_parse_file on a temporary file: the first byte chooses plain bytes,
// a UTF-8 byte-order mark, or a UTF-16LE or UTF-16BE mark before the rest.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "check.h"

namespace {

std::string temp_path() {
  static std::string path = [] {
    char name[] = "/tmp/zolrc-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    FUZZ_CHECK(fd >= 0);
    close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const char *const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  const int variant = data[0] & 3;
  std::string bytes = marks[variant];
  bytes.append(reinterpret_cast<const char *>(data) + 1, size - 1);
  const std::string path = temp_path();
  FILE *f = fopen(path.c_str(), "wb");
  FUZZ_CHECK(f);
  FUZZ_CHECK(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  fclose(f);

  // An earlier result that a loader failure must leave alone.
  zolrc_parse("[ti:before]\n[00:01]kept", 23);
  const int status = zolrc_parse_file(path.c_str());
  // The loader looks at the first two bytes only, whichever variant made them.
  const unsigned char b0 = static_cast<unsigned char>(bytes[0]);
  const unsigned char b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
  const char *encoding = (b0 == 0xFF && b1 == 0xFE) ? "LE" : (b0 == 0xFE && b1 == 0xFF) ? "BE" : nullptr;
  const char *error = zolrc_last_error();
  if (status == ZOLRC_ERR_INVALID && strncmp(error, "iconv UTF-16", 12) == 0) {
    FUZZ_CHECK(encoding);
    FUZZ_CHECK(zolrc_line_count() == 1 && strcmp(zolrc_line_text(0), "kept") == 0);
    FUZZ_CHECK(zolrc_warning_count() == 0);
    return 0;
  }
  if (encoding) {
    // The encoding warning is always the last.
    const int32_t n = zolrc_warning_count();
    FUZZ_CHECK(n > 0);
    const std::string expected = std::string("encoding: converted UTF-16") + encoding + " BOM to UTF-8";
    FUZZ_CHECK(expected == zolrc_warning(n - 1));
    fuzz::check_result(status);
    fuzz::check_words();
    return 0;
  }
  fuzz::check_result(status);
  // Plain bytes read from a file parse exactly as the same bytes in memory.
  const char *json = zolrc_result_json();
  std::string from_file = json ? json : "null";
  zolrc_parse(bytes.data(), bytes.size());
  json = zolrc_result_json();
  FUZZ_CHECK(from_file == (json ? json : "null"));
  return 0;
}
