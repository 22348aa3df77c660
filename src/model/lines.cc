// The one way lines enter the result: the builder every reader fills, and
// the arrangement that puts lines which go with others after them.
#include <stdlib.h>
#include <string.h>

#include "parse.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

bool begin_lines(int32_t n, bool info) {
  list_recycle(g_lines, n);
  if (!list_reserve(g_lines, n)) return false;
  if (!info) return true;
  const size_t count = static_cast<size_t>(n > 0 ? n : 1);
  if (count > SIZE_MAX / (sizeof(LineInfo) + sizeof(int32_t))) return false;
  if (!block_fit(g_roles_memory, count * (sizeof(LineInfo) + sizeof(int32_t)))) return false;
  LineInfo *by_seq = static_cast<LineInfo *>(g_roles_memory.data);
  g_roles = RoleTable{by_seq, reinterpret_cast<int32_t *>(by_seq + count), 0};
  return true;
}

void *line_scratch(size_t bytes, bool *owned) {
  *owned = false;
  if (static_cast<size_t>(g_entries.capacity) * sizeof(TagEntry) >= bytes && g_entries.count == 0 && g_entries.items)
    return g_entries.items;
  *owned = true;
  return malloc(bytes > 0 ? bytes : 1);
}

int lines_out_of_memory() {
  g_roles = RoleTable{};
  list_free(g_voices);
  set_error_fmt("out of memory");
  return kErrNomem;
}

void sort_added_lines() {
  const size_t n = static_cast<size_t>(g_lines.count);
  bool owned = false;
  void *scratch = n > kSortOnStack ? line_scratch(n * sizeof(LyricLine), &owned) : nullptr;
  sort_lines(g_lines.items, n, scratch, scratch ? n * sizeof(LyricLine) : 0);
  if (owned) free(scratch);
}

void empty_result() {
  g_lines.count = 0;
  g_roles = RoleTable{};
  list_free(g_voices);
  free(g_words.block);
  g_words = WordTable{};
  g_ti = g_ar = g_al = g_by = nullptr;
  g_offset_ms = 0;
  g_has_offset = false;
  list_free(g_other_tags);
}

int32_t add_voice(const Voice &v) {
  if (!list_push(g_voices, v)) return -1;
  return g_voices.count - 1;
}

namespace {

// Every line's end, once the main lines are in place (g_roles.mains): a main
// line without one of its own ends at the next later start among main lines,
// else 3000 ms after its start; a line that goes with another, with it;
// never before its start.
void end_lines() {
  LineInfo *info = g_roles.by_seq;
  const int32_t n = g_lines.count, mains = g_roles.main_count;
  // Ends of main lines from the back: the next later start among main lines.
  bool later = false;
  int32_t next_start = 0;
  for (int32_t k = mains - 1; k >= 0; --k) {
    const LyricLine &l = g_lines.items[g_roles.mains[k]];
    if (k + 1 < mains) {
      const int32_t s = g_lines.items[g_roles.mains[k + 1]].start_ms;
      if (s > l.start_ms) {
        later = true;
        next_start = s;
      }
    }
    LineInfo &m = info[l.seq];
    if (!m.has_end) m.end_ms = later ? next_start : l.start_ms > INT32_MAX - 3000 ? INT32_MAX : l.start_ms + 3000;
    if (m.end_ms < l.start_ms) m.end_ms = l.start_ms;
    m.has_end = true;
  }
  // In index order a parent comes before the lines that go with it, so its
  // end is known when theirs is taken from it.
  for (int32_t i = 0; mains < n && i < n; ++i) {
    const LyricLine &l = g_lines.items[i];
    LineInfo &c = info[l.seq];
    if (c.role == ZOLRC_ROLE_MAIN) continue;
    const LineInfo &p = info[c.parent];
    if (!c.has_end) c.end_ms = p.end_ms;
    if (c.end_ms < l.start_ms) c.end_ms = l.start_ms;
    c.has_end = true;
  }
}

}  // namespace

bool arrange_lines() {
  const int32_t n = g_lines.count;
  LineInfo *info = g_roles.by_seq;
  if (n == 0) return true;
  // Most readings without roles have main lines alone: they keep their
  // places, and only their ends are to be had.
  int32_t other = 0;
  while (other < n && info[other].role == ZOLRC_ROLE_MAIN) ++other;
  if (other == n) {
    for (int32_t i = 0; i < n; ++i) g_roles.mains[i] = i;
    g_roles.main_count = n;
    end_lines();
    for (int32_t k = 0; k < n; ++k) info[k].parent = -1;
    return true;
  }
  // Scratch: the lines by seq, and per seq the lines its place takes (itself
  // and what goes with it), two cursors (where the next line that goes with
  // it is put: translations, then background lines) and its index. A parent
  // always has a lower seq than the lines that go with it.
  const size_t un = static_cast<size_t>(n);
  if (un > SIZE_MAX / (sizeof(LyricLine) + 4 * sizeof(int32_t))) return false;
  bool owned = false;
  void *scratch = line_scratch(un * (sizeof(LyricLine) + 4 * sizeof(int32_t)), &owned);
  if (!scratch) return false;
  LyricLine *by_seq = static_cast<LyricLine *>(scratch);
  int32_t *size = reinterpret_cast<int32_t *>(by_seq + n);
  int32_t *before_bg = size + n;  // per main: its translations' room, then a cursor
  int32_t *bgs = before_bg + n;   // per line: where the next line that goes with it goes
  int32_t *slot = bgs + n;        // per line: its index
  for (int32_t i = 0; i < n; ++i) {
    const LyricLine &l = g_lines.items[i];
    by_seq[l.seq] = l;
    size[l.seq] = 1;
    before_bg[l.seq] = 0;
  }
  for (int32_t s = n - 1; s >= 0; --s) {
    if (info[s].role == ZOLRC_ROLE_MAIN) continue;
    const int32_t p = info[s].parent;
    size[p] += size[s];
    if (info[p].role == ZOLRC_ROLE_MAIN && info[s].role != ZOLRC_ROLE_BACKGROUND) before_bg[p] += size[s];
  }
  // Main lines keep their order; each takes the room of its own lines after it.
  int32_t at = 0, mains = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = g_lines.items[i].seq;
    if (info[s].role != ZOLRC_ROLE_MAIN) continue;
    slot[s] = at;
    g_roles.mains[mains++] = at;
    bgs[s] = at + 1 + before_bg[s];
    before_bg[s] = at + 1;
    at += size[s];
  }
  // The rest in order of seq, so that a parent has its place before the
  // lines that go with it take theirs.
  for (int32_t s = 0; s < n; ++s) {
    if (info[s].role == ZOLRC_ROLE_MAIN) {
      g_lines.items[slot[s]] = by_seq[s];
      continue;
    }
    const int32_t p = info[s].parent;
    int32_t &cursor = info[p].role == ZOLRC_ROLE_MAIN && info[s].role != ZOLRC_ROLE_BACKGROUND ? before_bg[p] : bgs[p];
    slot[s] = cursor;
    cursor += size[s];
    bgs[s] = slot[s] + 1;
    g_lines.items[slot[s]] = by_seq[s];
  }
  g_roles.main_count = mains;
  end_lines();
  // Parents as indices, once no line needs its parent's seq any more.
  for (int32_t s = 0; s < n; ++s) info[s].parent = info[s].role == ZOLRC_ROLE_MAIN ? -1 : slot[info[s].parent];
  if (owned) free(scratch);
  return true;
}

}  // namespace zolrc
