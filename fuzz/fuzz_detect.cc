// zolrc_detect: the same answer twice, and nothing read beyond the window:
// the buffer handed in holds only the bytes it may look at.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const bool bom = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0;
  const size_t window = (bom ? 3 : 0) + 8192;
  const size_t held = size < window ? size : window;
  char *buf = static_cast<char *>(malloc(held ? held : 1));
  if (held) memcpy(buf, data, held);
  const int a = zolrc_detect(buf, size);  // `size` may claim more than is held
  const int b = zolrc_detect(buf, size);
  FUZZ_CHECK(a == b);
  FUZZ_CHECK(a == 0 || a == 1);
  free(buf);
  return 0;
}
