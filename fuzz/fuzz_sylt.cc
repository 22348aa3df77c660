// zolrc_parse_sylt on any bytes: the first four give the frame duration and
// the fifth the flags, the rest is the frame body. The result has every
// invariant a parse result has, no time below 0, and the LRC writer's text
// reads back to the same lines.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  int32_t frame_us = 0;
  memcpy(&frame_us, data, 4);
  const uint32_t flags = data[4] & 1 ? ZOLRC_PARSE_ROLES : 0;
  data += 5;
  size -= 5;
  // An exact-size copy with nothing after it, so any over-read shows.
  uint8_t *copy = static_cast<uint8_t *>(malloc(size ? size : 1));
  if (size) memcpy(copy, data, size);
  const int status = zolrc_parse_sylt(copy, size, frame_us, flags);
  free(copy);  // the store must refer to none of the body's bytes
  const bool roles = flags != 0;
  fuzz::check_result(status, roles);
  fuzz::check_words();
  FUZZ_CHECK((zolrc_meta("sylt_type") != nullptr) == (status == ZOLRC_OK || (status == ZOLRC_ERR_EMPTY && size > 0)) ||
             status == ZOLRC_ERR_NOMEM);
  // Times are unsigned in the frame and there is no offset.
  FUZZ_CHECK(zolrc_offset_ms() == 0);
  for (int32_t i = 0; i < zolrc_line_count(); ++i) FUZZ_CHECK(zolrc_line_start_ms(i) >= 0);
  if (!roles) fuzz::check_round_trip(status);
  return 0;
}
