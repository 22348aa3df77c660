// Invariants that every correct parse result has, checked after each fuzz
// input so that the fuzzers find wrong results, not only crashes.
#ifndef ZOLRC_FUZZ_CHECK_H
#define ZOLRC_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <yyjson.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zolrc.h"

#define FUZZ_CHECK(cond)                                                             \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                                       \
    }                                                                                \
  } while (0)

namespace fuzz {

inline bool well_formed_utf8(const char *s) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  while (*p) {
    const unsigned char c = *p;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c == 0xE0)
      n = 2, lo = 0xA0;
    else if (c == 0xED)
      n = 2, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
      n = 2;
    else if (c == 0xF0)
      n = 3, lo = 0x90;
    else if (c == 0xF4)
      n = 3, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3)
      n = 3;
    else
      return false;
    ++p;
    for (size_t i = 0; i < n; ++i, ++p) {
      if (*p < (i == 0 ? lo : 0x80) || *p > (i == 0 ? hi : 0xBF)) return false;
    }
  }
  return true;
}

inline bool has_category(const char *w) {
  static const char *const words[] = {"tag:", "bare:", "escape:", "enhanced:", "meta:", "encoding:", "lenient:", "roles:", "srt:",
                                      "ttml:", "yrc:", "qrc:", "krc:", "lys:", "lyl:", "eslrc:"};
  for (const char *c : words) {
    if (strncmp(w, c, strlen(c)) == 0) return true;
  }
  return false;
}

inline bool str_eq(yyjson_val *v, const char *s) {
  return yyjson_is_str(v) && yyjson_get_len(v) == strlen(s) && memcmp(yyjson_get_str(v), s, strlen(s)) == 0;
}

inline bool int_eq(yyjson_val *v, long long x) { return yyjson_is_int(v) && yyjson_get_sint(v) == x; }

// The store after a parse that returned `status` (and recorded it); with
// `voices`, a reading that may have given lines voices (and nothing else of
// the roles); with `given_ends`, one whose ends come from the file and may
// equal their starts.
inline void check_result(int status, bool voices = false, bool given_ends = false) {
  const int32_t n = zolrc_line_count();
  FUZZ_CHECK(status >= 0 && status <= 5);
  FUZZ_CHECK((status == ZOLRC_OK) == (n > 0) || status == ZOLRC_ERR_NOMEM);
  FUZZ_CHECK((status == ZOLRC_OK) == (zolrc_last_error()[0] == '\0'));
  bool all_utf8 = well_formed_utf8(zolrc_last_error());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t start = zolrc_line_start_ms(i), end = zolrc_line_end_ms(i);
    FUZZ_CHECK(i == 0 || zolrc_line_start_ms(i - 1) <= start);
    FUZZ_CHECK(end > start || (end == INT32_MAX && start == INT32_MAX) || (given_ends && end == start));
    FUZZ_CHECK(zolrc_line_text(i) != nullptr);
    all_utf8 = all_utf8 && well_formed_utf8(zolrc_line_text(i));
    // Without the roles reading every line is a main line, alone.
    FUZZ_CHECK(zolrc_line_role(i) == ZOLRC_ROLE_MAIN && zolrc_line_parent(i) == -1);
    FUZZ_CHECK((voices || zolrc_line_voice(i) == nullptr) && zolrc_line_lang(i) == nullptr);
  }
  FUZZ_CHECK(zolrc_line_text(n) == nullptr && zolrc_line_text(-1) == nullptr);
  FUZZ_CHECK((voices || zolrc_voice_count() == 0) && zolrc_line_role(n) == -1);
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  for (const char *k : keys) {
    if (zolrc_meta(k)) all_utf8 = all_utf8 && well_formed_utf8(zolrc_meta(k));
  }
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) {
    FUZZ_CHECK(has_category(zolrc_warning(i)));
    all_utf8 = all_utf8 && well_formed_utf8(zolrc_warning(i));
  }

  const char *json = zolrc_result_json();
  FUZZ_CHECK((json != nullptr) == all_utf8);
  if (!json) return;
  yyjson_doc *doc = yyjson_read(json, strlen(json), 0);
  FUZZ_CHECK(doc);
  yyjson_val *root = yyjson_doc_get_root(doc);
  FUZZ_CHECK(int_eq(yyjson_obj_get(root, "status"), status));
  FUZZ_CHECK(int_eq(yyjson_obj_get(root, "line_count"), n));
  FUZZ_CHECK(int_eq(yyjson_obj_get(root, "offset_ms"), zolrc_offset_ms()));
  size_t members = 5;
  for (const char *k : keys) {
    yyjson_val *v = yyjson_obj_get(root, k);
    FUZZ_CHECK(zolrc_meta(k) ? str_eq(v, zolrc_meta(k)) : v == nullptr);
    members += v != nullptr;
  }
  yyjson_val *error = yyjson_obj_get(root, "error");
  FUZZ_CHECK(zolrc_last_error()[0] ? str_eq(error, zolrc_last_error()) : error == nullptr);
  members += error != nullptr;
  FUZZ_CHECK(yyjson_obj_size(root) == members);
  yyjson_val *lines = yyjson_obj_get(root, "lines");
  FUZZ_CHECK(yyjson_arr_size(lines) == static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    yyjson_val *line = yyjson_arr_get(lines, static_cast<size_t>(i));
    FUZZ_CHECK(yyjson_obj_size(line) == 3);
    FUZZ_CHECK(int_eq(yyjson_obj_get(line, "start_ms"), zolrc_line_start_ms(i)));
    FUZZ_CHECK(int_eq(yyjson_obj_get(line, "end_ms"), zolrc_line_end_ms(i)));
    FUZZ_CHECK(str_eq(yyjson_obj_get(line, "text"), zolrc_line_text(i)));
  }
  yyjson_val *warnings = yyjson_obj_get(root, "warnings");
  FUZZ_CHECK(yyjson_arr_size(warnings) == static_cast<size_t>(zolrc_warning_count()));
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) {
    FUZZ_CHECK(str_eq(yyjson_arr_get(warnings, static_cast<size_t>(i)), zolrc_warning(i)));
  }
  yyjson_doc_free(doc);
}

// Words, plain texts and lookup, and the JSON text with words read back
// against them. Call after check_result; these queries must change nothing
// else, which the caller checks by comparing the JSON text before and after.
inline void check_words() {
  const int32_t n = zolrc_line_count();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t count = zolrc_line_word_count(i);
    const char *plain = zolrc_line_plain_text(i);
    FUZZ_CHECK(plain != nullptr && count >= 0);
    if (count == 0) FUZZ_CHECK(strcmp(plain, zolrc_line_text(i)) == 0 || plain[0] == '\0');  // or a closing stamp alone
    size_t joined = 0;
    int32_t best = -1;
    for (int32_t w = 0; w < count; ++w) {
      const char *t = zolrc_line_word_text(i, w);
      const int32_t start = zolrc_line_word_start_ms(i, w), end = zolrc_line_word_end_ms(i, w);
      FUZZ_CHECK(t != nullptr && end >= start);
      FUZZ_CHECK(strncmp(plain + joined, t, strlen(t)) == 0);  // the plain text is the words joined
      joined += strlen(t);
      if (w == 0 && zolrc_line_text(i)[0] != '<') FUZZ_CHECK(start == zolrc_line_start_ms(i));
      if (best < 0 || start > zolrc_line_word_start_ms(i, best)) best = w;
    }
    FUZZ_CHECK(count == 0 || joined == strlen(plain));
    FUZZ_CHECK(zolrc_line_word_text(i, count) == nullptr && zolrc_line_word_text(i, -1) == nullptr);
    if (count > 0) FUZZ_CHECK(zolrc_word_at(i, zolrc_line_word_start_ms(i, best)) == best);
    FUZZ_CHECK(count > 0 || zolrc_word_at(i, INT32_MAX) == -1);
    // The first main line sharing this start is the one shown from it on;
    // lines that go with others are never shown for a time.
    if (zolrc_line_role(i) != ZOLRC_ROLE_MAIN) continue;
    const int32_t start = zolrc_line_start_ms(i);
    const int32_t at = zolrc_line_at(start);
    FUZZ_CHECK(at >= 0 && at <= i && zolrc_line_start_ms(at) == start && zolrc_line_role(at) == ZOLRC_ROLE_MAIN);
    int32_t before = at - 1;
    while (before >= 0 && zolrc_line_role(before) != ZOLRC_ROLE_MAIN) --before;
    FUZZ_CHECK(before < 0 || zolrc_line_start_ms(before) < start);
  }
  FUZZ_CHECK(n == 0 || zolrc_line_start_ms(0) == INT32_MIN || zolrc_line_at(zolrc_line_start_ms(0) - 1) == -1);
  FUZZ_CHECK(n > 0 || zolrc_line_at(INT32_MAX) == -1);

  const char *json = zolrc_result_json_ex(ZOLRC_JSON_WORDS);
  if (!json) return;  // texts that are not UTF-8: check_result judged the NULL rule
  yyjson_doc *doc = yyjson_read(json, strlen(json), 0);
  FUZZ_CHECK(doc);
  yyjson_val *lines = yyjson_obj_get(yyjson_doc_get_root(doc), "lines");
  FUZZ_CHECK(yyjson_arr_size(lines) == static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    yyjson_val *line = yyjson_arr_get(lines, static_cast<size_t>(i));
    FUZZ_CHECK(yyjson_obj_size(line) == 5);
    FUZZ_CHECK(str_eq(yyjson_obj_get(line, "text"), zolrc_line_text(i)));
    FUZZ_CHECK(str_eq(yyjson_obj_get(line, "plain"), zolrc_line_plain_text(i)));
    yyjson_val *words = yyjson_obj_get(line, "words");
    FUZZ_CHECK(yyjson_arr_size(words) == static_cast<size_t>(zolrc_line_word_count(i)));
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
      yyjson_val *word = yyjson_arr_get(words, static_cast<size_t>(w));
      FUZZ_CHECK(yyjson_obj_size(word) == 3);
      FUZZ_CHECK(int_eq(yyjson_obj_get(word, "start_ms"), zolrc_line_word_start_ms(i, w)));
      FUZZ_CHECK(int_eq(yyjson_obj_get(word, "end_ms"), zolrc_line_word_end_ms(i, w)));
      FUZZ_CHECK(str_eq(yyjson_obj_get(word, "text"), zolrc_line_word_text(i, w)));
    }
  }
  yyjson_doc_free(doc);
}

// What the writer must keep: lines (start, end, plain text), their words,
// metadata, other tags and status. A text may differ only in how its stamps
// are spelled, which the plain text and the words see through. Numbers and
// texts are gathered in two flat arrays, which is cheap enough to run twice
// per round trip on every input.
struct Kept {
  int status;
  std::vector<int32_t> numbers;  // per line: start, end, word count, then start and end of each word
  std::string texts;             // per line: plain text, then each word's, each ended by a NUL
  std::string meta[4];
  bool has_meta[4];
  std::vector<std::string> others;
  bool operator==(const Kept &o) const {
    for (int k = 0; k < 4; ++k) {
      if (has_meta[k] != o.has_meta[k] || meta[k] != o.meta[k]) return false;
    }
    return status == o.status && numbers == o.numbers && texts == o.texts && others == o.others;
  }
};

inline Kept kept(int status) {
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  Kept k{status, {}, {}, {}, {}, {}};
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const int32_t words = zolrc_line_word_count(i);
    k.numbers.push_back(zolrc_line_start_ms(i));
    k.numbers.push_back(zolrc_line_end_ms(i));
    k.numbers.push_back(words);
    k.texts.append(zolrc_line_plain_text(i)).push_back('\0');
    for (int32_t w = 0; w < words; ++w) {
      k.numbers.push_back(zolrc_line_word_start_ms(i, w));
      k.numbers.push_back(zolrc_line_word_end_ms(i, w));
      k.texts.append(zolrc_line_word_text(i, w)).push_back('\0');
    }
  }
  for (int m = 0; m < 4; ++m) {
    const char *v = zolrc_meta(keys[m]);
    k.has_meta[m] = v != nullptr;
    k.meta[m] = v ? v : "";
  }
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) k.others.push_back(zolrc_other_tag(i));
  return k;
}

// The written LRC of the current result reads back to the same result, with
// and without merging, and writing that gives the same bytes again. Replaces
// the store's result.
inline void check_round_trip(int status) {
  const int32_t n = zolrc_line_count();
  const bool has_meta = zolrc_meta("ti") || zolrc_meta("ar") || zolrc_meta("al") || zolrc_meta("by");
  if (n == 0 && !has_meta) return;
  const Kept before = kept(status);
  // Every written time, word stamps included, must fit one offset. A closing
  // stamp is seen only as an end, so with words a NULL may also come from it.
  long long lo = n ? zolrc_line_start_ms(0) : 0, hi = n ? zolrc_line_start_ms(n - 1) : 0;
  bool words = false;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
      words = true;
      lo = std::min<long long>(lo, zolrc_line_word_start_ms(i, w));
      hi = std::max<long long>(hi, zolrc_line_word_start_ms(i, w));
    }
  }
  const bool writable = lo != INT32_MIN && hi - lo <= INT32_MAX;
  for (uint32_t flags : {0u, static_cast<uint32_t>(ZOLRC_LRC_MERGE)}) {
    const char *lrc = zolrc_result_lrc(flags);
    FUZZ_CHECK(lrc ? writable : !writable || words);
    if (!lrc) return;
    const std::string written = lrc;
    const int again = zolrc_parse(written.data(), written.size());
    FUZZ_CHECK(kept(again) == before);
    for (int32_t i = 0; i < zolrc_warning_count(); ++i) FUZZ_CHECK(strncmp(zolrc_warning(i), "enhanced:", 9) == 0);
    FUZZ_CHECK(zolrc_dropped_text_count() == 0);
    const char *rewritten = zolrc_result_lrc(flags);
    FUZZ_CHECK(rewritten && written == rewritten);  // a fixed point
  }
}

// Everything a host can observe of the current result, as one string.
inline std::string observed(int status) {
  std::string s = std::to_string(status) + "|" + zolrc_last_error() + "|";
  const char *json = zolrc_result_json_ex(ZOLRC_JSON_WORDS);
  s += json ? json : "null";
  for (int32_t i = 0; i < zolrc_line_count(); ++i) s += std::string("|") + zolrc_line_text(i);
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) s += std::string("|o:") + zolrc_other_tag(i);
  s += "|d" + std::to_string(zolrc_dropped_text_count());
  const char *lrc = zolrc_result_lrc(0);
  s += lrc ? lrc : "null";
  return s;
}

inline bool blank_padded(const char *v) {
  const size_t n = v ? strlen(v) : 0;
  return n > 0 && (v[0] == ' ' || v[0] == '\t' || v[n - 1] == ' ' || v[n - 1] == '\t');
}

// The lenient reading against the strict one, on the same bytes: flags 0 is
// the strict reading in every observable; without a lenient warning and
// blank-padded metadata (or a metadata warning, which may hide one) nothing
// differs; and every strict line is there, at
// the same time before the offset. Leaves the lenient result in the store.
inline int check_lenient(const char *data, size_t size) {
  const int strict_status = zolrc_parse(data, size);
  const std::string strict = observed(strict_status);
  bool padded = false;
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  for (const char *k : keys) padded = padded || blank_padded(zolrc_meta(k));
  // A later value with blanks shows only in a conflict: judge no such input.
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) padded = padded || strncmp(zolrc_warning(i), "meta:", 5) == 0;
  std::vector<long long> times;
  bool saturated = false;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const int32_t t = zolrc_line_start_ms(i);
    saturated = saturated || t == INT32_MIN || t == INT32_MAX;
    times.push_back(static_cast<long long>(t) + zolrc_offset_ms());
  }
  FUZZ_CHECK(observed(zolrc_parse_ex(data, size, 0)) == strict);
  // A parse reuses the memory the one before it left (here that of earlier
  // inputs): from an empty store, the result is the same.
  zolrc_clear();
  FUZZ_CHECK(observed(zolrc_parse(data, size)) == strict);

  const int status = zolrc_parse_ex(data, size, ZOLRC_PARSE_LENIENT);
  bool lenient_warned = false;
  for (int32_t i = 0; i < zolrc_warning_count(); ++i)
    lenient_warned = lenient_warned || strncmp(zolrc_warning(i), "lenient:", 8) == 0;
  if (!lenient_warned && !padded) FUZZ_CHECK(observed(status) == strict);
  std::vector<long long> lenient_times;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const int32_t t = zolrc_line_start_ms(i);
    saturated = saturated || t == INT32_MIN || t == INT32_MAX;
    lenient_times.push_back(static_cast<long long>(t) + zolrc_offset_ms());
  }
  if (!saturated) {
    // A multiset inclusion: both lists are sorted by the same starts.
    std::sort(times.begin(), times.end());
    std::sort(lenient_times.begin(), lenient_times.end());
    FUZZ_CHECK(std::includes(lenient_times.begin(), lenient_times.end(), times.begin(), times.end()));
  }
  zolrc_parse_ex(data, size, ZOLRC_PARSE_LENIENT);  // observed() wrote JSON and LRC; start afresh
  return status;
}

// Roles, parents, voices and languages, which the roles writer must keep
// as well.
struct KeptRoles {
  Kept kept;
  std::vector<int32_t> numbers;  // per line: role, parent
  std::string texts;             // per line: voice and language, "\1" for none; then the voices
  bool operator==(const KeptRoles &) const = default;
};

inline void append_or_none(std::string &to, const char *s) {
  to.append(s ? s : "\1").push_back('\0');
}

inline KeptRoles kept_roles(int status) {
  KeptRoles k{kept(status), {}, {}};
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    k.numbers.push_back(zolrc_line_role(i));
    k.numbers.push_back(zolrc_line_parent(i));
    append_or_none(k.texts, zolrc_line_voice(i));
    append_or_none(k.texts, zolrc_line_lang(i));
  }
  // The table is in order of first use, which the written order may change.
  std::vector<std::string> ids;
  for (int32_t v = 0; v < zolrc_voice_count(); ++v) ids.emplace_back(zolrc_voice_id(v));
  std::sort(ids.begin(), ids.end());
  for (const std::string &id : ids) append_or_none(k.texts, id.c_str());
  return k;
}

inline bool same(const char *a, const char *b) { return a == b || (a && b && strcmp(a, b) == 0); }

// Whether a text, spaces and tabs at its ends aside, is in round brackets,
// ASCII or full width, one of each at least.
inline bool in_brackets(const char *s) {
  static const char kOpen[] = "\xEF\xBC\x88", kClose[] = "\xEF\xBC\x89";
  size_t a = 0, b = strlen(s);
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  const std::string t(s + a, b - a);
  size_t open = 0;
  if (t.compare(0, 1, "(") == 0)
    open = 1;
  else if (t.compare(0, 3, kOpen) == 0)
    open = 3;
  if (open == 0) return false;
  const std::string rest = t.substr(open);
  return (rest.size() >= 1 && rest.back() == ')') || (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, kClose) == 0);
}

// Whether the result holds what its written form reads back otherwise: a
// plain line at its parent's time (a translation without a language, or a
// second main line of a start) that the translation rule reads as it would
// not have been read; a background line with blanks at an end of its text,
// which [bg:] does not hold (the bracket rule keeps them). Lines written
// plainly are those without a language that are not background lines, nor
// translations in brackets (which take [tr:]).
inline bool reads_back_otherwise() {
  int32_t last_main = -1, before = -1;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const int role = zolrc_line_role(i);
    const char *plain = zolrc_line_plain_text(i);
    if (role == ZOLRC_ROLE_BACKGROUND) {
      const size_t len = strlen(plain);
      if (len > 0 && (strchr(" \t", plain[0]) || strchr(" \t", plain[len - 1]))) return true;
      continue;
    }
    if (zolrc_line_lang(i) || (role != ZOLRC_ROLE_MAIN && in_brackets(plain))) continue;
    const bool follows = last_main >= 0 && zolrc_line_start_ms(last_main) == zolrc_line_start_ms(i) &&
                         zolrc_line_plain_text(last_main)[0] &&
                         (!zolrc_line_voice(i) || (before >= 0 && same(zolrc_line_voice(i), zolrc_line_voice(before))));
    if (role == ZOLRC_ROLE_MAIN) {
      if (follows) return true;
      last_main = i;
    } else if (!follows || zolrc_line_parent(i) != last_main) {
      return true;
    }
    before = i;
  }
  return false;
}

// The store after a roles reading: every line not main goes with a main line
// before it (this reading makes no other), main lines in order of start, no
// end before its start, languages only on translations, voices from the
// table; the JSON members say the same. Call after check_words.
inline void check_roles_result() {
  const int32_t n = zolrc_line_count(), voices = zolrc_voice_count();
  int32_t last_main = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int role = zolrc_line_role(i), parent = zolrc_line_parent(i);
    FUZZ_CHECK(role >= ZOLRC_ROLE_MAIN && role <= ZOLRC_ROLE_TRANSLATION);
    FUZZ_CHECK(zolrc_line_end_ms(i) >= zolrc_line_start_ms(i));
    if (role == ZOLRC_ROLE_MAIN) {
      FUZZ_CHECK(parent == -1);
      FUZZ_CHECK(last_main < 0 || zolrc_line_start_ms(last_main) <= zolrc_line_start_ms(i));
      last_main = i;
    } else {
      FUZZ_CHECK(parent >= 0 && parent < i && zolrc_line_role(parent) == ZOLRC_ROLE_MAIN);
      FUZZ_CHECK(parent == last_main);  // each follows its own main line
    }
    if (role == ZOLRC_ROLE_TRANSLATION) {
      FUZZ_CHECK(zolrc_line_start_ms(i) == zolrc_line_start_ms(parent));
      FUZZ_CHECK(zolrc_line_end_ms(i) == zolrc_line_end_ms(parent));
    }
    if (role != ZOLRC_ROLE_TRANSLATION) FUZZ_CHECK(zolrc_line_lang(i) == nullptr);
    const char *voice = zolrc_line_voice(i);
    bool known = voice == nullptr;
    for (int32_t v = 0; v < voices && !known; ++v) known = strcmp(zolrc_voice_id(v), voice) == 0;
    FUZZ_CHECK(known);
  }
  for (int32_t v = 0; v < voices; ++v) {
    const char *id = zolrc_voice_id(v);
    const size_t len = strlen(id);
    FUZZ_CHECK(id[0] == 'v' && len >= 2 && len <= 5 && strspn(id + 1, "0123456789") == len - 1);
    FUZZ_CHECK(zolrc_voice_name(v) == nullptr && zolrc_voice_type(v) == nullptr);
    for (int32_t w = 0; w < v; ++w) FUZZ_CHECK(strcmp(zolrc_voice_id(w), id) != 0);
  }
  FUZZ_CHECK(zolrc_voice_id(voices) == nullptr && zolrc_line_parent(n) == -1 && zolrc_line_voice(n) == nullptr);

  const char *json = zolrc_result_json_ex(ZOLRC_JSON_ROLES);
  if (!json) return;
  static const char *const names[] = {"main", "background", "translation", "romanization"};
  yyjson_doc *doc = yyjson_read(json, strlen(json), 0);
  FUZZ_CHECK(doc);
  yyjson_val *root = yyjson_doc_get_root(doc);
  yyjson_val *list = yyjson_obj_get(root, "voices");
  FUZZ_CHECK(voices ? yyjson_arr_size(list) == static_cast<size_t>(voices) : list == nullptr);
  for (int32_t v = 0; v < voices; ++v) {
    yyjson_val *item = yyjson_arr_get(list, static_cast<size_t>(v));
    FUZZ_CHECK(yyjson_obj_size(item) == 1 && str_eq(yyjson_obj_get(item, "id"), zolrc_voice_id(v)));
  }
  yyjson_val *lines = yyjson_obj_get(root, "lines");
  FUZZ_CHECK(yyjson_arr_size(lines) == static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    yyjson_val *line = yyjson_arr_get(lines, static_cast<size_t>(i));
    const char *voice = zolrc_line_voice(i), *lang = zolrc_line_lang(i);
    FUZZ_CHECK(yyjson_obj_size(line) == 5u + (voice != nullptr) + (lang != nullptr));
    FUZZ_CHECK(int_eq(yyjson_obj_get(line, "end_ms"), zolrc_line_end_ms(i)));
    FUZZ_CHECK(str_eq(yyjson_obj_get(line, "role"), names[zolrc_line_role(i)]));
    FUZZ_CHECK(int_eq(yyjson_obj_get(line, "parent"), zolrc_line_parent(i)));
    FUZZ_CHECK(voice ? str_eq(yyjson_obj_get(line, "voice"), voice) : !yyjson_obj_get(line, "voice"));
    FUZZ_CHECK(lang ? str_eq(yyjson_obj_get(line, "lang"), lang) : !yyjson_obj_get(line, "lang"));
  }
  yyjson_doc_free(doc);
}

// Whether the bytes hold nothing the roles reading reads: no "v" and 1 to 4
// digits before ':', no bg or tr key (looked for anywhere, in any case, once
// escapes are resolved: "[tr\\:de]" is a tr tag too).
inline bool no_role_marks(const char *bytes, size_t n) {
  std::string resolved;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\\' && i + 1 < n) ++i;
    resolved.push_back(bytes[i]);
  }
  const char *data = resolved.data();
  const size_t size = resolved.size();
  for (size_t i = 0; i + 2 < size; ++i) {
    const char a = static_cast<char>(data[i] | 0x20), b = static_cast<char>(data[i + 1] | 0x20);
    if (data[i + 2] == ':' && ((a == 'b' && b == 'g') || (a == 't' && b == 'r'))) return false;
    if (a == 'v') {
      size_t d = 0;
      while (d < 5 && i + 1 + d < size && data[i + 1 + d] >= '0' && data[i + 1 + d] <= '9') ++d;
      if (d >= 1 && d <= 4 && i + 1 + d < size && data[i + 1 + d] == ':') return false;
    }
  }
  return true;
}

// The roles reading of any bytes: its result's invariants, its written form
// read back (and written again) the same, and, for bytes with nothing it
// reads and no two equal starts, exactly the default reading. Flags 0 after
// it is the default reading. Leaves the roles result in the store.
inline void check_roles(const char *data, size_t size, uint32_t extra) {
  const int plain_status = zolrc_parse_ex(data, size, extra);
  const std::string plain = observed(plain_status);
  bool equal_starts = false;
  for (int32_t i = 1; i < zolrc_line_count(); ++i)
    equal_starts = equal_starts || zolrc_line_start_ms(i) == zolrc_line_start_ms(i - 1);

  const int status = zolrc_parse_ex(data, size, ZOLRC_PARSE_ROLES | extra);
  FUZZ_CHECK(status == plain_status || status == ZOLRC_ERR_NOMEM);
  check_words();
  check_roles_result();
  if (!equal_starts && no_role_marks(data, size)) {
    FUZZ_CHECK(observed(zolrc_parse_ex(data, size, ZOLRC_PARSE_ROLES | extra)) == plain);
    FUZZ_CHECK(zolrc_voice_count() == 0);
  }
  zolrc_parse_ex(data, size, ZOLRC_PARSE_ROLES | extra);

  const int32_t n = zolrc_line_count();
  const bool has_meta = zolrc_meta("ti") || zolrc_meta("ar") || zolrc_meta("al") || zolrc_meta("by");
  if (n > 0 || has_meta) {
    const KeptRoles before = kept_roles(status);
    const bool otherwise = reads_back_otherwise();
    long long lo = 0, hi = 0;
    bool words = false;
    for (int32_t i = 0; i < n; ++i) {
      lo = i ? std::min<long long>(lo, zolrc_line_start_ms(i)) : zolrc_line_start_ms(i);
      hi = i ? std::max<long long>(hi, zolrc_line_start_ms(i)) : zolrc_line_start_ms(i);
      for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
        words = true;
        lo = std::min<long long>(lo, zolrc_line_word_start_ms(i, w));
        hi = std::max<long long>(hi, zolrc_line_word_start_ms(i, w));
      }
    }
    const bool writable = lo != INT32_MIN && hi - lo <= INT32_MAX;
    const char *lrc = zolrc_result_lrc(ZOLRC_LRC_ROLES);
    FUZZ_CHECK(lrc ? writable : !writable || words);
    if (lrc && !otherwise) {
      const std::string written = lrc;
      const int again = zolrc_parse_ex(written.data(), written.size(), ZOLRC_PARSE_ROLES);
      FUZZ_CHECK(kept_roles(again) == before);
      FUZZ_CHECK(zolrc_dropped_text_count() == 0);
      const char *rewritten = zolrc_result_lrc(ZOLRC_LRC_ROLES);
      FUZZ_CHECK(rewritten && written == rewritten);
    }
  }
  // Flags 0 after a roles reading: nothing of it is left.
  FUZZ_CHECK(observed(zolrc_parse_ex(data, size, extra)) == plain);
  zolrc_parse_ex(data, size, ZOLRC_PARSE_ROLES | extra);
}

}  // namespace fuzz

#endif
