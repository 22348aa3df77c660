// Title tagging: the artist names after a featuring or joining separator,
// and a title cleaned of track number, bracketed and featuring parts, web
// addresses and surrounding blanks.
//
// Both functions copy their title before they release their previous result,
// so a host may pass that result back in. Each runs in time linear in the
// title: words are spans into one private copy, never copied one by one.
#include <stdlib.h>
#include <string.h>

#include "list.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// Exact, case-sensitive. The order decides which separator a title uses.
const char *const g_seps[] = {"ft.",   "FT.",  "Ft.",       "ft",        "Ft",        "FT",    "feat",
                              "Feat",  "FEAT", "featuring", "Featuring", "FEATURING", "feat.", "Feat.",
                              "FEAT.", "/",    ",",         "&",         nullptr};
constexpr int kSepCount = sizeof g_seps / sizeof g_seps[0] - 1;

struct Span {
  const char *p;
  size_t n;
};

using SpanList = List<Span, 8>;

// Position of the separator that the span spells, or -1.
int sep_index(Span s) {
  if (s.n == 0 || s.n > 9) return -1;
  for (int i = 0; g_seps[i]; ++i) {
    if (strlen(g_seps[i]) == s.n && memcmp(g_seps[i], s.p, s.n) == 0) return i;
  }
  return -1;
}

bool is_bracket(char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }

// A copy of the title with the six bracket bytes taken out.
char *copy_without_brackets(const char *title) {
  const size_t n = strlen(title);
  char *out = static_cast<char *>(malloc(n + 1));
  if (!out) return nullptr;
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!is_bracket(title[i])) out[w++] = title[i];
  }
  out[w] = '\0';
  return out;
}

// Words split at spaces, commas and slashes; a comma or a slash is a word of its own.
[[nodiscard]] bool split_words(const char *s, SpanList *words) {
  while (*s) {
    if (*s == ' ') {
      ++s;
      continue;
    }
    const size_t n = (*s == ',' || *s == '/') ? 1 : strcspn(s, " ,/");
    if (!list_push(*words, Span{s, n})) return false;
    s += n;
  }
  return true;
}

// The first n words, joined by single spaces; a new string, empty for n <= 0.
char *join_words(const Span *words, int32_t n) {
  size_t len = 0;
  for (int32_t i = 0; i < n; ++i) len += words[i].n + 1;
  char *out = static_cast<char *>(malloc(len > 0 ? len : 1));
  if (!out) return nullptr;
  char *w = out;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) *w++ = ' ';
    memcpy(w, words[i].p, words[i].n);
    w += words[i].n;
  }
  *w = '\0';
  return out;
}

// The artist names of a bracket-free title; status 0, or 5 when memory runs
// out (names stored before that stay).
int find_artists(char *title) {
  // Where each separator first stands as a whole space-separated token; a
  // separator's letters inside a longer word ("Gift") do not count.
  const char *first_at[kSepCount] = {};
  for (const char *s = title; *s;) {
    if (*s == ' ') {
      ++s;
      continue;
    }
    const size_t n = strcspn(s, " ");
    const int i = sep_index(Span{s, n});
    if (i >= 0 && !first_at[i]) first_at[i] = s;
    s += n;
  }
  // The table's order decides, not the position in the title.
  int chosen = 0;
  while (chosen < kSepCount && !first_at[chosen]) ++chosen;
  if (chosen == kSepCount) return kOk;
  const char *chosen_at = first_at[chosen];
  const char *rest = chosen_at + strlen(g_seps[chosen]);
  while (*rest == ' ') ++rest;
  if (!*rest) return kOk;

  SpanList words{};
  int status = split_words(rest, &words) ? kOk : kErrNomem;
  // A separator word closes a name; the word after it always opens the next
  // one, even when it is a separator itself.
  int32_t base = 0;
  for (int32_t j = 0; status == kOk && base + j < words.count;) {
    if (sep_index(words.items[base + j]) < 0) {
      ++j;
      continue;
    }
    char *name = join_words(words.items + base, j);
    if (!name || !list_push(g_tag_artists, name)) {
      free(name);
      status = kErrNomem;
      break;
    }
    base += j + 1;
    j = 1;
  }
  if (status == kOk && base < words.count) {
    char *name = join_words(words.items + base, words.count - base);
    if (!name || !list_push(g_tag_artists, name)) {
      free(name);
      status = kErrNomem;
    }
  }
  list_free(words);
  return status;
}

inline bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether s starts with the lower-case word, ignoring ASCII case.
bool starts_with_fold(const char *s, const char *word) {
  for (; *word; ++s, ++word) {
    char c = *s;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *word) return false;
  }
  return true;
}

// A featuring word at s: "featuring", "feat" or "ft" as a whole word, so that
// "Feather" and "feature" stay.
bool featuring_word_at(const char *s) {
  static const char *const words[] = {"featuring", "feat", "ft"};
  for (const char *word : words) {
    if (starts_with_fold(s, word) && !is_alnum(static_cast<unsigned char>(s[strlen(word)]))) return true;
  }
  return false;
}

void cut_at(char *s, const char *at) {
  if (at) s[at - s] = '\0';
}

void clean(char *s) {
  if (s[0] >= '0' && s[0] <= '9') {
    size_t i = 0;
    while (s[i] >= '0' && s[i] <= '9') ++i;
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
    if ((j == 0 || !is_alnum(static_cast<unsigned char>(s[j - 1]))) && featuring_word_at(s + j)) {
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
  char *copy = title ? copy_without_brackets(title) : nullptr;
  string_list_free(g_tag_artists);
  if (!title) return kErrNull;
  if (!copy) return kErrNomem;
  const int status = find_artists(copy);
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
