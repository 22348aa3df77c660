// LRC tokenizer: one forward pass over the bytes.
//
// Tags and texts are written, escapes resolved and each followed by a NUL,
// into one arena sized up front: every ']' pays for the NUL after its tag, the
// first '[' of each group for the NUL after the group's text, and an escape
// shrinks two bytes to one, so the arena never needs more than the input's
// length plus one byte, and the write position never passes the read position.
//
// Runs of ordinary bytes are copied by the scans of scan.h; the pass stops
// only at the bytes that mean something in the current state.
#include "tokenizer.h"

#include <string.h>

#include "ascii.h"
#include "scan.h"
#include "times.h"
#include "store.h"

namespace zolrc {

namespace {

enum State { TOK_LINE_START = 0, TOK_IN_TAG = 1, TOK_IN_TEXT = 2 };

inline bool is_line_end(unsigned char c) { return c == '\n' || c == '\r'; }

struct Pass : ScanState {
  size_t piece;               // start of the tag or text being collected
  size_t group;               // start of the current tag group, for dropping it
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
  const int scan = g_scan;
  for (;;) {
    if (state == TOK_IN_TAG)
      p = copy_run<kStopTag>(*this, p, scan);
    else if (state == TOK_IN_TEXT)
      p = copy_run<kStopText>(*this, p, scan);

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
