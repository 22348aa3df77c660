// Entry interpretation and the line table: zolrc_parse.
//
// Time arithmetic is IEEE double in a fixed order of operations; the unit is
// built with floating-point contraction off so that no compiler fuses a
// multiply and an add, which would move rare results by a millisecond.
#include "parse.h"

#include <stdlib.h>
#include <string.h>

#include "store.h"
#include "tokenizer.h"
#include "zolrc.h"

namespace zolrc {

namespace {

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Milliseconds of a tag of the form digits ':' decimal, the nearest one with
// halves upward, capped at INT32_MAX. False for anything else.
bool time_tag_ms(const char *tag, int32_t *ms) {
  const char *colon = strchr(tag, ':');
  if (!colon || colon == tag) return false;
  for (const char *q = tag; q < colon; ++q) {
    if (!is_digit(static_cast<unsigned char>(*q))) return false;
  }
  const char *sec = colon + 1;
  const size_t sec_len = strlen(sec);
  if (sec_len == 0 || memchr(sec, ':', sec_len)) return false;
  double minutes = 0.0;
  double seconds = 0.0;
  if (!parse_decimal(tag, static_cast<size_t>(colon - tag), &minutes)) return false;
  if (!parse_decimal(sec, sec_len, &seconds)) return false;
  double t = ((minutes * 60.0) * 1000.0) + (seconds * 1000.0);
  t = t + 0.5;
  if (t > 2147483647.0) t = 2147483647.0;
  *ms = static_cast<int32_t>(t);
  return true;
}

// An offset value: optional sign, then a decimal; rounded half away from zero
// after limiting it to the int32 range.
bool offset_value(const char *value, int32_t *ms) {
  const char *digits = value;
  bool negative = false;
  if (*digits == '+' || *digits == '-') {
    negative = *digits == '-';
    ++digits;
  }
  const size_t n = strlen(digits);
  double v = 0.0;
  if (n == 0 || !parse_decimal(digits, n, &v)) return false;
  if (negative) v = -v;
  if (v > 2147483647.0) v = 2147483647.0;
  if (v < -2147483648.0) v = -2147483648.0;
  v = v >= 0.0 ? v + 0.5 : v - 0.5;
  *ms = static_cast<int32_t>(v);
  return true;
}

struct Interpretation {
  bool enhanced_seen;
  const char *first_offset;  // the value of the first offset tag, once met
  int32_t seq;
};

void set_meta(const char **member, const char *key, const char *value) {
  if (!*member) {
    *member = value;
  } else if (strcmp(*member, value) != 0) {
    // The first tag wins; later different values are only reported.
    warn_fmt("meta: conflicting %s ('%s' vs '%s')", key, *member, value);
  }
}

void set_offset(Interpretation &st, const char *value) {
  if (st.first_offset && strcmp(st.first_offset, value) != 0) {
    warn_fmt("meta: conflicting offset ('%s' vs '%s')", st.first_offset, value);
    return;
  }
  st.first_offset = value;
  int32_t ms = 0;
  if (!offset_value(value, &ms)) {
    warn_fmt("meta: unparseable offset '%s'", value);
    return;
  }
  g_offset_ms = ms;
  g_has_offset = true;
}

// Tags of the form letters ':' value with a known key; every other tag is
// dropped without a word.
void metadata_tag(Interpretation &st, const char *tag) {
  size_t letters = 0;
  while (is_letter(static_cast<unsigned char>(tag[letters]))) ++letters;
  if (letters == 0 || tag[letters] != ':') return;
  char key[64];
  const size_t key_len = letters < sizeof key - 1 ? letters : sizeof key - 1;
  for (size_t i = 0; i < key_len; ++i) {
    const char c = tag[i];
    key[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  key[key_len] = '\0';
  const char *value = tag + letters + 1;
  if (strcmp(key, "ti") == 0)
    set_meta(&g_ti, "ti", value);
  else if (strcmp(key, "ar") == 0)
    set_meta(&g_ar, "ar", value);
  else if (strcmp(key, "al") == 0)
    set_meta(&g_al, "al", value);
  else if (strcmp(key, "by") == 0)
    set_meta(&g_by, "by", value);
  else if (strcmp(key, "offset") == 0)
    set_offset(st, value);
}

// Fails only when the line table cannot grow.
[[nodiscard]] bool interpret(Interpretation &st, const TagEntry &e) {
  if (!st.enhanced_seen && strchr(e.text, '<') && strchr(e.text, '>')) {
    warn_fmt("enhanced: inline <mm:ss> left as literal");
    st.enhanced_seen = true;
  }
  int32_t ms = 0;
  if (time_tag_ms(e.tag, &ms)) {
    if (!list_push(g_lines, LyricLine{e.text, ms, st.seq})) return false;
    ++st.seq;
  } else {
    metadata_tag(st, e.tag);
  }
  return true;
}

// The offset is subtracted from every start, saturating at the int32 range.
void apply_offset() {
  if (!g_has_offset) return;
  for (int32_t i = 0; i < g_lines.count; ++i) {
    int64_t t = static_cast<int64_t>(g_lines.items[i].start_ms) - g_offset_ms;
    if (t > INT32_MAX) t = INT32_MAX;
    if (t < INT32_MIN) t = INT32_MIN;
    g_lines.items[i].start_ms = static_cast<int32_t>(t);
  }
}

void sort_lines() {
  // Most files are written in time order; the check spares them the sort.
  for (int32_t i = 1; i < g_lines.count; ++i) {
    if (g_lines.items[i - 1].start_ms > g_lines.items[i].start_ms) {
      qsort(g_lines.items, static_cast<size_t>(g_lines.count), sizeof(LyricLine), lyric_cmp);
      return;
    }
  }
}

int parse_into_store(const char *text, size_t len) {
  if (!text) {
    set_error_fmt("null text");
    return kErrNull;
  }
  if (len == 0) {
    set_error_fmt("empty input");
    return kErrEmpty;
  }
  if (len >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    len -= 3;
  }
  EntryList entries{};
  if (!tokenize_lrc(text, len, &entries, &g_text_arena)) {
    set_error_fmt("out of memory");
    return kErrNomem;
  }
  Interpretation st{};
  for (int32_t i = 0; i < entries.count; ++i) {
    if (!interpret(st, entries.items[i])) {
      list_free(entries);
      set_error_fmt("out of memory");
      return kErrNomem;
    }
  }
  list_free(entries);
  apply_offset();
  sort_lines();
  if (g_lines.count > 0) return kOk;
  if (g_ti || g_ar || g_al || g_by || g_has_offset) {
    set_error_fmt("LRC has metadata but no lyric lines");
    return kErrEmpty;
  }
  set_error_fmt("Invalid or empty LRC text. Can't find any lyrics.");
  return kErrInvalid;
}

}  // namespace

bool parse_decimal(const char *s, size_t n, double *value) {
  size_t i = 0;
  bool digit_seen = false;
  double v = 0.0;
  while (i < n && is_digit(static_cast<unsigned char>(s[i]))) {
    v = v * 10.0 + static_cast<double>(s[i] - '0');
    digit_seen = true;
    ++i;
  }
  if (i < n && s[i] == '.') {
    ++i;
    double weight = 0.1;
    double fraction = 0.0;
    while (i < n && is_digit(static_cast<unsigned char>(s[i]))) {
      fraction = fraction + static_cast<double>(s[i] - '0') * weight;
      weight = weight * 0.1;
      digit_seen = true;
      ++i;
    }
    v = v + fraction;
  }
  if (i != n || !digit_seen) return false;
  *value = v;
  return true;
}

int lyric_cmp(const void *a, const void *b) {
  const LyricLine &x = *static_cast<const LyricLine *>(a);
  const LyricLine &y = *static_cast<const LyricLine *>(b);
  if (x.start_ms != y.start_ms) return x.start_ms < y.start_ms ? -1 : 1;
  if (x.seq != y.seq) return x.seq < y.seq ? -1 : 1;
  return 0;
}

}  // namespace zolrc

extern "C" ZOLRC_API int zolrc_parse(const char *text, size_t len) noexcept {
  zolrc_clear();
  zolrc::g_last_status = zolrc::parse_into_store(text, len);
  return zolrc::g_last_status;
}
