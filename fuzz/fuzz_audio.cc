// The tag reader on any bytes as a file's: zolrc_audio_open_bytes (TagLib
// underneath), then every payload parsed and the best one chosen. Each
// payload is what it says it is, and every parse result has the invariants
// of a parse.
#include <stdint.h>
#include <string.h>

#include "check.h"
#include "zolrc_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int status = zolrc_audio_open_bytes(size ? data : reinterpret_cast<const uint8_t *>(""), size);
  FUZZ_CHECK(status == ZOLRC_OK || status == ZOLRC_ERR_INVALID || status == ZOLRC_ERR_NOMEM);
  FUZZ_CHECK((status == ZOLRC_OK) == (zolrc_audio_error()[0] == '\0'));
  const int32_t n = zolrc_audio_count();
  FUZZ_CHECK(status == ZOLRC_OK || n == 0);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t kind = zolrc_audio_kind(k);
    const char *text = zolrc_audio_text(k);
    FUZZ_CHECK(kind >= ZOLRC_AUDIO_SYLT && kind <= ZOLRC_AUDIO_OTHER);
    FUZZ_CHECK(text && zolrc_audio_key(k) && zolrc_audio_lang(k) && zolrc_audio_desc(k));
    FUZZ_CHECK(zolrc_audio_synced(k) == (kind == ZOLRC_AUDIO_SYLT || zolrc_detect(text, strlen(text)) == 1));
    fuzz::check_result(zolrc_audio_parse(k, 0));
    // A SYLT's body, parsed by a host's own engine, reads as the payload does.
    size_t len = 0;
    const void *body = zolrc_audio_sylt(k, &len);
    FUZZ_CHECK((body != nullptr) == (kind == ZOLRC_AUDIO_SYLT) && (body || len == 0));
    if (body) {
      const int32_t lines = zolrc_line_count();
      FUZZ_CHECK(zolrc_parse_sylt(body, len, zolrc_audio_frame_us(), 0) == zolrc_audio_parse(k, 0));
      FUZZ_CHECK(zolrc_line_count() == lines);
    }
  }
  FUZZ_CHECK(zolrc_audio_frame_us() >= 0);
  FUZZ_CHECK(zolrc_audio_kind(n) == 0 && zolrc_audio_text(-1) == nullptr);
  const int32_t best = zolrc_audio_best();
  FUZZ_CHECK(best < n && (best < 0 || zolrc_audio_synced(best)));
  const int parsed = zolrc_audio_parse_best(0);
  if (best < 0) {
    FUZZ_CHECK(parsed == ZOLRC_ERR_EMPTY && zolrc_line_count() == 0);
    for (int32_t k = 0; k < n; ++k) FUZZ_CHECK(!zolrc_audio_synced(k));
  } else {
    fuzz::check_result(parsed);
    fuzz::check_words();
  }
  return 0;
}
