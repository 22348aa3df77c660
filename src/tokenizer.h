// The lexical layer of LRC: bracket tags, the text that follows them,
// backslash escapes, line ends and stray text.
#ifndef ZOLRC_TOKENIZER_H
#define ZOLRC_TOKENIZER_H

#include <stddef.h>
#include <stdint.h>

#include "list.h"

namespace zolrc {

// One bracket tag and the text that belongs to it, escapes resolved. Both
// point into the arena of the pass and are NUL-terminated; tags of one group
// share one text. tag_len counts the tag's bytes up to its first NUL.
struct TagEntry {
  const char *tag;
  const char *text;
  size_t tag_len;
};

using EntryList = List<TagEntry, 32>;

// The ways of copying runs of ordinary bytes: all give the same tokens.
enum : int { kScanBytes = 0, kScanWords = 1, kScanSse2 = 2, kScanNeon = 3 };

// Whether the build has a scan; set_scan picks one for every pass after it
// (-1: the fastest there is) and returns false for one it lacks. For tests
// and the benchmark: a host never needs it.
bool scan_available(int path);
bool set_scan(int path);

struct Tokens {
  EntryList entries;
  char *arena;  // the bytes that entries point into; null when there are none
  // The first entry whose text holds both '<' and '>', or -1.
  int32_t first_enhanced;
};

// Cuts `len` bytes (read exactly, need not be NUL-terminated) into entries, in
// input order, recording warnings as it meets defects. With `lenient`, a tag
// that is no time tag (three-field ones included) and no key:value tag, after
// a time tag on the same line, stays in the text as written. On success the caller
// owns the entry array and the arena. On failure (out of memory) everything
// it allocated is freed, *out is empty, and the warnings recorded so far stay.
[[nodiscard]] bool tokenize_lrc(const char *data, size_t len, bool lenient, Tokens *out);

}  // namespace zolrc

#endif
