// zolrc_detect and zolrc_detect_format: the same answer twice, nothing read
// beyond the window (the buffer handed in holds only the bytes they may look
// at), and the result in the store (the last input's) untouched. A parse by
// the format's answer is what AUTO parses, and finds lines where the answer
// is SRT.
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
  FUZZ_CHECK(f == -1 || (f >= 0 && zolrc_format_name(static_cast<uint32_t>(f)) != nullptr));
  FUZZ_CHECK(f != static_cast<int>(ZOLRC_FORMAT_LRC) || a == 1);
  FUZZ_CHECK(fuzz::observed(0) == stored);
  free(buf);
  // The bytes as a file name: its format is one of the table's, named by the
  // extension it ends with.
  const std::string name(reinterpret_cast<const char *>(data), size ? strnlen(reinterpret_cast<const char *>(data), size) : 0);
  const int by_name = zolrc_format_of_name(name.c_str());
  FUZZ_CHECK(by_name == -1 || (by_name >= 0 && zolrc_format_name(static_cast<uint32_t>(by_name)) != nullptr));
  FUZZ_CHECK(by_name == -1 || name.rfind('.') != std::string::npos);
  // The name turns only an answer of LRC or none, and only to a dialect.
  {
    char *held_again = static_cast<char *>(malloc(held ? held : 1));
    if (held) memcpy(held_again, data, held);
    const int named = zolrc_detect_format_named(held_again, size, name.c_str());
    const bool turnable = f < 0 || f == static_cast<int>(ZOLRC_FORMAT_LRC);
    FUZZ_CHECK(named == f || (turnable && named == by_name && by_name != static_cast<int>(ZOLRC_FORMAT_LRC) &&
                              by_name != static_cast<int>(ZOLRC_FORMAT_TTML) &&
                              by_name != static_cast<int>(ZOLRC_FORMAT_SRT)));
    free(held_again);
  }
  if (size > 0) {
    const uint32_t value = static_cast<uint32_t>(data[0] & 15) << 8;
    const char *named = zolrc_format_name(value);
    FUZZ_CHECK(!named || zolrc_format_of_name((std::string("x.") + named).c_str()) == static_cast<int>(value));
  }
  if (size <= held) {
    const char *in = reinterpret_cast<const char *>(data);
    const uint32_t by_answer = f < 0 ? ZOLRC_FORMAT_LRC : static_cast<uint32_t>(f);
    const int explicit_status = zolrc_parse_ex(in, size, by_answer);
    // What detection takes for SRT holds a cue the reader finds.
    if (f == static_cast<int>(ZOLRC_FORMAT_SRT)) FUZZ_CHECK(explicit_status == ZOLRC_OK);
    const std::string explicit_result = fuzz::observed(explicit_status);
    FUZZ_CHECK(fuzz::observed(zolrc_parse_ex(in, size, ZOLRC_FORMAT_AUTO)) == explicit_result);
  }
  return 0;
}
