// Kugou's KRC, as it is once decrypted: a line stamp [START,DURATION], then
// words <OFFSET,DURATION,X>TEXT, OFFSET from the line's start, X meaning
// nothing to a player. A [language:BASE64] tag holds JSON with the
// translations (type 1, a line per timed line) and romanizations (type 0,
// a string per word) of the file's timed lines. The encrypted container is
// refused: zolrc never carries a service's keys.
#include <stdlib.h>
#include <string.h>
#include <yyjson.h>

#include "ascii.h"
#include "dialect.h"
#include "formats.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// ---- The language tag --------------------------------------------------

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 (blanks around it, padding optional) into out, which has room for
// n bytes; the bytes written, or -1 for a text that is not base64.
long base64_decode(const char *s, size_t n, char *out) {
  while (n > 0 && is_blank(*s)) ++s, --n;
  while (n > 0 && is_blank(s[n - 1])) --n;
  while (n > 0 && s[n - 1] == '=') --n;
  uint32_t bits = 0;
  int have = 0;
  long w = 0;
  for (size_t k = 0; k < n; ++k) {
    const int v = base64_value(s[k]);
    if (v < 0) return -1;
    bits = bits << 6 | static_cast<uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out[w++] = static_cast<char>(bits >> have & 0xFF);
    }
  }
  return have >= 6 ? -1 : w;  // a lone sixth of a byte is no base64
}

// The translations and romanizations a language tag gives.
struct Language {
  yyjson_doc *doc = nullptr;
  yyjson_val *items = nullptr;  // the content array
  int32_t tag = -1;             // the tag among the other tags, once met
  int32_t lines = 0;            // the lines it gave
};

// Whether a tag is [language:...], key in any case.
const char *language_value(const char *tag) {
  static const char kKey[] = "language:";
  for (size_t k = 0; k < sizeof kKey - 1; ++k) {
    if (ascii_lower(tag[k]) != kKey[k]) return nullptr;
  }
  return tag + sizeof kKey - 1;
}

// An item of the content array: its type (0 or 1, else -1) and entries.
int item_type(yyjson_val *item, yyjson_val **entries) {
  yyjson_val *type = yyjson_obj_get(item, "type");
  *entries = yyjson_obj_get(item, "lyricContent");
  if (!yyjson_is_int(type) || !yyjson_is_arr(*entries)) return -1;
  const int64_t t = yyjson_get_sint(type);
  return t == 0 || t == 1 ? static_cast<int>(t) : -1;
}

// Whether an entry gives a line: its strings joined are neither empty nor "//".
bool entry_gives_line(yyjson_val *entry) {
  char joined[3] = {};
  size_t total = 0, k, max;
  yyjson_val *s;
  yyjson_arr_foreach(entry, k, max, s) {
    if (!yyjson_is_str(s)) continue;
    const size_t n = until_nul(yyjson_get_str(s), yyjson_get_len(s));
    for (size_t c = 0; c < n && total + c < 2; ++c) joined[total + c] = yyjson_get_str(s)[c];
    total += n;
  }
  return total > 0 && !(total == 2 && strcmp(joined, "//") == 0);
}

struct Found {
  const char *value;
  bool seen;
};

void first_language(void *arg, const char *tag) {
  Found &f = *static_cast<Found *>(arg);
  if (f.seen) return;
  if (const char *v = language_value(tag)) f.value = v, f.seen = true;
}

// The first [language:] tag of the file, decoded: the room its lines need in
// *lines and *bytes. False only when memory runs out; a tag that does not
// decode is left as a tag, with a warning.
bool read_language(const char *text, size_t len, Language *out, int32_t *lines, size_t *bytes) {
  *lines = 0;
  *bytes = 0;
  LineCursor cursor{text, len};
  SourceLine l;
  char *buf = nullptr;
  size_t buf_size = 0;
  Found found{nullptr, false};
  while (!found.seen && cursor.next(&l)) {
    // A line the reading takes for a timed line holds no tag; any other
    // that opens with '[' may be a tag line, "[20[00:01.00][language:...]"
    // too, as the reading has it.
    size_t i = 0;
    int32_t start = 0, dur = 0;
    bool fits = true;
    if (l.n < 3 || l.p[0] != '[' || read_pair(l.p, l.n, &i, '[', ']', &start, &dur, &fits)) continue;
    if (l.n + 1 > buf_size) {
      free(buf);
      buf_size = l.n + 1;
      buf = static_cast<char *>(malloc(buf_size));
      if (!buf) return false;
    }
    size_t used = 0;
    tag_line(l, buf, &used, first_language, &found);
  }
  bool ok = true;
  if (found.seen) {
    const size_t n = strlen(found.value);
    char *json = static_cast<char *>(malloc(n + 1));
    const long decoded = json ? base64_decode(found.value, n, json) : -1;
    yyjson_read_err err{};
    yyjson_doc *doc = decoded >= 0 ? yyjson_read_opts(json, static_cast<size_t>(decoded),
                                                      YYJSON_READ_ALLOW_INVALID_UNICODE, nullptr, &err)
                                   : nullptr;
    yyjson_val *items = yyjson_obj_get(yyjson_doc_get_root(doc), "content");
    if (!json || err.code == YYJSON_READ_ERROR_MEMORY_ALLOCATION) {
      ok = false;
    } else if (!yyjson_is_arr(items)) {
      warn_fmt("krc: [language:] does not decode; kept as a tag");
    } else {
      out->doc = doc;
      out->items = items;
      doc = nullptr;
      // A line per entry at most, each string a word of two stamps.
      size_t k, max, e, emax, s, smax;
      yyjson_val *item, *entry, *str;
      int64_t count = 0;
      yyjson_arr_foreach(items, k, max, item) {
        yyjson_val *entries = nullptr;
        if (item_type(item, &entries) < 0) continue;
        yyjson_arr_foreach(entries, e, emax, entry) {
          ++count;
          size_t strings = 0, text_bytes = 0;
          yyjson_arr_foreach(entry, s, smax, str) {
            if (!yyjson_is_str(str)) continue;
            ++strings;
            text_bytes += yyjson_get_len(str);
          }
          *bytes += stamped_size(strings, text_bytes);
        }
      }
      if (count > INT32_MAX / 2) ok = false;
      *lines = static_cast<int32_t>(count);
    }
    yyjson_doc_free(doc);
    free(json);
  }
  free(buf);
  return ok;
}

// The reading's own state: the language tag, and the lines read so far.
struct Krc {
  Language language;
  List<Piece, 64> words{};  // the word times of the line just read
  int32_t timed = 0;        // the timed lines before it
};

// The first language tag, when it decoded, is kept in its place among the
// other tags until the lines are read: a tag that gave no line stays one.
bool own_tag(DialectReading &r, const char *tag, bool *ok) {
  *ok = true;
  Language &language = static_cast<Krc *>(r.own)->language;
  if (language.tag >= 0 || !language.items || !language_value(tag)) return false;
  *ok = list_push(g_other_tags, tag);
  language.tag = g_other_tags.count - 1;
  return true;
}

// The entry of timed line `index` in an item's entries, or null.
yyjson_val *entry_of(yyjson_val *entries, int32_t index) {
  yyjson_val *entry = yyjson_arr_get(entries, static_cast<size_t>(index));
  return yyjson_is_arr(entry) ? entry : nullptr;
}

// The lines of the language tag that go with timed line `index` (seq
// `parent`), whose word times are `words`.
void add_language_lines(DialectReading &r, Language &language, int32_t index, int32_t parent,
                        const List<Piece, 64> &words, size_t number) {
  size_t k, max;
  yyjson_val *item;
  yyjson_arr_foreach(language.items, k, max, item) {
    yyjson_val *entries = nullptr;
    const int type = item_type(item, &entries);
    yyjson_val *entry = type < 0 ? nullptr : entry_of(entries, index);
    if (!entry || !entry_gives_line(entry)) continue;
    r.pieces.count = 0;
    size_t strings = 0, s, smax;
    yyjson_val *str;
    yyjson_arr_foreach(entry, s, smax, str) strings += yyjson_is_str(str);
    // A romanization has a string per word; otherwise its strings are joined.
    const bool timed = type == 0 && strings == static_cast<size_t>(words.count);
    if (type == 0 && !timed)
      warn_fmt("krc: the romanization of the line at line %zu has %zu strings for %d words; joined", number, strings,
               static_cast<int>(words.count));
    size_t w = 0;
    yyjson_arr_foreach(entry, s, smax, str) {
      if (!yyjson_is_str(str)) continue;
      const char *text = yyjson_get_str(str);
      const size_t len = until_nul(text, yyjson_get_len(str));
      Piece piece{text, len, 0, 0, r.pieces.count ? kJoinPiece : kLeadPiece, false};
      // Decoded text, which the count of the file's bytes did not see.
      r.any_less = r.any_less || memchr(piece.text, '<', piece.len);
      if (timed) {
        piece = words.items[w++];
        piece.text = text;
        piece.len = len;
      }
      if (!list_push(r.pieces, piece)) return void(r.failed = true);
    }
    if (dialect_add_child(r, parent, type == 1 ? ZOLRC_ROLE_TRANSLATION : ZOLRC_ROLE_ROMANIZATION) < 0) return;
    ++language.lines;
  }
}

// A timed line, with the lines the language tag gives it; false for any
// other line.
bool read_line(DialectReading &r, const SourceLine &l) {
  Krc &krc = *static_cast<Krc *>(r.own);
  size_t i = 0;
  int32_t start = 0, dur = 0;
  bool fits = true;
  if (!read_pair(l.p, l.n, &i, '[', ']', &start, &dur, &fits)) return false;
  if (!read_triple_words(r, l, i, '<', '>', start) || !fits) {
    if (!r.failed) dialect_skip(r, l);
    return true;
  }
  const int32_t seq = dialect_add_line(r, LineShape{start, true, time_sum(start, dur)});
  if (seq >= 0 && krc.language.items) {
    // The line's words: its stamps, and text before the first, which is a
    // word of its own up to the first stamp.
    List<Piece, 64> &words = krc.words;
    words.count = 0;
    for (int32_t k = 0; k < r.pieces.count; ++k) {
      Piece p = r.pieces.items[k];
      if (p.kind == kLeadPiece) {
        if (k + 1 >= r.pieces.count) break;  // a line without stamps has no words
        // A lead that a NUL empties is no word of the line's, as the words
        // made of it have none for it.
        if (until_nul(p.text, p.len) == 0) continue;
        p = Piece{p.text, p.len, start, r.pieces.items[k + 1].start, kWordPiece, true};
      }
      if (p.kind == kWordPiece && !list_push(words, p)) r.failed = true;
    }
    if (!r.failed) add_language_lines(r, krc.language, krc.timed, seq, words, l.number);
  }
  ++krc.timed;
  return true;
}

}  // namespace

int parse_krc(const char *text, size_t len, uint32_t flags) {
  if (len >= 4 && memcmp(text, "krc1", 4) == 0) {
    empty_result();
    set_error_fmt("KRC: encrypted; decrypt it first");
    return kErrInvalid;
  }
  Krc krc;
  Language &language = krc.language;
  int32_t extra_lines = 0;
  size_t extra_bytes = 0;
  DialectReading r{};
  if (((flags & ZOLRC_PARSE_ROLES) && !read_language(text, len, &language, &extra_lines, &extra_bytes)) ||
      !dialect_begin(r, "krc", "KRC", flags, text, len, '<', extra_lines, extra_bytes)) {
    yyjson_doc_free(language.doc);
    return dialect_no_memory(r);
  }
  r.own_tag = own_tag;
  r.own = &krc;
  r.bracket_rule = false;  // KRC's translations are its roles; its brackets are text
  dialect_lines(r, text, len, 1, read_line);
  list_free(krc.words);
  if (language.lines > 0 && language.tag >= 0) {
    // The tag that gave lines is no other tag.
    List<const char *, 8> &tags = g_other_tags;
    memmove(tags.items + language.tag, tags.items + language.tag + 1,
            static_cast<size_t>(tags.count - language.tag - 1) * sizeof(char *));
    --tags.count;
  }
  const int status = dialect_done(r);
  yyjson_doc_free(language.doc);
  return status;
}

bool detect_krc(const char *text, size_t n) {
  return (n >= 4 && memcmp(text, "krc1", 4) == 0) || dialect_shape(text, n) == kShapeKrc;
}

// ---- Writing -------------------------------------------------------------

namespace {

bool triple_in(const char *text, size_t n) {
  size_t at = 0;
  int32_t a = 0, b = 0;
  bool fits = true;
  return next_stamp(text, n, 0, '<', &at, [&](size_t k) { return read_triple(text, n, &k, '<', '>', &a, &b, &fits); });
}

const TextForm kKrcText{false, triple_in};

void put_json_string(Writing &o, const char *s) {
  put_char(o, '"');
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') {
      put_char(o, '\\');
      put_char(o, static_cast<char>(c));
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      put(o, esc, 6);
    } else {
      put_char(o, static_cast<char>(c));
    }
  }
  put_char(o, '"');
}

// The k-th line of `role` that goes with main line m, or -1.
int32_t child(int32_t m, int32_t role, int32_t k) {
  for (int32_t c = m + 1; c < g_lines.count && zolrc_line_role(c) != ZOLRC_ROLE_MAIN; ++c) {
    if (zolrc_line_parent(c) == m && zolrc_line_role(c) == role && k-- == 0) return c;
  }
  return -1;
}

// The JSON of the language tag for the main lines `mains`: an item per
// layer of translations (type 1) and of romanizations (type 0), in the order
// the lines show them first, so that each main line's keep their order.
// Each line's translations and romanizations are listed once, by kind, so
// that a line with many of them costs no more than its lines.
void put_language_json(Writing &o, const int32_t *mains, int32_t n, List<OutWord, 32> &words, List<OutWord, 32> &own) {
  List<int32_t, 8> items{};  // 2 x layer + (romanization ? 1 : 0), in order
  // kids[kind][first[kind][k] ..  first[kind][k + 1]): main line k's lines of that kind.
  const size_t un = static_cast<size_t>(n);
  int32_t *block = static_cast<int32_t *>(malloc((2 * (un + 1) + 2 * static_cast<size_t>(g_lines.count)) * sizeof(int32_t) + 1));
  if (!block) {
    o.failed = true;
    return;
  }
  int32_t *first[2] = {block, block + un + 1};
  int32_t *kids[2] = {block + 2 * (un + 1), block + 2 * (un + 1) + g_lines.count};
  int32_t have[2] = {0, 0};  // layers of each kind in items so far
  int32_t count[2] = {0, 0};
  for (int32_t k = 0; k < n; ++k) {
    first[0][k] = count[0];
    first[1][k] = count[1];
    for (int32_t c = mains[k] + 1; c < g_lines.count && zolrc_line_role(c) != ZOLRC_ROLE_MAIN; ++c) {
      const int32_t role = zolrc_line_role(c);
      if (zolrc_line_parent(c) != mains[k] || role == ZOLRC_ROLE_BACKGROUND) continue;
      const int32_t kind = role == ZOLRC_ROLE_ROMANIZATION ? 1 : 0;
      const int32_t layer = count[kind] - first[kind][k];
      kids[kind][count[kind]++] = c;
      // Layers come 0, 1, 2, ... on every line: one not seen yet is the next.
      if (layer == have[kind]) {
        ++have[kind];
        if (!list_push(items, 2 * layer + kind)) o.failed = true;
      }
    }
  }
  first[0][n] = count[0];
  first[1][n] = count[1];
  put(o, "{\"content\":[");
  for (int32_t x = 0; x < items.count; ++x) {
    const bool romanization = items.items[x] % 2 == 1;
    const int32_t layer = items.items[x] / 2;
    if (x > 0) put_char(o, ',');
    put(o, romanization ? "{\"type\":0,\"lyricContent\":[" : "{\"type\":1,\"lyricContent\":[");
    for (int32_t k = 0; k < n; ++k) {
      if (k > 0) put_char(o, ',');
      put_char(o, '[');
      const int32_t kind = romanization ? 1 : 0;
      const int32_t c = first[kind][k] + layer < first[kind][k + 1] ? kids[kind][first[kind][k] + layer] : -1;
      if (c >= 0) {
        // A romanization keeps its words when it has one per word of its line.
        if (!out_words(mains[k], true, words) || !out_words(c, true, own)) o.failed = true;
        if (romanization && own.count > 0 && own.count == words.count) {
          for (int32_t w = 0; w < own.count; ++w) {
            if (w > 0) put_char(o, ',');
            put_json_string(o, own.items[w].text);
          }
        } else {
          put_json_string(o, line_plain_text(c));
        }
      }
      put_char(o, ']');
    }
    put(o, "]}");
  }
  list_free(items);
  free(block);
  put(o, "],\"version\":1}");
}

void put_base64(Writing &o, const char *s, size_t n) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t k = 0; k < n; k += 3) {
    const uint32_t b0 = static_cast<unsigned char>(s[k]);
    const uint32_t b1 = k + 1 < n ? static_cast<unsigned char>(s[k + 1]) : 0;
    const uint32_t b2 = k + 2 < n ? static_cast<unsigned char>(s[k + 2]) : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    const char quad[4] = {kDigits[v >> 18], kDigits[v >> 12 & 63], k + 1 < n ? kDigits[v >> 6 & 63] : '=',
                          k + 2 < n ? kDigits[v & 63] : '='};
    put(o, quad, 4);
  }
}

void write_line(Writing &o, int32_t i, List<OutWord, 32> &words) {
  const int32_t start = g_lines.items[i].start_ms;
  put_line_stamp(o, i);
  if (!out_words(i, true, words)) o.failed = true;
  if (words.count == 0) put_text(o, kKrcText, line_plain_text(i), nullptr, nullptr);
  for (int32_t k = 0; k < words.count; ++k) {
    const OutWord &w = words.items[k];
    // A word before its line's start is written from the line's start: KRC
    // counts from there.
    const int32_t from = w.start > start ? w.start : start;
    put_char(o, '<');
    put_number(o, from - start);
    put_char(o, ',');
    put_number(o, w.end > from ? static_cast<int64_t>(w.end) - from : 0);
    put(o, ",0>", 3);
    put_text(o, kKrcText, w.text, nullptr, nullptr);
  }
  put_char(o, '\n');
}

}  // namespace

// Flags are reserved.
char *write_krc_text(uint32_t) {
  Writing o{};
  List<OutWord, 32> words{}, own{};
  int32_t *mains = static_cast<int32_t *>(malloc(static_cast<size_t>(g_lines.count) * sizeof(int32_t) + 1));
  if (!mains) return nullptr;
  int32_t n = 0;
  bool language = false;
  for (int32_t i = 0; i < g_lines.count; ++i) {
    const int32_t role = zolrc_line_role(i);
    if (role == ZOLRC_ROLE_MAIN && writable_line(i)) mains[n++] = i;
  }
  for (int32_t k = 0; k < n && !language; ++k) {
    language = child(mains[k], ZOLRC_ROLE_TRANSLATION, 0) >= 0 || child(mains[k], ZOLRC_ROLE_ROMANIZATION, 0) >= 0;
  }
  put_metadata_tags(o);
  for (int32_t k = 0; k < n; ++k) write_line(o, mains[k], words);
  // The language tag after the lines, which a reader that tells formats by
  // their first lines then sees (a tag of a song's translations and
  // romanizations is often longer than the window it looks at), and before
  // the other tags, so that an other tag of that name, which the file had
  // besides, stays one when read back.
  if (language) {
    Writing json{};
    put_language_json(json, mains, n, words, own);
    put(o, "[language:");
    if (json.failed) o.failed = true;
    put_base64(o, json.out.items, static_cast<size_t>(json.out.count));
    put(o, "]\n");
    list_free(json.out);
  }
  put_other_tags(o, nullptr);
  list_free(words);
  list_free(own);
  free(mains);
  return finish_writing(o);
}

}  // namespace zolrc
