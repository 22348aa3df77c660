// zolrc_detect and zolrc_detect_format: the same answer twice, nothing read
// beyond the window (the buffer handed in holds only the bytes they may look
// at), and the result in the store (the last input's) untouched. A parse by
// the format's answer is what AUTO parses.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const bool bom = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0;
  const size_t window = (bom ? 3 : 0) + 8192;
  const size_t held = size < window ? size : window;
  char *buf = static_cast<char *>(malloc(held ? held : 1));
  if (held) memcpy(buf, data, held);
  const std::string stored = fuzz::observed(0);
  const int a = zolrc_detect(buf, size);  // `size` may claim more than is held
  const int b = zolrc_detect(buf, size);
  FUZZ_CHECK(a == b);
  FUZZ_CHECK(a == 0 || a == 1);
  const int f = zolrc_detect_format(buf, size);
  FUZZ_CHECK(f == zolrc_detect_format(buf, size));
  FUZZ_CHECK(f == -1 || f == static_cast<int>(ZOLRC_FORMAT_LRC) || f == static_cast<int>(ZOLRC_FORMAT_TTML) ||
             f == static_cast<int>(ZOLRC_FORMAT_SRT));
  FUZZ_CHECK(f != static_cast<int>(ZOLRC_FORMAT_LRC) || a == 1);
  FUZZ_CHECK(fuzz::observed(0) == stored);
  free(buf);
  if (size <= held) {
    const char *in = reinterpret_cast<const char *>(data);
    const uint32_t by_answer = f < 0 ? ZOLRC_FORMAT_LRC : static_cast<uint32_t>(f);
    const int explicit_status = zolrc_parse_ex(in, size, by_answer);
    const std::string explicit_result = fuzz::observed(explicit_status);
    FUZZ_CHECK(fuzz::observed(zolrc_parse_ex(in, size, ZOLRC_FORMAT_AUTO)) == explicit_result);
  }
  return 0;
}
