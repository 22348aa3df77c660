// Which lyrics files go with a song, best first: one ranking over the names
// a host lists (zolrc_lyrics_rank, _rank_by), and the desktop's convenience
// that lists the folders itself (zolrc_lyrics_find).
//
// The ranking keeps no state and allocates nothing: Android hosts call it
// from their own threads with names from scoped storage, where the library
// cannot list anything.
#include <dirent.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "ascii.h"
#include "list.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// The richest format first: word timings and roles (TTML and the karaoke
// dialects), then line timings, then subtitles and plain text.
const char *const kDefaultOrder[] = {".ttml", ".lys", ".yrc", ".qrc", ".krc", ".eslrc",
                                     ".elrc", ".lrc",  ".lyl", ".srt", ".txt"};
constexpr int32_t kDefaultCount = sizeof kDefaultOrder / sizeof kDefaultOrder[0];

struct Span {
  const char *p;
  size_t n;
};

bool equal_nocase(Span a, Span b) {
  if (a.n != b.n) return false;
  for (size_t i = 0; i < a.n; ++i) {
    if (ascii_lower(a.p[i]) != ascii_lower(b.p[i])) return false;
  }
  return true;
}

bool equal_exact(Span a, Span b) { return a.n == b.n && memcmp(a.p, b.p, a.n) == 0; }

// The name less its extension: up to the last '.', unless that '.' opens
// the name (".lrc" is a name of its own, as for a shell's dot files).
size_t stem_length(const char *name, size_t n) {
  for (size_t i = n; i > 1; --i) {
    if (name[i - 1] == '.') return i - 1;
  }
  return n;
}

// A language part's tag: 2 or 3 letters, then optionally '-' and letters or digits.
bool language_tag(Span t) {
  size_t i = 0;
  while (i < t.n && is_letter(t.p[i])) ++i;
  if (i < 2 || i > 3) return false;
  if (i == t.n) return true;
  if (t.p[i] != '-' || i + 1 == t.n) return false;
  for (++i; i < t.n; ++i) {
    if (!is_alnum(t.p[i])) return false;
  }
  return true;
}

// Whether a name's tag is in the host's language: the same tag, or a
// narrower one of it ("en" takes "en-GB", as a language range does).
bool in_language(Span tag, const char *lang) {
  const Span want{lang, strlen(lang)};
  if (equal_nocase(tag, want)) return true;
  return tag.n > want.n && tag.p[want.n] == '-' && equal_nocase(Span{tag.p, want.n}, want);
}

// The place of an extension in a host's comma-separated list (blanks
// around an entry ignored, its '.' optional), or -1.
int32_t place_in_list(Span ext, const char *list) {
  int32_t place = 0;
  const Span bare{ext.p + 1, ext.n - 1};
  for (const char *p = list;; ++place) {
    const char *end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    Span e{p, static_cast<size_t>(end - p)};
    while (e.n && is_blank(e.p[0])) ++e.p, --e.n;
    while (e.n && is_blank(e.p[e.n - 1])) --e.n;
    if (e.n && e.p[0] == '.') ++e.p, --e.n;
    if (e.n && equal_nocase(e, bare)) return place;
    if (!*end) return -1;
    p = end + 1;
  }
}

// The place of an extension in the built-in order, for one that goes with
// a song: a format of the table or .txt; the table's formats that the order
// does not name come after it.
int32_t place_by_default(Span ext, const char *base) {
  const bool txt = equal_nocase(ext, Span{".txt", 4});
  if (!txt && zolrc_format_of_name(base) < 0) return -1;
  for (int32_t i = 0; i < kDefaultCount; ++i) {
    if (equal_nocase(ext, Span{kDefaultOrder[i], strlen(kDefaultOrder[i])})) return i;
  }
  return kDefaultCount;
}

// A candidate's rank; smaller is better, the listing's order last.
struct Key {
  int32_t format;  // place of its extension in the order
  int language;    // 0 in the host's language, 1 without a language part, 2 another
  int folder;      // 0 beside the song, 1 in Lyrics/
  int other_case;  // 0 when its name is the song's exactly
  int32_t index;
};

bool operator<(const Key &a, const Key &b) {
  if (a.format != b.format) return a.format < b.format;
  if (a.language != b.language) return a.language < b.language;
  if (a.folder != b.folder) return a.folder < b.folder;
  if (a.other_case != b.other_case) return a.other_case < b.other_case;
  return a.index < b.index;
}

struct Ranking {
  Span song;               // the song's name less its extension
  const char *lang;        // null when the host prefers none
  const char *extensions;  // null: the built-in order
  const char *const *names;
};

// The key of names[index], or false when it does not go with the song.
bool key_of(const Ranking &r, int32_t index, Key *key) {
  const char *name = r.names[index];
  if (!name) return false;
  key->folder = 0;
  if (strncmp(name, "Lyrics/", 7) == 0 || strncmp(name, "lyrics/", 7) == 0) {
    name += 7;
    key->folder = 1;
  }
  if (strchr(name, '/')) return false;
  const size_t n = strlen(name);
  const size_t stem_n = stem_length(name, n);
  if (stem_n == n) return false;  // no extension
  const Span ext{name + stem_n, n - stem_n};
  key->format = r.extensions ? place_in_list(ext, r.extensions) : place_by_default(ext, name);
  if (key->format < 0) return false;
  Span stem{name, stem_n};
  if (equal_nocase(stem, r.song)) {
    key->language = 1;
  } else {
    const size_t lang_at = stem_length(name, stem_n);
    if (lang_at == stem_n) return false;
    const Span tag{name + lang_at + 1, stem_n - lang_at - 1};
    stem.n = lang_at;
    if (!language_tag(tag) || !equal_nocase(stem, r.song)) return false;
    key->language = r.lang && in_language(tag, r.lang) ? 0 : 2;
  }
  key->other_case = equal_exact(stem, r.song) ? 0 : 1;
  key->index = index;
  return true;
}

int32_t rank(const char *song_name, const char *const *names, int32_t count, int32_t *order, const char *lang,
             const char *extensions) {
  if (!song_name || !names || !order || count < 0) return -1;
  const char *slash = strrchr(song_name, '/');
  const char *base = slash ? slash + 1 : song_name;
  const size_t n = strlen(base);
  Ranking r{{base, stem_length(base, n)}, lang && *lang ? lang : nullptr, extensions, names};
  if (r.song.n == 0) return 0;
  int32_t found = 0;
  Key key;
  for (int32_t i = 0; i < count; ++i) {
    if (key_of(r, i, &key)) order[found++] = i;
  }
  // Keys are made again for each comparison: nothing is stored, and each is
  // a few bytes' work. The index ends every key, so the order is total and
  // the sort, though not stable itself, gives the listing's order to ties.
  std::sort(order, order + found, [&r](int32_t a, int32_t b) {
    Key ka, kb;
    key_of(r, a, &ka);
    key_of(r, b, &kb);
    return ka < kb;
  });
  return found;
}

// The names in the folder `dir` that may go with a song named `song` (its
// first bytes tested cheaply), each after `prefix`, added to `out`. 0, or
// the errno of the failure (ENOMEM when memory runs out).
int list_folder(const char *dir, const char *prefix, Span song, StringList &out) {
  DIR *d = opendir(dir);
  if (!d) return errno ? errno : EIO;  // opendir sets it, ENOMEM included
  const size_t prefix_n = strlen(prefix);
  int err = 0;
  for (;;) {
    errno = 0;
    const struct dirent *e = readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    const size_t n = strlen(e->d_name);
    if (n <= song.n || !equal_nocase(Span{e->d_name, song.n}, song)) continue;
    char *copy = static_cast<char *>(malloc(prefix_n + n + 1));
    if (!copy || !list_push(out, copy)) {
      free(copy);
      err = ENOMEM;
      break;
    }
    memcpy(copy, prefix, prefix_n);
    memcpy(copy + prefix_n, e->d_name, n + 1);
  }
  closedir(d);
  return err;
}

// `n` bytes of `dir` then `name`, in a new string; null when memory runs out.
char *joined(const char *dir, size_t n, const char *name) {
  const size_t name_n = strlen(name);
  char *p = static_cast<char *>(malloc(n + name_n + 1));
  if (p) {
    memcpy(p, dir, n);
    memcpy(p + n, name, name_n + 1);
  }
  return p;
}

// The best lyrics file of the song at song_path: its path's length, 0 for
// none, -1 with the error set.
int32_t find(const char *song_path, char *out, size_t size) {
  if (!song_path) {
    set_error_fmt("null path");
    return -1;
  }
  if (!out && size > 0) {
    set_error_fmt("null buffer");
    return -1;
  }
  if (size) out[0] = '\0';
  const char *slash = strrchr(song_path, '/');
  const size_t dir_n = slash ? static_cast<size_t>(slash - song_path + 1) : 0;  // with its '/'
  const char *base = song_path + dir_n;
  const Span song{base, stem_length(base, strlen(base))};
  if (song.n == 0) return 0;
  StringList names{};
  int32_t *order = nullptr;
  int32_t result = 0;
  char *folder = dir_n ? joined(song_path, dir_n, "") : joined(".", 1, "");
  int err = folder ? list_folder(folder, "", song, names) : ENOMEM;
  // A Lyrics folder may be missing or unreadable: only the song's own folder
  // decides whether the search could be made.
  for (const char *sub : {"Lyrics", "lyrics"}) {
    if (err) break;
    char *dir = joined(song_path, dir_n, sub);
    const int sub_err = dir ? list_folder(dir, sub[0] == 'L' ? "Lyrics/" : "lyrics/", song, names) : ENOMEM;
    if (sub_err == ENOMEM) err = ENOMEM;
    free(dir);
  }
  if (!err) {
    // Byte order, so that equal ranks do not hang on the order in which a
    // file system lists its entries.
    std::sort(names.items, names.items + names.count, [](const char *a, const char *b) { return strcmp(a, b) < 0; });
    order = static_cast<int32_t *>(malloc(sizeof(int32_t) * static_cast<size_t>(names.count ? names.count : 1)));
    if (!order) err = ENOMEM;
  }
  const int32_t found = err ? 0 : rank(base, names.items, names.count, order, nullptr, nullptr);
  const char *unseen = nullptr;  // a name that could not be looked at
  for (int32_t i = 0; i < found; ++i) {
    // A lyrics file given as the song is not its own lyrics.
    if (strcmp(names.items[order[i]], base) == 0) continue;
    char *path = joined(song_path, dir_n, names.items[order[i]]);
    if (!path) {
      err = ENOMEM;
      break;
    }
    struct stat st;
    const size_t n = strlen(path);
    // A folder or a link to nothing that happens to be named so is passed
    // over; a name that cannot be looked at fails the search, which could
    // not tell what goes with the song.
    const bool looked = stat(path, &st) == 0;
    if (!looked && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
      err = errno;
      unseen = names.items[order[i]];
      free(path);
      break;
    }
    const bool file = looked && S_ISREG(st.st_mode);
    if (file) {
      result = static_cast<int32_t>(n);
      if (n < size) memcpy(out, path, n + 1);
    }
    free(path);
    if (file) break;
  }
  if (err == ENOMEM) {
    set_error_fmt("out of memory");
  } else if (err && unseen) {
    set_error_fmt("cannot look at %s: %s", unseen, strerror(err));
  } else if (err) {
    set_error_fmt("cannot read the folder %s: %s", folder, strerror(err));
  }
  free(order);
  free(folder);
  string_list_free(names);
  return err ? -1 : result;
}

}  // namespace

}  // namespace zolrc

extern "C" ZOLRC_API int32_t zolrc_lyrics_rank(const char *song_name, const char *const *names, int32_t count,
                                               int32_t *order, const char *lang) noexcept {
  return zolrc::rank(song_name, names, count, order, lang, nullptr);
}

extern "C" ZOLRC_API int32_t zolrc_lyrics_rank_by(const char *song_name, const char *const *names, int32_t count,
                                                  int32_t *order, const char *lang, const char *extensions) noexcept {
  return zolrc::rank(song_name, names, count, order, lang, extensions);
}

extern "C" ZOLRC_API int32_t zolrc_lyrics_find(const char *song_path, char *out, size_t size) noexcept {
  return zolrc::find(song_path, out, size);
}
