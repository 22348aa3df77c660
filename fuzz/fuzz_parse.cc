// zolrc_parse on any bytes, then every accessor, the words and the JSON text.
// The writer's round trip and the lenient reading have targets of their own,
// so that this one stays fast on song-sized inputs.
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
  // Two JSON calls in a row give the same text, and so does one after every
  // word query; flags 0 is the plain JSON call.
  const char *first = zolrc_result_json();
  if (first) {
    char *saved = strdup(first);
    const char *second = zolrc_result_json();
    FUZZ_CHECK(second && strcmp(saved, second) == 0);
    fuzz::check_words();
    const char *third = zolrc_result_json_ex(0);
    FUZZ_CHECK(third && strcmp(saved, third) == 0);
    free(saved);
  } else {
    fuzz::check_words();
    FUZZ_CHECK(zolrc_result_json_ex(0) == nullptr);
  }
  return 0;
}
