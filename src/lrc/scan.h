// The scans of the LRC tokenizer: copying a run of ordinary bytes into the
// arena and stopping at the first byte that means something in the current
// state, sixteen bytes at a time with SSE2 or NEON, eight at a time in a
// 64-bit word elsewhere, and one at a time to finish. Every scan gives the
// same tokens; the pass picks one and never looks inside it. Kept apart from
// the pass, as the kernels of a vector parser are kept from its grammar, so
// that each can be read, tested and measured on its own.
#ifndef ZOLRC_SCAN_H
#define ZOLRC_SCAN_H

#include <stddef.h>
#include <stdint.h>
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

namespace zolrc {

// The ways of copying runs of ordinary bytes: all give the same tokens.
enum : int { kScanBytes = 0, kScanWords = 1, kScanSse2 = 2, kScanNeon = 3 };

// Whether the build has a scan; set_scan picks one for every pass after it
// (-1: the fastest there is) and returns false for one it lacks. For tests
// and the benchmark: a host never needs it.
bool scan_available(int path);
bool set_scan(int path);

// Which scan the passes use.
extern int g_scan;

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

// What a scan reads and writes: the input, the arena with its write
// position (never past the read position, so a block stored at w stays in
// the arena), and the word-timing marks seen in the current text.
struct ScanState {
  const unsigned char *in;
  size_t len;
  char *arena;
  size_t w;
  unsigned marks;
};

#if defined(__SSE2__)
// Adds the marks seen in whole blocks, and those among the `ahead` bytes of v.
inline void note_marks_sse2(ScanState &s, __m128i seen_less, __m128i seen_greater, unsigned ahead, __m128i v) {
  const unsigned less = static_cast<unsigned>(_mm_movemask_epi8(seen_less)) |
                        (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')))) & ahead);
  const unsigned greater = static_cast<unsigned>(_mm_movemask_epi8(seen_greater)) |
                           (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')))) & ahead);
  if (less) s.marks |= kLess;
  if (greater) s.marks |= kGreater;
}

// Sixteen bytes at a time: returns at the first stop byte (the arena written
// up to it), or where fewer than sixteen are left.
template <unsigned char stop>
inline size_t copy_sse2(ScanState &s, size_t p) {
  const __m128i backslash = _mm_set1_epi8('\\'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const __m128i bracket = _mm_set1_epi8(stop == kStopTag ? ']' : '['), nul = _mm_setzero_si128();
  const __m128i less = _mm_set1_epi8('<'), greater = _mm_set1_epi8('>');
  __m128i seen_less = _mm_setzero_si128(), seen_greater = _mm_setzero_si128();
  while (p + 16 <= s.len) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.in + p));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(s.arena + s.w), v);
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, bracket)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, nul)));
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (m) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
      if (stop == kStopText) {
        // Only the bytes ahead of the stop belong to this text.
        const unsigned ahead = (1u << k) - 1;
        note_marks_sse2(s, seen_less, seen_greater, ahead, v);
      }
      s.w += k;
      return p + k;
    }
    if (stop == kStopText) {
      seen_less = _mm_or_si128(seen_less, _mm_cmpeq_epi8(v, less));
      seen_greater = _mm_or_si128(seen_greater, _mm_cmpeq_epi8(v, greater));
    }
    p += 16;
    s.w += 16;
  }
  if (stop == kStopText) note_marks_sse2(s, seen_less, seen_greater, 0, _mm_setzero_si128());
  return p;
}
#endif

#if defined(ZOLRC_SCAN_NEON)
// NEON has no movemask: narrowing each 16-bit lane by 4 leaves one nibble a
// byte in 64 bits.
inline uint64_t neon_nibbles(uint8x16_t hit) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(hit), 4)), 0);
}

// Sixteen bytes at a time with NEON, as copy_sse2.
template <unsigned char stop>
inline size_t copy_neon(ScanState &s, size_t p) {
  const uint8x16_t backslash = vdupq_n_u8('\\'), lf = vdupq_n_u8('\n'), cr = vdupq_n_u8('\r');
  const uint8x16_t bracket = vdupq_n_u8(stop == kStopTag ? ']' : '['), nul = vdupq_n_u8(0);
  const uint8x16_t less = vdupq_n_u8('<'), greater = vdupq_n_u8('>');
  uint8x16_t seen_less = nul, seen_greater = nul;
  while (p + 16 <= s.len) {
    const uint8x16_t v = vld1q_u8(s.in + p);
    vst1q_u8(reinterpret_cast<uint8_t *>(s.arena + s.w), v);
    const uint8x16_t hit = vorrq_u8(vorrq_u8(vceqq_u8(v, backslash), vceqq_u8(v, bracket)),
                                    vorrq_u8(vorrq_u8(vceqq_u8(v, lf), vceqq_u8(v, cr)), vceqq_u8(v, nul)));
    const uint64_t m = neon_nibbles(hit);
    if (m) {
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(m)) / 4;
      if (stop == kStopText) {
        const uint64_t ahead = k ? (uint64_t{1} << (4 * k)) - 1 : 0;
        if (neon_nibbles(seen_less) || (neon_nibbles(vceqq_u8(v, less)) & ahead)) s.marks |= kLess;
        if (neon_nibbles(seen_greater) || (neon_nibbles(vceqq_u8(v, greater)) & ahead)) s.marks |= kGreater;
      }
      s.w += k;
      return p + k;
    }
    if (stop == kStopText) {
      seen_less = vorrq_u8(seen_less, vceqq_u8(v, less));
      seen_greater = vorrq_u8(seen_greater, vceqq_u8(v, greater));
    }
    p += 16;
    s.w += 16;
  }
  if (stop == kStopText) {
    if (neon_nibbles(seen_less)) s.marks |= kLess;
    if (neon_nibbles(seen_greater)) s.marks |= kGreater;
  }
  return p;
}
#endif

#if defined(ZOLRC_SCAN_WORDS)
// below(x, n) flags the bytes of x less than n; it may also flag bytes above
// a flagged one (the borrow), but never one below the first, so the lowest
// flag is exact.
inline uint64_t bytes_below(uint64_t x, uint64_t n) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  return (x - ones * n) & ~x & highs;
}

// Eight bytes at a time in a 64-bit word, for targets without a vector scan.
// Three tests find the stops: a byte below 14 (NUL, LF, CR and the rarer
// controls), the bracket, the backslash. A control that is no stop is copied
// and the scan goes on. One test notes whether '<', '=' or '>' went by; only
// then are the bytes copied looked at one by one.
template <unsigned char stop>
inline size_t copy_words(ScanState &s, size_t p) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  const uint64_t backslash = ones * '\\', near_marks = ones * '<';
  const uint64_t bracket = ones * static_cast<unsigned char>(stop == kStopTag ? ']' : '[');
  const size_t from = s.w;
  uint64_t seen = 0;
  for (;;) {
    if (p + 8 > s.len) break;
    uint64_t v;
    memcpy(&v, s.in + p, 8);
    memcpy(s.arena + s.w, &v, 8);
    const uint64_t hit = bytes_below(v, 14) | bytes_below(v ^ bracket, 1) | bytes_below(v ^ backslash, 1);
    if (hit) {
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(hit)) / 8;
      if (stop == kStopText && k) seen |= bytes_below(v ^ near_marks, 3) & ((uint64_t{1} << (8 * k)) - 1);
      s.w += k;
      p += k;
      if (kBytes.at[s.in[p]] & stop) break;
      ++s.w;  // a control that is no stop: it is copied already
      ++p;
      continue;
    }
    if (stop == kStopText) seen |= bytes_below(v ^ near_marks, 3);
    p += 8;
    s.w += 8;
  }
  if (stop == kStopText && seen) {
    for (size_t i = from; i < s.w; ++i) s.marks |= kBytes.at[static_cast<unsigned char>(s.arena[i])] & (kLess | kGreater);
  }
  return p;
}
#endif

// Copies ordinary bytes from p on until one that `stop` marks; returns its
// position. The scan named (g_scan, read once per pass) goes first; bytes
// one at a time finish what it leaves.
template <unsigned char stop>
inline size_t copy_run(ScanState &s, size_t p, int scan) {
  switch (scan) {
#if defined(__SSE2__)
    case kScanSse2:
      p = copy_sse2<stop>(s, p);
      break;
#endif
#if defined(ZOLRC_SCAN_NEON)
    case kScanNeon:
      p = copy_neon<stop>(s, p);
      break;
#endif
#if defined(ZOLRC_SCAN_WORDS)
    case kScanWords:
      p = copy_words<stop>(s, p);
      break;
#endif
    default:
      break;
  }
  while (p < s.len && !(kBytes.at[s.in[p]] & stop)) {
    s.marks |= kBytes.at[s.in[p]] & (kLess | kGreater);
    s.arena[s.w++] = static_cast<char>(s.in[p++]);
  }
  return p;
}

}  // namespace zolrc

#endif
