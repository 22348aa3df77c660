// The parse result as one compact JSON text, written by yyjson.
//
// The values are laid out as yyjson's immutable values, in document order in
// one array, the way a document that yyjson has read is stored: its writer
// then walks them straight through, where a mutable document is a linked
// list of nodes built one call at a time. Containers carry the byte size of
// what they span (uni.ofs), as in a read document. Strings are referenced,
// not copied: the store outlives the array, which is freed before the call
// returns. Any failure gives no text at all: a document with a member
// silently missing could not be told apart from a real result.
#include <stdlib.h>
#include <string.h>
#include <yyjson.h>

#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

class Values {
 public:
  explicit Values(yyjson_val *at) : at_(at) {}

  // Keys are constants of ASCII letters and '_', with nothing to escape.
  void key(const char *k, size_t len) {
    yyjson_val *v = next();
    v->tag = (static_cast<uint64_t>(len) << YYJSON_TAG_BIT) | YYJSON_TYPE_STR | YYJSON_SUBTYPE_NOESC;
    v->uni.str = k;
  }
  template <size_t N>
  void key(const char (&k)[N]) {
    key(k, N - 1);
  }
  // Text is escaped and checked by the writer, which refuses ill-formed UTF-8.
  void str(const char *s) { unsafe_yyjson_set_strn(next(), s, strlen(s)); }
  void num(int64_t n) { unsafe_yyjson_set_sint(next(), n); }

  // A container, whose `len` members or items follow; closed after them.
  yyjson_val *open(bool object, size_t len) {
    yyjson_val *v = next();
    if (object)
      unsafe_yyjson_set_obj(v, len);
    else
      unsafe_yyjson_set_arr(v, len);
    return v;
  }
  void close(yyjson_val *container) const {
    container->uni.ofs = static_cast<size_t>(at_ - container) * sizeof(yyjson_val);
  }

 private:
  yyjson_val *next() {
    yyjson_val *v = at_++;
    v->tag = 0;
    return v;
  }
  yyjson_val *at_;
};

constexpr size_t kRootValues = 1 + 2 * 3 + 2 * 5 + 2 * 2;  // three numbers, up to five texts, two arrays
constexpr size_t kLineValues = 1 + 2 * 3;
constexpr size_t kWordLineValues = 2 * 2;  // "plain" and "words", and their values
constexpr size_t kWordValues = 1 + 2 * 3;
constexpr size_t kRoleLineValues = 2 * 4;         // "role", "parent", "voice", "lang"
constexpr size_t kVoicesValues = 2 + 1 + 2 * 3;  // "voices" and its array; per voice an object of three

const char *const kRoleNames[] = {"main", "background", "translation", "romanization"};

struct Members {
  bool words;
  bool roles;
};

// Values the document needs, or 0 when that many could not be addressed.
size_t count_values(Members m) {
  constexpr size_t kMax = SIZE_MAX / sizeof(yyjson_val);
  size_t n = kRootValues + static_cast<size_t>(g_warnings.count);
  const size_t lines = static_cast<size_t>(g_lines.count);
  const size_t per_line = kLineValues + (m.roles ? kRoleLineValues : 0);
  if (lines > (kMax - n) / per_line) return 0;
  n += lines * per_line;
  if (m.roles && static_cast<size_t>(g_voices.count) > (kMax - n) / kVoicesValues) return 0;
  if (m.roles) n += static_cast<size_t>(g_voices.count) * kVoicesValues;
  for (int32_t i = 0; m.words && i < g_lines.count; ++i) {
    const size_t more = kWordLineValues + kWordValues * static_cast<size_t>(line_word_count(i));
    if (more > kMax - n) return 0;
    n += more;
  }
  return n;
}

void add_line(Values &v, int32_t i, Members m) {
  const bool words = m.words;
  const char *voice = m.roles ? zolrc_line_voice(i) : nullptr, *lang = m.roles ? zolrc_line_lang(i) : nullptr;
  const size_t members = 3 + (words ? 2 : 0) + (m.roles ? 2 + (voice != nullptr) + (lang != nullptr) : 0);
  yyjson_val *line = v.open(true, members);
  const char *text = g_lines.items[i].text;
  v.key("start_ms");
  v.num(g_lines.items[i].start_ms);
  v.key("end_ms");
  v.num(line_end_ms(i));
  v.key("text");
  v.str(text ? text : "");
  if (words) {
    v.key("plain");
    v.str(line_plain_text(i));
    v.key("words");
    const int32_t count = line_word_count(i);
    yyjson_val *list = v.open(false, static_cast<size_t>(count));
    for (int32_t w = 0; w < count; ++w) {
      yyjson_val *word = v.open(true, 3);
      v.key("start_ms");
      v.num(word_start_ms(i, w));
      v.key("end_ms");
      v.num(word_end_ms(i, w));
      v.key("text");
      v.str(word_text(i, w));
      v.close(word);
    }
    v.close(list);
  }
  if (m.roles) {
    v.key("role");
    v.str(kRoleNames[zolrc_line_role(i)]);
    v.key("parent");
    v.num(zolrc_line_parent(i));
    if (voice) {
      v.key("voice");
      v.str(voice);
    }
    if (lang) {
      v.key("lang");
      v.str(lang);
    }
  }
  v.close(line);
}

void add_voices(Values &v) {
  v.key("voices");
  yyjson_val *list = v.open(false, static_cast<size_t>(g_voices.count));
  for (int32_t k = 0; k < g_voices.count; ++k) {
    const Voice &voice = g_voices.items[k];
    yyjson_val *item = v.open(true, 1 + (voice.name != nullptr) + (voice.type != nullptr));
    v.key("id");
    v.str(voice.id);
    if (voice.name) {
      v.key("name");
      v.str(voice.name);
    }
    if (voice.type) {
      v.key("type");
      v.str(voice.type);
    }
    v.close(item);
  }
  v.close(list);
}

void build(Values &v, Members m) {
  const struct {
    const char *key;
    size_t len;
    const char *value;
  } texts[] = {
      {"ti", 2, g_ti}, {"ar", 2, g_ar}, {"al", 2, g_al}, {"by", 2, g_by}, {"error", 5, g_error[0] ? g_error : nullptr}};
  size_t present = 0;
  for (const auto &t : texts) present += t.value != nullptr;
  const bool voices = m.roles && g_voices.count > 0;
  yyjson_val *root = v.open(true, 3 + present + 2 + voices);
  v.key("status");
  v.num(g_last_status);
  v.key("line_count");
  v.num(g_lines.count);
  v.key("offset_ms");
  v.num(zolrc_offset_ms());
  for (const auto &t : texts) {
    if (!t.value) continue;
    v.key(t.key, t.len);
    v.str(t.value);
  }
  if (voices) add_voices(v);
  v.key("lines");
  yyjson_val *lines = v.open(false, static_cast<size_t>(g_lines.count));
  for (int32_t i = 0; i < g_lines.count; ++i) add_line(v, i, m);
  v.close(lines);
  v.key("warnings");
  yyjson_val *warnings = v.open(false, static_cast<size_t>(g_warnings.count));
  for (int32_t i = 0; i < g_warnings.count; ++i) v.str(g_warnings.items[i]);
  v.close(warnings);
  v.close(root);
}

}  // namespace

}  // namespace zolrc

using namespace zolrc;

extern "C" ZOLRC_API const char *zolrc_result_json_ex(uint32_t flags) noexcept {
  free(g_json);
  g_json = nullptr;
  const Members m{(flags & ZOLRC_JSON_WORDS) != 0, (flags & ZOLRC_JSON_ROLES) != 0};
  const size_t count = count_values(m);
  if (count == 0) return nullptr;
  yyjson_val *vals = static_cast<yyjson_val *>(malloc(count * sizeof(yyjson_val)));
  if (!vals) return nullptr;
  Values v(vals);
  build(v, m);
  // The writer refuses ill-formed UTF-8, so foreign-encoded lyrics give null.
  g_json = yyjson_val_write_opts(vals, 0, nullptr, nullptr, nullptr);
  free(vals);
  return g_json;
}

extern "C" ZOLRC_API const char *zolrc_result_json(void) noexcept { return zolrc_result_json_ex(0); }
