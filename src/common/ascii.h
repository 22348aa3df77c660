// ASCII byte classes. Tag names, keys and featuring words fold only the
// letters A to Z; no locale is used anywhere, and bytes 0x80-0xFF are
// neither letters nor digits.
#ifndef ZOLRC_ASCII_H
#define ZOLRC_ASCII_H

#include <string.h>

namespace zolrc {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_alnum(char c) { return is_digit(c) || is_letter(c); }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether two NUL-terminated strings are equal with A to Z folded.
inline bool ascii_equal_nocase(const char *a, const char *b) {
  while (*a && ascii_lower(*a) == ascii_lower(*b)) ++a, ++b;
  return *a == '\0' && *b == '\0';
}

// Spaces and tabs around a value, cut off in place (values live in the
// arena, which the parse owns).
inline const char *trimmed(const char *value) {
  while (is_blank(*value)) ++value;
  size_t n = strlen(value);
  while (n > 0 && is_blank(value[n - 1])) --n;
  const_cast<char *>(value)[n] = '\0';
  return value;
}

}  // namespace zolrc

#endif
