// The process-wide result store and the two recorders through which every
// part of the engine reports problems.
#ifndef ZOLRC_STORE_H
#define ZOLRC_STORE_H

#include <stddef.h>
#include <stdint.h>

#include "list.h"

namespace zolrc {

enum : int {
  kOk = 0,
  kErrInvalid = 1,
  kErrEmpty = 2,
  kErrNull = 3,
  kErrIo = 4,
  kErrNomem = 5,
};

// One timed line. `text` points into g_arena and is never null once
// stored. Fields are laid out to keep the record at 16 bytes on 64-bit.
struct LyricLine {
  const char *text;
  int32_t start_ms;
  int32_t seq;  // order of creation: the tie-break of the sort
};

using LineList = List<LyricLine, 32>;

// One word of a text with inline time stamps. Its end is not stored: it is
// the start of what follows it, found when asked.
struct Word {
  const char *text;
  int32_t start_ms;  // offset applied
};

// The words of one text (which the several time tags of a group share):
// g_words.words[first .. first + count). `plain` is the text without its
// stamps. With `lead`, word 0 is text before the first stamp and starts with
// whichever line shows it. A closing stamp (one with no text after it) ends
// the last word at close_ms.
struct TextWords {
  const char *text;
  const char *plain;
  int32_t first;
  int32_t count;
  int32_t close_ms;
  bool has_close;
  bool lead;
};

// Built by the parse only when some text holds both '<' and '>'; otherwise
// `line_text` is null and no line has words. One block holds it all.
struct WordTable {
  int32_t *line_text;  // per line, by seq: its entry in texts, or -1
  TextWords *texts;    // texts with stamps, in input order
  int32_t text_count;
  Word *words;
  void *block;
};

// One bracket tag and the text that belongs to it, escapes resolved. Both
// point into the arena and are NUL-terminated; tags of one group share one
// text. tag_len counts the tag's bytes up to its first NUL.
struct TagEntry {
  const char *tag;
  const char *text;
  size_t tag_len;
};

using EntryList = List<TagEntry, 32>;

// What a line is beyond its time and text, kept by seq so that sorting and
// arranging the line table never move it. Only a reading that gives some
// line a role, voice, language or end of its own has the table; without it
// every line is a main line, without parent, voice or language, that ends by
// the rule.
struct LineInfo {
  const char *lang;  // in the arena, or null
  int32_t end_ms;    // once arranged: every line's end
  int32_t parent;    // while building the seq of the line it goes with; once arranged its index; -1
  int32_t voice;     // index in g_voices, or -1
  uint8_t role;      // ZOLRC_ROLE_*
  bool has_end;      // end_ms given by the file rather than by the rule
  uint8_t note;      // the reader's own, until it hands the table over
  bool by_brackets;  // a background line that LRC's bracket rule made, as the file wrote it
};

// by_seq and mains point into g_roles_memory while a result has the table,
// and are null otherwise. mains has room for a line per line, which a
// reader may use until it arranges the table.
struct RoleTable {
  LineInfo *by_seq;
  int32_t *mains;  // once arranged: the index of every main line, in order
  int32_t main_count;
};

// A singer: the id a file gives its lines, and what it declares of it.
struct Voice {
  const char *id;
  const char *name;
  const char *type;
};

constexpr size_t kTextMax = 512;  // error and warning texts, NUL included

// Line texts and metadata values point into one block per parse, the arena,
// so a parse makes one allocation for all of its text. The arena, the line
// table and the entry table below stay allocated from one parse to the
// next (see kKeepBytes); only zolrc_clear gives them back.
extern LineList g_lines;
extern WordTable g_words;
extern Block g_arena;
extern EntryList g_entries;  // the tokenizer's output; once read, the sort's scratch
extern RoleTable g_roles;
extern Block g_roles_memory;  // kept from one parse to the next, as the arena is
extern List<Voice, 8> g_voices;  // in order of first use
extern const char *g_ti;
extern const char *g_ar;
extern const char *g_al;
extern const char *g_by;
extern const char *g_sylt_type;  // a SYLT frame's content type, language and descriptor
extern const char *g_sylt_lang;
extern const char *g_sylt_desc;
extern int32_t g_offset_ms;
extern bool g_has_offset;
extern StringList g_warnings;
extern char *g_json;
extern List<const char *, 8> g_other_tags;  // in the arena, in input order
extern int32_t g_dropped_texts;
extern char g_error[kTextMax];
extern int g_last_status;
extern List<char *, 8> g_tag_artists;  // names pointing into g_tag_artists_text
extern char *g_tag_artists_text;
extern char *g_clean_title;

#if defined(__GNUC__)
#define ZOLRC_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ZOLRC_PRINTF(f, a)
#endif

// Replaces the error text (cut at 511 bytes); touches nothing else.
void set_error_fmt(const char *fmt, ...) ZOLRC_PRINTF(1, 2);

// Appends a warning (cut at 511 bytes); dropped silently when memory runs out.
void warn_fmt(const char *fmt, ...) ZOLRC_PRINTF(1, 2);

// Releases the texts the writers made (zolrc_result_format and the
// writers of each format).
void free_written();

// The current result written in a format of the table (its exact value),
// kept until the next write in that format; null when it cannot be.
const char *result_in(uint32_t value, uint32_t flags);

// Empties the store for a new parse: zolrc_clear, except that the working
// memory stays for reuse.
void reset_results();

// Releases the artist names and the text they live in.
void clear_tag_artists();

// End of line i by the one rule that the accessor and the JSON text share.
// Requires a valid index.
int32_t line_end_ms(int32_t i);

// One line as a reader hands it over. Its words travel in `text`, as stamps
// in LRC form, and are cut from it after the offset is applied. `parent` is
// the seq the add gave the line it goes with.
struct LineDraft {
  const char *text;
  int32_t start_ms;
  int32_t role = 0;
  int32_t parent = -1;
  int32_t voice = -1;
  const char *lang = nullptr;
  bool has_end = false;
  int32_t end_ms = 0;
};

// Empties the line table and makes room for n lines, with a LineInfo each
// when `info`. The one call a reader makes before its first add. False
// when memory runs out.
[[nodiscard]] bool begin_lines(int32_t n, bool info);

// Appends a line in the order of the input and returns its seq. Requires
// the room begin_lines made.
inline int32_t add_line(const LineDraft &s) {
  const int32_t seq = g_lines.count++;
  g_lines.items[seq] = LyricLine{s.text, s.start_ms, seq};
  if (g_roles.by_seq) {
    g_roles.by_seq[seq] = LineInfo{s.lang, s.end_ms, s.parent, s.voice, static_cast<uint8_t>(s.role), s.has_end, 0, false};
  }
  return seq;
}

// Puts a table with LineInfo in its final order: main lines by start (they
// must come so, as after sort_lines), each followed by the lines that go with
// it, translations and romanizations first, then background lines, each kind
// in the order of the input; a line that goes with a line that is not main
// (a background line's translation) comes right after that line. Parents
// become indices, and every line gets its end: a main line without one of its
// own ends by the rule over main lines, another line with its parent, never
// before its start. A parent's seq must be lower than its lines'. False when
// memory runs out.
[[nodiscard]] bool arrange_lines();

// A reader that runs out of memory keeps what it read so far, as plain
// lines: drops the role table and the voices, sets the error and returns
// kErrNomem.
int lines_out_of_memory();

// Sorts the lines added so far (in the order of the input) into the
// result's order, as sort_lines does, with scratch of its own when a table
// is too large for the stack (and more slowly without, when memory runs out).
void sort_added_lines();

// What a failed parse of another format leaves: no lines, words, roles,
// voices, metadata, offset or other tags (the warnings and error stay).
void empty_result();

// Whether n bytes (no line end among them) are an SRT timing line, or a cue
// number: detection and the reader take both by the same rule.
bool srt_timing_line(const char *p, size_t n);
bool srt_cue_number(const char *p, size_t n);

// Appends a voice (its strings in the arena) and returns its index, or -1
// when memory runs out. Readers look their voices up themselves.
int32_t add_voice(const Voice &v);

// Scratch of `bytes` for work after the lines are in: the entry table,
// which is spent by then, when it is large enough; else a fresh block, which
// the caller frees when *owned. Null when memory runs out.
void *line_scratch(size_t bytes, bool *owned);

// A time with the offset subtracted, saturating at the int32 range.
int32_t offset_applied(int32_t ms);

// Number of words of line i, and the end of its word w, by the rules that the
// accessors and the JSON text share. Require a valid line (and word).
int32_t line_word_count(int32_t i);
int32_t word_start_ms(int32_t i, int32_t w);
int32_t word_end_ms(int32_t i, int32_t w);
const char *word_text(int32_t i, int32_t w);
const char *line_plain_text(int32_t i);

}  // namespace zolrc

#endif
