// The result store, its reset, the error and warning recorders, and the
// accessors through which a host reads a parse result.
#include "store.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "ascii.h"
#include "zolrc.h"

namespace zolrc {

// Keeps one parse result in process-wide globals and answers a host's questions about it by index.
// A line index goes through the line's seq to reach its entry in the role table, since that table
// stays in input order while the lines are sorted. Without the table, the accessors fall back to
// plain values: main role, no parent, no voice. Returned strings point into the store, so they
// last only until a reset or clear releases or reuses their memory. Problems found on the way are
// formatted into a bounded buffer, then kept as the single error text or appended as a warning.
constinit LineList g_lines{};
constinit WordTable g_words{};
constinit Block g_arena{};
constinit EntryList g_entries{};
constinit RoleTable g_roles{};
constinit Block g_roles_memory{};
constinit List<Voice, 8> g_voices{};
constinit const char *g_ti = nullptr;
constinit const char *g_ar = nullptr;
constinit const char *g_al = nullptr;
constinit const char *g_by = nullptr;
constinit const char *g_sylt_type = nullptr;
constinit const char *g_sylt_lang = nullptr;
constinit const char *g_sylt_desc = nullptr;
constinit int32_t g_offset_ms = 0;
constinit bool g_has_offset = false;
constinit StringList g_warnings{};
constinit char *g_json = nullptr;
constinit List<const char *, 8> g_other_tags{};
constinit int32_t g_dropped_texts = 0;
// A fixed buffer rather than a heap string, so an error can be recorded even when memory has run
// out.
constinit char g_error[kTextMax] = {};
constinit int g_last_status = kOk;
constinit List<char *, 8> g_tag_artists{};
constinit char *g_tag_artists_text = nullptr;
constinit char *g_clean_title = nullptr;

namespace {

// Formats into buf (kTextMax bytes) and returns the length kept. A text cut at
// 511 bytes must not end inside a UTF-8 sequence that the cut broke, or the
// JSON writer would refuse the whole result; text that was ill-formed anyway
// is left alone.
size_t format_text(char *buf, const char *fmt, va_list ap) {
  // vsnprintf returns the length the whole text would have had, so n at or above kTextMax means
  // the text was cut.
  const int n = vsnprintf(buf, kTextMax, fmt, ap);
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  size_t len = static_cast<size_t>(n);
  if (len < kTextMax) return len;
  len = kTextMax - 1;
  size_t lead = len;
  size_t tail = 0;
  // Steps back over at most three continuation bytes, the most a UTF-8 sequence can have, counting
  // them in tail; lead ends just past the byte that should open the sequence.
  while (tail < 3 && lead > 0 && (static_cast<unsigned char>(buf[lead - 1]) & 0xC0) == 0x80) {
    --lead;
    ++tail;
  }
  if (lead > 0) {
    const unsigned char c = static_cast<unsigned char>(buf[lead - 1]);
    // How many continuation bytes the lead byte calls for, 0 when it is no valid lead. If the kept
    // text ends in E2 82, tail is 1 and need is 2, so both bytes go and len falls from 511 to 509;
    // with E2 82 AC, tail is 2 and all 511 stay.
    const size_t need = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : 0;
    if (need > tail) len = lead - 1;
  }
  buf[len] = '\0';
  return len;
}

}  // namespace

void set_error_fmt(const char *fmt, ...) {
  // Formatted aside first: an argument may be the current error text itself
  // (a host passing zolrc_last_error() back in), and vsnprintf must not read
  // what it is writing.
  char buf[kTextMax];
  va_list ap;
  va_start(ap, fmt);
  const size_t len = format_text(buf, fmt, ap);
  va_end(ap);
  memcpy(g_error, buf, len + 1);
}

void warn_fmt(const char *fmt, ...) {
  char buf[kTextMax];
  va_list ap;
  va_start(ap, fmt);
  const size_t len = format_text(buf, fmt, ap);
  va_end(ap);
  char *copy = static_cast<char *>(malloc(len + 1));
  if (!copy) return;
  memcpy(copy, buf, len + 1);
  // On success the list owns the copy until reset_results frees it; after a failed push nothing
  // else holds it.
  if (!list_push(g_warnings, copy)) free(copy);
}

// The names lie inside one text, so only the array and that text are freed, never the names one by
// one.
void clear_tag_artists() {
  list_free(g_tag_artists);
  free(g_tag_artists_text);
  g_tag_artists_text = nullptr;
}

// empty_result leaves the warnings and the error text alone, so they are cleared here. Freed
// pointers are set to null, which makes a repeated reset harmless.
void reset_results() {
  empty_result();
  g_sylt_type = g_sylt_lang = g_sylt_desc = nullptr;
  string_list_free(g_warnings);
  free(g_json);
  g_json = nullptr;
  g_dropped_texts = 0;
  free_written();
  g_error[0] = '\0';
  g_last_status = kOk;
  clear_tag_artists();
  free(g_clean_title);
  g_clean_title = nullptr;
}

int32_t line_end_ms(int32_t i) {
  if (g_roles.by_seq) return g_roles.by_seq[g_lines.items[i].seq].end_ms;
  const int32_t start = g_lines.items[i].start_ms;
  if (i + 1 < g_lines.count && g_lines.items[i + 1].start_ms > start) return g_lines.items[i + 1].start_ms;
  // The fixed 3000 ms stops at the largest time there is rather than wrapping.
  return start > INT32_MAX - 3000 ? INT32_MAX : start + 3000;
}

namespace {

bool valid_line(int32_t i) { return i >= 0 && i < g_lines.count; }

// The line's LineInfo, or null when the result has none (every line main).
const LineInfo *info_of(int32_t i) { return g_roles.by_seq ? &g_roles.by_seq[g_lines.items[i].seq] : nullptr; }

// A voice of -1 gives null here, so callers need no separate test for a line without one.
const Voice *voice_at(int32_t k) { return k >= 0 && k < g_voices.count ? &g_voices.items[k] : nullptr; }

}  // namespace

}  // namespace zolrc

using namespace zolrc;

extern "C" {

// The reset comes first, so that pointers into the arena and the role memory are dropped before
// those blocks are freed.
ZOLRC_API void zolrc_clear(void) noexcept {
  reset_results();
  list_free(g_lines);
  block_free(g_roles_memory);
  block_free(g_arena);
  list_free(g_entries);
}

ZOLRC_API int32_t zolrc_line_count(void) noexcept { return g_lines.count; }

// 0 is also a real start time, so a host must check the index against zolrc_line_count to tell the
// two apart.
ZOLRC_API int32_t zolrc_line_start_ms(int32_t index) noexcept {
  return valid_line(index) ? g_lines.items[index].start_ms : 0;
}

ZOLRC_API int32_t zolrc_line_end_ms(int32_t index) noexcept { return valid_line(index) ? line_end_ms(index) : 0; }

ZOLRC_API const char *zolrc_line_text(int32_t index) noexcept {
  if (!valid_line(index)) return nullptr;
  const char *text = g_lines.items[index].text;
  // Null is kept for an invalid index; a line without text reads as an empty string.
  return text ? text : "";
}

ZOLRC_API int32_t zolrc_line_role(int32_t index) noexcept {
  if (!valid_line(index)) return -1;
  const LineInfo *info = info_of(index);
  return info ? info->role : ZOLRC_ROLE_MAIN;
}

ZOLRC_API int32_t zolrc_line_parent(int32_t index) noexcept {
  if (!valid_line(index)) return -1;
  const LineInfo *info = info_of(index);
  return info ? info->parent : -1;
}

ZOLRC_API const char *zolrc_line_voice(int32_t index) noexcept {
  if (!valid_line(index)) return nullptr;
  const LineInfo *info = info_of(index);
  const Voice *v = info ? voice_at(info->voice) : nullptr;
  return v ? v->id : nullptr;
}

ZOLRC_API const char *zolrc_line_lang(int32_t index) noexcept {
  if (!valid_line(index)) return nullptr;
  const LineInfo *info = info_of(index);
  return info ? info->lang : nullptr;
}

ZOLRC_API int32_t zolrc_voice_count(void) noexcept { return g_voices.count; }

ZOLRC_API const char *zolrc_voice_id(int32_t k) noexcept {
  const Voice *v = voice_at(k);
  return v ? v->id : nullptr;
}

ZOLRC_API const char *zolrc_voice_name(int32_t k) noexcept {
  const Voice *v = voice_at(k);
  return v ? v->name : nullptr;
}

ZOLRC_API const char *zolrc_voice_type(int32_t k) noexcept {
  const Voice *v = voice_at(k);
  return v ? v->type : nullptr;
}

ZOLRC_API const char *zolrc_meta(const char *key) noexcept {
  // The tests run left to right and stop at the first NUL, so a short key is not read past its
  // end.
  if (key && key[0] && key[1] && key[2]) {
    // A SYLT frame's own: "sylt_type", "sylt_lang", "sylt_desc".
    static const char *const *const kSylt[] = {&g_sylt_type, &g_sylt_lang, &g_sylt_desc};
    // Same order as kSylt, which holds the addresses of the globals, so the static table still
    // yields the current result's values.
    static const char *const kNames[] = {"sylt_type", "sylt_lang", "sylt_desc"};
    for (size_t k = 0; k < 3; ++k) {
      size_t i = 0;
      while (kNames[k][i] && ascii_lower(key[i]) == kNames[k][i]) ++i;
      // Both strings must end together: "sylt_ty" and "sylt_types" match nothing, while
      // "SYLT_TYPE" matches because the key is lowercased.
      if (!kNames[k][i] && !key[i]) return *kSylt[k];
    }
    return nullptr;
  }
  if (!key || !key[0] || !key[1]) return nullptr;
  // The key has exactly two characters here, as longer ones have already returned.
  const char a = ascii_lower(key[0]);
  const char b = ascii_lower(key[1]);
  if (a == 't' && b == 'i') return g_ti;
  if (a == 'a' && b == 'r') return g_ar;
  if (a == 'a' && b == 'l') return g_al;
  if (a == 'b' && b == 'y') return g_by;
  return nullptr;
}

ZOLRC_API int32_t zolrc_offset_ms(void) noexcept { return g_has_offset ? g_offset_ms : 0; }

// Never null: an empty string means no error. The buffer is reused, so the text changes with the
// next error or reset.
ZOLRC_API const char *zolrc_last_error(void) noexcept { return g_error; }

ZOLRC_API int32_t zolrc_warning_count(void) noexcept { return g_warnings.count; }

ZOLRC_API int32_t zolrc_other_tag_count(void) noexcept { return g_other_tags.count; }

ZOLRC_API const char *zolrc_other_tag(int32_t index) noexcept {
  return (index >= 0 && index < g_other_tags.count) ? g_other_tags.items[index] : nullptr;
}

ZOLRC_API int32_t zolrc_dropped_text_count(void) noexcept { return g_dropped_texts; }

ZOLRC_API const char *zolrc_warning(int32_t index) noexcept {
  return (index >= 0 && index < g_warnings.count) ? g_warnings.items[index] : nullptr;
}

}  // extern "C"
