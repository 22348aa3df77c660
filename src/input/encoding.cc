// Lyrics in legacy code pages: guessing the encoding of a text, and parsing
// it converted from an encoding that a host names or that is guessed.
//
// A guess is only taken when the whole text converts from it: a detector
// (uchardet, where the build has it) proposes, the converter decides. Valid UTF-8 is
// never taken for anything else, and UTF-16 is told by its byte-order mark.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "detector.h"
#include "file.h"
#include "parse.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// Names that iconv and Java's Charset both know, in the spelling returned.
// A detector's answer outside this table is not taken.
const char *const kNames[] = {
    "UTF-8",        "UTF-16LE",     "UTF-16BE",     "GB18030",      "BIG5",         "SHIFT_JIS",
    "EUC-JP",       "EUC-KR",       "ISO-2022-JP",  "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252",
    "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258",
    "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",
    "ISO-8859-15",  "KOI8-R",       "KOI8-U",       "IBM866",       "TIS-620",
};

// The fallbacks, in order, for a text that the detector leaves open: the
// encodings most LRC files that are not Unicode are in (Chinese tools wrote
// most of them), and Windows-1252 last, since nearly any bytes convert from
// it. Conversion alone cannot tell the East Asian double-byte encodings
// apart, which is why a host that knows its users' language gives its own.
const char *const kFallbacks[] = {"GB18030", "BIG5", "SHIFT_JIS", "EUC-KR", "WINDOWS-1252"};

// The fallbacks for a text whose bytes read as no double-byte encoding's
// common characters: a code page is then the likelier answer ("\xDCber"
// pairs as GB18030 too, as a rare character).
const char *const kCodePageFirst[] = {"WINDOWS-1252", "GB18030", "BIG5", "SHIFT_JIS", "EUC-KR"};

bool same_name(const char *a, size_t a_len, const char *b) {
  size_t i = 0;
  for (; i < a_len && b[i]; ++i) {
    char x = ascii_lower(a[i]), y = ascii_lower(b[i]);
    // uchardet writes some names with '_' where iconv's spelling has '-', and the reverse.
    if (x == '_') x = '-';
    if (y == '_') y = '-';
    if (x != y) return false;
  }
  return i == a_len && !b[i];
}

// Detector names for which a common superset or subset is the better answer:
// Korean text that uchardet calls UHC (Windows-949) is EUC-KR unless it uses
// the extension, and Latin-1 as found in lyrics is Windows-1252, as browsers
// read it.
const struct { const char *detected, *name; } kAliases[] = {{"UHC", "EUC-KR"}, {"ISO-8859-1", "WINDOWS-1252"}};

// The table's spelling of a name, or null.
const char *known_name(const char *name, size_t n) {
  for (const auto &a : kAliases) {
    if (same_name(name, n, a.detected)) return a.name;
  }
  for (const char *k : kNames) {
    if (same_name(name, n, k)) return k;
  }
  return nullptr;
}

bool is_utf8(const unsigned char *p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      // Runs of ASCII, most of any lyrics file, eight bytes at a time.
      uint64_t w;
      while (n - i >= 8 && (memcpy(&w, p + i, 8), (w & 0x8080808080808080ull) == 0)) i += 8;
      continue;
    }
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
      len = 2;
    else if (c >= 0xE0 && c <= 0xEF)
      len = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
      len = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else
      return false;
    if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

enum Fit { kFits, kDoesNotFit, kOutOfMemory };

Fit converts(const char *from, const char *text, size_t len) {
  switch (check_convert(from, text, len)) {
    case kConverted:
      return kFits;
    case kNoMemory:
      return kOutOfMemory;
    default:
      return kDoesNotFit;
  }
}

// How a text reads in one of the East Asian double-byte encodings, from its
// bytes alone: whether every byte above 0x7F takes part in a lead and trail
// pair the encoding allows, and how many of those pairs fall where its common
// characters are (the first level of hanzi, kanji or hangul, kana,
// punctuation). A short text that converts from a code page as well is only
// told apart this way: uchardet needs a few lines to see a language, and
// Windows-1252 takes nearly any bytes.
// (Byte ranges in a table, not functions: an indirect call would need the
// C++ runtime's sanitizer checks in an engine that links as C.)
struct Range {
  unsigned char lo, hi;
};

struct DoubleByte {
  const char *name;
  Range lead[2], trail[2];
  Range common[3];    // leads of common characters
  bool common_trail;  // those take a trail of 0xA1 and up only
  Range single;       // bytes above 0x7F that stand alone (half-width kana); {0, 0} for none
};

constexpr bool in(unsigned c, Range r) { return c >= r.lo && c <= r.hi && r.hi != 0; }
constexpr bool in(unsigned c, const Range (&rs)[2]) { return in(c, rs[0]) || in(c, rs[1]); }
constexpr bool in(unsigned c, const Range (&rs)[3]) { return in(c, rs[0]) || in(c, rs[1]) || in(c, rs[2]); }

const DoubleByte kDoubleBytes[] = {
    {"GB18030", {{0x81, 0xFE}, {0, 0}}, {{0x40, 0x7E}, {0x80, 0xFE}}, {{0xB0, 0xD7}, {0xA1, 0xA3}, {0, 0}}, true, {0, 0}},
    {"BIG5", {{0xA1, 0xF9}, {0, 0}}, {{0x40, 0x7E}, {0xA1, 0xFE}}, {{0xA4, 0xC6}, {0xA1, 0xA3}, {0, 0}}, false, {0, 0}},
    {"SHIFT_JIS",
     {{0x81, 0x9F}, {0xE0, 0xFC}},
     {{0x40, 0x7E}, {0x80, 0xFC}},
     {{0x81, 0x83}, {0x88, 0x98}, {0, 0}},
     false,
     {0xA1, 0xDF}},
    {"EUC-KR", {{0xA1, 0xFE}, {0, 0}}, {{0xA1, 0xFE}, {0, 0}}, {{0xB0, 0xC8}, {0xA1, 0xA1}, {0, 0}}, false, {0, 0}},
};

// The share of common pairs, in percent; -1 when the bytes do not pair or
// there is no pair at all.
int common_share(const DoubleByte &e, const unsigned char *p, size_t n) {
  size_t pairs = 0, common = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned c = p[i];
    if (c < 0x80 || in(c, e.single)) continue;
    if (!in(c, e.lead) || i + 1 == n || !in(p[i + 1], e.trail)) return -1;
    ++pairs;
    common += in(c, e.common) && (!e.common_trail || p[i + 1] >= 0xA1);
    ++i;
  }
  return pairs ? static_cast<int>(common * 100 / pairs) : -1;
}

// From this share of common pairs on, a text is taken to be in a double-byte
// encoding rather than in a code page that also converts it.
constexpr int kCommonShare = 75;

bool is_double_byte(const char *name) {
  for (const DoubleByte &e : kDoubleBytes) {
    if (strcmp(e.name, name) == 0) return true;
  }
  return strcmp(name, "EUC-JP") == 0 || strcmp(name, "ISO-2022-JP") == 0;
}

// The double-byte encoding the text reads best in, when it reads well enough
// and converts from it; ties go to the earlier of kDoubleBytes (the order of
// the fallbacks). Null otherwise.
const char *plausible_double_byte(const char *text, size_t len, Fit *fit) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  int best_share = -1;
  const DoubleByte *best = nullptr;
  for (const DoubleByte &e : kDoubleBytes) {
    const int share = common_share(e, p, len);
    if (share < kCommonShare || share <= best_share) continue;
    const Fit f = converts(e.name, text, len);
    if (f == kOutOfMemory) {
      *fit = kOutOfMemory;
      return nullptr;
    }
    if (f == kFits) {
      best_share = share;
      best = &e;
    }
  }
  *fit = best ? kFits : kDoesNotFit;
  return best ? best->name : nullptr;
}

// What the detector proposes, in the table's spelling, or null; false when
// it ran out of memory.
bool detected(const char *text, size_t len, const char **proposal) {
  *proposal = nullptr;
#if defined(ZOLRC_HAVE_UCHARDET)
  char name[64];
  const Detection d = detect_charset(text, len, name, sizeof name);
  if (d == kProposed) *proposal = known_name(name, strlen(name));
  return d != kDetectorOutOfMemory;
#else
  (void)text;
  (void)len;
  return true;
#endif
}

// The encoding the text is in, trying after the detector's proposal the
// comma-separated `list` (names iconv knows, as a host gives them) or, when
// that is null, the fallbacks. The name is written to out (room for n bytes).
// Memory running out anywhere ends the guess: a guess made without the
// detector or a converter could be wrong where the full one is right.
Fit guess_into(const char *text, size_t len, const char *list, char *out, size_t n) {
  if (const char *mark = utf16_mark(text, len)) {
    snprintf(out, n, "%s", mark);
    return kFits;
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const size_t skip = len >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  if (is_utf8(p + skip, len - skip)) {
    snprintf(out, n, "UTF-8");
    return kFits;
  }
  const char *proposal = nullptr;
  if (!detected(text, len, &proposal)) return kOutOfMemory;
  if (proposal && strcmp(proposal, "UTF-8") == 0) proposal = nullptr;
  // A proposal of a code page (or none) for text whose bytes pair as a
  // double-byte encoding's common characters: the double-byte reading wins,
  // as it does among the fallbacks below, where a code page comes last.
  const char *const *fallbacks = kFallbacks;
  if (!list && (!proposal || !is_double_byte(proposal))) {
    Fit fit;
    if (const char *name = plausible_double_byte(text, len, &fit)) {
      snprintf(out, n, "%s", name);
      return kFits;
    }
    if (fit == kOutOfMemory) return kOutOfMemory;
    fallbacks = kCodePageFirst;
  }
  if (proposal) {
    const Fit fit = converts(proposal, text, len);
    if (fit != kDoesNotFit) {
      snprintf(out, n, "%s", proposal);
      return fit;
    }
  }
  const char *item = list ? list : "";
  size_t fallback = 0;
  for (;;) {
    // The next name: from the host's list, or the next fallback.
    if (list) {
      if (!*item) return kDoesNotFit;
      const char *end = strchr(item, ',');
      const size_t item_len = end ? static_cast<size_t>(end - item) : strlen(item);
      const char *name = item;
      item += item_len + (end ? 1 : 0);
      if (item_len == 0 || item_len >= n) continue;
      memcpy(out, name, item_len);
      out[item_len] = '\0';
    } else {
      static_assert(sizeof kFallbacks == sizeof kCodePageFirst, "the same names in two orders");
      if (fallback == sizeof kFallbacks / sizeof kFallbacks[0]) return kDoesNotFit;
      snprintf(out, n, "%s", fallbacks[fallback++]);
    }
    const Fit fit = converts(out, text, len);
    if (fit != kDoesNotFit) return fit;
  }
}

// "auto", or "auto:" and a list (possibly empty), which goes to *list.
bool is_auto(const char *encoding, const char **list) {
  for (int i = 0; i < 4; ++i) {
    if (ascii_lower(encoding[i]) != "auto"[i]) return false;  // stops at the NUL too
  }
  if (encoding[4] != '\0' && encoding[4] != ':') return false;
  *list = encoding[4] == ':' ? encoding + 5 : nullptr;
  return true;
}

}  // namespace

int parse_as(const char *text, size_t len, const char *encoding, uint32_t flags) {
  if (!encoding || !encoding[0] || !text) return parse_text(text, len, flags);
  const char *list = nullptr;
  if (!is_auto(encoding, &list)) return parse_converted(encoding, text, len, flags);
  if (const char *mark = utf16_mark(text, len)) return parse_utf16(mark, text, len, nullptr, flags);
  char name[64];
  const Fit fit = guess_into(text, len, list, name, sizeof name);
  if (fit == kOutOfMemory) {
    set_error_fmt("out of memory");
    return kErrNomem;
  }
  if (fit == kDoesNotFit) {
    const int status = parse_text(text, len, flags);
    warn_fmt("encoding: no encoding fits; the bytes were parsed as they are");
    return status;
  }
  if (strcmp(name, "UTF-8") == 0) return parse_text(text, len, flags);
  return parse_converted(name, text, len, flags);
}

}  // namespace zolrc

using namespace zolrc;

extern "C" {

ZOLRC_API const char *zolrc_guess_encoding(const char *text, size_t len) noexcept {
  if (!text) return nullptr;
  char name[64];
  if (guess_into(text, len, nullptr, name, sizeof name) != kFits) return nullptr;
  return known_name(name, strlen(name));  // a static spelling: this keeps no state
}

ZOLRC_API int zolrc_parse_as(const char *text, size_t len, const char *encoding) noexcept {
  return parse_as(text, len, encoding, 0);
}

ZOLRC_API int zolrc_parse_as_ex(const char *text, size_t len, const char *encoding, uint32_t flags) noexcept {
  return parse_as(text, len, encoding, flags);
}

ZOLRC_API int zolrc_parse_file_as(const char *path, const char *encoding) noexcept {
  return parse_file(path, encoding, 0);
}

ZOLRC_API int zolrc_parse_file_ex(const char *path, const char *encoding, uint32_t flags) noexcept {
  return parse_file(path, encoding, flags);
}

}  // extern "C"
