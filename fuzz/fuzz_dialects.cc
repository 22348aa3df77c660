// The dialect readers on any bytes, the format (and the roles and lenient
// flags) chosen by the input's first byte: the invariants of their result
// (roles only where the format gives them, words, lookup, the JSON text), a
// failure that leaves the store empty, the same result from an empty store,
// and the text each writes, which reads back to the same lines, words,
// roles and metadata and is written again the same.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check.h"

namespace {

const uint32_t kFormats[] = {ZOLRC_FORMAT_YRC, ZOLRC_FORMAT_QRC, ZOLRC_FORMAT_KRC,
                             ZOLRC_FORMAT_LYS, ZOLRC_FORMAT_LYL, ZOLRC_FORMAT_ESLRC};

void put(std::string &s, const char *v) {
  if (!v) {
    s += "-";
    return;
  }
  s += "=";
  s += v;
}

// Everything a writer must keep of a result, as one string.
std::string snapshot(int status) {
  std::string s = std::to_string(status) + "\n";
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    for (int32_t x : {zolrc_line_start_ms(i), zolrc_line_end_ms(i), zolrc_line_role(i), zolrc_line_parent(i)}) {
      s += std::to_string(x);
      s += " ";
    }
    put(s, zolrc_line_voice(i));
    put(s, zolrc_line_lang(i));
    put(s, zolrc_line_plain_text(i));
    s += "\n";
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
      s += std::to_string(zolrc_line_word_start_ms(i, w)) + " " + std::to_string(zolrc_line_word_end_ms(i, w));
      put(s, zolrc_line_word_text(i, w));
      s += "\n";
    }
  }
  // The voice table is in order of first use, which the written order (by
  // time) may change.
  std::vector<std::string> voices;
  for (int32_t v = 0; v < zolrc_voice_count(); ++v) voices.emplace_back(zolrc_voice_id(v));
  std::sort(voices.begin(), voices.end());
  for (const std::string &v : voices) put(s, v.c_str());
  for (const char *k : {"ti", "ar", "al", "by"}) put(s, zolrc_meta(k));
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) put(s, zolrc_other_tag(i));
  return s;
}

void check_dialect_result(int status, uint32_t format, bool roles) {
  const int32_t n = zolrc_line_count();
  FUZZ_CHECK(status >= 0 && status <= 5);
  FUZZ_CHECK((status == ZOLRC_OK) == (zolrc_last_error()[0] == '\0'));
  FUZZ_CHECK(status != ZOLRC_ERR_NOMEM);  // nothing here is large enough to run out
  if (status != ZOLRC_OK) {
    // No lines; metadata without lines keeps it (status 2, and only when there
    // is some), any other failure leaves nothing but its error and warnings.
    FUZZ_CHECK(n == 0 && zolrc_voice_count() == 0);
    bool meta = zolrc_offset_ms() != 0;
    for (const char *k : {"ti", "ar", "al", "by"}) meta = meta || zolrc_meta(k);
    FUZZ_CHECK(status == ZOLRC_ERR_EMPTY || (!meta && zolrc_other_tag_count() == 0));
    return;
  }
  FUZZ_CHECK(n > 0);
  bool utf8 = true;
  int32_t last_main = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t role = zolrc_line_role(i), parent = zolrc_line_parent(i), start = zolrc_line_start_ms(i);
    FUZZ_CHECK(zolrc_line_end_ms(i) >= start && zolrc_line_lang(i) == nullptr);
    utf8 = utf8 && fuzz::well_formed_utf8(zolrc_line_text(i));
    const char *voice = zolrc_line_voice(i);
    // Voices are the two sides of LYS lines, which QRC files may hold too.
    FUZZ_CHECK(!voice || (roles && (format == ZOLRC_FORMAT_LYS || format == ZOLRC_FORMAT_QRC) &&
                          (strcmp(voice, "v1") == 0 || strcmp(voice, "v2") == 0)));
    if (role == ZOLRC_ROLE_MAIN) {
      FUZZ_CHECK(parent == -1 && (last_main < 0 || zolrc_line_start_ms(last_main) <= start));
      last_main = i;
      continue;
    }
    // Background lines by the bracket rule or LYS's property, translations
    // and romanizations from KRC's language tag: each after its main line.
    FUZZ_CHECK(roles && parent == last_main && parent >= 0);
    if (role == ZOLRC_ROLE_BACKGROUND) {
      FUZZ_CHECK(format != ZOLRC_FORMAT_KRC);
    } else {
      FUZZ_CHECK(format == ZOLRC_FORMAT_KRC && role <= ZOLRC_ROLE_ROMANIZATION);
      FUZZ_CHECK(start == zolrc_line_start_ms(parent) && zolrc_line_end_ms(i) == zolrc_line_end_ms(parent));
    }
  }
  for (int32_t v = 0; v < zolrc_voice_count(); ++v) {
    for (int32_t w = 0; w < v; ++w) FUZZ_CHECK(strcmp(zolrc_voice_id(w), zolrc_voice_id(v)) != 0);
  }
  for (const char *k : {"ti", "ar", "al", "by"})
    utf8 = utf8 && (!zolrc_meta(k) || fuzz::well_formed_utf8(zolrc_meta(k)));
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) {
    FUZZ_CHECK(fuzz::has_category(zolrc_warning(i)));
    utf8 = utf8 && fuzz::well_formed_utf8(zolrc_warning(i));
  }
  FUZZ_CHECK((zolrc_result_json_ex(ZOLRC_JSON_WORDS | ZOLRC_JSON_ROLES) != nullptr) == utf8);
}

// Whether a result has a text that the bracket rule may take for a
// background line's, or a background line that a format marks by brackets
// (added where its text has none): the rule reads them by their neighbours
// in the written order (a background line after its main line), which need
// not be those of the file, and may then read one as a main line, which is
// written elsewhere.
bool bracket_texts(uint32_t format, bool roles) {
  if (!roles || format == ZOLRC_FORMAT_KRC) return false;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const char *plain = zolrc_line_plain_text(i);
    if (strchr(plain, '(') || strstr(plain, "\xEF\xBC\x88")) return true;
    if (format != ZOLRC_FORMAT_LYS && zolrc_line_role(i) == ZOLRC_ROLE_BACKGROUND) return true;
  }
  return false;
}

// Whether the result holds what its written form cannot say the same: a
// time below 0 (left out), YRC's parentheses (written in full width), a
// word of blanks at 0 without length, which reads back as a separator, words that go back in time or end after their
// line, which the word model keeps otherwise than the stamps that said so; and the voices and backgrounds of LYS lines
// in a QRC file, which QRC lines cannot say; a QRC line in a LYS file without words (LYS writes it as one word), or
// starting or ending elsewhere than its words (LYS times a line by them); a
// KRC romanization joined for want of a string per word (one string reads
// back with the time of a line's one word).
bool written_otherwise(uint32_t format) {
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) {
    if (strncmp(zolrc_warning(i), "krc: the romanization", 21) == 0) return true;
  }
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    if (zolrc_line_start_ms(i) < 0) return true;
    if (format == ZOLRC_FORMAT_QRC && (zolrc_line_voice(i) || zolrc_line_role(i) == ZOLRC_ROLE_BACKGROUND)) return true;
    const int32_t words = zolrc_line_word_count(i);
    if (format == ZOLRC_FORMAT_LYS && (words == 0 || zolrc_line_word_start_ms(i, 0) != zolrc_line_start_ms(i) ||
                                       zolrc_line_word_end_ms(i, words - 1) != zolrc_line_end_ms(i)))
      return true;
    const char *plain = zolrc_line_plain_text(i);
    if (format == ZOLRC_FORMAT_YRC && strpbrk(plain, "()")) return true;
    if (strpbrk(plain, "\r\n")) return true;  // from JSON's escapes: written as spaces
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
      const char *t = zolrc_line_word_text(i, w);
      if (zolrc_line_word_start_ms(i, w) < 0) return true;
      if (zolrc_line_word_start_ms(i, w) == 0 && zolrc_line_word_end_ms(i, w) == 0 && strspn(t, " \t") == strlen(t))
        return true;
      if (w > 0 && zolrc_line_word_start_ms(i, w) < zolrc_line_word_start_ms(i, w - 1)) return true;
      if (zolrc_line_word_end_ms(i, w) > zolrc_line_end_ms(i)) return true;
    }
  }
  return false;
}

// Whether the bytes may hold an LRC stamp of their own ('<', digits, ':'),
// which the word cutter takes for one as in LRC: the line it makes a word
// of then reads its end from the written form on.
bool lrc_stamp_in(const uint8_t *data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (data[i] != '<') continue;
    size_t k = i + 1;
    while (k < n && data[k] >= '0' && data[k] <= '9') ++k;
    if (k > i + 1 && k < n && data[k] == ':') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint32_t format = kFormats[data[0] % 6];
  const bool roles = data[0] / 6 % 2 == 1;
  const uint32_t flags = format | (roles ? ZOLRC_PARSE_ROLES : 0) | (data[0] / 12 % 2 ? ZOLRC_PARSE_LENIENT : 0);
  // An exact-size copy with nothing after it, so any over-read shows.
  const size_t n = size - 1;
  char *copy = static_cast<char *>(malloc(n ? n : 1));
  if (n) memcpy(copy, data + 1, n);
  const int status = zolrc_parse_ex(copy, n, flags);
  check_dialect_result(status, format, roles);
  fuzz::check_words();
  const std::string read = snapshot(status);
  zolrc_clear();
  FUZZ_CHECK(snapshot(zolrc_parse_ex(copy, n, flags)) == read);
  free(copy);
  if (status != ZOLRC_OK) return 0;

  bool otherwise = written_otherwise(format);
  const bool brackets = bracket_texts(format, roles);
  const char *text = zolrc_result_format(format, 0);
  FUZZ_CHECK(text);
  if (brackets) return 0;
  std::string written = text;
  int again = zolrc_parse_ex(written.data(), written.size(), flags);
  if (!otherwise && !lrc_stamp_in(data + 1, n)) {
    FUZZ_CHECK(snapshot(again) == read);
  } else if (again == ZOLRC_OK) {
    // From the written form on, the round trip holds.
    const std::string first = snapshot(again);
    otherwise = written_otherwise(format);
    const char *second = zolrc_result_format(format, 0);
    FUZZ_CHECK(second);
    written = second;
    again = zolrc_parse_ex(written.data(), written.size(), flags);
    if (!otherwise) FUZZ_CHECK(snapshot(again) == first);
  }
  if (again != ZOLRC_OK) return 0;  // every line left out
  const char *rewritten = zolrc_result_format(format, 0);
  FUZZ_CHECK(rewritten && written == rewritten);
  return 0;
}
