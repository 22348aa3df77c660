// Lyrics in legacy code pages: guessing the encoding of a text, and parsing
// it converted from an encoding that a host names or that is guessed.
//
// A guess is only taken when the whole text converts from it: a detector
// (uchardet, where the build has it) proposes, iconv decides. Valid UTF-8 is
// never taken for anything else, and UTF-16 is told by its byte-order mark.
#include <errno.h>
#include <iconv.h>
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

// Whether all len bytes convert from `from`, into a scratch buffer on the stack.
Fit converts(const char *from, const char *text, size_t len) {
  ConvertResult opened;
  iconv_t cd = static_cast<iconv_t>(open_to_utf8(from, &opened));
  if (opened == kNoMemory) return kOutOfMemory;
  if (opened != kConverted) return kDoesNotFit;
  char scratch[4096];
  char *src = const_cast<char *>(text);
  size_t left = len;
  size_t r;
  do {  // the output is thrown away as it comes
    char *dst = scratch;
    size_t room = sizeof scratch;
    r = iconv(cd, &src, &left, &dst, &room);
  } while (r == static_cast<size_t>(-1) && errno == E2BIG);
  bool ok = r != static_cast<size_t>(-1);
  while (ok) {  // a shift state (ISO-2022-JP) must close
    char *dst = scratch;
    size_t room = sizeof scratch;
    r = iconv(cd, nullptr, nullptr, &dst, &room);
    if (r != static_cast<size_t>(-1) || errno != E2BIG) {
      ok = r != static_cast<size_t>(-1);
      break;
    }
  }
  iconv_close(cd);
  return ok ? kFits : kDoesNotFit;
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
  if (proposal && strcmp(proposal, "UTF-8") != 0) {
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
      if (fallback == sizeof kFallbacks / sizeof kFallbacks[0]) return kDoesNotFit;
      snprintf(out, n, "%s", kFallbacks[fallback++]);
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
