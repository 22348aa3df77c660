// The parse result as one compact JSON text, built with yyjson.
//
// Every construction step is checked: a document with a member silently
// missing could not be told apart from a real result, so any failure gives
// no text at all.
#include <string.h>
#include <yyjson.h>

#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// Strings are referenced, not copied: the store outlives the document, which
// is freed before the call returns.
bool add_str(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *key, const char *value) {
  return yyjson_mut_obj_add_strn(doc, obj, key, value, strlen(value));
}

bool add_words(yyjson_mut_doc *doc, yyjson_mut_val *line, int32_t i) {
  if (!add_str(doc, line, "plain", line_plain_text(i))) return false;
  yyjson_mut_val *words = yyjson_mut_obj_add_arr(doc, line, "words");
  if (!words) return false;
  for (int32_t w = 0; w < line_word_count(i); ++w) {
    yyjson_mut_val *word = yyjson_mut_arr_add_obj(doc, words);
    if (!word || !yyjson_mut_obj_add_int(doc, word, "start_ms", word_start_ms(i, w)) ||
        !yyjson_mut_obj_add_int(doc, word, "end_ms", word_end_ms(i, w)) ||
        !add_str(doc, word, "text", word_text(i, w))) {
      return false;
    }
  }
  return true;
}

bool build(yyjson_mut_doc *doc, bool words) {
  yyjson_mut_val *root = yyjson_mut_obj(doc);
  if (!root) return false;
  yyjson_mut_doc_set_root(doc, root);
  if (!yyjson_mut_obj_add_int(doc, root, "status", g_last_status) ||
      !yyjson_mut_obj_add_int(doc, root, "line_count", g_lines.count) ||
      !yyjson_mut_obj_add_int(doc, root, "offset_ms", zolrc_offset_ms())) {
    return false;
  }
  const struct {
    const char *key;
    const char *value;
  } meta[] = {{"ti", g_ti}, {"ar", g_ar}, {"al", g_al}, {"by", g_by}, {"error", g_error[0] ? g_error : nullptr}};
  for (const auto &m : meta) {
    if (m.value && !add_str(doc, root, m.key, m.value)) return false;
  }
  yyjson_mut_val *lines = yyjson_mut_obj_add_arr(doc, root, "lines");
  if (!lines) return false;
  for (int32_t i = 0; i < g_lines.count; ++i) {
    yyjson_mut_val *line = yyjson_mut_arr_add_obj(doc, lines);
    const char *text = g_lines.items[i].text;
    if (!line || !yyjson_mut_obj_add_int(doc, line, "start_ms", g_lines.items[i].start_ms) ||
        !yyjson_mut_obj_add_int(doc, line, "end_ms", line_end_ms(i)) || !add_str(doc, line, "text", text ? text : "")) {
      return false;
    }
    if (words && !add_words(doc, line, i)) return false;
  }
  yyjson_mut_val *warnings = yyjson_mut_obj_add_arr(doc, root, "warnings");
  if (!warnings) return false;
  for (int32_t i = 0; i < g_warnings.count; ++i) {
    const char *w = g_warnings.items[i];
    if (w && !yyjson_mut_arr_add_strn(doc, warnings, w, strlen(w))) return false;
  }
  return true;
}

}  // namespace

}  // namespace zolrc

using namespace zolrc;

extern "C" ZOLRC_API const char *zolrc_result_json_ex(uint32_t flags) noexcept {
  free(g_json);
  g_json = nullptr;
  const bool words = (flags & ZOLRC_JSON_WORDS) != 0;
  yyjson_mut_doc *doc = yyjson_mut_doc_new(nullptr);
  if (!doc) return nullptr;
  // One block for every value: a root with up to eight members (key and
  // value each), two arrays, a line object with three members per line, and
  // a string per warning; with words, two members more per line and seven
  // values per word. Only a hint: if it fails, the pool grows as usual.
  size_t values = 2 + 2 * 10 + 7 * static_cast<size_t>(g_lines.count) + static_cast<size_t>(g_warnings.count);
  if (words) {
    for (int32_t i = 0; i < g_lines.count; ++i) values += 4 + 7 * static_cast<size_t>(line_word_count(i));
  }
  yyjson_mut_doc_set_val_pool_size(doc, values);
  // The writer refuses ill-formed UTF-8, so foreign-encoded lyrics give null.
  if (build(doc, words)) g_json = yyjson_mut_write_opts(doc, 0, nullptr, nullptr, nullptr);
  yyjson_mut_doc_free(doc);
  return g_json;
}

extern "C" ZOLRC_API const char *zolrc_result_json(void) noexcept { return zolrc_result_json_ex(0); }
