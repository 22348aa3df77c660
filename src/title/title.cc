// Title tagging: the artist names after a featuring or joining separator,
// and a title cleaned of track number, bracketed and featuring parts, web
// addresses and surrounding blanks.
//
// Both functions copy their title before they release their previous result,
// so a host may pass that result back in. Each runs in time linear in the
// title: words are read as spans of one private copy, and each is copied
// once, into its name.
#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "list.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// Exact, case-sensitive. The order decides which separator a title uses.
constexpr const char *g_seps[] = {"ft.",   "FT.",  "Ft.",       "ft",        "Ft",        "FT",    "feat",
                                  "Feat",  "FEAT", "featuring", "Featuring", "FEATURING", "feat.", "Feat.",
                                  "FEAT.", "/",    ",",         "&",         nullptr};
constexpr int kSepCount = sizeof g_seps / sizeof g_seps[0] - 1;

constexpr size_t const_len(const char *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The separators of each length, by position in g_seps (-1 for none), so that
// telling whether a word is a separator costs a few byte compares.
constexpr size_t kMaxSepLen = 9, kSepsPerLen = 3;
constexpr struct SepsByLength {
  int8_t at[kMaxSepLen + 1][kSepsPerLen];
  constexpr SepsByLength() : at() {
    for (auto &row : at) {
      for (int8_t &i : row) i = -1;
    }
    for (int i = 0; i < kSepCount; ++i) {
      int8_t *row = at[const_len(g_seps[i])];
      size_t k = 0;
      while (row[k] >= 0) ++k;  // fails to compile if a length had more than kSepsPerLen
      row[k] = static_cast<int8_t>(i);
    }
  }
} kSepsByLength;

constexpr struct SingleByteSeps {
  int8_t at[256];
  constexpr SingleByteSeps() : at() {
    for (int8_t &i : at) i = -1;
    for (int8_t i : kSepsByLength.at[1]) {
      if (i >= 0) at[static_cast<unsigned char>(g_seps[i][0])] = i;
    }
  }
} kSingleByteSep;

struct Span {
  const char *p;
  size_t n;
};

// The bytes as one number, for comparing short words at once; n <= 8.
inline uint64_t pack(const char *p, size_t n) {
  uint64_t v = 0;
  for (size_t k = 0; k < n; ++k) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * k);
  return v;
}

// Position of the separator that the span spells, or -1.
int sep_index(Span s) {
  if (s.n == 1) return kSingleByteSep.at[static_cast<unsigned char>(s.p[0])];
  if (s.n == 0 || s.n > kMaxSepLen) return -1;
  const size_t head = s.n < 8 ? s.n : 8;
  const uint64_t v = pack(s.p, head);
  for (int8_t i : kSepsByLength.at[s.n]) {
    if (i < 0) break;
    if (v == pack(g_seps[i], head) && (s.n <= 8 || memcmp(g_seps[i] + 8, s.p + 8, s.n - 8) == 0)) return i;
  }
  return -1;
}

// Length of the run of bytes from s on that are neither NUL nor a space (and,
// with `commas_and_slashes`, neither ',' nor '/').
size_t word_len(const char *s, bool commas_and_slashes) {
  size_t n = 0;
  for (;; ++n) {
    const char c = s[n];
    if (c == '\0' || c == ' ' || (commas_and_slashes && (c == ',' || c == '/'))) return n;
  }
}

bool is_bracket(char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }

// A copy of the title with the six bracket bytes taken out, followed in the
// same block by a copy of the whole title (at *whole): both stay readable
// when the title was one of the names that the call releases.
char *copy_without_brackets(const char *title, const char **whole) {
  const size_t n = strlen(title);
  char *out = static_cast<char *>(malloc(2 * n + 2));
  if (!out) return nullptr;
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!is_bracket(title[i])) out[w++] = title[i];
  }
  out[w] = '\0';
  memcpy(out + n + 1, title, n + 1);
  *whole = out + n + 1;
  return out;
}

// The next word from s on: words are split at spaces, commas and slashes,
// and a comma or a slash is a word of its own. An empty span at the end.
Span next_word(const char *&s) {
  while (*s == ' ') ++s;
  const size_t n = (*s == ',' || *s == '/') ? 1 : word_len(s, true);
  const Span word{s, n};
  s += n;
  return word;
}

// Stores one name: the words written at `start` so far, ended by a NUL.
[[nodiscard]] bool store_name(char *start, char *&w) {
  if (!list_reserve(g_tag_artists)) return false;
  *w++ = '\0';
  g_tag_artists.items[g_tag_artists.count++] = start;
  return true;
}

// Where the byte after the n-th non-bracket byte of `title` is: the place in
// the title of a position in its bracket-free copy.
const char *after_unbracketed(const char *title, size_t n) {
  const char *p = title;
  for (; n > 0; ++p) {
    if (!is_bracket(*p)) --n;
  }
  return p;
}

// The artist names of a title, stored in one block that the store keeps;
// status 0, or 5 when memory runs out (names stored before stay). The
// separator is found in `copy`, the title without its brackets; the names are
// read from the title itself after it, past the brackets right after it and
// up to the next bracket, so that "(Live)" after "(feat. A)" is no name.
int find_artists(char *copy, const char *original) {
  char *title = copy;
  // Where each separator first stands as a whole space-separated token; a
  // separator's letters inside a longer word ("Gift") do not count.
  const char *first_at[kSepCount] = {};
  for (const char *s = title; *s;) {
    if (*s == ' ') {
      ++s;
      continue;
    }
    const size_t n = word_len(s, false);
    const int i = sep_index(Span{s, n});
    if (i >= 0 && !first_at[i]) first_at[i] = s;
    s += n;
  }
  // The table's order decides, not the position in the title.
  int chosen = 0;
  while (chosen < kSepCount && !first_at[chosen]) ++chosen;
  if (chosen == kSepCount) return kOk;
  const char *chosen_at = first_at[chosen];
  char *rest = const_cast<char *>(
      after_unbracketed(original, static_cast<size_t>(chosen_at - title) + strlen(g_seps[chosen])));
  while (*rest == ' ' || is_bracket(*rest)) ++rest;
  // The copy has served its purpose: the names are read from the title's own
  // bytes, ended at the next bracket.
  const char *end = rest;
  while (*end && !is_bracket(*end)) ++end;
  const size_t kept = static_cast<size_t>(end - rest);
  memmove(title, rest, kept);
  title[kept] = '\0';
  rest = title;
  if (!*rest) return kOk;

  // Names are joined with single spaces, so they can be longer than their
  // words in the title ("& ,B" gives ", B"); twice the rest always holds them.
  const size_t rest_len = strlen(rest);
  char *names = static_cast<char *>(malloc(2 * rest_len + 1));
  if (!names) return kErrNomem;
  g_tag_artists_text = names;

  // A separator word closes a name; the word after it always opens the next
  // one and is never tested itself, even when it is a separator.
  char *w = names, *start = names;
  size_t words_in_name = 0;
  bool test = true;
  for (const char *s = rest;;) {
    const Span word = next_word(s);
    if (word.n == 0) break;
    if (test && sep_index(word) >= 0) {
      if (!store_name(start, w)) return kErrNomem;
      start = w;
      words_in_name = 0;
      test = false;
      continue;
    }
    if (words_in_name++ > 0) *w++ = ' ';
    memcpy(w, word.p, word.n);
    w += word.n;
    test = true;
  }
  // What follows the last separator is the last name; nothing follows a trailing one.
  if (words_in_name > 0 && !store_name(start, w)) return kErrNomem;
  return kOk;
}

// Whether s starts with the lower-case word, ignoring ASCII case.
bool starts_with_fold(const char *s, const char *word) {
  for (; *word; ++s, ++word) {
    if (ascii_lower(*s) != *word) return false;
  }
  return true;
}

// A featuring word at s: "featuring", "feat" or "ft" as a whole word, so that
// "Feather" and "feature" stay.
bool featuring_word_at(const char *s) {
  static const char *const words[] = {"featuring", "feat", "ft"};
  for (const char *word : words) {
    if (starts_with_fold(s, word) && !is_alnum(s[strlen(word)])) return true;
  }
  return false;
}

void cut_at(char *s, const char *at) {
  if (at) s[at - s] = '\0';
}

void clean(char *s) {
  if (is_digit(s[0])) {
    size_t i = 0;
    while (is_digit(s[i])) ++i;
    if (s[i] == '.') ++i;
    if (s[i] == ' ' && s[i + 1] == '-') {
      i += 2;
      if (s[i] == ' ') ++i;
    } else if (s[i] == ' ') {
      ++i;
    }
    memmove(s, s + i, strlen(s + i) + 1);
  }
  // Web addresses first, so that the colon of "http://" cannot cut the address short.
  const char *web = nullptr;
  static const char *const marks[] = {"http://", "https://", "www."};
  for (const char *mark : marks) {
    const char *at = strstr(s, mark);
    if (at && (!web || at < web)) web = at;
  }
  cut_at(s, web);
  cut_at(s, strpbrk(s, "([:"));
  cut_at(s, strstr(s, " & "));
  for (size_t j = 0; s[j]; ++j) {
    if ((j == 0 || !is_alnum(s[j - 1])) && featuring_word_at(s + j)) {
      s[j] = '\0';
      break;
    }
  }
  size_t end = strlen(s);
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
  s[end] = '\0';
  size_t start = strspn(s, " \t");
  memmove(s, s + start, end - start + 1);
}

}  // namespace

}  // namespace zolrc

using namespace zolrc;

extern "C" {

ZOLRC_API int zolrc_tag_parse_title(const char *title) noexcept {
  const char *whole = nullptr;
  char *copy = title ? copy_without_brackets(title, &whole) : nullptr;
  clear_tag_artists();
  if (!title) return kErrNull;
  if (!copy) return kErrNomem;
  const int status = find_artists(copy, whole);
  free(copy);
  return status;
}

ZOLRC_API int32_t zolrc_tag_artist_count(void) noexcept { return g_tag_artists.count; }

ZOLRC_API const char *zolrc_tag_artist(int32_t index) noexcept {
  return (index >= 0 && index < g_tag_artists.count) ? g_tag_artists.items[index] : nullptr;
}

ZOLRC_API const char *zolrc_tag_clean_title(const char *title) noexcept {
  char *copy = title ? strdup(title) : nullptr;
  free(g_clean_title);
  g_clean_title = nullptr;
  if (!copy) return nullptr;
  clean(copy);
  g_clean_title = copy;
  return g_clean_title;
}

}  // extern "C"
