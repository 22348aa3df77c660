// A line's words written into its text as LRC stamps: the one way the word
// times of a word-timed format enter the line model, whose word cutter
// (build_words) reads them back as words.
#ifndef ZOLRC_FORMATS_STAMPED_H
#define ZOLRC_FORMATS_STAMPED_H

#include <stddef.h>
#include <stdint.h>

namespace zolrc {

// What a piece of a line is.
enum PieceKind : uint8_t {
  kLeadPiece,  // text before the first word: a word of its own, starting with the line (first only)
  kWordPiece,  // a word: its start, and its end when it has one
  kJoinPiece,  // text without a time: it joins the word before it, or the word after it at the line's start
};

// A piece of a line as its reader has it, in the order of the line.
struct Piece {
  const char *text;  // need not be NUL-terminated, and holds no NUL byte
  size_t len;
  int32_t start;  // a word's
  int32_t end;    // a word's own end, when has_end
  PieceKind kind;
  bool has_end;
};

// The longest stamp: "<35791:23.647>" for INT32_MAX.
constexpr size_t kStampMax = 14;

// The most bytes put_stamped writes for pieces of `text_bytes` bytes of text
// in all, `words` of them words (two stamps at most each), its NUL included.
inline size_t stamped_size(size_t words, size_t text_bytes) { return text_bytes + 2 * kStampMax * words + 1; }

// What put_stamped did besides writing.
struct StampedCount {
  int32_t cut;    // word ends cut at the next word's start
  size_t stamps;  // stamps written
};

// Writes the pieces as one line text at w and returns past its NUL: the
// lead's text; each word as a stamp at its start, then its text and the
// texts that join it; after a word with an end, a stamp there when a gap
// follows it (the empty word up to the next word's start) or when it is the
// last word (the closing stamp). An end past the next word's start is cut
// there (the word model cuts it so, by itself) and counted. Texts
// are kept as they are, blanks included. Requires every time of a word to be 0 or more, and
// room for stamped_size bytes.
char *put_stamped(char *w, const Piece *pieces, size_t n, StampedCount *count);

}  // namespace zolrc

#endif
