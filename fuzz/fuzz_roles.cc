// The roles reading of any bytes, strict and lenient: its result's
// invariants, the roles writer's round trip and fixed point, and the default
// reading where the bytes hold nothing the roles reading reads.
#include <stdint.h>

#include <string>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  // The last byte picks the lenient reading, so that both are fuzzed alike.
  const uint32_t extra = size > 0 && (data[size - 1] & 1) ? ZOLRC_PARSE_LENIENT : 0;
  fuzz::check_roles(bytes.data(), bytes.size(), extra);
  return 0;
}
