// The lexical layer of LRC: bracket tags, the text that follows them,
// backslash escapes, line ends and stray text.
#ifndef ZOLRC_TOKENIZER_H
#define ZOLRC_TOKENIZER_H

#include <stddef.h>

#include "list.h"

namespace zolrc {

// One bracket tag and the text that belongs to it, escapes resolved. Both
// point into the arena of the pass and are NUL-terminated; tags of one group
// share one text.
struct TagEntry {
  const char *tag;
  const char *text;
};

using EntryList = List<TagEntry, 32>;

// Cuts `len` bytes (read exactly, need not be NUL-terminated) into entries, in
// input order, recording warnings as it meets defects. On success the caller
// owns *entries and *arena (both null for an input without entries). On
// failure (out of memory) everything it allocated is freed, nothing is handed
// back, and the warnings recorded so far stay.
[[nodiscard]] bool tokenize_lrc(const char *data, size_t len, EntryList *entries, char **arena);

}  // namespace zolrc

#endif
