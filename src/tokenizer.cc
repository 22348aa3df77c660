// LRC tokenizer: one forward pass over the bytes.
//
// Tags and texts are written, escapes resolved and each followed by a NUL,
// into one arena sized up front: every ']' pays for the NUL after its tag, the
// first '[' of each group for the NUL after the group's text, and an escape
// shrinks two bytes to one, so the arena never needs more than the input's
// length plus one byte.
#include "tokenizer.h"

#include <string.h>

#include "store.h"

namespace zolrc {

namespace {

enum State { TOK_LINE_START = 0, TOK_IN_TAG = 1, TOK_IN_TEXT = 2 };

// Bytes that end a run of ordinary data in each state.
enum : unsigned char { kStopTag = 1, kStopText = 2 };

constexpr struct StopTable {
  unsigned char at[256];
  constexpr StopTable() : at() {
    at[static_cast<unsigned char>('\\')] = kStopTag | kStopText;
    at[static_cast<unsigned char>('\n')] = kStopTag | kStopText;
    at[static_cast<unsigned char>('\r')] = kStopTag | kStopText;
    at[static_cast<unsigned char>(']')] = kStopTag;
    at[static_cast<unsigned char>('[')] = kStopText;
  }
} kStops;

inline bool is_line_end(unsigned char c) { return c == '\n' || c == '\r'; }

struct Pass {
  const unsigned char *in;
  size_t len;
  char *arena;
  size_t w;                       // write position in the arena
  size_t piece;                   // start of the tag or text being collected
  size_t group;                   // start of the current tag group, for dropping it
  List<const char *, 8> pending;  // closed tags still waiting for their text
  EntryList entries;

  // Copies ordinary bytes from p on until one that `stop` marks; returns it.
  size_t copy_run(size_t p, unsigned char stop) {
    const size_t from = p;
    while (p < len && !(kStops.at[in[p]] & stop)) ++p;
    memcpy(arena + w, in + from, p - from);
    w += p - from;
    return p;
  }

  [[nodiscard]] bool close_tag() {
    arena[w++] = '\0';
    if (!list_push(pending, static_cast<const char *>(arena + piece))) return false;
    piece = w;
    return true;
  }

  [[nodiscard]] bool flush_group() {
    arena[w++] = '\0';
    const char *text = arena + piece;
    for (int32_t i = 0; i < pending.count; ++i) {
      if (!list_push(entries, TagEntry{pending.items[i], text})) return false;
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

  [[nodiscard]] bool run();
};

bool Pass::run() {
  State state = TOK_LINE_START;
  size_t p = 0;
  for (;;) {
    if (state == TOK_IN_TAG)
      p = copy_run(p, kStopTag);
    else if (state == TOK_IN_TEXT)
      p = copy_run(p, kStopText);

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
      if (state == TOK_IN_TAG)
        drop_group(len);
      else if (state == TOK_IN_TEXT && !flush_group())
        return false;
      return true;
    }

    switch (state) {
      case TOK_LINE_START:
        if (!escaped && c == '[') {
          group = piece = w;
          state = TOK_IN_TAG;
        } else if (escaped || !is_line_end(c)) {
          p = skip_bare(p);
          continue;  // the line end it stopped at is read afresh
        }
        break;
      case TOK_IN_TAG:
        if (escaped) {
          arena[w++] = static_cast<char>(c);
        } else if (c == ']') {
          if (!close_tag()) return false;
          state = TOK_IN_TEXT;
        } else {  // a line end
          drop_group(p);
          state = TOK_LINE_START;
        }
        break;
      case TOK_IN_TEXT:
        if (escaped) {
          arena[w++] = static_cast<char>(c);
        } else if (c == '[') {
          if (w != piece) {  // text so far: the group is complete, a new one starts
            if (!flush_group()) return false;
            group = piece = w;
          }
          state = TOK_IN_TAG;
        } else {  // a line end
          if (!flush_group()) return false;
          state = TOK_LINE_START;
        }
        break;
    }
    ++p;
  }
}

}  // namespace

bool tokenize_lrc(const char *data, size_t len, EntryList *entries, char **arena) {
  *entries = EntryList{};
  *arena = nullptr;
  if (len == 0) return true;
  if (len == SIZE_MAX) return false;
  Pass pass{};
  pass.in = reinterpret_cast<const unsigned char *>(data);
  pass.len = len;
  pass.arena = static_cast<char *>(malloc(len + 1));
  if (!pass.arena) return false;
  const bool ok = pass.run();
  list_free(pass.pending);
  if (!ok) {
    list_free(pass.entries);
    free(pass.arena);
    return false;
  }
  if (pass.entries.count == 0) {
    free(pass.arena);
    pass.arena = nullptr;
  }
  *entries = pass.entries;
  *arena = pass.arena;
  return true;
}

}  // namespace zolrc
