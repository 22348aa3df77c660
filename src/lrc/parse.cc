// Entry interpretation and the line table: zolrc_parse.
#include "parse.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "formats.h"
#include "meta.h"
#include "roles.h"
#include "store.h"
#include "times.h"
#include "tokenizer.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

namespace {

struct Interpretation {
  TagReading tags;  // metadata and the offset
  bool lenient;
  bool warned_style[3];  // the lenient readings of time tags, each reported once
  const char *group_text;  // the text of the tag group being read
  bool group_timed;        // whether a time tag of that group made a line
  bool out_of_memory;      // an other tag could not be kept
  bool out_of_order;       // a line starts before the one made before it
  RoleReading *roles;      // the roles reading, when asked for
};

// A group's text that no time tag of the group carries into a line is lost.
void end_group(Interpretation &st) {
  if (st.group_text && !st.group_timed && st.group_text[0]) ++g_dropped_texts;
  if (st.roles) roles_group_end(*st.roles, st.group_timed);
}

// A line of the roles reading; apart, so that the plain reading's loop stays small.
[[gnu::noinline]] void roles_line(Interpretation &st, const char *text, int32_t ms) {
  if (!roles_time_line(*st.roles, text, ms)) st.out_of_memory = true;
}

// Requires room in the line table for one more line.
inline void time_line(Interpretation &st, const char *text, int32_t ms) {
  if (g_lines.count > 0 && ms < g_lines.items[g_lines.count - 1].start_ms) st.out_of_order = true;
  st.group_timed = true;
  if (st.roles)
    roles_line(st, text, ms);
  else
    add_line(LineDraft{text, ms});
}

// A tag that is neither a time tag nor metadata: the roles reading's, or an
// other tag.
void other_tag(Interpretation &st, const char *tag) {
  bool ok = true;
  const bool taken = st.roles && roles_tag(*st.roles, tag, &ok);
  if (!ok) st.out_of_memory = true;
  if (!taken && !list_push(g_other_tags, tag)) st.out_of_memory = true;
}

// Requires room in the line table for one more line.
void interpret(Interpretation &st, const TagEntry &e) {
  if (e.text != st.group_text) {  // the tags of a group share one text and come together
    end_group(st);
    st.group_text = e.text;
    st.group_timed = false;
  }
  int32_t ms = 0;
  int style = 0;
  if (time_tag_ms(e.tag, e.tag_len, &ms)) {
    time_line(st, e.text, ms);
  } else if (st.lenient && lenient_time_ms(e.tag, e.tag_len, &ms, &style)) {
    if (!st.warned_style[style]) {
      st.warned_style[style] = true;
      warn_fmt("lenient: [%s] read as %s", e.tag,
               style == kColonHundredths ? "minutes:seconds:hundredths" : "hours:minutes:seconds");
    }
    time_line(st, e.text, ms);
  } else if (!metadata_tag(st.tags, e.tag)) {
    other_tag(st, e.tag);
  }
}

// A start as an unsigned number in the same order: the sign bit flipped.
inline uint32_t start_key(const LyricLine &l) { return static_cast<uint32_t>(l.start_ms) ^ 0x80000000u; }

// Lines are appended in text order, so each one's seq is also its index, and
// sorting the keys (start, seq) as unsigned 64-bit numbers, then gathering,
// gives exactly the order of lyric_cmp.
inline uint64_t sort_key(const LyricLine &l) {
  return (static_cast<uint64_t>(start_key(l)) << 32) | static_cast<uint32_t>(l.seq);
}

void sort_by_keys(LyricLine *lines, size_t n, void *scratch) {
  uint64_t *keys = static_cast<uint64_t *>(scratch);
  LyricLine *copy = reinterpret_cast<LyricLine *>(keys + n);
  for (size_t k = 0; k < n; ++k) keys[k] = sort_key(lines[k]);
  memcpy(copy, lines, n * sizeof *lines);
  std::sort(keys, keys + n);
  for (size_t k = 0; k < n; ++k) lines[k] = copy[keys[k] & 0xFFFFFFFFu];
}

// A song out of order is mostly one ascending run with lines placed early:
// the later times of a group, a chorus's repeats, come with its first. Each
// line that a later one starts before is lifted aside, and the few lifted
// are sorted on their own and merged back. Linear but for that small sort;
// `aside` has room for n lines.
void lift_and_merge(LyricLine *lines, size_t n, LyricLine *aside) {
  size_t kept = 0, lifted = 0;
  for (size_t k = 0; k < n; ++k) {
    const LyricLine line = lines[k];
    while (kept > 0 && lines[kept - 1].start_ms > line.start_ms) aside[lifted++] = lines[--kept];
    lines[kept++] = line;  // kept <= k: nothing unread is overwritten
  }
  const auto before = [](const LyricLine &a, const LyricLine &b) { return lyric_cmp(&a, &b) < 0; };
  std::sort(aside, aside + lifted, before);
  // From the back, into the room the lifted lines left.
  for (size_t k = n, i = kept, j = lifted; j > 0;)
    lines[--k] = i > 0 && before(aside[j - 1], lines[i - 1]) ? lines[--i] : aside[--j];
}

// Eleven bits at a time, least significant first, each pass stable, so lines
// of equal start keep the order of the text; a digit that all starts share
// costs no pass, so the starts of a song (below 2^22 ms, some seventy
// minutes) take two passes. Linear in n, where a comparison sort grows by log n
// and, for large tables, leaves the caches.
void radix_sort(LyricLine *lines, size_t n, LyricLine *tmp) {
  constexpr int kBits = 11, kDigits = 3;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  uint32_t counts[kDigits][kMask + 1] = {};
  for (size_t k = 0; k < n; ++k) {
    const uint32_t u = start_key(lines[k]);
    ++counts[0][u & kMask];
    ++counts[1][(u >> kBits) & kMask];
    ++counts[2][u >> (2 * kBits)];
  }
  LyricLine *from = lines, *to = tmp;
  for (int d = 0; d < kDigits; ++d) {
    const int shift = kBits * d;
    uint32_t *c = counts[d];
    if (c[(start_key(from[0]) >> shift) & kMask] == n) continue;
    uint32_t at = 0;
    for (uint32_t b = 0; b <= kMask; ++b) {
      const uint32_t here = c[b];
      c[b] = at;
      at += here;
    }
    for (size_t k = 0; k < n; ++k) to[c[(start_key(from[k]) >> shift) & kMask]++] = from[k];
    LyricLine *const done = to;
    to = from;
    from = done;
  }
  if (from != lines) memcpy(lines, from, n * sizeof *lines);
}

}  // namespace

void sort_lines(LyricLine *lines, size_t n, void *scratch, size_t scratch_bytes) {
  size_t i = 1;
  while (i < n && lines[i - 1].start_ms <= lines[i].start_ms) ++i;
  if (i >= n) return;  // most files are written in time order
  // A song's worth of lines is sorted with room on the stack; the key sort's
  // scratch (keys, then lines) needs no stricter alignment than a key has.
  static_assert(alignof(uint64_t) % alignof(LyricLine) == 0);
  if (n <= kSortOnStack) {
    LyricLine aside[kSortOnStack];
    lift_and_merge(lines, n, aside);
  } else if (n < kRadixFrom && scratch_bytes / (sizeof(uint64_t) + sizeof(LyricLine)) >= n) {
    sort_by_keys(lines, n, scratch);
  } else if (scratch_bytes / sizeof(LyricLine) >= n) {
    radix_sort(lines, n, static_cast<LyricLine *>(scratch));
  } else {
    qsort(lines, n, sizeof *lines, lyric_cmp);  // slower, but needs no memory
  }
}

namespace {

// A parse that runs out of memory keeps what it read so far, as plain lines:
// role data that was never arranged would not hold together.
int fail_out_of_memory(RoleReading &reading) {
  roles_free(reading);
  return lines_out_of_memory();
}

int parse_into_store(const char *text, size_t len, uint32_t flags) {
  if (!text) {
    set_error_fmt("null text");
    return kErrNull;
  }
  if (len == 0) {
    set_error_fmt("empty input");
    return kErrEmpty;
  }
  // The format is told from the bytes as given: detection skips a byte-order
  // mark of its own.
  uint32_t format = flags & ZOLRC_FORMAT_MASK;
  if (format == ZOLRC_FORMAT_AUTO) {
    const int found = zolrc_detect_format(text, len);
    format = found < 0 ? ZOLRC_FORMAT_LRC : static_cast<uint32_t>(found);
  }
  if (len >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    len -= 3;
  }
  return format_of(format)->read(text, len, flags);
}

}  // namespace

int parse_lrc(const char *text, size_t len, uint32_t flags) {
  // The tokenizer fills the working memory kept from the last parse.
  Tokens tokens{g_entries, g_arena, -1};
  const bool lenient = (flags & ZOLRC_PARSE_LENIENT) != 0;
  const bool tokenized = tokenize_lrc(text, len, lenient, &tokens);
  g_entries = tokens.entries;
  g_arena = tokens.arena;
  if (!tokenized) {
    set_error_fmt("out of memory");
    return kErrNomem;
  }
  EntryList &entries = g_entries;
  // Room for every line there can be (a tag makes one at most): one
  // allocation, and none can fail later.
  const bool roles = (flags & ZOLRC_PARSE_ROLES) != 0;
  RoleReading reading{};
  if (!begin_lines(entries.count, roles)) {
    entries.count = 0;
    return fail_out_of_memory(reading);
  }
  if (roles) roles_begin(reading);
  Interpretation st{};
  st.lenient = lenient;
  st.tags.lenient = lenient;
  st.roles = roles ? &reading : nullptr;
  for (int32_t i = 0; i < entries.count; ++i) {
    // Once per parse, before the first entry whose text holds both marks.
    if (i == tokens.first_enhanced) warn_fmt("enhanced: inline <mm:ss> left as literal");
    interpret(st, entries.items[i]);
  }
  end_group(st);
  entries.count = 0;
  if (st.out_of_memory) return fail_out_of_memory(reading);
  apply_offset();
  // Only texts that hold both marks can have stamps; most files have none.
  const bool words = tokens.first_enhanced >= 0 || reading.stamps;
  if (words && !build_words()) return fail_out_of_memory(reading);
  // The entry table is spent by now, and has room for a line per line (on
  // 64-bit targets for a key as well). (The offset moves every start alike,
  // so the order stays as it was.)
  static_assert(sizeof(TagEntry) >= sizeof(LyricLine) && alignof(TagEntry) >= alignof(LyricLine));
  if (st.out_of_order) {
    sort_lines(g_lines.items, static_cast<size_t>(g_lines.count), g_entries.items,
               static_cast<size_t>(g_entries.capacity) * sizeof(TagEntry));
  }
  if (roles && !roles_resolve(reading)) return fail_out_of_memory(reading);
  roles_free(reading);
  if (g_lines.count > 0) return kOk;
  if (g_ti || g_ar || g_al || g_by || g_has_offset) {
    set_error_fmt("LRC has metadata but no lyric lines");
    return kErrEmpty;
  }
  set_error_fmt("Invalid or empty LRC text. Can't find any lyrics.");
  return kErrInvalid;
}

int32_t offset_applied(int32_t ms) {
  if (!g_has_offset) return ms;
  int64_t t = static_cast<int64_t>(ms) - g_offset_ms;
  if (t > INT32_MAX) t = INT32_MAX;
  if (t < INT32_MIN) t = INT32_MIN;
  return static_cast<int32_t>(t);
}

int lyric_cmp(const void *a, const void *b) {
  const LyricLine &x = *static_cast<const LyricLine *>(a);
  const LyricLine &y = *static_cast<const LyricLine *>(b);
  if (x.start_ms != y.start_ms) return x.start_ms < y.start_ms ? -1 : 1;
  if (x.seq != y.seq) return x.seq < y.seq ? -1 : 1;
  return 0;
}

}  // namespace zolrc

int zolrc::parse_text(const char *text, size_t len, uint32_t flags) {
  reset_results();
  g_last_status = parse_into_store(text, len, flags);
  return g_last_status;
}

extern "C" ZOLRC_API int zolrc_parse(const char *text, size_t len) noexcept { return zolrc::parse_text(text, len, 0); }

extern "C" ZOLRC_API int zolrc_parse_ex(const char *text, size_t len, uint32_t flags) noexcept {
  return zolrc::parse_text(text, len, flags);
}
