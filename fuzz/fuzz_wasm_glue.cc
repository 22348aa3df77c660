// The WebAssembly module's glue (js/src/zolrc_wasm.c), built natively: the
// block a parse lays out holds exactly what the engine's queries give for the
// same bytes, and every string crosses as TextDecoder would read the
// engine's bytes (each maximal ill-formed subsequence one U+FFFD), in the
// area its code names. The first byte picks the flags: lenient, roles and
// the format field.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "check.h"

extern "C" {
int32_t *zw_parse(const char *bytes, size_t len, const char *encoding, uint32_t flags);
int32_t *zw_title_artists(const char *title);
int32_t *zw_clean_title(const char *title);
char *zw_write(const char *bytes, size_t len, const char *encoding, uint32_t flags, uint32_t format);
int32_t zw_lyrics_rank(const char *song, const char *names, int32_t count, const char *lang, const char *extensions,
                       int32_t *order);
void zw_free(void *p);
const void *zw_area(int which);
}

namespace {

// The WHATWG UTF-8 decoder, step by step as the Encoding standard writes it.
std::u16string whatwg_decode(const char *s) {
  std::u16string out;
  uint32_t cp = 0, needed = 0, seen = 0, lower = 0x80, upper = 0xBF;
  auto put = [&out](uint32_t c) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  };
  const size_t n = strlen(s);
  for (size_t i = 0; i <= n; ++i) {
    if (i == n) {
      if (needed) put(0xFFFD);
      break;
    }
    const unsigned b = static_cast<unsigned char>(s[i]);
    if (!needed) {
      if (b <= 0x7F) {
        put(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1, cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2, cp = b & 0xF;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3, cp = b & 0x7;
      } else {
        put(0xFFFD);
      }
      continue;
    }
    if (b < lower || b > upper) {
      cp = needed = seen = 0, lower = 0x80, upper = 0xBF;
      put(0xFFFD);
      --i;  // the byte is read again
      continue;
    }
    lower = 0x80, upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      put(cp);
      cp = needed = seen = 0;
    }
  }
  return out;
}

bool is_ascii(const char *s) {
  for (; *s; ++s) {
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  }
  return true;
}

// Reads the strings of a block in order, checking each against the engine's.
struct Strings {
  const int32_t *code;
  const unsigned char *ascii;
  const char16_t *utf16;
  size_t ascii_used = 0, utf16_used = 0;

  void expect(const char *engine) {
    const int32_t c = *code++;
    if (!engine) {
      FUZZ_CHECK(c == -1);
      return;
    }
    FUZZ_CHECK(c >= 0);
    const size_t len = static_cast<size_t>(c >> 1);
    if ((c & 1) == 0) {
      FUZZ_CHECK(is_ascii(engine) && strlen(engine) == len);
      FUZZ_CHECK(memcmp(ascii + ascii_used, engine, len) == 0);
      ascii_used += len;
    } else {
      FUZZ_CHECK(!is_ascii(engine));
      const std::u16string expected = whatwg_decode(engine);
      FUZZ_CHECK(expected.size() == len);
      FUZZ_CHECK(memcmp(utf16 + utf16_used, expected.data(), 2 * len) == 0);
      utf16_used += len;
    }
  }
};

const char *const kMeta[] = {"ti", "ar", "al", "by"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint32_t flags = (data[0] & 3u) | (static_cast<uint32_t>(data[0] >> 4) << 8);
  const char *text = reinterpret_cast<const char *>(data + 1);
  const size_t len = size - 1;

  int32_t *block = zw_parse(text, len, nullptr, flags);
  FUZZ_CHECK(block);
  FUZZ_CHECK(zolrc_line_count() == 0);  // the store is emptied
  // The same parse, left in the store to compare with.
  zolrc_parse("", 0);
  const int status = zolrc_parse_as_ex(text, len, nullptr, flags);
  const int32_t *h = block;
  const int32_t n = zolrc_line_count();
  int32_t words = 0;
  for (int32_t i = 0; i < n; ++i) words += zolrc_line_word_count(i);
  const bool roles = h[7] >= 0;
  FUZZ_CHECK(h[0] == status && h[1] == n && h[2] == words && h[3] == zolrc_warning_count());
  FUZZ_CHECK(h[4] == zolrc_other_tag_count() && h[5] == zolrc_offset_ms() && h[6] == zolrc_dropped_text_count());
  FUZZ_CHECK(!roles || h[7] == zolrc_voice_count());
  if (!roles) FUZZ_CHECK(zolrc_voice_count() == 0);
  const int32_t *line = h + 12, *word = line + 7 * n;
  const int32_t *const codes = word + 2 * words;
  Strings st{codes, static_cast<const unsigned char *>(zw_area(0)), static_cast<const char16_t *>(zw_area(1))};
  st.expect(zolrc_last_error());
  for (const char *k : kMeta) st.expect(zolrc_meta(k));
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) st.expect(zolrc_warning(i));
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) st.expect(zolrc_other_tag(i));
  for (int32_t k = 0; roles && k < h[7]; ++k) {
    st.expect(zolrc_voice_id(k));
    st.expect(zolrc_voice_name(k));
    st.expect(zolrc_voice_type(k));
  }
  for (int32_t i = 0; i < n; ++i, line += 7) {
    FUZZ_CHECK(line[0] == zolrc_line_start_ms(i) && line[1] == zolrc_line_end_ms(i));
    FUZZ_CHECK(line[2] == zolrc_line_word_count(i));
    FUZZ_CHECK(line[3] == (zolrc_line_plain_text(i) != zolrc_line_text(i)));
    FUZZ_CHECK(line[4] == (roles ? zolrc_line_role(i) : ZOLRC_ROLE_MAIN));
    FUZZ_CHECK(line[5] == (roles ? zolrc_line_parent(i) : -1));
    const char *voice = zolrc_line_voice(i);
    FUZZ_CHECK(roles ? (voice ? line[6] >= 0 && strcmp(zolrc_voice_id(line[6]), voice) == 0 : line[6] == -1)
                     : line[6] == -1);
    if (i > 0 && zolrc_line_text(i) == zolrc_line_text(i - 1)) {
      FUZZ_CHECK(*st.code++ == -2);
    } else {
      st.expect(zolrc_line_text(i));
    }
    if (line[3]) st.expect(zolrc_line_plain_text(i));
    for (int32_t w = 0; w < line[2]; ++w, word += 2) {
      FUZZ_CHECK(word[0] == zolrc_line_word_start_ms(i, w) && word[1] == zolrc_line_word_end_ms(i, w));
      st.expect(zolrc_line_word_text(i, w));
    }
    if (roles) st.expect(zolrc_line_lang(i));
  }
  // Every string read, and the areas hold nothing else.
  FUZZ_CHECK(st.code - codes == h[8]);
  FUZZ_CHECK(static_cast<size_t>(h[9]) == st.ascii_used && static_cast<size_t>(h[10]) == 2 * st.utf16_used);
  zw_free(block);

  // The writers: what zw_write gives is the engine's own writer's text.
  const uint32_t format = (static_cast<uint32_t>(data[0]) >> 6) << 8;
  char *written = zw_write(text, len, nullptr, flags, format);
  zolrc_parse("", 0);
  zolrc_parse_as_ex(text, len, nullptr, flags);
  int has_roles = (flags & ZOLRC_PARSE_ROLES) != 0 || zolrc_voice_count() > 0;
  for (int32_t i = 0; !has_roles && i < zolrc_line_count(); ++i) has_roles = zolrc_line_role(i) != ZOLRC_ROLE_MAIN;
  const char *expected = zolrc_result_format(format, format == ZOLRC_FORMAT_LRC && has_roles ? ZOLRC_LRC_ROLES : 0);
  FUZZ_CHECK(!written == !expected);
  if (written) {
    uint32_t wlen;
    memcpy(&wlen, written, 4);
    FUZZ_CHECK(wlen == strlen(expected) && memcmp(written + 4, expected, wlen) == 0);
  }
  zw_free(written);

  // The title functions: the same names and cleaned title as the engine's.
  const std::string title(text, len);
  int32_t *names = zw_title_artists(title.c_str());
  FUZZ_CHECK(names);
  zolrc_tag_parse_title(title.c_str());
  FUZZ_CHECK(names[0] == zolrc_tag_artist_count());
  Strings ns{names + 3, static_cast<const unsigned char *>(zw_area(0)), static_cast<const char16_t *>(zw_area(1))};
  for (int32_t k = 0; k < names[0]; ++k) ns.expect(zolrc_tag_artist(k));
  FUZZ_CHECK(static_cast<size_t>(names[1]) == ns.ascii_used && static_cast<size_t>(names[2]) == 2 * ns.utf16_used);
  zw_free(names);

  // The ranking, the input's lines as a listing (the first the song's
  // name): the names it ranks from one block of NUL-ended names are those
  // the engine ranks from the same list; bits 2 and 3 of the first byte give
  // a language and a host's order.
  std::vector<std::string> listing(1);
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '\n') {
      listing.emplace_back();
    } else if (text[i] != '\0') {
      listing.back().push_back(text[i]);
    }
  }
  std::string blob;
  std::vector<const char *> list;
  for (size_t k = 1; k < listing.size(); ++k) {
    list.push_back(listing[k].c_str());
    blob += listing[k];
    blob.push_back('\0');
  }
  const char *lang = data[0] & 4 ? "en" : nullptr, *extensions = data[0] & 8 ? ".lrc, .ttml,txt" : nullptr;
  const int32_t count = static_cast<int32_t>(list.size());
  std::vector<int32_t> got(list.size() + 1, -1), want(list.size() + 1, -1);
  const int32_t found = zw_lyrics_rank(listing[0].c_str(), blob.data(), count, lang, extensions, got.data());
  const char *none = nullptr;
  const int32_t ranked = zolrc_lyrics_rank_by(listing[0].c_str(), list.empty() ? &none : list.data(), count,
                                              want.data(), lang, extensions);
  FUZZ_CHECK(found == ranked && got == want);
  return 0;
}
