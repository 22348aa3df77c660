// ID3's synchronised lyrics frame (SYLT; SLT in ID3v2.2): zolrc_parse_sylt.
//
// The frame body is a header (text encoding, language, timestamp format,
// content type, content descriptor), then elements to its end: a text,
// terminated as the encoding terminates, and a 4-byte big-endian time. Each
// element is a word; one whose text begins with a line end starts a line.
// Lines go through the one line builder in the form a word-timed LRC line
// has: the first element's text, then "<time>text" for each further one, so
// that words, lookup, JSON and the writer see what they see for LRC. An
// empty first element is a word too, the gap before the first sung one; LRC
// makes no word of empty text before a stamp, so it is written as the stamp
// of the line's start.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "parse.h"
#include "roles.h"
#include "store.h"
#include "times.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

namespace {

enum : uint8_t { kLatin1 = 0, kUtf16Bom = 1, kUtf16Be = 2, kUtf8 = 3 };

// One element as found in the body: its text's bytes (terminator left out)
// and its time in the frame's unit.
struct Element {
  const uint8_t *text;
  size_t len;
  uint32_t time;
};

struct Body {
  const uint8_t *p;
  size_t len;
  uint8_t encoding;
};

// The end of the terminated text at `at`: the offset of its terminator (one
// zero byte, or two on an even offset from the text's start in UTF-16), or
// SIZE_MAX when the body ends first.
size_t text_end(const Body &b, size_t at) {
  if (b.encoding == kLatin1 || b.encoding == kUtf8) {
    const void *z = memchr(b.p + at, 0, b.len - at);
    return z ? static_cast<size_t>(static_cast<const uint8_t *>(z) - b.p) : SIZE_MAX;
  }
  for (size_t i = at; i + 1 < b.len; i += 2) {
    if (b.p[i] == 0 && b.p[i + 1] == 0) return i;
  }
  return SIZE_MAX;
}

size_t terminator_len(uint8_t encoding) { return encoding == kUtf16Bom || encoding == kUtf16Be ? 2 : 1; }

// The UTF-8 form of an element's text, written at w; returns the end. Room:
// twice the bytes for ISO-8859-1, one and a half for UTF-16, the bytes for
// UTF-8 (kept as they are, as LRC texts are).
char *to_utf8(uint8_t encoding, const uint8_t *s, size_t n, char *w) {
  if (encoding == kUtf8) {
    memcpy(w, s, n);
    return w + n;
  }
  if (encoding == kLatin1) {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = s[i];
      if (c < 0x80) {
        *w++ = static_cast<char>(c);
      } else {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return w;
  }
  // UTF-16: each text has its own byte-order mark in encoding 1 (big-endian
  // without one); encoding 2 is big-endian, a mark there is skipped too.
  bool big = true;
  size_t i = 0;
  if (n >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF))) {
    big = s[0] == 0xFE;
    i = 2;
  }
  auto unit = [&](size_t k) -> uint32_t { return big ? (s[k] << 8 | s[k + 1]) : (s[k + 1] << 8 | s[k]); };
  for (; i + 1 < n; i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < n) {
      const uint32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a surrogate alone
    if (cp < 0x80) {
      *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *w++ = static_cast<char>(0xC0 | (cp >> 6));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (cp >> 12));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (cp >> 18));
      *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return w;
}

// The bytes of a line end at the start of a UTF-8 text: 2 for CR LF, 1 for
// LF or CR, else 0.
size_t line_end_at(const char *s, size_t n) {
  if (n >= 2 && s[0] == '\r' && s[1] == '\n') return 2;
  return n >= 1 && (s[0] == '\n' || s[0] == '\r') ? 1 : 0;
}

// How far ahead of the write position a text is converted: past a NUL and
// two stamps.
constexpr size_t kAhead = 32;

int fail(size_t at, const char *what) {
  set_error_fmt("SYLT: %s at byte %zu", what, at);
  return kErrInvalid;
}

int parse_sylt(const uint8_t *body, size_t len, int32_t frame_us, uint32_t flags) {
  if (!body) {
    set_error_fmt("null body");
    return kErrNull;
  }
  if (len == 0) {
    set_error_fmt("empty input");
    return kErrEmpty;
  }
  if (len < 6) return fail(len, "truncated header");
  const Body b{body, len, body[0]};
  if (b.encoding > kUtf8) return fail(0, "unknown text encoding");
  const uint8_t format = body[4];
  if (format != 1 && format != 2) return fail(4, "unknown timestamp format");
  if (format == 1 && frame_us <= 0) {
    set_error_fmt("SYLT: timestamps in MPEG frames need the frame's duration (frame_us %d)", static_cast<int>(frame_us));
    return kErrInvalid;
  }
  const size_t term = terminator_len(b.encoding);
  const size_t desc_end = text_end(b, 6);
  if (desc_end == SIZE_MAX) return fail(6, "unterminated content descriptor");
  // Every element takes at least a terminator and 4 bytes; each is checked
  // whole before any line is made.
  size_t elements = 0;
  for (size_t at = desc_end + term; at < len; ++elements) {
    const size_t end = text_end(b, at);
    if (end == SIZE_MAX) return fail(at, "unterminated text");
    if (end + term + 4 > len) return fail(end + term, "truncated timestamp");
    at = end + term + 4;
  }
  // The arena holds the metadata and every line text: at most twice the
  // body for the texts, two stamps (14 bytes at most each) and a NUL per
  // element, and room to convert the last text ahead of where it goes.
  const size_t room = 2 * len + 32 * elements + kAhead + 64;
  if (elements > SIZE_MAX / 32 || len > SIZE_MAX / 8 || !block_fit(g_arena, room)) {
    set_error_fmt("out of memory");
    return kErrNomem;
  }
  char *arena = static_cast<char *>(g_arena.data), *w = arena;
  char *lang = w;
  w = to_utf8(kLatin1, body + 1, 3, w);
  *w++ = '\0';
  char *type = w;
  w += snprintf(w, 8, "%u", body[5]) + 1;
  char *desc = w;
  w = to_utf8(b.encoding, body + 6, desc_end - 6, w);
  *w++ = '\0';
  g_sylt_lang = lang;
  g_sylt_type = type;
  g_sylt_desc = desc;

  const bool roles = (flags & ZOLRC_PARSE_ROLES) != 0;
  const int32_t max_lines = elements < INT32_MAX ? static_cast<int32_t>(elements) : INT32_MAX;
  if (!begin_lines(max_lines, roles)) return lines_out_of_memory();
  RoleReading reading{};
  if (roles) roles_begin(reading);
  bool words = false, failed = false;
  char *line = nullptr;
  int32_t start = 0;
  auto end_line = [&]() {
    if (!line) return;
    *w++ = '\0';
    LineDraft made{line, start};
    if (roles && !roles_voice(reading, &made.text, &made.voice)) failed = true;
    add_line(made);
  };
  for (size_t at = desc_end + term; at < len;) {
    const size_t end = text_end(b, at);
    const uint8_t *t = body + end + term;
    const uint32_t raw = static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 |
                         static_cast<uint32_t>(t[2]) << 8 | t[3];
    // Frames of frame_us microseconds, to the nearest millisecond; both saturate.
    const uint64_t ms = format == 2 ? raw : (static_cast<uint64_t>(raw) * static_cast<uint64_t>(frame_us) + 500) / 1000;
    const int32_t time = ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
    // The text is converted a little ahead, then moved into place behind
    // the NUL that ends the line before, or behind its stamps.
    char *text = w + kAhead;
    const size_t n = static_cast<size_t>(to_utf8(b.encoding, body + at, end - at, text) - text);
    const size_t lf = line_end_at(text, n);
    // A stamp in an element's own text reads as one, as it would in LRC.
    words = words || (memchr(text, '<', n) && memchr(text, '>', n));
    if (!line || lf) {
      end_line();
      line = w;
      start = time;
      memmove(w, text + lf, n - lf);  // the first element, unstamped: it starts with the line
      w += n - lf;
    } else {
      if (w == line) w = put_stamp(w, start);  // an empty first element is a word too
      w = put_stamp(w, time);
      memmove(w, text, n);
      w += n;
      words = true;
    }
    at = end + term + 4;
  }
  end_line();
  roles_free(reading);
  if (failed || (words && !build_words())) return lines_out_of_memory();
  sort_added_lines();
  if (roles && g_voices.count == 0) {
    g_roles = RoleTable{};  // only the voice prefix is read here: without voices, nothing to keep
  } else if (roles && !arrange_lines()) {
    return lines_out_of_memory();
  }
  if (g_lines.count > 0) return kOk;
  set_error_fmt("SYLT frame has no synchronised text");
  return kErrEmpty;
}

}  // namespace

}  // namespace zolrc

using namespace zolrc;

extern "C" ZOLRC_API int zolrc_parse_sylt(const void *body, size_t len, int32_t frame_us, uint32_t flags) noexcept {
  // Every failure but memory is found before anything is stored: a failed
  // parse leaves an empty result with its error, as zolrc_parse does.
  reset_results();
  g_last_status = parse_sylt(static_cast<const uint8_t *>(body), len, frame_us, flags);
  return g_last_status;
}
