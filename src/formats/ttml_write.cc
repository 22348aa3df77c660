// A result written as TTML, in the form Apple's syllable-timed lyrics and
// the players that read them use: zolrc_result_ttml. (ttml_read.cc reads it.)
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "formats.h"
#include "store.h"
#include "string_map.h"
#include "times.h"
#include "ttml.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

namespace {

struct Out {
  Chars c;
  bool failed = false;
  void put(const char *s, size_t n) { failed = failed || !chars_append(c, s, n); }
  void put(const char *s) { put(s, strlen(s)); }
};

// Whether s is UTF-8 that XML can carry: no control character but tab, LF
// and CR, no U+FFFE or U+FFFF, no surrogate.
bool xml_text(const char *s) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  while (*p) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++p;
      continue;
    }
    const int n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (n < 0) return false;
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[k] & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return false;
    p += n + 1;
  }
  return true;
}

// Text or an attribute value, escaped. What XML would normalize away (CR
// anywhere, tab and LF in attributes) goes as a character reference.
void put_escaped(Out &o, const char *s, size_t n, bool attribute) {
  const char *from = s;
  for (const char *p = s; p < s + n; ++p) {
    const char *ref = nullptr;
    switch (*p) {
      case '&': ref = "&amp;"; break;
      case '<': ref = "&lt;"; break;
      case '>': ref = "&gt;"; break;
      case '"': ref = attribute ? "&quot;" : nullptr; break;
      case '\r': ref = "&#13;"; break;
      case '\t': ref = attribute ? "&#9;" : nullptr; break;
      case '\n': ref = attribute ? "&#10;" : nullptr; break;
      default: break;
    }
    if (!ref) continue;
    o.put(from, static_cast<size_t>(p - from));
    o.put(ref);
    from = p + 1;
  }
  o.put(from, static_cast<size_t>(s + n - from));
}

void put_escaped(Out &o, const char *s, bool attribute = false) { put_escaped(o, s, strlen(s), attribute); }

void put_attribute(Out &o, const char *name, const char *value) {
  o.put(" ");
  o.put(name);
  o.put("=\"");
  put_escaped(o, value, true);
  o.put("\"");
}

// HH:MM:SS.mmm, by hand (a document has two a word). Requires 0 <= ms.
void put_time(Out &o, const char *name, int32_t ms) {
  char t[40], *w = t;
  *w++ = ' ';
  for (const char *n = name; *n;) *w++ = *n++;
  *w++ = '=';
  *w++ = '"';
  char hours[12];
  int k = 0;
  for (int32_t h = ms / 3600000; h > 0 || k < 2; h /= 10) hours[k++] = static_cast<char>('0' + h % 10);
  while (k > 0) *w++ = hours[--k];
  const int32_t parts[3] = {ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
  *w++ = ':';
  *w++ = static_cast<char>('0' + parts[0] / 10), *w++ = static_cast<char>('0' + parts[0] % 10);
  *w++ = ':';
  *w++ = static_cast<char>('0' + parts[1] / 10), *w++ = static_cast<char>('0' + parts[1] % 10);
  *w++ = '.';
  *w++ = static_cast<char>('0' + parts[2] / 100), *w++ = static_cast<char>('0' + parts[2] / 10 % 10);
  *w++ = static_cast<char>('0' + parts[2] % 10);
  *w++ = '"';
  o.put(t, static_cast<size_t>(w - t));
}

// A line's text: a span for each of its words, with its begin and its end
// (the line's, for a last word without one of its own), since readers drop
// a span without an end; an empty word that the end of the span before it
// gives back on reading is left out. What precedes the first stamp is text,
// unless it is the only word: then only a span can carry its end. A line of
// no word writes no span (a closing stamp alone ends nothing). Spaces after
// a word stand outside its span, as Apple's files have them.
void put_words(Out &o, int32_t i) {
  const TextWords *tw = line_words(i);
  if (!tw) return put_escaped(o, line_plain_text(i));
  const int32_t n = tw->count;
  bool after_span = false;  // the word before was written as a span
  for (int32_t w = 0; w < n; ++w) {
    const char *text = word_text(i, w);
    const size_t len = strlen(text);
    if (w == 0 && tw->lead && n > 1) {
      put_escaped(o, text, len, false);
      continue;
    }
    // An empty word up to the next one, after a span that starts no later:
    // that span's end is its start, and reads back as it.
    const int32_t start = word_start_ms(i, w);
    const bool gap = len == 0 && after_span && w + 1 < n && start >= word_start_ms(i, w - 1) &&
                     start < word_start_ms(i, w + 1);
    after_span = !gap;
    if (gap) continue;
    size_t kept = len;
    while (w + 1 < n && kept > 0 && text[kept - 1] == ' ') --kept;
    o.put("<span");
    put_time(o, "begin", start);
    put_time(o, "end", word_end_ms(i, w));
    o.put(">");
    put_escaped(o, text, kept, false);
    o.put("</span>");
    o.put(text + kept, len - kept);
  }
}

// The lines that go with line i, in order: after a main line, up to the
// next main line; after another line, those right after it.
template <typename F>
void for_each_child(int32_t i, F f) {
  const bool main = zolrc_line_role(i) == ZOLRC_ROLE_MAIN;
  for (int32_t k = i + 1; k < g_lines.count && zolrc_line_role(k) != ZOLRC_ROLE_MAIN; ++k) {
    if (zolrc_line_parent(k) == i)
      f(k);
    else if (!main)
      break;
  }
}

bool is_translation(int32_t k) {
  const int32_t role = zolrc_line_role(k);
  return role == ZOLRC_ROLE_TRANSLATION || role == ZOLRC_ROLE_ROMANIZATION;
}

// Whether the translations of main line m and of its background lines go
// inline: when one of them has a voice, which a head text cannot carry.
bool inline_group(int32_t m) {
  bool voiced = false;
  for (int32_t k = m + 1; k < g_lines.count && zolrc_line_role(k) != ZOLRC_ROLE_MAIN; ++k)
    voiced = voiced || (is_translation(k) && zolrc_line_voice(k));
  return voiced;
}

void put_inline_translations(Out &o, int32_t parent) {
  for_each_child(parent, [&](int32_t k) {
    if (!is_translation(k)) return;
    o.put("<span");
    put_attribute(o, "ttm:role", zolrc_line_role(k) == ZOLRC_ROLE_TRANSLATION ? "x-translation" : "x-roman");
    if (zolrc_line_lang(k)) put_attribute(o, "xml:lang", zolrc_line_lang(k));
    if (zolrc_line_voice(k)) put_attribute(o, "ttm:agent", zolrc_line_voice(k));
    o.put(">");
    put_words(o, k);
    o.put("</span>");
  });
}

// A translation or romanization as head/metadata/iTunesMetadata holds it.
struct HeadItem {
  int32_t rank;  // among the translations and romanizations of its parent
  int32_t role;
  int32_t lang;  // 0 for none, else by first use
  int32_t line;
};

int item_cmp(const void *a, const void *b) {
  const HeadItem &x = *static_cast<const HeadItem *>(a), &y = *static_cast<const HeadItem *>(b);
  if (x.rank != y.rank) return x.rank < y.rank ? -1 : 1;
  if (x.role != y.role) return x.role < y.role ? -1 : 1;
  if (x.lang != y.lang) return x.lang < y.lang ? -1 : 1;
  return x.line < y.line ? -1 : x.line > y.line;
}

// The translations and romanizations of every group that is not inline,
// keyed by their main line. Sorted by rank first, so that reading them in
// document order keeps each line's own order; then one element per kind
// and language.
bool put_head_translations(Out &o, const uint8_t *inline_main) {
  const int32_t n = g_lines.count;
  const size_t un = static_cast<size_t>(n);
  // Per line: its main line's number, its rank among its parent's, and for
  // a background line its place among its main line's.
  int32_t *main_no = static_cast<int32_t *>(malloc(3 * un * sizeof(int32_t) + un * sizeof(HeadItem) + 1));
  if (!main_no) return false;
  int32_t *count = main_no + n, *bgk = count + n;
  HeadItem *items = reinterpret_cast<HeadItem *>(bgk + n);
  StringMap langs;
  if (!map_init(langs, un)) {
    free(main_no);
    return false;
  }
  int32_t m = -1, main_line = -1, bgs = 0, items_n = 0, lang_ids = 0;
  for (int32_t k = 0; k < n; ++k) {
    count[k] = bgk[k] = 0;
    if (zolrc_line_role(k) == ZOLRC_ROLE_MAIN) ++m, main_line = k, bgs = 0;
    main_no[k] = m;
    if (zolrc_line_role(k) == ZOLRC_ROLE_BACKGROUND) bgk[k] = bgs++;
    if (!is_translation(k) || inline_main[main_line]) continue;
    HeadItem &it = items[items_n++];
    it.rank = count[zolrc_line_parent(k)]++;
    it.role = zolrc_line_role(k);
    it.line = k;
    it.lang = 0;
    if (const char *lang = zolrc_line_lang(k)) {
      const uint32_t s = map_slot(langs, lang);
      if (!langs.keys[s]) langs.keys[s] = lang, langs.values[s] = ++lang_ids;
      it.lang = langs.values[s];
    }
  }
  map_free(langs);
  qsort(items, static_cast<size_t>(items_n), sizeof(HeadItem), item_cmp);
  if (items_n > 0) o.put("<iTunesMetadata xmlns=\"http://music.apple.com/lyric-ttml-internal\">");
  for (int32_t a = 0; a < items_n;) {
    const HeadItem &g = items[a];
    const bool tr = g.role == ZOLRC_ROLE_TRANSLATION;
    o.put(tr ? "<translations><translation" : "<transliterations><transliteration");
    if (const char *lang = zolrc_line_lang(g.line)) put_attribute(o, "xml:lang", lang);
    o.put(">");
    int32_t b = a;
    for (; b < items_n && items[b].rank == g.rank && items[b].role == g.role && items[b].lang == g.lang; ++b) {
      const int32_t t = items[b].line, parent = zolrc_line_parent(t);
      char key[24];
      snprintf(key, sizeof key, "L%d", static_cast<int>(main_no[t] + 1));
      o.put("<text");
      put_attribute(o, "for", key);
      o.put(">");
      if (zolrc_line_role(parent) == ZOLRC_ROLE_BACKGROUND) {
        // A background line's: the k-th x-bg span of its main line's text.
        for (int32_t e = 0; e < bgk[parent]; ++e) o.put("<span ttm:role=\"x-bg\"></span>");
        o.put("<span ttm:role=\"x-bg\">");
        put_words(o, t);
        o.put("</span>");
      } else {
        put_words(o, t);
      }
      o.put("</text>");
    }
    o.put(tr ? "</translation></translations>" : "</transliteration></transliterations>");
    a = b;
  }
  if (items_n > 0) o.put("</iTunesMetadata>");
  free(main_no);
  return true;
}

// ar's artists among the other tags, as a file with several artists reads:
// tags "artists:NAME" that '/' joins to ar, taken in order. A tag whose NAME
// holds a ':' may also be an amll key that starts with "artists:"
// ("artists:x" with the value y is "artists:x:y"); such a tag is taken only
// with `colon_names`, and where it fits.
struct ArtistTags {
  const char *ar;
  size_t n;
  bool colon_names;
  size_t at = 0;
  int32_t count = 0;
  bool failed = false;  // a tag that can only be an artist does not fit

  // Whether `tag` is the next of ar's artists.
  bool take(const char *tag) {
    if (strncmp(tag, "artists:", 8) != 0) return false;
    const char *name = tag + 8;
    const bool colon = strchr(name, ':') != nullptr;
    if (colon && !colon_names) return false;
    const size_t len = strlen(name);
    size_t from = at;
    bool fits = len > 0 && (count == 0 || (from < n && ar[from++] == '/')) && len <= n - from &&
                memcmp(ar + from, name, len) == 0 && (from + len == n || ar[from + len] == '/');
    if (!fits) {
      failed = failed || !colon;
      return false;
    }
    at = from + len;
    ++count;
    return true;
  }
};

// The way of taking ar's artists from the other tags that takes all of ar
// (with names that hold a ':' first, then without), so that they are
// written each, where they stand, and ar itself is not; false for none.
bool artists_in_tags(bool *colon_names) {
  if (!g_ar) return false;
  for (int pass = 0; pass < 2; ++pass) {
    const bool colons = pass == 0;
    ArtistTags m{g_ar, strlen(g_ar), colons};
    for (int32_t t = 0; t < g_other_tags.count; ++t) m.take(g_other_tags.items[t]);
    if (!m.failed && m.count >= 2 && m.at == m.n) return *colon_names = colons, true;
  }
  return false;
}

char *write_ttml(uint32_t flags) {
  const int32_t n = g_lines.count;
  bool words = false;
  for (int32_t i = 0; i < n; ++i) {
    if (g_lines.items[i].start_ms < 0) return nullptr;  // TTML has no time before 0
    for (int32_t w = 0; w < line_word_count(i); ++w) {
      if (word_start_ms(i, w) < 0 || word_end_ms(i, w) < 0) return nullptr;
    }
    const TextWords *tw = line_words(i);
    if (tw && tw->has_close && tw->close_ms < 0) return nullptr;
    if (!xml_text(g_lines.items[i].text) || (zolrc_line_lang(i) && !xml_text(zolrc_line_lang(i)))) return nullptr;
    words = words || line_word_count(i) > 0;
  }
  for (int32_t v = 0; v < g_voices.count; ++v) {
    const Voice &voice = g_voices.items[v];
    if (!xml_text(voice.id) || (voice.name && !xml_text(voice.name)) || (voice.type && !xml_text(voice.type))) return nullptr;
  }
  if ((g_ti && !xml_text(g_ti)) || (g_ar && !xml_text(g_ar)) || (g_al && !xml_text(g_al))) return nullptr;
  for (int32_t t = 0; t < g_other_tags.count; ++t) {
    if (!xml_text(g_other_tags.items[t])) return nullptr;
  }
  Out o;
  o.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\""
        " xmlns:itunes=\"http://music.apple.com/lyric-ttml-internal\" xmlns:amll=\"http://www.example.com/ns/amll\"");
  o.put(words ? " itunes:timing=\"Word\">\n" : " itunes:timing=\"Line\">\n");
  o.put("<head>\n<metadata>\n");
  // An empty value reads back as none (amll's meta and ttm:title with
  // nothing in them say nothing), so it is not written.
  const char *const ti = g_ti && g_ti[0] ? g_ti : nullptr;
  const char *const ar = g_ar && g_ar[0] ? g_ar : nullptr;
  const char *const al = g_al && g_al[0] ? g_al : nullptr;
  // ttm:title, as players read it; its text reads back trimmed, so a title
  // with blanks at an end goes as amll's musicName, an attribute that keeps them.
  const size_t ti_len = ti ? strlen(ti) : 0;
  const bool ti_padded = ti_len > 0 && (is_space(ti[0]) || is_space(ti[ti_len - 1]));
  if (ti && !ti_padded) {
    o.put("<ttm:title>");
    put_escaped(o, ti);
    o.put("</ttm:title>\n");
  }
  for (int32_t v = 0; v < g_voices.count; ++v) {
    const Voice &voice = g_voices.items[v];
    // TTML requires a type; a voice that has none is a singer.
    o.put("<ttm:agent");
    put_attribute(o, "type", voice.type ? voice.type : "person");
    put_attribute(o, "xml:id", voice.id);
    o.put(">");
    if (voice.name) {
      o.put("<ttm:name>");
      put_escaped(o, voice.name);
      o.put("</ttm:name>");
    }
    o.put("</ttm:agent>\n");
  }
  auto meta = [&](const char *key, size_t key_len, const char *value) {
    o.put("<amll:meta key=\"");
    put_escaped(o, key, key_len, true);
    o.put("\"");
    put_attribute(o, "value", value);
    o.put("/>\n");
  };
  bool colon_names = false;
  const bool artists = artists_in_tags(&colon_names);
  ArtistTags artist_tags{g_ar, g_ar ? strlen(g_ar) : 0, colon_names};
  if (ti && ti_padded) meta("musicName", 9, ti);
  if (ar && !artists) meta("artists", 7, ar);
  if (al) meta("album", 5, al);
  // Other tags of the form key:value, as amll's metadata, which reads back
  // as key ':' value: ar's artists as such, the others split at the first
  // colon that leaves a value and a key that reads back as an other tag. A
  // later title or album does, after ti and al; an artist would join ar.
  for (int32_t t = 0; t < g_other_tags.count; ++t) {
    const char *tag = g_other_tags.items[t];
    if (artists && artist_tags.take(tag)) {
      meta("artists", 7, tag + 8);
      continue;
    }
    for (const char *colon = strchr(tag, ':'); colon && colon[1]; colon = strchr(colon + 1, ':')) {
      const size_t k = static_cast<size_t>(colon - tag);
      const bool reserved = (k == 9 && memcmp(tag, "musicName", 9) == 0 && !ti) ||
                            (k == 7 && memcmp(tag, "artists", 7) == 0) ||
                            (k == 5 && memcmp(tag, "album", 5) == 0 && !al);
      if (reserved) continue;
      meta(tag, k, colon + 1);
      break;
    }
  }
  // Which groups keep their translations inline, per main line: all of them
  // when asked, for readers that know only that form.
  const bool all_inline = (flags & ZOLRC_TTML_INLINE) != 0;
  uint8_t *inline_main = static_cast<uint8_t *>(calloc(static_cast<size_t>(n) + 1, 1));
  if (!inline_main) o.failed = true;
  for (int32_t i = 0; inline_main && i < n; ++i)
    inline_main[i] = zolrc_line_role(i) == ZOLRC_ROLE_MAIN && (all_inline || inline_group(i));
  if (inline_main && !put_head_translations(o, inline_main)) o.failed = true;
  o.put("</metadata>\n</head>\n<body>\n<div>\n");
  int32_t main_number = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (zolrc_line_role(i) != ZOLRC_ROLE_MAIN) continue;
    const bool inline_tr = inline_main && inline_main[i];
    o.put("<p");
    put_time(o, "begin", g_lines.items[i].start_ms);
    put_time(o, "end", line_end_ms(i));
    char key[24];
    snprintf(key, sizeof key, "L%d", static_cast<int>(++main_number));
    put_attribute(o, "itunes:key", key);
    if (zolrc_line_voice(i)) put_attribute(o, "ttm:agent", zolrc_line_voice(i));
    o.put(">");
    put_words(o, i);
    if (inline_tr) put_inline_translations(o, i);
    for_each_child(i, [&](int32_t b) {
      if (zolrc_line_role(b) != ZOLRC_ROLE_BACKGROUND) return;
      o.put("<span ttm:role=\"x-bg\"");
      put_time(o, "begin", g_lines.items[b].start_ms);
      put_time(o, "end", line_end_ms(b));
      if (zolrc_line_voice(b)) put_attribute(o, "ttm:agent", zolrc_line_voice(b));
      o.put(">");
      put_words(o, b);
      if (inline_tr) put_inline_translations(o, b);
      o.put("</span>");
    });
    o.put("</p>\n");
  }
  free(inline_main);
  o.put("</div>\n</body>\n</tt>\n");
  o.put("", 1);
  if (o.failed) {
    free(o.c.data);
    return nullptr;
  }
  return o.c.data;
}

}  // namespace

}  // namespace zolrc

char *zolrc::write_ttml_text(uint32_t flags) { return write_ttml(flags); }

extern "C" ZOLRC_API const char *zolrc_result_ttml(uint32_t flags) noexcept {
  return zolrc::result_in(ZOLRC_FORMAT_TTML, flags);
}
