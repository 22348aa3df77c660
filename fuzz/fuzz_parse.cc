// zolrc_parse on any bytes, then every accessor and the JSON text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy with nothing after it, so any over-read shows.
  char *copy = static_cast<char *>(malloc(size ? size : 1));
  if (size) memcpy(copy, data, size);
  const int status = zolrc_parse(copy, size);
  free(copy);  // the store must refer to none of the input's bytes
  fuzz::check_result(status);
  // Two JSON calls in a row give the same text.
  const char *first = zolrc_result_json();
  if (first) {
    char *saved = strdup(first);
    const char *second = zolrc_result_json();
    FUZZ_CHECK(second && strcmp(saved, second) == 0);
    free(saved);
  }
  return 0;
}
