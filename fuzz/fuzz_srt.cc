// The SRT reading of any bytes: its result has every invariant of a parse
// (main lines only, none ending before it starts), and the SRT it writes reads
// back to the same lines and is written again the same.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "check.h"

namespace {

std::vector<std::string> cues() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    out.push_back(std::to_string(zolrc_line_start_ms(i)) + "-" + std::to_string(zolrc_line_end_ms(i)) + " " +
                  zolrc_line_text(i));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy with nothing after it, so any over-read shows.
  char *copy = static_cast<char *>(malloc(size ? size : 1));
  if (size) memcpy(copy, data, size);
  const int status = zolrc_parse_ex(copy, size, ZOLRC_FORMAT_SRT);
  free(copy);
  fuzz::check_result(status, false, true);
  fuzz::check_words();
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    FUZZ_CHECK(zolrc_line_end_ms(i) >= zolrc_line_start_ms(i) && zolrc_line_word_count(i) == 0);
    FUZZ_CHECK(strchr(zolrc_line_text(i), '\r') == nullptr);
  }
  if (status != ZOLRC_OK) return 0;
  const std::vector<std::string> read = cues();
  const char *srt = zolrc_result_srt(0);
  FUZZ_CHECK(srt);  // cue times are never below 0
  const std::string written = srt;
  FUZZ_CHECK(zolrc_parse_ex(written.data(), written.size(), ZOLRC_FORMAT_SRT) == ZOLRC_OK);
  FUZZ_CHECK(cues() == read);
  FUZZ_CHECK(zolrc_warning_count() == 0);
  const char *again = zolrc_result_srt(0);
  FUZZ_CHECK(again && written == again);
  return 0;
}
