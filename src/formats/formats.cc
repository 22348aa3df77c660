// The table of formats, and the exports that consult it: the parse dispatch,
// zolrc_detect_format, zolrc_result_format and the format names.
#include "formats.h"

#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

const char *const kLrcExtensions[] = {".lrc", ".elrc", ".txt", nullptr};
const char *const kTtmlExtensions[] = {".ttml", ".xml", nullptr};
const char *const kSrtExtensions[] = {".srt", nullptr};
const char *const kYrcExtensions[] = {".yrc", nullptr};
const char *const kQrcExtensions[] = {".qrc", nullptr};
const char *const kKrcExtensions[] = {".krc", nullptr};
const char *const kLysExtensions[] = {".lys", nullptr};
const char *const kLylExtensions[] = {".lyl", nullptr};
const char *const kEslrcExtensions[] = {".eslrc", nullptr};

}  // namespace

// Detection asks the rows in this order: a format with a firm mark of its
// own before those that look like others, LRC last. QRC's container opens
// with an XML declaration, as TTML does; ESLRC's lines are LRC's time tags.
const Format kFormats[] = {
    {ZOLRC_FORMAT_YRC, "yrc", kYrcExtensions, detect_yrc, parse_yrc, write_yrc_text, true},
    {ZOLRC_FORMAT_QRC, "qrc", kQrcExtensions, detect_qrc, parse_qrc, write_qrc_text, true},
    {ZOLRC_FORMAT_KRC, "krc", kKrcExtensions, detect_krc, parse_krc, write_krc_text, true},
    {ZOLRC_FORMAT_LYS, "lys", kLysExtensions, detect_lys, parse_lys, write_lys_text, true},
    {ZOLRC_FORMAT_LYL, "lyl", kLylExtensions, detect_lyl, parse_lyl, write_lyl_text, true},
    {ZOLRC_FORMAT_TTML, "ttml", kTtmlExtensions, detect_ttml, parse_ttml, write_ttml_text, false},
    {ZOLRC_FORMAT_SRT, "srt", kSrtExtensions, detect_srt, parse_srt, write_srt_text, false},
    {ZOLRC_FORMAT_ESLRC, "eslrc", kEslrcExtensions, detect_eslrc, parse_eslrc, write_eslrc_text, true},
    {ZOLRC_FORMAT_LRC, "lrc", kLrcExtensions, nullptr, parse_lrc, write_lrc_text, false},
};
const size_t kFormatCount = sizeof kFormats / sizeof kFormats[0];

const Format *format_of(uint32_t value) {
  value &= ZOLRC_FORMAT_MASK;
  if (value == ZOLRC_FORMAT_AUTO) return nullptr;
  const Format *lrc = nullptr;
  for (const Format &f : kFormats) {
    if (f.value == value) return &f;
    if (f.value == ZOLRC_FORMAT_LRC) lrc = &f;
  }
  return lrc;  // a reserved value reads as LRC
}

namespace {

constexpr size_t kWindow = 8192;  // what zolrc_detect reads

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A format's exact row, or null for AUTO and reserved values.
const Format *exact_format(uint32_t value) {
  const Format *f = format_of(value);
  return f && f->value == (value & ZOLRC_FORMAT_MASK) ? f : nullptr;
}

// The text each writer made last, per format value, until the next write in
// that format, parse or clear.
char *g_written[16];

}  // namespace

void free_written() {
  for (char *&w : g_written) {
    free(w);
    w = nullptr;
  }
}

const char *result_in(uint32_t value, uint32_t flags) {
  const Format *f = exact_format(value);
  if (!f) return nullptr;
  char *&slot = g_written[f->value >> 8];
  free(slot);
  slot = f->write(flags);
  return slot;
}

}  // namespace zolrc

using namespace zolrc;

extern "C" ZOLRC_API int zolrc_detect_format(const char *text, size_t len) noexcept {
  if (!text) return -1;
  // The window zolrc_detect reads, after a byte-order mark, then blanks.
  size_t i = len >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  const size_t end = len - i > kWindow ? i + kWindow : len;
  while (i < end && blank(text[i])) ++i;
  for (const Format &f : kFormats) {
    if (f.detect && f.detect(text + i, end - i)) return static_cast<int>(f.value);
  }
  return zolrc_detect(text, len) == 1 ? static_cast<int>(ZOLRC_FORMAT_LRC) : -1;
}

extern "C" ZOLRC_API int zolrc_detect_format_named(const char *text, size_t len, const char *file_name) noexcept {
  if (!text) return -1;
  const int found = zolrc_detect_format(text, len);
  if (found >= 0 && static_cast<uint32_t>(found) != ZOLRC_FORMAT_LRC) return found;
  const int named = zolrc_format_of_name(file_name);
  if (named < 0) return found;
  const Format *f = format_of(static_cast<uint32_t>(named));
  return f->named ? named : found;
}

extern "C" ZOLRC_API const char *zolrc_format_name(uint32_t format) noexcept {
  const Format *f = exact_format(format);
  return f ? f->name : nullptr;
}

extern "C" ZOLRC_API int zolrc_format_of_name(const char *file_name) noexcept {
  if (!file_name) return -1;
  const char *base = strrchr(file_name, '/');
  const char *dot = strrchr(base ? base + 1 : file_name, '.');
  if (!dot) return -1;
  for (const Format &f : kFormats) {
    for (const char *const *e = f.extensions; *e; ++e) {
      if (ascii_equal_nocase(dot, *e)) return static_cast<int>(f.value);
    }
  }
  return -1;
}

extern "C" ZOLRC_API const char *zolrc_result_format(uint32_t format, uint32_t flags) noexcept {
  return result_in(format, flags);
}
