// Words into stamped line texts. A word keeps its start, its text and its
// end exactly: a word of no length ends where it starts, a gap after a word
// is an empty word, and the last word's end is the line's closing stamp.
#include "stamped.h"

#include <string.h>

#include "times.h"

namespace zolrc {

namespace {

inline char *put_text(char *w, const Piece &p) {
  memcpy(w, p.text, p.len);
  return w + p.len;
}

}  // namespace

char *put_stamped(char *w, const Piece *p, size_t n, StampedCount *count) {
  size_t head = 0;  // the first piece that is no joining text
  while (head < n && p[head].kind == kJoinPiece) ++head;
  if (head == n) {  // texts alone: a line without words
    for (size_t k = 0; k < n; ++k) w = put_text(w, p[k]);
    *w++ = '\0';
    return w;
  }
  for (size_t i = head; i < n;) {
    const Piece &piece = p[i];
    if (piece.kind == kWordPiece) w = put_stamp(w, piece.start), ++count->stamps;
    if (i == head) {
      for (size_t k = 0; k < head; ++k) w = put_text(w, p[k]);
    }
    w = put_text(w, piece);
    size_t next = i + 1;
    while (next < n && p[next].kind == kJoinPiece) w = put_text(w, p[next++]);
    if (piece.kind == kWordPiece && piece.has_end) {
      if (next == n || piece.end < p[next].start)
        w = put_stamp(w, piece.end), ++count->stamps;
      else if (piece.end > p[next].start)
        ++count->cut;
    }
    i = next;
  }
  *w++ = '\0';
  return w;
}

}  // namespace zolrc
