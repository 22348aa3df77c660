// The mark of background vocals in the texts of formats that have no field
// for them: a text in round brackets, ASCII or full width (U+FF08, U+FF09).
#ifndef ZOLRC_BRACKETS_H
#define ZOLRC_BRACKETS_H

#include <stddef.h>

#include "ascii.h"

namespace zolrc {

// Whether the n bytes at s begin with '(' or U+FF08.
inline bool opens_bracket(const unsigned char *s, size_t n) {
  return (n >= 1 && s[0] == '(') || (n >= 3 && s[0] == 0xEF && s[1] == 0xBC && s[2] == 0x88);
}

// Whether the n bytes at s end with ')' or U+FF09.
inline bool closes_bracket(const unsigned char *s, size_t n) {
  return (n >= 1 && s[n - 1] == ')') || (n >= 3 && s[n - 3] == 0xEF && s[n - 2] == 0xBC && s[n - 1] == 0x89);
}

// Whether a text, blanks at either end aside, starts with '(' or U+FF08 and
// ends with ')' or U+FF09, with a bracket of each (so "(" alone is none).
inline bool bracketed(const char *text, size_t n) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  size_t a = 0, b = n;
  while (a < b && is_blank(text[a])) ++a;
  while (b > a && is_blank(text[b - 1])) --b;
  if (!opens_bracket(s + a, b - a)) return false;
  const size_t open_len = s[a] == '(' ? 1 : 3;
  return b - a > open_len && closes_bracket(s + a + open_len, b - a - open_len);
}

}  // namespace zolrc

#endif
