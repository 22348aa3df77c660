// The meaning of LRC's metadata tags and of its offset, for every reader that
// takes [key:value] tags: the first value wins, later different ones are
// reported, and the offset moves every time once the lines are in.
#include "meta.h"

#include <string.h>

#include "ascii.h"
#include "store.h"
#include "times.h"

namespace zolrc {

namespace {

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

void set_meta(const TagReading &st, const char **member, const char *key, const char *value) {
  if (st.lenient) value = trimmed(value);
  if (!*member) {
    *member = value;
  } else if (strcmp(*member, value) != 0) {
    // The first tag wins; later different values are only reported.
    warn_fmt("meta: conflicting %s ('%s' vs '%s')", key, *member, value);
  }
}

void set_offset(TagReading &st, const char *value) {
  if (st.lenient) {
    const size_t before = strlen(value);
    const char *bare = trimmed(value);
    if (strlen(bare) != before && !st.warned_offset) {
      st.warned_offset = true;
      warn_fmt("lenient: blanks around the offset value ignored: '%s'", bare);
    }
    value = bare;
  }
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

}  // namespace

bool metadata_tag(TagReading &st, const char *tag) {
  size_t letters = 0;
  while (is_letter(tag[letters])) ++letters;
  if (letters == 0 || tag[letters] != ':') return false;
  char key[64];
  const size_t key_len = letters < sizeof key - 1 ? letters : sizeof key - 1;
  for (size_t i = 0; i < key_len; ++i) key[i] = ascii_lower(tag[i]);
  key[key_len] = '\0';
  const char *value = tag + letters + 1;
  if (strcmp(key, "ti") == 0)
    set_meta(st, &g_ti, "ti", value);
  else if (strcmp(key, "ar") == 0)
    set_meta(st, &g_ar, "ar", value);
  else if (strcmp(key, "al") == 0)
    set_meta(st, &g_al, "al", value);
  else if (strcmp(key, "by") == 0)
    set_meta(st, &g_by, "by", value);
  else if (strcmp(key, "offset") == 0)
    set_offset(st, value);
  else
    return false;
  return true;
}

void apply_offset() {
  if (!g_has_offset) return;
  for (int32_t i = 0; i < g_lines.count; ++i) g_lines.items[i].start_ms = offset_applied(g_lines.items[i].start_ms);
}

}  // namespace zolrc
