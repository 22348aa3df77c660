// The roles reading of LRC (ZOLRC_PARSE_ROLES): voice prefixes, background
// lines and translations, read into the line builder's LineInfo.
#ifndef ZOLRC_ROLES_H
#define ZOLRC_ROLES_H

#include <stddef.h>
#include <stdint.h>

#include "list.h"

namespace zolrc {

// What the reading notes while the tags go by, for the rules that need the
// sorted table. Groups here are tag groups with a time tag, numbered in order.
// Until the table is resolved, each line's LineInfo holds in `note` what
// made it (kTimed, kTagged, kBackground) and in `parent` its group (for a
// background line, the group it looks back to); g_roles.mains holds the
// seq of each group's first time tag.
struct RoleReading {
  int32_t groups;           // groups so far
  int32_t few[16];          // the voice-id slot of each voice, while there are few
  int32_t *voice_of;        // once there are more: voice index by slot, -1 where none
  int32_t open_group;       // the group being read, once a time tag made it one; else -1
  int32_t last_group;       // the nearest complete group before, or -1
  int32_t group_voice;      // the voice of the open group's text
  const char *group_text;   // that text without its voice prefix
  int32_t tr_tag;           // index among other tags of the open group's first tr tag, or -1
  const char *tr_lang;      // its language, or null
  bool marked;              // a bg or tr tag made or marked a line
  bool stamps;              // a background text holds '<' and '>': words to cut
  bool failed;              // memory ran out: the rest reads as without roles
};

enum : uint8_t { kTimed = 0, kTagged = 1, kBackground = 2 };

// The voice prefix rule alone, for readers of other formats that take it:
// takes "v1: " off *text (in the arena; the id is written in place) and
// gives the voice's index in *voice, or -1. False when memory runs out.
[[nodiscard]] bool roles_voice(RoleReading &r, const char **text, int32_t *voice);

// Starts a reading, once begin_lines has made the table.
void roles_begin(RoleReading &r);
void roles_free(RoleReading &r);

// A time tag of the open group becomes a line: adds it, and returns false
// when memory runs out (the line is then added without roles, as every line
// after it, so that the table holds together).
[[nodiscard]] bool roles_time_line(RoleReading &r, const char *group_text, int32_t ms);

// A tag that is neither a time tag nor metadata. True when the reading took
// it (a bg or tr tag); *ok false when memory ran out.
bool roles_tag(RoleReading &r, const char *tag, bool *ok);

// Called as each tag group ends, with whether a time tag made it a line.
void roles_group_end(RoleReading &r, bool timed);

// The rules that need the sorted table with its words, then the final
// order. False when memory runs out.
[[nodiscard]] bool roles_resolve(RoleReading &r);

}  // namespace zolrc

#endif
