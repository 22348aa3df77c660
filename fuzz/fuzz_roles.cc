// The roles reading of any bytes, strict and lenient: its result's
// invariants, the roles writer's round trip and fixed point, the default
// reading where the bytes hold nothing the roles reading reads, and the SRT
// of it: a cue per main line at its times, a time before 0 written as 0.
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  // The last byte picks the lenient reading, so that both are fuzzed alike.
  const uint32_t extra = size > 0 && (data[size - 1] & 1) ? ZOLRC_PARSE_LENIENT : 0;
  fuzz::check_roles(bytes.data(), bytes.size(), extra);
  std::vector<std::pair<int32_t, int32_t>> cues;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    if (zolrc_line_role(i) != ZOLRC_ROLE_MAIN) continue;
    const int32_t start = zolrc_line_start_ms(i), end = zolrc_line_end_ms(i);
    cues.emplace_back(start < 0 ? 0 : start, end < 0 ? 0 : end);
  }
  if (cues.empty()) return 0;
  const char *srt = zolrc_result_srt(0);
  FUZZ_CHECK(srt);
  const std::string written = srt;
  FUZZ_CHECK(zolrc_parse_ex(written.data(), written.size(), ZOLRC_FORMAT_SRT) == ZOLRC_OK);
  FUZZ_CHECK(zolrc_line_count() == static_cast<int32_t>(cues.size()) && zolrc_warning_count() == 0);
  for (int32_t k = 0; k < zolrc_line_count(); ++k) {
    FUZZ_CHECK(zolrc_line_start_ms(k) == cues[k].first && zolrc_line_end_ms(k) == cues[k].second);
  }
  return 0;
}
