/* The WebAssembly module's side of the npm package: one call per parse lays
 * the whole result out in linear memory, where the JavaScript glue reads it
 * in one pass: the numbers as 32-bit integers, every string's UTF-8 bytes one
 * after another, each with its length in UTF-16 units, so that one
 * TextDecoder call makes one JavaScript string of them all and each string
 * is a slice of it. The engine's store is emptied before the glue returns,
 * so that the module's memory holds nothing of a song once it is read.
 *
 * The layout, in int32 words from the block's start:
 *   header (kHeader words): status, lines, words, warnings, other tags,
 *     offset, dropped texts, voices (-1 for a result without roles), strings,
 *     byte offset of the string bytes, their length;
 *   per line (kLineInts): start, end, word count, has a plain text of its
 *     own, role, parent, voice index (-1 for none);
 *   per word: start, end;
 *   per string: its length in UTF-16 units, -1 for a null string, -2 for a
 *     line text that is the text of the line before it;
 *   then the bytes.
 * Strings come in the order error; ti, ar, al, by; warnings; other tags;
 * per voice its id, name and type; per line its text, its plain text when it
 * has one of its own, its words' texts and, with roles, its language.
 *
 * Text that is not well-formed UTF-8 crosses with each maximal ill-formed
 * subsequence replaced by U+FFFD, the rule of TextDecoder itself, so that the
 * lengths counted here are those of the string it makes. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>

#include "zolrc.h"

#define EXPORT(name) __attribute__((export_name(#name), used))

/* The format table, where the engine has it: until then the three formats
 * whose writers it has. */
#pragma weak zolrc_format_name
#pragma weak zolrc_result_format
const char *zolrc_format_name(uint32_t format);
const char *zolrc_result_format(uint32_t format, uint32_t flags);

enum { kHeader = 12, kLineInts = 7 };

/* expat's hash salt (against inputs made to collide in its tables) from the
 * host's random source: emscripten's libc has no getrandom. */
__attribute__((import_module("zolrc"), import_name("random"))) void zolrc_host_random(void *buf, size_t len);

ssize_t getrandom(void *buf, size_t len, unsigned flags) {
  (void)flags;
  zolrc_host_random(buf, len);
  return (ssize_t)len;
}

EXPORT(zw_alloc) void *zw_alloc(size_t n) { return malloc(n ? n : 1); }
EXPORT(zw_free) void zw_free(void *p) { free(p); }

/* The name of format number n (its value n << 8), or NULL. */
EXPORT(zw_format_name) const char *zw_format_name(uint32_t n) {
  if (zolrc_format_name) return zolrc_format_name(n << 8);
  static const char *const known[] = {"lrc", "ttml", "srt"};
  return n < 3 ? known[n] : NULL;
}

/* ---- strings ------------------------------------------------------------ */

typedef struct {
  const char *text;
  uint32_t in_len;  /* bytes in the engine's string */
  uint32_t out_len; /* bytes written: more when replacements are */
  int32_t units;    /* UTF-16 units, or -1 / -2 as in the layout */
} Str;

/* Scans one maximal well-formed or ill-formed piece at s (n > 0 bytes
 * left, s[0] >= 0x80): the bytes it takes, with *units its UTF-16 units, or
 * 0 units for an ill-formed piece (which becomes one U+FFFD). */
static uint32_t piece(const unsigned char *s, uint32_t n, int32_t *units) {
  const unsigned c = s[0];
  uint32_t need;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    need = 1;
  else if (c >= 0xE0 && c <= 0xEF)
    need = 2, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4)
    need = 3, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else {
    *units = 0;
    return 1;
  }
  uint32_t i = 1;
  for (; i <= need; i++) {
    if (i >= n || s[i] < lo || s[i] > hi) {
      *units = 0;
      return i;
    }
    lo = 0x80, hi = 0xBF;
  }
  *units = need == 3 ? 2 : 1;
  return i;
}

/* Measures a string: its bytes, the bytes it crosses as, its units. */
static void measure(Str *st, const char *text) {
  st->text = text;
  if (!text) {
    st->in_len = st->out_len = 0;
    st->units = -1;
    return;
  }
  const unsigned char *s = (const unsigned char *)text;
  /* Linear memory is at most 2 GiB: every count fits in 32 bits. */
  const uint32_t n = (uint32_t)strlen(text);
  uint32_t i = 0, out = 0;
  int32_t units = 0;
  while (i < n) {
    /* ASCII eight bytes at a time. */
    uint64_t w;
    while (n - i >= 8 && (memcpy(&w, s + i, 8), (w & 0x8080808080808080ull) == 0)) i += 8, out += 8, units += 8;
    while (i < n && s[i] < 0x80) i++, out++, units++;
    if (i == n) break;
    int32_t u;
    const uint32_t took = piece(s + i, n - i, &u);
    i += took;
    out += u ? took : 3;
    units += u ? u : 1;
  }
  st->in_len = n;
  st->out_len = out;
  st->units = units;
}

/* Writes a measured string at out. */
static void put(const Str *st, unsigned char *out) {
  if (st->out_len == st->in_len) {
    memcpy(out, st->text, st->in_len);
    return;
  }
  const unsigned char *s = (const unsigned char *)st->text;
  for (uint32_t i = 0; i < st->in_len;) {
    if (s[i] < 0x80) {
      *out++ = s[i++];
      continue;
    }
    int32_t u;
    const uint32_t took = piece(s + i, st->in_len - i, &u);
    if (u) {
      memcpy(out, s + i, took);
      out += took;
    } else {
      *out++ = 0xEF, *out++ = 0xBF, *out++ = 0xBD;
    }
    i += took;
  }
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

/* The current result as one block, or NULL when memory runs out (or the
 * result is too large for the layout's 32-bit lengths). */
static int32_t *collect(int status, uint32_t flags) {
  const int32_t n = zolrc_line_count(), nw = zolrc_warning_count(), no = zolrc_other_tag_count();
  int roles = (flags & ZOLRC_PARSE_ROLES) != 0 || zolrc_voice_count() > 0;
  for (int32_t i = 0; !roles && i < n; i++) roles = zolrc_line_role(i) != ZOLRC_ROLE_MAIN;
  const int32_t nv = roles ? zolrc_voice_count() : 0;
  uint64_t words = 0, plains = 0;
  for (int32_t i = 0; i < n; i++) {
    words += (uint64_t)zolrc_line_word_count(i);
    plains += zolrc_line_plain_text(i) != zolrc_line_text(i);
  }
  const uint64_t n_strings = 1 + 4 + (uint64_t)nw + (uint64_t)no + (uint64_t)n + plains + words +
                             (roles ? (uint64_t)n : 0) + 3 * (uint64_t)nv;
  const uint64_t n_ints = kHeader + (uint64_t)kLineInts * (uint64_t)n + 2 * words + n_strings;
  if (n_ints > INT32_MAX / 4) return NULL;
  Str *strs = malloc((size_t)n_strings * sizeof *strs);
  VoiceAt *voices = malloc(((size_t)nv + 1) * sizeof *voices);
  int32_t *block = NULL;
  if (!strs || !voices) goto done;
  for (int32_t k = 0; k < nv; k++) voices[k] = (VoiceAt){zolrc_voice_id(k), k};
  qsort(voices, (size_t)nv, sizeof *voices, voice_cmp);

  size_t s = 0;
  uint64_t bytes = 0;
  measure(&strs[s++], zolrc_last_error());
  for (int k = 0; k < 4; k++) measure(&strs[s++], zolrc_meta(kMetaKeys[k]));
  for (int32_t i = 0; i < nw; i++) measure(&strs[s++], zolrc_warning(i));
  for (int32_t i = 0; i < no; i++) measure(&strs[s++], zolrc_other_tag(i));
  for (int32_t k = 0; k < nv; k++) {
    measure(&strs[s++], zolrc_voice_id(k));
    measure(&strs[s++], zolrc_voice_name(k));
    measure(&strs[s++], zolrc_voice_type(k));
  }
  const char *previous = NULL;
  for (int32_t i = 0; i < n; i++) {
    const char *text = zolrc_line_text(i), *plain = zolrc_line_plain_text(i);
    if (text == previous) {
      strs[s++] = (Str){text, 0, 0, -2};
    } else {
      measure(&strs[s++], text);
      previous = text;
    }
    if (plain != text) measure(&strs[s++], plain);
    const int32_t count = zolrc_line_word_count(i);
    for (int32_t w = 0; w < count; w++) measure(&strs[s++], zolrc_line_word_text(i, w));
    if (roles) measure(&strs[s++], zolrc_line_lang(i));
  }
  for (size_t k = 0; k < s; k++) bytes += strs[k].out_len;
  if (bytes > INT32_MAX - 4 * n_ints) goto done;
  block = malloc(4 * (size_t)n_ints + (size_t)bytes);
  if (!block) goto done;

  int32_t *h = block;
  h[0] = status, h[1] = n, h[2] = (int32_t)words, h[3] = nw, h[4] = no, h[5] = zolrc_offset_ms();
  h[6] = zolrc_dropped_text_count(), h[7] = roles ? nv : -1, h[8] = (int32_t)s;
  h[9] = (int32_t)(4 * n_ints), h[10] = (int32_t)bytes, h[11] = 0;
  int32_t *line = block + kHeader, *word = line + (size_t)kLineInts * (size_t)n, *len = word + 2 * words;
  for (int32_t i = 0; i < n; i++, line += kLineInts) {
    const int32_t count = zolrc_line_word_count(i);
    line[0] = zolrc_line_start_ms(i);
    line[1] = zolrc_line_end_ms(i);
    line[2] = count;
    line[3] = zolrc_line_plain_text(i) != zolrc_line_text(i);
    line[4] = roles ? zolrc_line_role(i) : ZOLRC_ROLE_MAIN;
    line[5] = roles ? zolrc_line_parent(i) : -1;
    line[6] = roles ? voice_index(voices, nv, zolrc_line_voice(i)) : -1;
    for (int32_t w = 0; w < count; w++, word += 2) {
      word[0] = zolrc_line_word_start_ms(i, w);
      word[1] = zolrc_line_word_end_ms(i, w);
    }
  }
  unsigned char *out = (unsigned char *)block + 4 * n_ints;
  for (size_t k = 0; k < s; k++) {
    len[k] = strs[k].units;
    put(&strs[k], out);
    out += strs[k].out_len;
  }
done:
  free(strs);
  free(voices);
  return block;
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
 * the text's length; NULL when the writer cannot write it or memory runs out. */
EXPORT(zw_write) char *zw_write(const char *bytes, size_t len, const char *encoding, uint32_t flags, uint32_t format) {
  parse_into_store(bytes, len, encoding, flags);
  int roles = (flags & ZOLRC_PARSE_ROLES) != 0 || zolrc_voice_count() > 0;
  for (int32_t i = 0; !roles && i < zolrc_line_count(); i++) roles = zolrc_line_role(i) != ZOLRC_ROLE_MAIN;
  const uint32_t lrc_flags = roles ? ZOLRC_LRC_ROLES : 0;
  const char *text;
  if (zolrc_result_format)
    text = zolrc_result_format(format, format == ZOLRC_FORMAT_LRC ? lrc_flags : 0);
  else if (format == ZOLRC_FORMAT_LRC)
    text = zolrc_result_lrc(lrc_flags);
  else if (format == ZOLRC_FORMAT_TTML)
    text = zolrc_result_ttml(0);
  else if (format == ZOLRC_FORMAT_SRT)
    text = zolrc_result_srt(0);
  else
    text = NULL;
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

EXPORT(zw_guess_encoding) const char *zw_guess_encoding(const char *bytes, size_t len) {
  return zolrc_guess_encoding(bytes, len);
}

/* The title functions: each returns a block of a count, the bytes of the
 * strings, their lengths in UTF-16 units, then the bytes; NULL when memory
 * runs out. */
static int32_t *strings_block(const char *const *texts, int32_t count) {
  Str *strs = malloc(((size_t)count + 1) * sizeof *strs);
  if (!strs) return NULL;
  uint64_t bytes = 0;
  for (int32_t k = 0; k < count; k++) {
    measure(&strs[k], texts[k]);
    bytes += strs[k].out_len;
  }
  int32_t *block = bytes <= INT32_MAX / 2 ? malloc(4 * (2 + (size_t)count) + (size_t)bytes) : NULL;
  if (block) {
    block[0] = count;
    block[1] = (int32_t)bytes;
    unsigned char *out = (unsigned char *)(block + 2 + count);
    for (int32_t k = 0; k < count; k++) {
      block[2 + k] = strs[k].units;
      put(&strs[k], out);
      out += strs[k].out_len;
    }
  }
  free(strs);
  return block;
}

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
