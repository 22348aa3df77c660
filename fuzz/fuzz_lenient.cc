// The lenient reading of any bytes against the strict one (flags 0 is the
// strict reading; without a lenient warning nothing differs; every strict line
// is kept), and its result's own invariants.
#include <stdint.h>

#include <string>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const int lenient = fuzz::check_lenient(bytes.data(), bytes.size());
  fuzz::check_result(lenient);
  fuzz::check_words();
  return 0;
}
