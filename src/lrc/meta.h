// Metadata and the offset as LRC reads them from [key:value] tags: the one
// reading of those tags, which LRC and every format with LRC's tag lines call.
#ifndef ZOLRC_META_H
#define ZOLRC_META_H

namespace zolrc {

// What the reading of a parse's tags remembers from one tag to the next.
struct TagReading {
  const char *first_offset = nullptr;  // the value of the first offset tag, once met
  bool lenient = false;                // ZOLRC_PARSE_LENIENT: blanks around values
  bool warned_offset = false;          // its blanks around an offset, reported once
};

// A tag (NUL-terminated, escapes resolved, in the arena) of the form letters
// ':' value with a known key (ti, ar, al, by, offset, in any case): sets it
// in the store, the first value winning, and returns true. False for every
// other tag, which the caller keeps as an other tag.
bool metadata_tag(TagReading &st, const char *tag);

// Subtracts the accepted offset from every line's start, once all are in.
void apply_offset();

}  // namespace zolrc

#endif
