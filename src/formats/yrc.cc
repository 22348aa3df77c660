// NetEase's YRC: a line stamp [START,DURATION], then words
// (START,DURATION,FLAG)TEXT, each text after its stamp and running to the
// next complete stamp, so that a text may hold '('. Times are absolute
// milliseconds; the flag means nothing to a player. Credit lines come as one
// JSON object, {"t":12000,"c":[{"tx":"Lyrics: "},{"tx":"Someone"}]}: a line
// at t whose text is the tx values joined, without words.
#include <string.h>
#include <yyjson.h>

#include "dialect.h"
#include "formats.h"
#include "store.h"
#include "zolrc.h"

namespace zolrc {

namespace {

// A credit line: one JSON object with a time and texts to join. False for
// any other shape (and for no memory, with r.failed).
bool read_credit(DialectReading &r, const SourceLine &l) {
  yyjson_read_err err;
  yyjson_doc *doc = yyjson_read_opts(const_cast<char *>(l.p), l.n, YYJSON_READ_ALLOW_INVALID_UNICODE, nullptr, &err);
  if (!doc) {
    r.failed = err.code == YYJSON_READ_ERROR_MEMORY_ALLOCATION;
    return r.failed;
  }
  yyjson_val *root = yyjson_doc_get_root(doc);
  yyjson_val *t = yyjson_obj_get(root, "t"), *c = yyjson_obj_get(root, "c");
  bool ok = yyjson_is_obj(root) && yyjson_is_uint(t) && yyjson_get_uint(t) <= INT32_MAX && yyjson_is_arr(c);
  r.pieces.count = 0;
  size_t k, max;
  yyjson_val *item;
  yyjson_arr_foreach(c, k, max, item) {
    yyjson_val *tx = yyjson_obj_get(item, "tx");
    if (!ok || !yyjson_is_str(tx)) continue;
    const char *str = yyjson_get_str(tx);
    const Piece piece{str, until_nul(str, yyjson_get_len(tx)), 0, 0, r.pieces.count ? kJoinPiece : kLeadPiece, false};
    if (!list_push(r.pieces, piece)) r.failed = true, ok = false;
    // Decoded text, which the count of the file's bytes did not see.
    r.any_less = r.any_less || memchr(piece.text, '<', piece.len);
  }
  if (ok) {
    LineShape s{static_cast<int32_t>(yyjson_get_uint(t)), false, 0};
    dialect_add_line(r, s);
  }
  yyjson_doc_free(doc);  // the pieces point into it: the line is written by now
  return ok || r.failed;
}

// A credit line or a timed line; false for any other.
bool read_line(DialectReading &r, const SourceLine &l) {
  if (l.p[0] == '{') {
    if (!read_credit(r, l)) dialect_skip(r, l);
    return true;
  }
  size_t i = 0;
  int32_t start = 0, dur = 0;
  bool fits = true;
  if (!read_pair(l.p, l.n, &i, '[', ']', &start, &dur, &fits)) return false;
  if (read_triple_words(r, l, i, '(', ')', 0) && fits)
    dialect_add_line(r, LineShape{start, true, time_sum(start, dur)});
  else if (!r.failed)
    dialect_skip(r, l);
  return true;
}

}  // namespace

int parse_yrc(const char *text, size_t len, uint32_t flags) {
  DialectReading r;
  if (!dialect_begin(r, "yrc", "YRC", flags, text, len, '(', 0, 0)) return dialect_no_memory(r);
  dialect_lines(r, text, len, 1, read_line);
  return dialect_done(r);
}

bool detect_yrc(const char *text, size_t n) { return dialect_shape(text, n) == kShapeYrc; }

namespace {

const TextForm kYrcText{true, nullptr};

void write_line(Writing &o, int32_t i, bool background, List<OutWord, 32> &words) {
  put_line_stamp(o, i);
  const char *open = nullptr, *close = nullptr;
  if (background) background_brackets(i, true, &open, &close);
  if (!out_words(i, true, words)) o.failed = true;
  if (words.count == 0) put_text(o, kYrcText, line_plain_text(i), open, close);
  for (int32_t k = 0; k < words.count; ++k) {
    const OutWord &w = words.items[k];
    put_char(o, '(');
    put_number(o, w.start);
    put_char(o, ',');
    put_number(o, static_cast<int64_t>(w.end) - w.start);
    put(o, ",0)", 3);
    put_text(o, kYrcText, w.text, k == 0 ? open : nullptr, k + 1 == words.count ? close : nullptr);
  }
  put_char(o, '\n');
}

}  // namespace

// Flags are reserved.
char *write_yrc_text(uint32_t) {
  Writing o{};
  return write_lines(o, nullptr, write_line);
}

}  // namespace zolrc
