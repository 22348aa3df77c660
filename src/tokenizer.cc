// LRC tokenizer: one forward pass over the bytes.
//
// Tags and texts are written, escapes resolved and each followed by a NUL,
// into one arena sized up front: every ']' pays for the NUL after its tag, the
// first '[' of each group for the NUL after the group's text, and an escape
// shrinks two bytes to one, so the arena never needs more than the input's
// length plus one byte, and the write position never passes the read position.
//
// Runs of ordinary bytes are copied sixteen at a time with SSE2 or NEON, and
// eight at a time in a 64-bit word elsewhere; the scan stops at the bytes that
// mean something in the current state.
#include "tokenizer.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__ARM_NEON) || defined(__aarch64__)
#include <arm_neon.h>
#define ZOLRC_SCAN_NEON 1
#endif
// The word-at-a-time scan reads bytes in memory order from the low end.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ZOLRC_SCAN_WORDS 1
#endif

#include "ascii.h"
#include "times.h"
#include "store.h"

namespace zolrc {

namespace {

constexpr int best_scan() {
#if defined(__SSE2__)
  return kScanSse2;
#elif defined(ZOLRC_SCAN_NEON)
  return kScanNeon;
#elif defined(ZOLRC_SCAN_WORDS)
  return kScanWords;
#else
  return kScanBytes;
#endif
}

// Which scan copy_run uses: the best there is, unless a test or the benchmark
// asks for another.
constinit int g_scan = best_scan();

}  // namespace

bool scan_available(int path) {
  switch (path) {
    case kScanBytes:
      return true;
#if defined(__SSE2__)
    case kScanSse2:
      return true;
#endif
#if defined(ZOLRC_SCAN_NEON)
    case kScanNeon:
      return true;
#endif
#if defined(ZOLRC_SCAN_WORDS)
    case kScanWords:
      return true;
#endif
    default:
      return false;
  }
}

bool set_scan(int path) {
  if (path < 0) path = best_scan();
  if (!scan_available(path)) return false;
  g_scan = path;
  return true;
}

namespace {

enum State { TOK_LINE_START = 0, TOK_IN_TAG = 1, TOK_IN_TEXT = 2 };

// What a byte is to the scan: where a run of data ends in each state, and the
// two marks of inline word timing, which only need noting.
enum : unsigned char { kStopTag = 1, kStopText = 2, kLess = 4, kGreater = 8 };

constexpr struct ByteTable {
  unsigned char at[256];
  constexpr ByteTable() : at() {
    at[static_cast<unsigned char>('\\')] = at[static_cast<unsigned char>('\n')] = kStopTag | kStopText;
    at[static_cast<unsigned char>('\r')] = at[0] = kStopTag | kStopText;
    at[static_cast<unsigned char>(']')] = kStopTag;
    at[static_cast<unsigned char>('[')] = kStopText;
    at[static_cast<unsigned char>('<')] = kLess;
    at[static_cast<unsigned char>('>')] = kGreater;
  }
} kBytes;

inline bool is_line_end(unsigned char c) { return c == '\n' || c == '\r'; }

struct Pass {
  const unsigned char *in;
  size_t len;
  char *arena;
  size_t w;                   // write position in the arena
  size_t piece;               // start of the tag or text being collected
  size_t group;               // start of the current tag group, for dropping it
  unsigned marks;             // kLess | kGreater seen in the current text
  bool piece_has_nul;         // a NUL byte in the current piece: it ends there for the reader
  List<TagEntry, 8> pending;  // closed tags still waiting for their text
  EntryList entries;
  int32_t first_enhanced = -1;

  // The lenient reading keeps a tag that is no time tag and no key:value tag,
  // standing after a time tag on the same line, in the text as written. A '['
  // inside text opens such a tag provisionally: it is written into the text,
  // and only its ']' tells whether the text goes on or a new group begins.
  bool lenient = false;
  bool line_timed = false;      // a time tag closed on this line
  bool warned_bracket = false;  // the lenient reading is reported once per parse
  bool provisional = false;     // in a tag opened inside text
  size_t bracket = 0;           // where that tag's '[' was written
  bool text_nul = false;        // the text's piece_has_nul and marks, kept while in it
  unsigned text_marks = 0;

  void begin_piece() {
    piece = w;
    marks = 0;
    piece_has_nul = false;
  }

  void append(unsigned char c) {
    arena[w++] = static_cast<char>(c);
    marks |= kBytes.at[c] & (kLess | kGreater);
    piece_has_nul |= c == 0;
  }

#if defined(__SSE2__)
  static __m128i v_zero() { return _mm_setzero_si128(); }

  // Adds the marks seen in whole blocks, and those among the `ahead` bytes of v.
  void note_marks(__m128i seen_less, __m128i seen_greater, unsigned ahead, __m128i v) {
    const unsigned less = static_cast<unsigned>(_mm_movemask_epi8(seen_less)) |
                          (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')))) & ahead);
    const unsigned greater = static_cast<unsigned>(_mm_movemask_epi8(seen_greater)) |
                             (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')))) & ahead);
    if (less) marks |= kLess;
    if (greater) marks |= kGreater;
  }
#endif

#if defined(__SSE2__)
  // Sixteen bytes at a time: returns at the first stop byte (the arena written
  // up to it), or where fewer than sixteen are left.
  template <unsigned char stop>
  size_t copy_sse2(size_t p) {
    const __m128i backslash = _mm_set1_epi8('\\'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i bracket = _mm_set1_epi8(stop == kStopTag ? ']' : '['), nul = _mm_setzero_si128();
    const __m128i less = _mm_set1_epi8('<'), greater = _mm_set1_epi8('>');
    __m128i seen_less = _mm_setzero_si128(), seen_greater = _mm_setzero_si128();
    while (p + 16 <= len) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + p));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(arena + w), v);  // w <= p, so this stays in the arena
      const __m128i hit = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, bracket)),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, nul)));
      const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit));
      if (m) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
        if (stop == kStopText) {
          // Only the bytes ahead of the stop belong to this text.
          const unsigned ahead = (1u << k) - 1;
          note_marks(seen_less, seen_greater, ahead, v);
        }
        w += k;
        return p + k;
      }
      if (stop == kStopText) {
        seen_less = _mm_or_si128(seen_less, _mm_cmpeq_epi8(v, less));
        seen_greater = _mm_or_si128(seen_greater, _mm_cmpeq_epi8(v, greater));
      }
      p += 16;
      w += 16;
    }
    if (stop == kStopText) note_marks(seen_less, seen_greater, 0, v_zero());
    return p;
  }
#endif

#if defined(ZOLRC_SCAN_NEON)
  // Sixteen bytes at a time with NEON, as copy_sse2. NEON has no movemask:
  // narrowing each 16-bit lane by 4 leaves one nibble a byte in 64 bits.
  static uint64_t nibbles(uint8x16_t hit) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(hit), 4)), 0);
  }

  template <unsigned char stop>
  size_t copy_neon(size_t p) {
    const uint8x16_t backslash = vdupq_n_u8('\\'), lf = vdupq_n_u8('\n'), cr = vdupq_n_u8('\r');
    const uint8x16_t bracket = vdupq_n_u8(stop == kStopTag ? ']' : '['), nul = vdupq_n_u8(0);
    const uint8x16_t less = vdupq_n_u8('<'), greater = vdupq_n_u8('>');
    uint8x16_t seen_less = nul, seen_greater = nul;
    while (p + 16 <= len) {
      const uint8x16_t v = vld1q_u8(in + p);
      vst1q_u8(reinterpret_cast<uint8_t *>(arena + w), v);
      const uint8x16_t hit = vorrq_u8(vorrq_u8(vceqq_u8(v, backslash), vceqq_u8(v, bracket)),
                                      vorrq_u8(vorrq_u8(vceqq_u8(v, lf), vceqq_u8(v, cr)), vceqq_u8(v, nul)));
      const uint64_t m = nibbles(hit);
      if (m) {
        const unsigned k = static_cast<unsigned>(__builtin_ctzll(m)) / 4;
        if (stop == kStopText) {
          const uint64_t ahead = k ? (uint64_t{1} << (4 * k)) - 1 : 0;
          if (nibbles(seen_less) || (nibbles(vceqq_u8(v, less)) & ahead)) marks |= kLess;
          if (nibbles(seen_greater) || (nibbles(vceqq_u8(v, greater)) & ahead)) marks |= kGreater;
        }
        w += k;
        return p + k;
      }
      if (stop == kStopText) {
        seen_less = vorrq_u8(seen_less, vceqq_u8(v, less));
        seen_greater = vorrq_u8(seen_greater, vceqq_u8(v, greater));
      }
      p += 16;
      w += 16;
    }
    if (stop == kStopText) {
      if (nibbles(seen_less)) marks |= kLess;
      if (nibbles(seen_greater)) marks |= kGreater;
    }
    return p;
  }
#endif

#if defined(ZOLRC_SCAN_WORDS)
  // Eight bytes at a time in a 64-bit word, for targets without a vector
  // scan. below(x, n) flags the bytes of x less than n; it may also flag bytes
  // above a flagged one (the borrow), but never one below the first, so the
  // lowest flag is exact. Three tests find the stops: a byte below 14 (NUL,
  // LF, CR and the rarer controls), the bracket, the backslash. A control that
  // is no stop is copied and the scan goes on. One test notes whether '<',
  // '=' or '>' went by; only then are the bytes copied looked at one by one.
  static uint64_t below(uint64_t x, uint64_t n) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    return (x - ones * n) & ~x & highs;
  }

  template <unsigned char stop>
  size_t copy_words(size_t p) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    const uint64_t backslash = ones * '\\', near_marks = ones * '<';
    const uint64_t bracket = ones * static_cast<unsigned char>(stop == kStopTag ? ']' : '[');
    const size_t from = w;
    uint64_t seen = 0;
    for (;;) {
      if (p + 8 > len) break;
      uint64_t v;
      memcpy(&v, in + p, 8);
      memcpy(arena + w, &v, 8);
      const uint64_t hit = below(v, 14) | below(v ^ bracket, 1) | below(v ^ backslash, 1);
      if (hit) {
        const unsigned k = static_cast<unsigned>(__builtin_ctzll(hit)) / 8;
        if (stop == kStopText && k) seen |= below(v ^ near_marks, 3) & ((uint64_t{1} << (8 * k)) - 1);
        w += k;
        p += k;
        if (kBytes.at[in[p]] & stop) break;
        ++w;  // a control that is no stop: it is copied already
        ++p;
        continue;
      }
      if (stop == kStopText) seen |= below(v ^ near_marks, 3);
      p += 8;
      w += 8;
    }
    if (stop == kStopText && seen) {
      for (size_t i = from; i < w; ++i) marks |= kBytes.at[static_cast<unsigned char>(arena[i])] & (kLess | kGreater);
    }
    return p;
  }
#endif

  // Copies ordinary bytes from p on until one that `stop` marks; returns its
  // position. The fastest scan the build has goes first; bytes one at a time
  // finish what it leaves.
  template <unsigned char stop>
  size_t copy_run(size_t p) {
    switch (g_scan) {
#if defined(__SSE2__)
      case kScanSse2:
        p = copy_sse2<stop>(p);
        break;
#endif
#if defined(ZOLRC_SCAN_NEON)
      case kScanNeon:
        p = copy_neon<stop>(p);
        break;
#endif
#if defined(ZOLRC_SCAN_WORDS)
      case kScanWords:
        p = copy_words<stop>(p);
        break;
#endif
      default:
        break;
    }
    while (p < len && !(kBytes.at[in[p]] & stop)) {
      marks |= kBytes.at[in[p]] & (kLess | kGreater);
      arena[w++] = static_cast<char>(in[p++]);
    }
    return p;
  }

  [[nodiscard]] bool close_tag() {
    arena[w++] = '\0';
    const char *tag = arena + piece;
    const size_t n = piece_has_nul ? strlen(tag) : w - 1 - piece;
    if (!list_push(pending, TagEntry{tag, nullptr, n})) return false;
    begin_piece();
    return true;
  }

  [[nodiscard]] bool flush_group() { return flush_text(w++); }

  // Ends the current text at `end` and hands it to the pending tags.
  [[nodiscard]] bool flush_text(size_t end) {
    arena[end] = '\0';
    const char *text = arena + piece;
    const bool enhanced = piece_has_nul ? strchr(text, '<') && strchr(text, '>') : marks == (kLess | kGreater);
    if (enhanced && first_enhanced < 0) first_enhanced = entries.count;
    for (int32_t i = 0; i < pending.count; ++i) {
      if (!list_push(entries, TagEntry{pending.items[i].tag, text, pending.items[i].tag_len})) return false;
    }
    pending.count = 0;
    return true;
  }

  void drop_group(size_t pos) {
    warn_fmt("tag: unterminated at pos %zu", pos);
    pending.count = 0;
    w = group;
  }

  // The rest of a line that does not open with a tag is dropped unread, up to
  // its line end; returns where scanning resumes.
  size_t skip_bare(size_t pos) {
    warn_fmt("bare: skipped text before '[' at pos %zu", pos);
    while (pos < len && !is_line_end(in[pos])) ++pos;
    return pos;
  }

  void open_group() {
    group = w;
    begin_piece();
  }

  // Whether the n bytes at tag are a time tag or a key:value tag (letters, ':').
  static bool is_time(const char *tag, size_t n) {
    int32_t ms = 0;
    int style = 0;
    return time_tag_ms(tag, n, &ms) || lenient_time_ms(tag, n, &ms, &style);
  }

  static bool is_tag_proper(const char *tag, size_t n) {
    if (is_time(tag, n)) return true;
    size_t letters = 0;
    while (letters < n && is_letter(tag[letters])) ++letters;
    return letters > 0 && letters < n && tag[letters] == ':';
  }

  // The marks among bytes that a tag had and the text now has.
  void note_marks_of(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) marks |= kBytes.at[static_cast<unsigned char>(arena[i])] & (kLess | kGreater);
  }

  void report_bracket(const char *tag) {
    if (warned_bracket) return;
    warned_bracket = true;
    warn_fmt("lenient: bracketed text kept in the line: [%s]", tag);
  }

  // A '[' in text, on a line with a time tag: the text goes on, for now.
  void open_provisional() {
    provisional = true;
    bracket = w;
    arena[w++] = '[';
    text_nul = piece_has_nul;
    text_marks = marks;
    piece_has_nul = false;
  }

  // Its ']': bracketed text, or (as in the strict reading) the end of the
  // text and a tag that opens a new group.
  [[nodiscard]] bool close_provisional() {
    provisional = false;
    const size_t tag0 = bracket + 1;
    arena[w] = '\0';
    const char *tag = arena + tag0;
    const size_t n = piece_has_nul ? strlen(tag) : w - tag0;
    if (!is_tag_proper(tag, n)) {
      report_bracket(tag);
      arena[w++] = ']';
      marks = text_marks;
      note_marks_of(tag0, w);
      piece_has_nul |= text_nul;
      return true;
    }
    const bool tag_nul = piece_has_nul;
    piece_has_nul = text_nul;
    marks = text_marks;
    if (!flush_text(bracket)) return false;
    group = tag0;
    ++w;  // past the tag's NUL
    if (!list_push(pending, TagEntry{tag, nullptr, tag_nul ? strlen(tag) : n})) return false;
    line_timed = line_timed || is_time(tag, n);
    begin_piece();
    return true;
  }

  // A line end or the input's end inside that tag: the text ends where the
  // tag began and the tag is dropped, as in the strict reading.
  [[nodiscard]] bool drop_provisional(size_t pos) {
    provisional = false;
    piece_has_nul = text_nul;
    marks = text_marks;
    if (!flush_text(bracket)) return false;
    group = bracket + 1;
    drop_group(pos);
    return true;
  }

  // The ']' of a tag that joined a group, in the lenient reading: a tag that
  // is no time tag and no key:value tag after a time tag of this line starts
  // the group's text, brackets and all.
  [[nodiscard]] bool close_tag_lenient() {
    const size_t n = w - piece;
    arena[w] = '\0';
    const char *tag = arena + piece;
    const size_t tag_len = piece_has_nul ? strlen(tag) : n;
    if (!line_timed || is_tag_proper(tag, tag_len)) {
      line_timed = line_timed || is_time(tag, tag_len);
      return close_tag();
    }
    report_bracket(tag);
    memmove(arena + piece + 1, arena + piece, n);
    arena[piece] = '[';
    w += 1;
    arena[w++] = ']';
    marks = 0;
    note_marks_of(piece, w);
    return true;
  }

  [[nodiscard]] bool run();
};

bool Pass::run() {
  State state = TOK_LINE_START;
  size_t p = 0;
  for (;;) {
    if (state == TOK_IN_TAG)
      p = copy_run<kStopTag>(p);
    else if (state == TOK_IN_TEXT)
      p = copy_run<kStopText>(p);

    bool eof = p == len;
    bool escaped = false;
    unsigned char c = 0;
    if (!eof) {
      c = in[p];
      if (c == '\\') {
        if (p + 1 == len) {
          // The lone backslash is dropped; the input then ends as usual.
          warn_fmt("escape: trailing backslash at EOF");
          eof = true;
          p = len;
        } else {
          c = in[++p];
          escaped = true;
        }
      }
    }

    if (eof) {
      if (state == TOK_IN_TAG) {
        if (provisional) return drop_provisional(len);
        drop_group(len);
      }
      return state != TOK_IN_TEXT || flush_group();
    }

    switch (state) {
      case TOK_LINE_START:
        if (!escaped && c == '[') {
          open_group();
          state = TOK_IN_TAG;
        } else if (escaped || !is_line_end(c)) {
          p = skip_bare(p);
          continue;  // the line end it stopped at is read afresh
        }
        break;
      case TOK_IN_TAG:
        if (escaped || c == '\0') {
          append(c);
        } else if (c == ']') {
          const bool ok = provisional ? close_provisional() : lenient ? close_tag_lenient() : close_tag();
          if (!ok) return false;
          state = TOK_IN_TEXT;
        } else {  // a line end
          if (provisional) {
            if (!drop_provisional(p)) return false;
          } else {
            drop_group(p);
          }
          line_timed = false;
          state = TOK_LINE_START;
        }
        break;
      case TOK_IN_TEXT:
        if (escaped || c == '\0') {
          append(c);
        } else if (c == '[') {
          if (w != piece && lenient && line_timed) {
            open_provisional();
          } else if (w != piece) {  // text so far: the group is complete, a new one starts
            if (!flush_group()) return false;
            open_group();
          } else {
            begin_piece();  // the new tag joins the group
          }
          state = TOK_IN_TAG;
        } else {  // a line end
          if (!flush_group()) return false;
          line_timed = false;
          state = TOK_LINE_START;
        }
        break;
    }
    ++p;
  }
}

}  // namespace

bool tokenize_lrc(const char *data, size_t len, bool lenient, Tokens *io) {
  io->first_enhanced = -1;
  io->entries.count = 0;
  if (len == 0) return true;
  if (len == SIZE_MAX) return false;
  // Lines of LRC run to a few dozen bytes; room for one entry per 32 spares
  // most files every growth of the list (which still grows past it).
  const size_t guess = len / 32 + 8;
  const int32_t want = guess < INT32_MAX ? static_cast<int32_t>(guess) : INT32_MAX;
  list_recycle(io->entries, want);
  if (!block_fit(io->arena, len + 1) || !list_reserve(io->entries, want)) return false;
  Pass pass{};
  pass.lenient = lenient;
  pass.in = reinterpret_cast<const unsigned char *>(data);
  pass.len = len;
  pass.arena = static_cast<char *>(io->arena.data);
  pass.entries = io->entries;
  const bool ok = pass.run();
  list_free(pass.pending);
  io->entries = pass.entries;  // grown or not, the storage goes back
  if (!ok) {
    io->entries.count = 0;
    return false;
  }
  io->first_enhanced = pass.first_enhanced;
  return true;
}

}  // namespace zolrc
