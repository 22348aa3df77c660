// zolrc_guess_encoding and zolrc_parse_as on any bytes. The first byte picks
// what is asked: a guess and a parse with "auto", or a parse from one named
// encoding. Whenever a conversion happened, every text is UTF-8.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

namespace {

const char *const kNames[] = {"auto",   "GB18030",      "BIG5",     "SHIFT_JIS",
                              "EUC-KR", "WINDOWS-1252", "UTF-16LE", "auto:SHIFT_JIS,GB18030"};

bool converted() {
  const int32_t n = zolrc_warning_count();
  return n > 0 && strncmp(zolrc_warning(n - 1), "encoding: converted ", 20) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const char *encoding = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  char *copy = static_cast<char *>(malloc(size - 1 ? size - 1 : 1));
  if (size > 1) memcpy(copy, data + 1, size - 1);
  const size_t len = size - 1;

  const char *guess = zolrc_guess_encoding(copy, len);
  const char *again = zolrc_guess_encoding(copy, len);
  FUZZ_CHECK(guess == again || (guess && again && strcmp(guess, again) == 0));

  zolrc_clear();
  const int status = zolrc_parse_as(copy, len, encoding);
  if (strcmp(encoding, "auto") == 0 && guess && strcmp(guess, "UTF-8") == 0) {
    // Valid UTF-8 is parsed as it is.
    const char *json = zolrc_result_json();
    const std::string as_auto = json ? json : "null";
    zolrc_parse(copy, len);
    json = zolrc_result_json();
    FUZZ_CHECK(as_auto == (json ? json : "null"));
    zolrc_parse_as(copy, len, encoding);
  }
  free(copy);
  const bool failed_conversion =
      status == ZOLRC_ERR_INVALID && zolrc_line_count() == 0 &&
      (strncmp(zolrc_last_error(), "cannot convert", 14) == 0 || strncmp(zolrc_last_error(), "iconv UTF-16", 12) == 0);
  if (failed_conversion) return 0;  // the (empty) previous result stays
  fuzz::check_result(status);
  if (converted()) FUZZ_CHECK(zolrc_result_json() != nullptr);  // every text is UTF-8
  return 0;
}
