// The roles reading of LRC: who sings a line ("v1: "), background vocals
// ("[bg: ...]") and translations (a line at the time of the one before it,
// or a group with "[tr:de]"), as data in the one line model.
//
// The interpretation hands each time tag and each bg or tr tag over as it
// reads them; what depends on the sorted table (which line a translation
// goes with, where a background line belongs) is settled once the table is
// sorted and its words are cut, and the builder's arrangement then puts each
// line after the one it goes with.
#include "roles.h"

#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "brackets.h"
#include "store.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// Voice ids are 'v' and 1 to 4 digits as written: by number of digits, then
// value, they index one table of 11110 entries.
constexpr int32_t kVoiceBase[5] = {0, 0, 10, 110, 1110};
constexpr int32_t kVoiceIds = 11110;

// A prefix "v12:" at the start of text: the number of digits, or 0.
size_t prefix_digits(const char *text) {
  if (text[0] != 'v' && text[0] != 'V') return 0;
  size_t d = 0;
  while (d < 5 && is_digit(text[1 + d])) ++d;
  return d >= 1 && d <= 4 && text[1 + d] == ':' ? d : 0;
}

// The voice index for a voice-id slot, added when new; -1 when memory runs
// out. A song has a few voices, looked up in a short list; past that, a
// table by slot keeps hostile input linear.
int32_t voice_for(RoleReading &r, int32_t slot, const char *id) {
  const int32_t count = g_voices.count;
  if (!r.voice_of) {
    for (int32_t k = 0; k < count; ++k) {
      if (r.few[k] == slot) return k;
    }
    if (count < static_cast<int32_t>(sizeof r.few / sizeof r.few[0])) {
      if (add_voice(Voice{id, nullptr, nullptr}) < 0) return -1;
      r.few[count] = slot;
      return count;
    }
    r.voice_of = static_cast<int32_t *>(malloc(kVoiceIds * sizeof(int32_t)));
    if (!r.voice_of) return -1;
    for (int32_t k = 0; k < kVoiceIds; ++k) r.voice_of[k] = -1;
    for (int32_t k = 0; k < count; ++k) r.voice_of[r.few[k]] = k;
  }
  if (r.voice_of[slot] < 0) r.voice_of[slot] = add_voice(Voice{id, nullptr, nullptr});
  return r.voice_of[slot];
}

// Takes a voice prefix off *text (the id is written in place over it),
// leaving what remains, with *voice its index or -1. False when memory runs
// out, with *text as it was and no voice.
bool take_voice(RoleReading &r, const char **text, int32_t *voice) {
  *voice = -1;
  const size_t d = prefix_digits(*text);
  if (d == 0) return true;
  char *id = const_cast<char *>(*text);
  int32_t value = 0;
  for (size_t k = 1; k <= d; ++k) value = value * 10 + (id[k] - '0');
  const int32_t v = voice_for(r, kVoiceBase[d] + value, id);
  if (v < 0) return false;
  id[0] = 'v';
  id[1 + d] = '\0';
  *voice = v;
  const char *rest = id + 2 + d;
  *text = is_blank(*rest) ? rest + 1 : rest;
  return true;
}

// A key:value tag's key, lower-cased, when it is `want` (two letters).
bool has_key(const char *tag, const char *want) {
  return ascii_lower(tag[0]) == want[0] && ascii_lower(tag[1]) == want[1] && tag[2] == ':';
}

}  // namespace

bool roles_voice(RoleReading &r, const char **text, int32_t *voice) { return take_voice(r, text, voice); }

void roles_begin(RoleReading &r) {
  r = RoleReading{};
  r.open_group = r.last_group = r.tr_tag = -1;
}

void roles_free(RoleReading &r) {
  free(r.voice_of);
  r = RoleReading{};
}

namespace {

// What the reading keeps of a line while it reads.
inline LineInfo &info(int32_t seq) { return g_roles.by_seq[seq]; }

}  // namespace

bool roles_time_line(RoleReading &r, const char *group_text, int32_t ms) {
  if (r.failed) {
    add_line(LineDraft{group_text, ms});
    return true;
  }
  if (r.open_group < 0) {  // the group's first time tag: its text is read once
    r.group_text = group_text;
    if (!take_voice(r, &r.group_text, &r.group_voice)) {
      r.failed = true;
      add_line(LineDraft{group_text, ms});
      return false;
    }
    r.open_group = r.groups++;
    g_roles.mains[r.open_group] = g_lines.count;  // a group has a line, so there is room
  }
  LineDraft line{r.group_text, ms};
  line.voice = r.group_voice;
  line.parent = r.open_group;
  const int32_t seq = add_line(line);
  info(seq).note = kTimed;
  return true;
}

bool roles_tag(RoleReading &r, const char *tag, bool *ok) {
  *ok = true;
  if (r.failed) return false;
  if (has_key(tag, "bg")) {
    if (r.last_group < 0) {
      warn_fmt("roles: [%s] has no timed line before it; kept as a tag", tag);
      return false;
    }
    LineDraft line{trimmed(tag + 3), g_lines.items[g_lines.count - 1].start_ms};  // placed once the table is sorted
    if (!take_voice(r, &line.text, &line.voice)) {
      r.failed = true;
      *ok = false;
      return false;
    }
    line.role = ZOLRC_ROLE_BACKGROUND;
    r.stamps = r.stamps || (strchr(line.text, '<') && strchr(line.text, '>'));
    line.parent = r.last_group;
    info(add_line(line)).note = kBackground;
    r.marked = true;
    return true;
  }
  if (has_key(tag, "tr") && r.tr_tag < 0) {
    // An other tag until the group turns out to have a time tag.
    if (!list_push(g_other_tags, tag)) {
      r.failed = true;
      *ok = false;
      return true;
    }
    r.tr_tag = g_other_tags.count - 1;
    r.tr_lang = tag + 3;
    return true;
  }
  return false;
}

void roles_group_end(RoleReading &r, bool timed) {
  if (r.failed) return;
  if (r.tr_tag >= 0 && timed) {
    const char *lang = trimmed(r.tr_lang);
    if (!lang[0]) lang = nullptr;
    List<const char *, 8> &tags = g_other_tags;
    memmove(tags.items + r.tr_tag, tags.items + r.tr_tag + 1, static_cast<size_t>(tags.count - r.tr_tag - 1) * sizeof(char *));
    --tags.count;
    for (int32_t s = g_roles.mains[r.open_group]; s < g_lines.count; ++s) {
      LineInfo &line = info(s);
      if (line.note != kTimed || line.parent != r.open_group) continue;
      line.note = kTagged;
      line.lang = lang;
    }
    r.marked = true;
  }
  if (timed) r.last_group = r.open_group;
  r.open_group = -1;
  r.tr_tag = -1;
  r.tr_lang = nullptr;
}

namespace {

// Of k positions in sorted order, the first of those with the latest start
// at or before ms; -1 when every one starts later.
int32_t last_at_or_before(const int32_t *pos, int32_t k, int32_t ms) {
  const LyricLine *lines = g_lines.items;
  int32_t lo = 0, hi = k;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (lines[pos[mid]].start_ms <= ms)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return -1;
  const int32_t latest = lines[pos[lo - 1]].start_ms;
  int32_t first = 0;
  hi = lo - 1;
  while (first < hi) {
    const int32_t mid = first + (hi - first) / 2;
    if (lines[pos[mid]].start_ms < latest)
      first = mid + 1;
    else
      hi = mid;
  }
  return first;
}

// The time of the first stamp of line i's text, when it has one.
bool first_stamp(int32_t i, int32_t *ms) {
  const TextWords *tw = line_words(i);
  if (!tw) return false;
  const int32_t k = tw->lead ? 1 : 0;
  if (k < tw->count)
    *ms = g_words.words[tw->first + k].start_ms;
  else
    *ms = tw->close_ms;  // a text whose only stamp closes it
  return true;
}

// A background line's closing stamp is its end.
void take_stamps(int32_t i, LineInfo &line) {
  const TextWords *tw = line_words(i);
  if (tw && tw->has_close) {
    line.has_end = true;
    line.end_ms = tw->close_ms;
  }
}

enum : int32_t { kBracketed = 1, kMarked = 2 };

// The bracket rule over the groups of time tags in input order, those with
// a tr tag aside: a group whose plain text is bracketed is marked when
// neither the group before it nor the one after it is bracketed. marks[g]
// gets kBracketed and kMarked as they hold; first[g] is the seq of group g's
// first time tag, at[seq] its position.
void mark_bracketed_groups(const int32_t *first, const int32_t *at, int32_t groups, int32_t *marks) {
  const LineInfo *info = g_roles.by_seq;
  int32_t prev = -1;  // the group before in the rule's order
  for (int32_t g = 0; g < groups; ++g) {
    marks[g] = 0;
    if (info[first[g]].note != kTimed) continue;
    const char *plain = line_plain_text(at[first[g]]);
    if (bracketed(plain, strlen(plain))) marks[g] = kBracketed | kMarked;
    if (prev >= 0 && (marks[prev] & kBracketed) && (marks[g] & kBracketed)) {
      marks[prev] &= ~kMarked;
      marks[g] &= ~kMarked;
    }
    prev = g;
  }
}

}  // namespace

bool roles_resolve(RoleReading &r) {
  const int32_t n = g_lines.count;
  if (!r.marked && g_voices.count == 0) {
    // Nothing this reading reads but lines at one start: without those,
    // every line is a main line that ends by the default rule, and the
    // result is the default reading's, without the table.
    bool shared = false;
    for (int32_t i = 1; i < n && !shared; ++i) shared = g_lines.items[i].start_ms == g_lines.items[i - 1].start_ms;
    if (!shared) {
      g_roles = RoleTable{};
      return true;
    }
  }
  const int32_t groups = r.groups;
  LineInfo *info = g_roles.by_seq;
  LyricLine *lines = g_lines.items;
  const int32_t *first = g_roles.mains;  // per group: the seq of its first time tag
  // Scratch: main lines of the rule of time by position, each group's lines
  // by position (group after group, from[g] where group g's begin),
  // positions by seq, and per group what the bracket rule makes of it.
  const size_t ints = 3 * static_cast<size_t>(n) + 2 * static_cast<size_t>(groups) + 1;
  if (ints > SIZE_MAX / sizeof(int32_t)) return false;
  bool owned = false;
  int32_t *scratch = static_cast<int32_t *>(line_scratch(ints * sizeof(int32_t), &owned));
  if (!scratch) return false;
  int32_t *mains = scratch, *members = scratch + n, *at = scratch + 2 * n, *from = scratch + 3 * n;
  int32_t *marks = from + groups + 1;
  int32_t main_count = 0;

  // Each group's lines in sorted order, for the background lines that look
  // back to it (while `parent` still holds each line's group).
  for (int32_t g = 0; g <= groups; ++g) from[g] = 0;
  for (int32_t i = 0; i < n; ++i) {
    const LineInfo &line = info[lines[i].seq];
    at[lines[i].seq] = i;
    if (line.note != kBackground) ++from[line.parent + 1];
  }
  for (int32_t g = 0; g < groups; ++g) from[g + 1] += from[g];
  for (int32_t i = 0; i < n; ++i) {
    const LineInfo &line = info[lines[i].seq];
    if (line.note != kBackground) members[from[line.parent]++] = i;
  }
  for (int32_t g = groups; g > 0; --g) from[g] = from[g - 1];
  from[0] = 0;

  mark_bracketed_groups(first, at, groups, marks);

  // Translation by time: over the lines of time tags without a tr tag. One
  // that the bracket rule marks is a background line, out of the comparison
  // of voices as the background lines of tags are.
  int32_t last_main = -1, before = -1;
  bool bracket_lines = false;
  for (int32_t i = 0; i < n; ++i) {
    LineInfo &line = info[lines[i].seq];
    if (line.note != kTimed) continue;
    const bool voice_ok = line.voice < 0 || (before >= 0 && line.voice == info[lines[before].seq].voice);
    if (last_main >= 0 && lines[last_main].start_ms == lines[i].start_ms && voice_ok &&
        line_plain_text(last_main)[0]) {
      const bool background = (marks[line.parent] & kMarked) != 0;
      line.role = background ? ZOLRC_ROLE_BACKGROUND : ZOLRC_ROLE_TRANSLATION;
      line.by_brackets = background;
      line.parent = lines[last_main].seq;
      bracket_lines = bracket_lines || background;
      if (background) continue;
    } else {
      line.parent = -1;
      last_main = i;
      mains[main_count++] = i;
    }
    before = i;
  }

  // Translation by tag: the main line of the same start before it, else
  // after it, else the one that starts earlier.
  for (int32_t i = 0, m = 0; i < n; ++i) {
    LineInfo &line = info[lines[i].seq];
    if (line.note != kTagged) continue;
    while (m < main_count && mains[m] < i) ++m;
    const int32_t prev = m > 0 ? mains[m - 1] : -1, next = m < main_count ? mains[m] : -1;
    int32_t parent = prev;
    if (prev >= 0 && lines[prev].start_ms == lines[i].start_ms)
      parent = prev;
    else if (next >= 0 && lines[next].start_ms == lines[i].start_ms)
      parent = next;
    if (parent < 0) {
      line.lang = nullptr;  // nothing to translate: a main line of its own
      line.parent = -1;
      continue;
    }
    line.role = ZOLRC_ROLE_TRANSLATION;
    line.parent = lines[parent].seq;
    lines[i].start_ms = lines[parent].start_ms;  // those of rule 3 share their line's start already
  }

  // Background lines: the line of the group they look back to, by their
  // first stamp, with the start a translation by tag took; its main line
  // when that is a translation. A group's lines stay in order of start: a
  // translation by tag takes the start of the nearest main line before it,
  // or of the one after it that shares its start, and those follow the
  // order of the lines.
  for (int32_t i = 0; i < n; ++i) {
    LineInfo &line = info[lines[i].seq];
    if (line.note != kBackground) continue;
    const int32_t g = line.parent;
    int32_t stamp = 0;
    const bool stamped = first_stamp(i, &stamp);
    int32_t parent = first[g];
    if (stamped) {
      // Of the group's lines, the latest start at or before the stamp, the
      // earliest tag of that start.
      const int32_t *m = members + from[g];
      const int32_t k = last_at_or_before(m, from[g + 1] - from[g], stamp);
      if (k >= 0) parent = lines[m[k]].seq;
    }
    if (info[parent].role != ZOLRC_ROLE_MAIN) parent = info[parent].parent;
    line.parent = parent;
    lines[i].start_ms = stamped ? stamp : lines[at[parent]].start_ms;
    take_stamps(i, line);
  }
  // The background lines of the bracket rule are timed as those of tags
  // (once no background line of a tag looks at their groups' starts).
  for (int32_t i = 0; bracket_lines && i < n; ++i) {
    LineInfo &line = info[lines[i].seq];
    if (line.note != kTimed || line.role != ZOLRC_ROLE_BACKGROUND) continue;
    int32_t stamp = 0;
    if (first_stamp(i, &stamp)) lines[i].start_ms = stamp;  // else its own time, its parent's start
    take_stamps(i, line);
  }
  if (owned) free(scratch);
  return arrange_lines();
}

}  // namespace zolrc
