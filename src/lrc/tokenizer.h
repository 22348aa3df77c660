// The lexical layer of LRC: bracket tags, the text that follows them,
// backslash escapes, line ends and stray text.
#ifndef ZOLRC_TOKENIZER_H
#define ZOLRC_TOKENIZER_H

#include <stddef.h>
#include <stdint.h>

#include "scan.h"
#include "store.h"

namespace zolrc {

struct Tokens {
  EntryList entries;
  Block arena;  // the bytes that entries point into
  // The first entry whose text holds both '<' and '>', or -1.
  int32_t first_enhanced;
};

// Cuts `len` bytes (read exactly, need not be NUL-terminated) into entries, in
// input order, recording warnings as it meets defects. With `lenient`, a tag
// that is no time tag (three-field ones included) and no key:value tag, after
// a time tag on the same line, stays in the text as written. `io` may come
// holding an entry array and an arena from an earlier pass, which are reused
// when they fit; whatever storage it holds on return is the caller's, on
// failure too. On failure (out of memory) it has no entries, and the warnings
// recorded so far stay.
[[nodiscard]] bool tokenize_lrc(const char *data, size_t len, bool lenient, Tokens *io);

}  // namespace zolrc

#endif
