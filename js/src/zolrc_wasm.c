/* The WebAssembly module's side of the npm package: one call per parse lays
 * the whole result out in linear memory, where the JavaScript glue reads it
 * in one pass: the numbers as 32-bit integers, the strings one after another
 * in two areas (ASCII strings as their bytes, the others in UTF-16), so that
 * one TextDecoder call per area makes one JavaScript string of them all and
 * each string is a slice of it. The engine's store is emptied before the
 * glue returns, so that the module's memory holds nothing of a song once it
 * is read.
 *
 * The layout, in int32 words from the block's start:
 *   header (kHeader words): status, lines, words, warnings, other tags,
 *     offset, dropped texts, voices (-1 for a result without roles), strings,
 *     then the lengths in bytes of the ASCII area and of the UTF-16 area
 *     (zw_area gives where they are);
 *   per line (kLineInts): start, end, word count, has a plain text of its
 *     own, role, parent, voice index (-1 for none);
 *   per word: start, end;
 *   per string a code: 2 * its length in UTF-16 units + its area (0 ASCII,
 *     1 UTF-16), -1 for a null string, -2 for a line text that is the text
 *     of the line before it.
 * Strings come in the order error; ti, ar, al, by; warnings; other tags;
 * per voice its id, name and type; per line its text, its plain text when it
 * has one of its own, its words' texts and, with roles, its language.
 *
 * Text that is not well-formed UTF-8 crosses with each maximal ill-formed
 * subsequence replaced by U+FFFD, the rule of TextDecoder itself. */
#if defined(__wasm__)
#include <malloc.h>
#endif
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#if defined(__wasm__)
#include <sys/random.h>
#endif

#include "zolrc.h"

/* Also built natively, for the fuzz target that checks the layout against
 * the engine (fuzz/fuzz_wasm_glue.cc): only the module has exports, imports
 * and the random source. */
#if defined(__wasm__)
#define EXPORT(name) __attribute__((export_name(#name), used))
#else
#define EXPORT(name)
#endif

enum { kHeader = 12, kLineInts = 7 };

#if defined(__wasm__)
/* expat's hash salt (against inputs made to collide in its tables) from the
 * host's random source: emscripten's libc has no getrandom. */
__attribute__((import_module("zolrc"), import_name("random"))) void zolrc_host_random(void *buf, size_t len);

ssize_t getrandom(void *buf, size_t len, unsigned flags) {
  (void)flags;
  zolrc_host_random(buf, len);
  return (ssize_t)len;
}
#endif

EXPORT(zw_alloc) void *zw_alloc(size_t n) { return malloc(n ? n : 1); }
EXPORT(zw_free) void zw_free(void *p) { free(p); }

/* The name of format number n (its value n << 8), or NULL: the engine's
 * table, so that a format it gains reaches JavaScript with no change here. */
EXPORT(zw_format_name) const char *zw_format_name(uint32_t n) { return zolrc_format_name(n << 8); }

/* The format of a file name's extension (a number n, as above), -1 for none. */
EXPORT(zw_format_of_name) int zw_format_of_name(const char *file_name) {
  const int format = zolrc_format_of_name(file_name);
  return format < 0 ? -1 : format >> 8;
}

/* ---- strings ------------------------------------------------------------ */

/* A string crosses in one of two areas: ASCII as its bytes, which
 * TextDecoder turns into a one-byte string at memcpy speed; anything else
 * transcoded here to UTF-16, which TextDecoder("utf-16le") takes about three
 * times faster than it decodes UTF-8 with characters beyond ASCII. The areas
 * are the glue's own, kept from one call to the next (and given back when a
 * large song made them large), valid until the next call. */
typedef struct {
  unsigned char *buf;
  size_t used, cap;
} Area;

static Area g_ascii, g_utf16;

enum { kAreaKept = 1 << 20 };

/* Room for `more` bytes after what is used; false when memory runs out. */
static int reserve(Area *a, size_t more) {
  if (a->cap - a->used >= more) return 1;
  size_t cap = a->cap ? a->cap : 4096;
  while (cap - a->used < more) {
    if (cap > INT32_MAX / 4) return 0; /* the layout's 32-bit offsets */
    cap *= 2;
  }
  unsigned char *buf = realloc(a->buf, cap);
  if (!buf) return 0;
  a->buf = buf, a->cap = cap;
  return 1;
}

static void areas_reset(void) {
  for (Area *a = &g_ascii; a; a = a == &g_ascii ? &g_utf16 : NULL) {
    a->used = 0;
    if (a->cap > kAreaKept) {
      free(a->buf);
      *a = (Area){NULL, 0, 0};
    }
  }
}

/* Decodes one piece at s (s[0] >= 0x80; the string's NUL ends any sequence,
 * as it is no continuation byte): the bytes it takes, with the code point in
 * *cp, or U+FFFD for a maximal ill-formed subsequence (TextDecoder's rule). */
static uint32_t piece(const unsigned char *s, uint32_t *cp) {
  const unsigned c = s[0];
  uint32_t need, v;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    need = 1, v = c & 0x1Fu;
  else if (c >= 0xE0 && c <= 0xEF)
    need = 2, v = c & 0x0Fu, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4)
    need = 3, v = c & 0x07u, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else {
    *cp = 0xFFFD;
    return 1;
  }
  uint32_t i = 1;
  for (; i <= need; i++) {
    if (s[i] < lo || s[i] > hi) {
      *cp = 0xFFFD;
      return i;
    }
    v = (v << 6) | (s[i] & 0x3Fu);
    lo = 0x80, hi = 0xBF;
  }
  *cp = v;
  return i;
}

#define HIGH_BYTES 0x8080808080808080ull
#define HIGH_OR_NUL(w) ((((w)-0x0101010101010101ull) | (w)) & HIGH_BYTES)

/* The end of linear memory, past which no read may go. */
static const unsigned char *memory_end(void) {
#if defined(__wasm__)
  return (const unsigned char *)(uintptr_t)(__builtin_wasm_memory_size(0) * 65536u);
#else
  return NULL;
#endif
}

/* Whether the eight bytes at p may be read at once, past the end of the
 * string they start in: in the module while they are inside linear memory
 * (a wasm load needs no alignment and traps only past the memory's end);
 * natively never, as the bytes after a string's NUL need not be ours. */
static int wide(const unsigned char *p, const unsigned char *memory) {
#if defined(__wasm__)
  return memory - p >= 8;
#else
  (void)p, (void)memory;
  return 0;
#endif
}

/* Four bytes as four UTF-16 units, in little-endian order. */
static uint64_t widen(uint64_t x) {
  x = (x & 0xFFFFull) | ((x & 0xFFFF0000ull) << 16);
  return (x & 0x000000FF000000FFull) | ((x & 0x0000FF000000FF00ull) << 8);
}

/* Transcodes the string at s, up to its NUL, to the end of the UTF-16 area;
 * returns its length in units, -1 when memory runs out. The area keeps room
 * for the most one step writes (eight units); ASCII goes eight bytes at a
 * time while eight are inside linear memory, each word widened whole and
 * the area's length grown by the bytes before its first NUL or byte beyond
 * ASCII. */
static int64_t put_utf16(const unsigned char *s, const unsigned char *memory) {
  const size_t first = g_utf16.used;
  for (;;) {
    if (!reserve(&g_utf16, 256)) return -1;
    uint16_t *out = (uint16_t *)(void *)(g_utf16.buf + g_utf16.used);
    const uint16_t *const room_end = (const uint16_t *)(const void *)(g_utf16.buf + g_utf16.cap) - 8;
    while (out <= room_end) {
      const unsigned c = *s;
      if (c < 0x80) {
        if (!c) {
          g_utf16.used = (size_t)((unsigned char *)out - g_utf16.buf);
          return (int64_t)(g_utf16.used - first) / 2;
        }
        if (!wide(s, memory)) {
          *out++ = (uint16_t)c, s++;
          continue;
        }
        uint64_t w;
        memcpy(&w, s, 8);
        const uint64_t stop = HIGH_OR_NUL(w);
        const unsigned k = stop ? (unsigned)__builtin_ctzll(stop) >> 3 : 8;
        const uint64_t lo = widen(w & 0xFFFFFFFFu), hi = widen(w >> 32);
        memcpy(out, &lo, 8);
        memcpy(out + 4, &hi, 8);
        s += k, out += k;
        continue;
      }
      /* The common case, three bytes (CJK), without the general decoder. */
      if (c >= 0xE1 && c <= 0xEC && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
        *out++ = (uint16_t)(((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu));
        s += 3;
        continue;
      }
      uint32_t cp;
      s += piece(s, &cp);
      if (cp >= 0x10000) {
        *out++ = (uint16_t)(0xD800 + ((cp - 0x10000) >> 10));
        *out++ = (uint16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        *out++ = (uint16_t)cp;
      }
    }
    /* Out of room: more, and on. */
    g_utf16.used = (size_t)((unsigned char *)out - g_utf16.buf);
  }
}

/* Writes a string into its area and its code at *code (2 * its length in
 * UTF-16 units + its area, -1 for a null string); false when memory runs
 * out. ASCII is copied as it is scanned, eight bytes at a time while eight
 * more are inside linear memory (wasm loads need no alignment, and no read
 * may pass the memory's end): the word that holds the string's end (its NUL
 * or a byte beyond ASCII) is copied whole, and the area's length grows by
 * the bytes before that end only. A string with a byte beyond ASCII leaves
 * what was copied of it and goes to the UTF-16 area whole. */
static int emit(const char *text, const unsigned char *memory, int32_t *code) {
  if (!text) {
    *code = -1;
    return 1;
  }
  const unsigned char *s = (const unsigned char *)text, *p = s;
  for (;;) {
    if (!reserve(&g_ascii, (size_t)(p - s) + 512)) return 0;
    unsigned char *out = g_ascii.buf + g_ascii.used + (p - s);
    const unsigned char *room_end = g_ascii.buf + g_ascii.cap;
    uint64_t w, stop = 0;
    while (wide(p, memory) && room_end - out >= 8) {
      memcpy(&w, p, 8);
      memcpy(out, &w, 8);
      /* The lowest flagged byte is the first NUL or byte beyond ASCII:
       * a borrow only runs upwards from a NUL. */
      if ((stop = HIGH_OR_NUL(w)) != 0) break;
      p += 8, out += 8;
    }
    if (stop) {
      const unsigned k = (unsigned)__builtin_ctzll(stop) >> 3;
      p += k, out += k;
    } else {
      while (*p && *p < 0x80 && out < room_end) *out++ = *p++;
    }
    if (!*p) {
      const size_t len = (size_t)(p - s);
      g_ascii.used += len;
      *code = 2 * (int32_t)len;
      return 1;
    }
    if (*p >= 0x80) break;
    /* Out of room: more, and on. */
  }
  const int64_t units = put_utf16(s, memory);
  if (units < 0) return 0;
  *code = 2 * (int32_t)units + 1;
  return 1;
}

/* ---- voices ---------------------------------------------------------------- */

/* A line's voice is the string zolrc_voice_id hands out for it: found by
 * its address among the voices, sorted by address. */
typedef struct {
  const char *id;
  int32_t index;
} VoiceAt;

static int voice_cmp(const void *a, const void *b) {
  const uintptr_t x = (uintptr_t)((const VoiceAt *)a)->id, y = (uintptr_t)((const VoiceAt *)b)->id;
  return (x > y) - (x < y);
}

static int32_t voice_index(const VoiceAt *at, int32_t count, const char *id) {
  if (!id) return -1;
  const VoiceAt key = {id, 0};
  const VoiceAt *found = bsearch(&key, at, (size_t)count, sizeof *at, voice_cmp);
  return found ? found->index : -1;
}

/* ---- the result ------------------------------------------------------------ */

static const char *const kMetaKeys[] = {"ti", "ar", "al", "by"};

/* What the first pass over the lines learns, for the second. */
typedef struct {
  const char *text, *plain;
  int32_t words;
} LineAt;

/* The current result as one block, or NULL when memory runs out (or the
 * result is too large for the layout's 32-bit offsets). */
static int32_t *collect(int status, uint32_t flags) {
  const int32_t n = zolrc_line_count(), nw = zolrc_warning_count(), no = zolrc_other_tag_count();
  int roles = (flags & ZOLRC_PARSE_ROLES) != 0 || zolrc_voice_count() > 0;
  for (int32_t i = 0; !roles && i < n; i++) roles = zolrc_line_role(i) != ZOLRC_ROLE_MAIN;
  const int32_t nv = roles ? zolrc_voice_count() : 0;
  LineAt *at = malloc(((size_t)n + 1) * sizeof *at);
  VoiceAt *voices = malloc(((size_t)nv + 1) * sizeof *voices);
  int32_t *block = NULL;
  if (!at || !voices) goto fail;
  uint64_t words = 0, plains = 0;
  for (int32_t i = 0; i < n; i++) {
    at[i] = (LineAt){zolrc_line_text(i), zolrc_line_plain_text(i), zolrc_line_word_count(i)};
    words += (uint64_t)at[i].words;
    plains += at[i].plain != at[i].text;
  }
  const uint64_t n_strings =
      1 + 4 + (uint64_t)nw + (uint64_t)no + 3 * (uint64_t)nv + (uint64_t)n + plains + words + (roles ? (uint64_t)n : 0);
  const uint64_t n_ints = kHeader + (uint64_t)kLineInts * (uint64_t)n + 2 * words + n_strings;
  if (n_ints > INT32_MAX / 8 || !(block = malloc(4 * (size_t)n_ints))) goto fail;
  for (int32_t k = 0; k < nv; k++) voices[k] = (VoiceAt){zolrc_voice_id(k), k};
  qsort(voices, (size_t)nv, sizeof *voices, voice_cmp);

  areas_reset();
  const unsigned char *memory = memory_end();
  int32_t *h = block, *line = block + kHeader, *word = line + (size_t)kLineInts * (size_t)n;
  int32_t *code = word + 2 * words;
  int ok = emit(zolrc_last_error(), memory, code++);
  for (int k = 0; ok && k < 4; k++) ok = emit(zolrc_meta(kMetaKeys[k]), memory, code++);
  for (int32_t i = 0; ok && i < nw; i++) ok = emit(zolrc_warning(i), memory, code++);
  for (int32_t i = 0; ok && i < no; i++) ok = emit(zolrc_other_tag(i), memory, code++);
  for (int32_t k = 0; ok && k < nv; k++) {
    ok = emit(zolrc_voice_id(k), memory, code++) && emit(zolrc_voice_name(k), memory, code++) &&
         emit(zolrc_voice_type(k), memory, code++);
  }
  for (int32_t i = 0; ok && i < n; i++, line += kLineInts) {
    const LineAt *l = &at[i];
    line[0] = zolrc_line_start_ms(i);
    line[1] = zolrc_line_end_ms(i);
    line[2] = l->words;
    line[3] = l->plain != l->text;
    line[4] = roles ? zolrc_line_role(i) : ZOLRC_ROLE_MAIN;
    line[5] = roles ? zolrc_line_parent(i) : -1;
    line[6] = roles ? voice_index(voices, nv, zolrc_line_voice(i)) : -1;
    if (i > 0 && l->text == at[i - 1].text)
      *code++ = -2;
    else
      ok = emit(l->text, memory, code++);
    if (ok && line[3]) ok = emit(l->plain, memory, code++);
    for (int32_t w = 0; ok && w < l->words; w++, word += 2) {
      word[0] = zolrc_line_word_start_ms(i, w);
      word[1] = zolrc_line_word_end_ms(i, w);
      ok = emit(zolrc_line_word_text(i, w), memory, code++);
    }
    if (ok && roles) ok = emit(zolrc_line_lang(i), memory, code++);
  }
  if (!ok) goto fail;
  h[0] = status, h[1] = n, h[2] = (int32_t)words, h[3] = nw, h[4] = no, h[5] = zolrc_offset_ms();
  h[6] = zolrc_dropped_text_count(), h[7] = roles ? nv : -1, h[8] = (int32_t)n_strings;
  h[9] = (int32_t)g_ascii.used, h[10] = (int32_t)g_utf16.used, h[11] = 0;
  free(at);
  free(voices);
  return block;
fail:
  free(at);
  free(voices);
  free(block);
  areas_reset();
  return NULL;
}

/* A failed conversion leaves the previous result in the store: parse from an
 * empty one, which an empty parse makes while keeping the working memory. */
static int parse_into_store(const char *bytes, size_t len, const char *encoding, uint32_t flags) {
  zolrc_parse("", 0);
  return zolrc_parse_as_ex(bytes, len, encoding, flags);
}

/* Parses and returns the result's block (freed with zw_free), NULL when
 * memory runs out; the store is emptied again either way. */
EXPORT(zw_parse) int32_t *zw_parse(const char *bytes, size_t len, const char *encoding, uint32_t flags) {
  int32_t *block = collect(parse_into_store(bytes, len, encoding, flags), flags);
  zolrc_parse("", 0);
  return block;
}

/* The result of the same parse written in format `format` (a ZOLRC_FORMAT_*
 * value) into a new buffer (freed with zw_free) whose first four bytes hold
 * the text's length; NULL when the writer cannot write it or memory runs out
 * (in the parse too). */
EXPORT(zw_write) char *zw_write(const char *bytes, size_t len, const char *encoding, uint32_t flags, uint32_t format) {
  /* A parse that ran out of memory left a result that is not the input's:
   * its text would be wrong, not short. */
  if (parse_into_store(bytes, len, encoding, flags) == ZOLRC_ERR_NOMEM) {
    zolrc_parse("", 0);
    return NULL;
  }
  int roles = (flags & ZOLRC_PARSE_ROLES) != 0 || zolrc_voice_count() > 0;
  for (int32_t i = 0; !roles && i < zolrc_line_count(); i++) roles = zolrc_line_role(i) != ZOLRC_ROLE_MAIN;
  const uint32_t lrc_flags = roles ? ZOLRC_LRC_ROLES : 0;
  /* Roles are written in LRC's conventions when the result has them; the
   * other writers have no flags. */
  const char *text = zolrc_result_format(format, format == ZOLRC_FORMAT_LRC ? lrc_flags : 0);
  char *copy = NULL;
  const size_t n = text ? strlen(text) : 0;
  if (text && n <= INT32_MAX && (copy = malloc(4 + n))) {
    const uint32_t n32 = (uint32_t)n;
    memcpy(copy, &n32, 4);
    memcpy(copy + 4, text, n);
  }
  zolrc_parse("", 0);
  return copy;
}

EXPORT(zw_detect_format) int zw_detect_format(const char *bytes, size_t len) { return zolrc_detect_format(bytes, len); }

EXPORT(zw_detect_format_named) int zw_detect_format_named(const char *bytes, size_t len, const char *file_name) {
  return zolrc_detect_format_named(bytes, len, file_name);
}

EXPORT(zw_guess_encoding) const char *zw_guess_encoding(const char *bytes, size_t len) {
  return zolrc_guess_encoding(bytes, len);
}

/* The title functions: each returns a block of a count, the two areas'
 * lengths (as header words 9 and 10 of a parse), then the codes; NULL when
 * memory runs out. */
static int32_t *strings_block(const char *const *texts, int32_t count) {
  int32_t *block = malloc(4 * (3 + (size_t)count));
  if (!block) return NULL;
  areas_reset();
  const unsigned char *memory = memory_end();
  for (int32_t k = 0; k < count; k++) {
    if (!emit(texts[k], memory, block + 3 + k)) {
      free(block);
      areas_reset();
      return NULL;
    }
  }
  block[0] = count, block[1] = (int32_t)g_ascii.used, block[2] = (int32_t)g_utf16.used;
  return block;
}

/* Where the strings of the last block are: area 0 ASCII, 1 UTF-16. Valid
 * until the next call. */
EXPORT(zw_area) const void *zw_area(int which) { return which ? g_utf16.buf : g_ascii.buf; }

EXPORT(zw_title_artists) int32_t *zw_title_artists(const char *title) {
  if (zolrc_tag_parse_title(title) == ZOLRC_ERR_NOMEM) return NULL;
  const int32_t n = zolrc_tag_artist_count();
  const char **texts = malloc(((size_t)n + 1) * sizeof *texts);
  if (!texts) return NULL;
  for (int32_t k = 0; k < n; k++) texts[k] = zolrc_tag_artist(k);
  int32_t *block = strings_block(texts, n);
  free(texts);
  zolrc_tag_parse_title("");
  return block;
}

EXPORT(zw_clean_title) int32_t *zw_clean_title(const char *title) {
  const char *clean = zolrc_tag_clean_title(title);
  if (!clean) return NULL;
  int32_t *block = strings_block(&clean, 1);
  zolrc_parse("", 0); /* the cleaned copy goes with the store */
  return block;
}

/* The ranking of a song's lyrics files (zolrc_lyrics_rank_by; NULL
 * extensions for the built-in order): the `count` names one after another at
 * `names`, each ended by its NUL, so that a listing crosses as one copy. The
 * indexes of those that go with the song go to `order`, best first; returns
 * how many, -1 when memory runs out. */
EXPORT(zw_lyrics_rank)
int32_t zw_lyrics_rank(const char *song, const char *names, int32_t count, const char *lang, const char *extensions,
                       int32_t *order) {
  if (count < 0) return -1;
  const char **list = malloc(((size_t)count + 1) * sizeof *list);
  if (!list) return -1;
  for (int32_t i = 0; i < count; i++) {
    list[i] = names;
    names += strlen(names) + 1;
  }
  const int32_t found = zolrc_lyrics_rank_by(song, list, count, order, lang, extensions);
  free(list);
  return found;
}

#if defined(ZOLRC_WASM_JSON)
/* The other crossing, for the benchmark that chose between them
 * (js/bench/crossing.mjs): the engine's JSON text with words and roles, in a
 * new buffer whose first four bytes hold its length; NULL when it has none. */
EXPORT(zw_parse_json) char *zw_parse_json(const char *bytes, size_t len, const char *encoding, uint32_t flags) {
  const int status = parse_into_store(bytes, len, encoding, flags);
  (void)status;
  const char *json = zolrc_result_json_ex(ZOLRC_JSON_WORDS | ZOLRC_JSON_ROLES);
  char *copy = NULL;
  const size_t n = json ? strlen(json) : 0;
  if (json && (copy = malloc(4 + n))) {
    const uint32_t n32 = (uint32_t)n;
    memcpy(copy, &n32, 4);
    memcpy(copy + 4, json, n);
  }
  zolrc_parse("", 0);
  return copy;
}
#endif

#if defined(__wasm__)
/* Bytes the module's allocator has handed out and not had back. */
EXPORT(zw_heap_used) size_t zw_heap_used(void) { return mallinfo().uordblks; }
#endif
