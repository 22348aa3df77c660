// The two title functions, fed their own results back, and in sequence with a parse.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string title(reinterpret_cast<const char *>(data), size);  // NUL-terminated, may hold NULs
  const size_t len = strlen(title.c_str());

  const int status = zolrc_tag_parse_title(title.c_str());
  FUZZ_CHECK(status == ZOLRC_OK);
  const int32_t n = zolrc_tag_artist_count();
  for (int32_t i = 0; i < n; ++i) {
    FUZZ_CHECK(zolrc_tag_artist(i) && strlen(zolrc_tag_artist(i)) <= len);
    FUZZ_CHECK(!strpbrk(zolrc_tag_artist(i), "()[]{}"));  // a bracket closes the names
  }
  FUZZ_CHECK(zolrc_tag_artist(n) == nullptr);

  const char *clean = zolrc_tag_clean_title(title.c_str());
  FUZZ_CHECK(clean && strlen(clean) <= len);
  const std::string once = clean;
  // Cleaning its own result is allowed; it also never grows the text.
  const char *again = zolrc_tag_clean_title(clean);
  FUZZ_CHECK(again && strlen(again) <= once.size());
  if (n > 0) FUZZ_CHECK(zolrc_tag_parse_title(zolrc_tag_artist(n - 1)) == ZOLRC_OK);

  // The title results belong to no parse: a parse of the same bytes clears them.
  zolrc_tag_parse_title(title.c_str());
  zolrc_tag_clean_title(title.c_str());
  const int parsed = zolrc_parse(title.data(), title.size());
  FUZZ_CHECK(zolrc_tag_artist_count() == 0);
  fuzz::check_result(parsed);
  // And a title function touches nothing of the lyrics result.
  const std::string before = zolrc_result_json() ? zolrc_result_json() : "null";
  zolrc_tag_parse_title(title.c_str());
  zolrc_tag_clean_title(title.c_str());
  FUZZ_CHECK(before == (zolrc_result_json() ? zolrc_result_json() : "null"));
  return 0;
}
