// The TTML reading of any bytes: the invariants of its result (roles as the
// file states them, words, lookup, the JSON text), a failure that leaves the
// store empty, and the TTML it writes, which reads back to the same lines,
// words, roles, voices and metadata and is written again the same; with
// ZOLRC_TTML_INLINE too, which reads back as the head's form does.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "check.h"

namespace {

// A string or its absence, appended.
void put(std::string &s, const char *v) {
  if (!v) {
    s += "-";
    return;
  }
  s += "=";
  s += v;
}

// Whether a text of the document may hold a '<' of its own: XML has one
// only as &lt;, as a character reference (of any spelling) or in a CDATA
// section.
bool literal_lt(const std::string &bytes) {
  for (const char *form : {"&lt;", "&#", "<![CDATA["}) {
    if (bytes.find(form) != std::string::npos) return true;
  }
  return false;
}

// Everything the writer must keep, as one string; with `texts`, the line
// texts as well. A voice without a type is written as a person, as TTML
// requires a type: so it counts here.
std::string snapshot(int status, bool texts) {
  std::string s = std::to_string(status);
  s += "\n";
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    for (int32_t x : {zolrc_line_start_ms(i), zolrc_line_end_ms(i), zolrc_line_role(i), zolrc_line_parent(i)}) {
      s += std::to_string(x);
      s += " ";
    }
    put(s, zolrc_line_voice(i));
    put(s, zolrc_line_lang(i));
    put(s, zolrc_line_plain_text(i));
    // The text itself only with `texts`: the writer gives every word an end,
    // so a last word ending with its line comes back with a closing stamp
    // there, and a closing stamp that ends no word does not come back. Each
    // word's start, end and text are compared below.
    if (texts) put(s, zolrc_line_text(i));
    s += "\n";
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
      s += std::to_string(zolrc_line_word_start_ms(i, w));
      s += " ";
      s += std::to_string(zolrc_line_word_end_ms(i, w));
      put(s, zolrc_line_word_text(i, w));
      s += "\n";
    }
  }
  for (int32_t v = 0; v < zolrc_voice_count(); ++v) {
    s += "voice";
    put(s, zolrc_voice_id(v));
    put(s, zolrc_voice_name(v));
    put(s, zolrc_voice_type(v) ? zolrc_voice_type(v) : "person");
    s += "\n";
  }
  for (const char *k : {"ti", "ar", "al", "by"}) put(s, zolrc_meta(k));
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) put(s, zolrc_other_tag(i));
  return s;
}

void check_ttml_result(int status) {
  const int32_t n = zolrc_line_count();
  FUZZ_CHECK(status >= 0 && status <= 5);
  FUZZ_CHECK((status == ZOLRC_OK) == (zolrc_last_error()[0] == '\0'));
  if (status == ZOLRC_ERR_EMPTY) {
    // No bytes, or metadata without lines: kept, and nothing else.
    FUZZ_CHECK(n == 0 && zolrc_voice_count() == 0);
    FUZZ_CHECK(strcmp(zolrc_last_error(), "empty input") == 0 || zolrc_meta("ti") || zolrc_meta("ar") || zolrc_meta("al"));
    return;
  }
  if (status != ZOLRC_OK) {
    // A failure leaves nothing but its error.
    FUZZ_CHECK(n == 0 && zolrc_voice_count() == 0 && zolrc_other_tag_count() == 0 && !zolrc_meta("ti"));
    return;
  }
  FUZZ_CHECK(n > 0);
  int32_t last_main = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t role = zolrc_line_role(i), parent = zolrc_line_parent(i);
    const int32_t start = zolrc_line_start_ms(i);
    FUZZ_CHECK(start >= 0 && zolrc_line_end_ms(i) >= start);
    FUZZ_CHECK(role >= ZOLRC_ROLE_MAIN && role <= ZOLRC_ROLE_ROMANIZATION);
    if (role == ZOLRC_ROLE_MAIN) {
      FUZZ_CHECK(parent == -1 && (last_main < 0 || zolrc_line_start_ms(last_main) <= start));
      last_main = i;
      continue;
    }
    // A line goes with the main line before it, or with one of its
    // background lines, right after which it then stands.
    FUZZ_CHECK(parent >= 0 && parent < i && last_main >= 0);
    if (parent != last_main) {
      FUZZ_CHECK(role != ZOLRC_ROLE_BACKGROUND && zolrc_line_role(parent) == ZOLRC_ROLE_BACKGROUND &&
                 zolrc_line_parent(parent) == last_main);
      for (int32_t k = parent + 1; k < i; ++k) FUZZ_CHECK(zolrc_line_parent(k) == parent);
    }
    if (role != ZOLRC_ROLE_BACKGROUND) {
      FUZZ_CHECK(start == zolrc_line_start_ms(parent) && zolrc_line_end_ms(i) == zolrc_line_end_ms(parent));
      FUZZ_CHECK(zolrc_line_plain_text(i)[0] || zolrc_line_word_count(i) > 0);
    }
  }
  for (int32_t v = 0; v < zolrc_voice_count(); ++v) {
    for (int32_t w = 0; w < v; ++w) FUZZ_CHECK(strcmp(zolrc_voice_id(w), zolrc_voice_id(v)) != 0);
  }
  // expat hands over UTF-8 only: the JSON text always exists.
  FUZZ_CHECK(zolrc_result_json_ex(ZOLRC_JSON_WORDS | ZOLRC_JSON_ROLES) != nullptr);
}


// Reads the bytes, checks the result, and writes and reads it back: the
// same result (with `exact`; else the same from the written form on) and
// the same bytes written again.
void read_and_write(const std::string &bytes, bool exact) {
  // An exact-size copy with nothing after it, so any over-read shows.
  char *copy = static_cast<char *>(malloc(bytes.size() ? bytes.size() : 1));
  if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
  const int status = zolrc_parse_ex(copy, bytes.size(), ZOLRC_FORMAT_TTML);
  check_ttml_result(status);
  fuzz::check_words();
  const std::string read = snapshot(status, true), kept = snapshot(status, false);
  // From an empty store, the same result.
  zolrc_clear();
  FUZZ_CHECK(snapshot(zolrc_parse_ex(copy, bytes.size(), ZOLRC_FORMAT_TTML), true) == read);
  free(copy);
  // Metadata without lines is written too, and reads back so.
  if (status != ZOLRC_OK && (status != ZOLRC_ERR_EMPTY || bytes.empty())) return;
  const char *ttml = zolrc_result_ttml(0);
  FUZZ_CHECK(ttml);  // times are never below 0, and texts are what XML carries
  std::string written = ttml;
  const char *inline_ttml = zolrc_result_ttml(ZOLRC_TTML_INLINE);
  FUZZ_CHECK(inline_ttml && !strstr(inline_ttml, "<iTunesMetadata"));
  const std::string inline_written = inline_ttml;
  // Translations inline read back as those in the head do, and write so again.
  const std::string from_inline = snapshot(zolrc_parse_ex(inline_written.data(), inline_written.size(), ZOLRC_FORMAT_TTML), true);
  const char *inline_again = zolrc_result_ttml(ZOLRC_TTML_INLINE);
  FUZZ_CHECK(inline_again && (!exact || inline_written == inline_again));
  int again = zolrc_parse_ex(written.data(), written.size(), ZOLRC_FORMAT_TTML);
  FUZZ_CHECK(snapshot(again, true) == from_inline);
  if (!exact) {
    const std::string first = snapshot(again, true);
    const char *second = zolrc_result_ttml(0);
    FUZZ_CHECK(second);
    written = second;
    again = zolrc_parse_ex(written.data(), written.size(), ZOLRC_FORMAT_TTML);
    FUZZ_CHECK(snapshot(again, true) == first);
  } else {
    FUZZ_CHECK(snapshot(again, false) == kept);
  }
  const char *rewritten = zolrc_result_ttml(0);
  FUZZ_CHECK(rewritten && written == rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  if (!literal_lt(bytes)) {
    read_and_write(bytes, true);
    return 0;
  }
  // A '<' in the file's own text may make a stamp there, as in LRC, whose
  // word the writer then writes as a span of its own: from the written form
  // on, the round trip holds. The same bytes with no '<' of their own (each
  // reference made text) take the exact round trip.
  read_and_write(bytes, false);
  std::string plain = bytes;
  for (size_t at = 0; (at = plain.find('&', at)) != std::string::npos; at += 5) plain.replace(at, 1, "&amp;");
  for (size_t at = 0; (at = plain.find("<![CDATA[", at)) != std::string::npos;) plain.replace(at, 9, "<x>");
  if (!literal_lt(plain)) read_and_write(plain, true);
  return 0;
}
