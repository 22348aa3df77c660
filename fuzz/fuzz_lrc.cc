// The LRC writer on the result of any bytes, strict and lenient: what it
// writes reads back to the same lines, words, metadata and other tags, and
// writing that gives the same bytes.
#include <stdint.h>
#include <string.h>

#include <string>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  fuzz::check_round_trip(zolrc_parse(bytes.data(), bytes.size()));
  fuzz::check_round_trip(zolrc_parse_ex(bytes.data(), bytes.size(), ZOLRC_PARSE_LENIENT));
  return 0;
}
