// The table of formats: one row per format the engine reads and writes.
// Parsing, detection, the writers and the format names the program and the
// bindings show all go through it, so that a format is one unit and one row.
#ifndef ZOLRC_FORMATS_H
#define ZOLRC_FORMATS_H

#include <stddef.h>
#include <stdint.h>

namespace zolrc {

struct Format {
  uint32_t value;      // its ZOLRC_FORMAT_* value
  const char *name;    // "ttml": zolrc_format_name, the program's --format and --to
  const char *const *extensions;  // the file extensions it stands for, ".ttml", null-ended
  // Whether the start of a text is in this format: `n` bytes of the
  // detection window, after a byte-order mark and blanks. Rows are asked in
  // table order; null for a row told by another rule (LRC, the last).
  bool (*detect)(const char *text, size_t n);
  // Reads `len` bytes (a byte-order mark skipped; len may be 0) into the
  // cleared store, with the ZOLRC_PARSE_* flags; the status. A failure
  // leaves the store as a failed parse leaves it.
  int (*read)(const char *text, size_t len, uint32_t flags);
  // The current result in this format, in a new malloc'd text, with the
  // format's own flags; null when it cannot be written or memory runs out.
  char *(*write)(uint32_t flags);  // Whether a file's name may choose this format where its content does
  // not tell it: its content rule cannot see every file of it (a line
  // written as LRC writes one, tags longer than the detection window).
  bool named;
};

// Every format, in the order detection asks them.
extern const Format kFormats[];
extern const size_t kFormatCount;

// The row of a format field's value; LRC for a reserved one, null for AUTO.
const Format *format_of(uint32_t value);

// The readers and writers of the table's rows, each in its format's unit.
int parse_lrc(const char *text, size_t len, uint32_t flags);
char *write_lrc_text(uint32_t flags);
int parse_srt(const char *text, size_t len, uint32_t flags);
char *write_srt_text(uint32_t flags);
bool detect_srt(const char *text, size_t n);
int parse_ttml(const char *text, size_t len, uint32_t flags);
char *write_ttml_text(uint32_t flags);
bool detect_ttml(const char *text, size_t n);
// The word-timed dialects, each in its unit of src/formats/.
int parse_yrc(const char *text, size_t len, uint32_t flags);
char *write_yrc_text(uint32_t flags);
bool detect_yrc(const char *text, size_t n);
int parse_qrc(const char *text, size_t len, uint32_t flags);
char *write_qrc_text(uint32_t flags);
bool detect_qrc(const char *text, size_t n);
int parse_krc(const char *text, size_t len, uint32_t flags);
char *write_krc_text(uint32_t flags);
bool detect_krc(const char *text, size_t n);
int parse_lys(const char *text, size_t len, uint32_t flags);
char *write_lys_text(uint32_t flags);
bool detect_lys(const char *text, size_t n);
int parse_lyl(const char *text, size_t len, uint32_t flags);
char *write_lyl_text(uint32_t flags);
bool detect_lyl(const char *text, size_t n);
int parse_eslrc(const char *text, size_t len, uint32_t flags);
char *write_eslrc_text(uint32_t flags);
bool detect_eslrc(const char *text, size_t n);

}  // namespace zolrc

#endif
