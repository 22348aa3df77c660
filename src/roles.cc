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
  const int32_t slot = kVoiceBase[d] + value;
  if (!r.voice_of) {
    r.voice_of = static_cast<int32_t *>(malloc(kVoiceIds * sizeof(int32_t)));
    if (!r.voice_of) return false;
    for (int32_t k = 0; k < kVoiceIds; ++k) r.voice_of[k] = -1;
  }
  if (r.voice_of[slot] < 0) {
    r.voice_of[slot] = add_voice(Voice{id, nullptr, nullptr});
    if (r.voice_of[slot] < 0) return false;
  }
  id[0] = 'v';
  id[1 + d] = '\0';
  *voice = r.voice_of[slot];
  const char *rest = id + 2 + d;
  *text = is_blank(*rest) ? rest + 1 : rest;
  return true;
}

// A key:value tag's key, lower-cased, when it is `want` (two letters).
bool has_key(const char *tag, const char *want) {
  return ascii_lower(tag[0]) == want[0] && ascii_lower(tag[1]) == want[1] && tag[2] == ':';
}

}  // namespace

bool roles_begin(RoleReading &r, int32_t n) {
  r = RoleReading{};
  r.open_group = r.last_group = r.tr_tag = -1;
  const size_t count = static_cast<size_t>(n > 0 ? n : 1);
  if (count > SIZE_MAX / (sizeof(int32_t) + 1)) return false;
  r.group = static_cast<int32_t *>(malloc(count * (sizeof(int32_t) + 1)));
  if (!r.group) return false;
  r.kind = reinterpret_cast<uint8_t *>(r.group + count);
  return true;
}

void roles_free(RoleReading &r) {
  free(r.group);
  free(r.voice_of);
  list_free(r.first);
  r = RoleReading{};
}

bool roles_time_line(RoleReading &r, const char *group_text, int32_t ms) {
  if (r.failed) {
    add_line(LineSpec{group_text, ms});
    return true;
  }
  if (r.open_group < 0) {  // the group's first time tag: its text is read once
    r.group_text = group_text;
    if (!list_push(r.first, g_lines.count) || !take_voice(r, &r.group_text, &r.group_voice)) {
      r.failed = true;
      add_line(LineSpec{group_text, ms});
      return false;
    }
    r.open_group = r.first.count - 1;
  }
  LineSpec line{r.group_text, ms};
  line.voice = r.group_voice;
  const int32_t seq = add_line(line);
  r.kind[seq] = kTimed;
  r.group[seq] = r.open_group;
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
    LineSpec line{trimmed(tag + 3), g_lines.items[g_lines.count - 1].start_ms};  // placed once the table is sorted
    if (!take_voice(r, &line.text, &line.voice)) {
      r.failed = true;
      *ok = false;
      return false;
    }
    line.role = ZOLRC_ROLE_BACKGROUND;
    r.stamps = r.stamps || (strchr(line.text, '<') && strchr(line.text, '>'));
    const int32_t seq = add_line(line);
    r.kind[seq] = kBackground;
    r.group[seq] = r.last_group;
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
    for (int32_t s = r.first.items[r.open_group]; s < g_lines.count; ++s) {
      if (r.kind[s] != kTimed || r.group[s] != r.open_group) continue;
      r.kind[s] = kTagged;
      g_roles.by_seq[s].lang = lang;
    }
  }
  if (timed) r.last_group = r.open_group;
  r.open_group = -1;
  r.tr_tag = -1;
  r.tr_lang = nullptr;
}

namespace {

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

// The lines of the table in sorted order, kept apart by what they are.
struct Sorted {
  int32_t *mains;  // positions of main lines among kTimed ones
  int32_t main_count;
  int32_t *members;  // positions of each group's lines, group after group
  int32_t *member_from;  // per group, where its positions start; one more at the end
};

}  // namespace

bool roles_resolve(RoleReading &r) {
  const int32_t n = g_lines.count;
  const int32_t groups = r.first.count;
  LineInfo *info = g_roles.by_seq;
  const LyricLine *lines = g_lines.items;
  const size_t ints = 2 * static_cast<size_t>(n) + static_cast<size_t>(groups) + 1;
  if (ints > SIZE_MAX / sizeof(int32_t)) return false;
  int32_t *scratch = static_cast<int32_t *>(malloc(ints * sizeof(int32_t)));
  if (!scratch) return false;
  Sorted sorted{scratch, 0, scratch + n, scratch + 2 * n};

  // Translation by time: over the lines of time tags without a tr tag.
  int32_t last_main = -1, before = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = lines[i].seq;
    if (r.kind[s] != kTimed) continue;
    LineInfo &line = info[s];
    const bool voice_ok = line.voice < 0 || (before >= 0 && line.voice == info[lines[before].seq].voice);
    if (last_main >= 0 && lines[last_main].start_ms == lines[i].start_ms && line_plain_text(last_main)[0] &&
        voice_ok) {
      line.role = ZOLRC_ROLE_TRANSLATION;
      line.parent = lines[last_main].seq;
    } else {
      last_main = i;
      sorted.mains[sorted.main_count++] = i;
    }
    before = i;
  }

  // Translation by tag: the main line of the same start before it, else
  // after it, else the one that starts earlier.
  for (int32_t i = 0, m = 0; i < n; ++i) {
    const int32_t s = lines[i].seq;
    if (r.kind[s] != kTagged) continue;
    while (m < sorted.main_count && sorted.mains[m] < i) ++m;
    const int32_t prev = m > 0 ? sorted.mains[m - 1] : -1, next = m < sorted.main_count ? sorted.mains[m] : -1;
    int32_t parent = -1;
    if (prev >= 0 && lines[prev].start_ms == lines[i].start_ms)
      parent = prev;
    else if (next >= 0 && lines[next].start_ms == lines[i].start_ms)
      parent = next;
    else
      parent = prev;
    LineInfo &line = info[s];
    if (parent < 0) {
      line.lang = nullptr;  // nothing to translate: a main line of its own
      continue;
    }
    line.role = ZOLRC_ROLE_TRANSLATION;
    line.parent = lines[parent].seq;
  }

  // Each group's lines in sorted order, for the background lines that look
  // back to it.
  int32_t *from = sorted.member_from;
  for (int32_t g = 0; g <= groups; ++g) from[g] = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = lines[i].seq;
    if (r.kind[s] != kBackground) ++from[r.group[s] + 1];
  }
  for (int32_t g = 0; g < groups; ++g) from[g + 1] += from[g];
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = lines[i].seq;
    if (r.kind[s] != kBackground) sorted.members[from[r.group[s]]++] = i;
  }
  for (int32_t g = groups; g > 0; --g) from[g] = from[g - 1];
  from[0] = 0;

  // Positions by seq, for the lines that a seq names.
  int32_t *at = scratch;  // the main positions are spent
  for (int32_t i = 0; i < n; ++i) at[lines[i].seq] = i;

  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = lines[i].seq;
    if (r.kind[s] != kBackground) continue;
    const int32_t g = r.group[s];
    int32_t stamp = 0;
    int32_t parent = r.first.items[g];  // the group's first time tag
    if (first_stamp(i, &stamp)) {
      // Of the group's lines, the latest start at or before the stamp, the
      // earliest tag of that start.
      const int32_t *m = sorted.members + from[g];
      int32_t lo = 0, hi = from[g + 1] - from[g];
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (lines[m[mid]].start_ms <= stamp)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo > 0) {
        const int32_t latest = lines[m[lo - 1]].start_ms;
        int32_t k = 0;
        hi = lo - 1;
        while (k < hi) {
          const int32_t mid = k + (hi - k) / 2;
          if (lines[m[mid]].start_ms < latest)
            k = mid + 1;
          else
            hi = mid;
        }
        parent = lines[m[k]].seq;
      }
    }
    if (info[parent].role != ZOLRC_ROLE_MAIN) parent = info[parent].parent;
    LineInfo &line = info[s];
    line.parent = parent;
    g_lines.items[i].start_ms = first_stamp(i, &stamp) ? stamp : lines[at[parent]].start_ms;
    const TextWords *tw = line_words(i);
    if (tw && tw->has_close) {
      line.has_end = true;
      line.end_ms = tw->close_ms;
    }
  }
  // A translation starts with its main line.
  for (int32_t i = 0; i < n; ++i) {
    const LineInfo &line = info[lines[i].seq];
    if (line.role == ZOLRC_ROLE_TRANSLATION) g_lines.items[i].start_ms = lines[at[line.parent]].start_ms;
  }
  free(scratch);
  return arrange_lines();
}

}  // namespace zolrc
