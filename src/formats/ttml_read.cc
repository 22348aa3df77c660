// Timed Text (TTML) as lyrics, in the form Apple's syllable-timed lyrics and
// the players that read them use: read with expat into the one line model.
// (ttml_write.cc writes a result back in that form.)
//
// Each p is a main line; its timed spans are words, carried in the line's
// text as LRC stamps so that words, lookup, JSON and the writers see what
// they see for a word-timed LRC line. x-bg spans are background lines with
// their own words; x-translation and x-roman spans, and the translations and
// transliterations of head/metadata/iTunesMetadata keyed by itunes:key, are
// translation and romanization lines. ttm:agent gives voices.
//
// Times are absolute, as lyric producers write them, not relative to the
// parent element as TTML's own timing model would have them.
//
// Nothing outside the bytes is ever read: a document type declaration is
// refused, so no entity can be declared, let alone expanded.
#include <expat.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "formats.h"
#include "parse.h"
#include "store.h"
#include "stamped.h"
#include "string_map.h"
#include "times.h"
#include "ttml.h"
#include "words.h"
#include "zolrc.h"

namespace zolrc {

namespace {

constexpr int kMaxDepth = 1024;
constexpr size_t kMaxAttribute = 1024 * 1024;
constexpr int64_t kNone = -1;  // an absent string in the pool

// Namespaces by URI. Elements and attributes without one count as TTML's.
enum Ns : uint8_t { kNsTtml, kNsTtm, kNsTtp, kNsItunes, kNsAmll, kNsXml, kNsOther };

constexpr char kSep = '\x01';  // between a name's URI and its local part

struct Name {
  Ns ns;
  const char *local;
};

Name split(const char *name) {
  const char *sep = strchr(name, kSep);
  if (!sep) return Name{kNsTtml, name};
  const size_t n = static_cast<size_t>(sep - name);
  auto is = [&](const char *uri) { return strlen(uri) == n && memcmp(name, uri, n) == 0; };
  Ns ns = kNsOther;
  if (is("http://www.w3.org/ns/ttml"))
    ns = kNsTtml;
  else if (is("http://www.w3.org/ns/ttml#metadata"))
    ns = kNsTtm;
  else if (is("http://www.w3.org/ns/ttml#parameter"))
    ns = kNsTtp;
  else if (is("http://itunes.apple.com/lyric-ttml-extensions") || is("http://music.apple.com/lyric-ttml-internal") ||
           is("http://music.apple.com/lyrics"))
    ns = kNsItunes;
  else if (is("http://www.example.com/ns/amll"))
    ns = kNsAmll;
  else if (is("http://www.w3.org/XML/1998/namespace"))
    ns = kNsXml;
  return Name{ns, sep + 1};
}

enum Kind : uint8_t {
  kOther,
  kTt,
  kHead,
  kBody,
  kP,
  kSpan,
  kBr,
  kAgent,
  kAgentName,
  kTitle,
  kTranslations,
  kTransliterations,
  kText,
  kSongwriter,
  kAmllMeta,
  kTimed,  // body and div: elements whose times and agent p inherits
};

// Whether name is word, first letters compared before the rest.
inline bool is_name(const char *name, const char *word) { return name[0] == word[0] && strcmp(name, word) == 0; }

Kind kind_of(const Name &n) {
  const char *l = n.local;
  // Apple's iTunesMetadata elements come in its namespaces, and without one.
  const bool ttml_or_itunes = n.ns == kNsTtml || n.ns == kNsItunes;
  if (ttml_or_itunes && is_name(l, "span")) return kSpan;  // most elements are
  if (n.ns == kNsTtml) {
    if (is_name(l, "p")) return kP;
    if (is_name(l, "br")) return kBr;
    if (is_name(l, "tt")) return kTt;
    if (is_name(l, "head")) return kHead;
    if (is_name(l, "body")) return kBody;
    if (is_name(l, "div")) return kTimed;
  }
  if (ttml_or_itunes) {
    if (strcmp(l, "translations") == 0) return kTranslations;
    if (strcmp(l, "transliterations") == 0) return kTransliterations;
    if (strcmp(l, "text") == 0) return kText;
    if (strcmp(l, "songwriter") == 0) return kSongwriter;
  }
  if (n.ns == kNsTtm) {
    if (strcmp(l, "agent") == 0) return kAgent;
    if (strcmp(l, "name") == 0) return kAgentName;
    if (strcmp(l, "title") == 0) return kTitle;
  }
  if (n.ns == kNsAmll && strcmp(l, "meta") == 0) return kAmllMeta;
  return kOther;
}

// What an element opened, to be closed with it.
enum Opened : uint8_t { kNothing, kOpenP, kOpenBuild, kOpenWord, kOpenCapture, kOpenHeadText };

// What an element hands down to the elements inside it.
struct Frame {
  int32_t begin;
  int64_t agent;  // ttm:agent of body, div or p
  int64_t lang;   // xml:lang
  Kind kind;
  Opened opened;
  uint8_t section;  // inside head translations (ROLE_TRANSLATION) or transliterations (ROLE_ROMANIZATION)
  bool has_begin;
  bool in_head;
  bool in_body;
  bool in_word;  // text here belongs to a word as written
};

// One piece of a line being read: text before its first word, a word, or
// (in a p) a br. Its text runs in its level's buffer from `text` to the next
// piece's (an offset, as the buffer grows); once the line is done it is
// rendered as the dialects' pieces are.
enum ReadKind : uint8_t { kLead, kWord, kBreak };

struct ReadPiece {
  size_t text;
  int32_t start;
  int32_t end;
  ReadKind kind;
  bool has_end;
};

// A line being read. Lines nest (a p, a background span in it, a
// translation span in that), each at a level of its own, so that the text
// of each stays contiguous while the others grow.
enum BuildKind : uint8_t { kMainBuild, kBgBuild, kTrBuild, kHeadBuild, kHeadBgBuild };

struct Level {
  Chars text;
  List<ReadPiece, 16> pieces;
  BuildKind kind;
  bool has_end;  // the line's own end, for a background line
  int32_t end;
  int32_t slot;  // a line of a p: its index among the pending ones
};

constexpr int kLevels = 3;

// A line of the p being read, other than its parts: kept until the p ends,
// when the parts' starts are known.
struct Pending {
  int64_t text;
  int32_t begin, end, first_word;
  int32_t parent;
  int32_t bg_k;  // the how-manieth background line of its p, or -1
  int64_t agent, lang;
  uint8_t role;
  bool has_begin, has_end, holds_nothing, has_first_word;
};

// A line as the document is done with it; head translations join later.
struct Draft {
  int64_t text, agent, lang, key;
  int32_t start, end, parent;  // parent: an earlier draft's index, or -1
  int32_t bg_k;
  uint8_t role;
  bool has_end;
  bool first_part;  // the first line of its p: the one head translations go with
};

// A text of head/metadata/iTunesMetadata: the translation or romanization of
// the p with its key, and in bgs[bg_first ..] those of its background lines.
struct HeadText {
  int64_t key, lang, text;  // text: kNone when it makes no line
  int32_t bg_first, bg_count;
  int32_t next;  // the next head text for the same key
  uint8_t role;
};

struct Agent {
  int64_t id, name, type;
};

enum Capture : uint8_t { kNoCapture, kCaptureTitle, kCaptureName, kCaptureSongwriter };

struct Reader {
  XML_Parser parser;
  Frame *stack;
  int depth;
  TtmlRates rates;
  Chars pool;   // every string kept, each ended by a NUL
  Chars node;   // the text node being read
  Chars capture_text;
  Capture capture;
  Level levels[kLevels];
  int open;  // levels in use
  // The p being read.
  bool p_has_begin, p_has_end, p_has_dur;
  int32_t p_begin, p_end, p_dur;
  int32_t p_bgs;
  int32_t p_parts;  // br so far
  int64_t p_agent, p_key;
  List<Pending, 8> pending;
  List<Draft, 64> drafts;
  List<HeadText, 8> head;
  List<int64_t, 8> head_bgs;
  List<Agent, 4> agents;
  List<int32_t, 8> artists;  // each artists value: its index among the others
  List<int64_t, 8> others;   // "key:value" in the pool
  int64_t ti, al;
  int32_t p_count;
  List<Piece, 16> rendering;  // the pieces of the line being rendered
  int32_t cut_ends;           // word ends cut at the next word's start
  int status;
  bool failed;
};

void fail(Reader &r, int status, const char *what) {
  if (r.failed) return;
  r.failed = true;
  r.status = status;
  set_error_fmt("%s", what);
  XML_StopParser(r.parser, XML_FALSE);
}

void out_of_memory(Reader &r) { fail(r, kErrNomem, "out of memory"); }

// A string into the pool; its offset, or kNone when memory ran out.
int64_t keep(Reader &r, const char *s, size_t n) {
  const size_t at = r.pool.size;
  if (!chars_append(r.pool, s, n) || !chars_append(r.pool, "", 1)) {
    out_of_memory(r);
    return kNone;
  }
  return static_cast<int64_t>(at);
}

int64_t keep(Reader &r, const char *s) { return keep(r, s, strlen(s)); }

const char *pooled(const Reader &r, int64_t at) { return at == kNone ? nullptr : r.pool.data + at; }
const char *pooled_name(const char *pool, int64_t at) { return at == kNone ? nullptr : pool + at; }

// The attributes an element of lyrics may carry.
struct Attributes {
  const char *begin = nullptr, *end = nullptr, *dur = nullptr;
  const char *agent = nullptr, *role = nullptr, *lang = nullptr, *id = nullptr;
  const char *key = nullptr;  // itunes:key
  const char *for_key = nullptr, *type = nullptr, *meta_key = nullptr, *value = nullptr;
  const char *frame_rate = nullptr, *multiplier = nullptr, *sub_frame_rate = nullptr, *tick_rate = nullptr;
};

bool read_attributes(Reader &r, const XML_Char **atts, Attributes *a) {
  // No value is longer than the tag that holds it (references only shrink):
  // only a long tag has its values measured.
  const bool long_tag = XML_GetCurrentByteCount(r.parser) > static_cast<int>(kMaxAttribute);
  for (int i = 0; atts[i]; i += 2) {
    const char *v = atts[i + 1];
    if (long_tag && strlen(v) > kMaxAttribute) {
      fail(r, kErrInvalid, "TTML attribute longer than 1 MiB");
      return false;
    }
    const Name n = split(atts[i]);
    const char *l = n.local;
    if (n.ns == kNsTtml) {
      switch (l[0]) {
        case 'b': if (is_name(l, "begin")) a->begin = v; break;
        case 'e': if (is_name(l, "end")) a->end = v; break;
        case 'd': if (is_name(l, "dur")) a->dur = v; break;
        case 'f': if (is_name(l, "for")) a->for_key = v; break;
        case 't': if (is_name(l, "type")) a->type = v; break;
        case 'k': if (is_name(l, "key")) a->meta_key = v; break;
        case 'v': if (is_name(l, "value")) a->value = v; break;
        default: break;
      }
    } else if (n.ns == kNsTtm) {
      if (strcmp(l, "agent") == 0) a->agent = v;
      else if (strcmp(l, "role") == 0) a->role = v;
    } else if (n.ns == kNsXml) {
      if (strcmp(l, "lang") == 0) a->lang = v;
      else if (strcmp(l, "id") == 0) a->id = v;
    } else if (n.ns == kNsItunes) {
      if (strcmp(l, "key") == 0) a->key = v;
    } else if (n.ns == kNsTtp) {
      if (strcmp(l, "frameRate") == 0) a->frame_rate = v;
      else if (strcmp(l, "frameRateMultiplier") == 0) a->multiplier = v;
      else if (strcmp(l, "subFrameRate") == 0) a->sub_frame_rate = v;
      else if (strcmp(l, "tickRate") == 0) a->tick_rate = v;
    }
  }
  return true;
}

// A positive whole number of at most nine digits, blanks around it allowed;
// *end past it.
bool positive(const char *s, const char **end, uint32_t *v) {
  while (is_space(*s)) ++s;
  uint32_t n = 0;
  int d = 0;
  while (*s >= '0' && *s <= '9' && d < 10) n = n * 10 + static_cast<uint32_t>(*s++ - '0'), ++d;
  if (d == 0 || d > 9 || n == 0) return false;
  while (is_space(*s)) ++s;
  *end = s;
  *v = n;
  return true;
}

TtmlRates read_rates(const Attributes &a) {
  TtmlRates rates;
  const char *e = nullptr;
  uint32_t v = 0, w = 0;
  const bool has_rate = a.frame_rate && positive(a.frame_rate, &e, &v) && *e == '\0';
  if (has_rate) rates.frame_rate = v;
  if (a.multiplier && positive(a.multiplier, &e, &v) && positive(e, &e, &w) && *e == '\0')
    rates.multiplier_num = v, rates.multiplier_den = w;
  if (a.sub_frame_rate && positive(a.sub_frame_rate, &e, &v) && *e == '\0') rates.sub_frame_rate = v;
  // Without a tick rate, ticks are sub-frames when the file gives a frame
  // rate, else seconds.
  if (a.tick_rate && positive(a.tick_rate, &e, &v) && *e == '\0')
    rates.tick_rate = v;
  else if (has_rate)
    rates.ticks_are_sub_frames = true;
  return rates;
}

bool time_of(const Reader &r, const char *v, int32_t *ms) { return v && ttml_time_ms(v, strlen(v), r.rates, ms); }

// The end an element gives: its end, else its begin (or start) and dur.
bool end_of(const Reader &r, const Attributes &a, bool has_start, int32_t start, int32_t *end) {
  if (time_of(r, a.end, end)) return true;
  int32_t dur = 0;
  if (!has_start || !time_of(r, a.dur, &dur)) return false;
  const int64_t e = static_cast<int64_t>(start) + dur;
  *end = e > INT32_MAX ? INT32_MAX : static_cast<int32_t>(e);
  return true;
}

Level &top(Reader &r) { return r.levels[r.open - 1]; }

// The part of the p being read (between its br) that a line inside it goes with.
int32_t current_part(const Reader &r) { return -(r.p_parts + 2); }

bool push_piece(Reader &r, Level &l, ReadPiece p) {
  p.text = l.text.size;
  if (!list_push(l.pieces, p)) {
    out_of_memory(r);
    return false;
  }
  return true;
}

Level &open_level(Reader &r, BuildKind kind) {
  Level &l = r.levels[r.open++];
  l.text.size = 0;
  l.pieces.count = 0;
  l.kind = kind;
  l.has_end = false;
  l.end = 0;
  l.slot = -1;
  return l;
}

// Text: kept where a line is being read. Between elements, text that is only
// blanks and holds a line feed is indentation, not lyrics.
void flush_text(Reader &r) {
  Chars &t = r.node;
  if (t.size == 0) return;
  const size_t n = t.size;
  t.size = 0;
  if (r.capture != kNoCapture) {
    if (!chars_append(r.capture_text, t.data, n)) out_of_memory(r);
    return;
  }
  if (r.open == 0) return;
  if (!r.stack[r.depth - 1].in_word) {
    bool blank = true, feed = false;
    for (size_t i = 0; i < n && blank; ++i) blank = is_space(t.data[i]), feed = feed || t.data[i] == '\n';
    if (blank && feed) return;
  }
  Level &l = top(r);
  if ((l.pieces.count == 0 || l.pieces.items[l.pieces.count - 1].kind == kBreak) &&
      !push_piece(r, l, ReadPiece{0, 0, 0, kLead, false}))
    return;
  if (!chars_append(l.text, t.data, n)) out_of_memory(r);
}

// What rendering a line found out about its words. A text of no word and no
// text holds nothing: it is empty, or one stamp with nothing after it, which
// reads as a closing stamp, not a word.
struct Rendered {
  int64_t text;
  int32_t first_word;
  bool has_words;  // a word piece, whose start first_word is
  bool holds_nothing;
};

// Pieces [a, b) of a level as a line text, blanks at either end of the line
// dropped, by the one renderer of the word-timed formats (put_stamped): the
// lead text, then each word as a stamp and its text; a word's own end adds a
// stamp where a gap follows it (an empty word up to the next one) and after
// the last word (a closing stamp).
Rendered render(Reader &r, const Level &l, int32_t a, int32_t b) {
  Rendered out{kNone, 0, false, false};
  auto to_of = [&](int32_t k) { return k + 1 < l.pieces.count ? l.pieces.items[k + 1].text : l.text.size; };
  // Blanks off both ends, across pieces that hold nothing else.
  size_t first_from = 0, last_to = 0;
  int32_t last_k = -1;
  int32_t first_k = a;
  for (int32_t k = a; k < b; ++k) {
    size_t from = l.pieces.items[k].text;
    const size_t to = to_of(k);
    while (from < to && is_space(l.text.data[from])) ++from;
    first_k = k;
    first_from = from;
    if (from < to) break;
  }
  for (int32_t k = b - 1; k >= a; --k) {
    const size_t from = l.pieces.items[k].text;
    size_t to = to_of(k);
    while (to > from && is_space(l.text.data[to - 1])) --to;
    last_k = k;
    last_to = to;
    if (to > from) break;
  }
  auto range = [&](int32_t k, size_t *from, size_t *to) {
    *from = k < first_k ? to_of(k) : k == first_k ? first_from : l.pieces.items[k].text;
    *to = k > last_k ? *from : k == last_k ? last_to : to_of(k);
    if (*to < *from) *to = *from;
  };
  List<Piece, 16> &pieces = r.rendering;
  pieces.count = 0;
  size_t bytes = 0, words = 0;
  bool text_written = false;
  for (int32_t k = a; k < b; ++k) {
    const ReadPiece &p = l.pieces.items[k];
    size_t from, to;
    range(k, &from, &to);
    if (p.kind == kLead && from == to) continue;  // only blanks: no word of its own
    if (p.kind == kWord) {
      if (!out.has_words) out.first_word = p.start;
      out.has_words = true;
      ++words;
    }
    text_written = text_written || to > from;
    bytes += to - from;
    const Piece piece{l.text.data ? l.text.data + from : "", to - from, p.start, p.end, p.kind == kWord ? kWordPiece : kLeadPiece, p.has_end};
    if (!list_push(pieces, piece)) return out_of_memory(r), out;
  }
  const size_t at = r.pool.size;
  if (!chars_reserve(r.pool, stamped_size(words, bytes))) return out_of_memory(r), out;
  StampedCount count{0, 0};
  r.pool.size = static_cast<size_t>(put_stamped(r.pool.data + at, pieces.items, static_cast<size_t>(pieces.count), &count) - r.pool.data);
  r.cut_ends += count.cut;
  out.text = static_cast<int64_t>(at);
  out.holds_nothing = !text_written && count.stamps <= 1;
  return out;
}

bool push_draft(Reader &r, const Draft &d) {
  if (list_push(r.drafts, d)) return true;
  out_of_memory(r);
  return false;
}

// The p is done: its parts become main lines, then every line inside it.
void end_p(Reader &r) {
  Level &l = r.levels[0];
  // Parts between br, and each one's start: its first word's, the first
  // part's own begin before that, else the start of the part before.
  const int32_t base = r.drafts.count;
  int32_t from = 0, parts = 0;
  int32_t prev_start = 0;
  for (int32_t k = 0; k <= l.pieces.count; ++k) {
    if (k < l.pieces.count && l.pieces.items[k].kind != kBreak) continue;
    int32_t start = prev_start;
    bool found = false;
    for (int32_t j = from; j < k && !found; ++j) {
      if (l.pieces.items[j].kind == kWord) start = l.pieces.items[j].start, found = true;
    }
    if (parts == 0) start = r.p_has_begin ? r.p_begin : found ? start : r.stack[r.depth].has_begin ? r.stack[r.depth].begin : 0;
    Draft d{};
    d.start = start;
    d.parent = d.bg_k = -1;
    d.agent = r.p_agent;
    d.lang = kNone;
    d.key = parts == 0 ? r.p_key : kNone;
    d.first_part = parts == 0;
    // Until the ends are known, text and end hold the part's range of pieces.
    d.text = from;
    d.end = k;
    if (!push_draft(r, d)) return;
    prev_start = start;
    from = k + 1;
    ++parts;
  }
  // The p's end: its own, or its start and dur. A part before a br ends where
  // the next starts when that is later, else with the p.
  Draft *part = r.drafts.items + base;
  bool p_has_end = r.p_has_end;
  int32_t p_end = r.p_end;
  if (!p_has_end && r.p_has_dur) {
    const int64_t e = static_cast<int64_t>(part[0].start) + r.p_dur;
    p_end = e > INT32_MAX ? INT32_MAX : static_cast<int32_t>(e);
    p_has_end = true;
  }
  for (int32_t k = 0; k < parts; ++k) {
    const int32_t a = static_cast<int32_t>(part[k].text), b = part[k].end;
    bool has_end = p_has_end;
    int32_t end = p_end;
    if (k + 1 < parts && part[k + 1].start > part[k].start) has_end = true, end = part[k + 1].start;
    const Rendered text = render(r, l, a, b);
    if (r.failed) return;
    part[k].text = text.text;
    part[k].has_end = has_end;
    part[k].end = end;
    part[k].role = ZOLRC_ROLE_MAIN;
  }
  // The rest, in the order of the document; a parent always before its lines.
  for (int32_t i = 0; i < r.pending.count; ++i) {
    Pending &c = r.pending.items[i];
    const int32_t parent = c.parent <= -2 ? base + (-c.parent - 2) : r.pending.items[c.parent].parent;
    const int32_t parent_start = r.drafts.items[parent].start;
    if (c.role != ZOLRC_ROLE_BACKGROUND && c.holds_nothing) {
      c.parent = -1;  // makes no line, nor has any
      continue;
    }
    Draft d{};
    d.text = c.text;
    d.role = c.role;
    d.parent = parent;
    d.agent = c.agent;
    d.lang = c.lang;
    d.key = c.role == ZOLRC_ROLE_BACKGROUND ? r.p_key : kNone;
    d.bg_k = c.bg_k;
    d.start = c.role != ZOLRC_ROLE_BACKGROUND ? parent_start : c.has_begin ? c.begin : c.has_first_word ? c.first_word : parent_start;
    d.has_end = c.has_end;
    d.end = c.end;
    c.parent = r.drafts.count;  // what the lines inside it go with
    if (!push_draft(r, d)) return;
  }
  r.pending.count = 0;
}

// A line inside a p or a head text is done.
void end_build(Reader &r) {
  Level &l = top(r);
  // A background line without an end of its own ends with its last word.
  if (l.kind == kBgBuild && !l.has_end) {
    for (int32_t k = l.pieces.count - 1; k >= 0; --k) {
      const ReadPiece &p = l.pieces.items[k];
      if (p.kind != kWord) continue;
      if (p.has_end) l.has_end = true, l.end = p.end;
      break;
    }
  }
  const bool has_end = l.has_end;
  const Rendered text = render(r, l, 0, l.pieces.count);
  --r.open;
  if (r.failed) return;
  if (l.kind == kHeadBgBuild) {
    const int64_t t = text.holds_nothing ? kNone : text.text;
    if (!list_push(r.head_bgs, t)) out_of_memory(r);
    ++r.head.items[r.head.count - 1].bg_count;
    return;
  }
  if (l.kind == kHeadBuild) {
    HeadText &h = r.head.items[r.head.count - 1];
    h.text = text.holds_nothing ? kNone : text.text;
    return;
  }
  Pending &c = r.pending.items[l.slot];
  c.text = text.text;
  c.holds_nothing = text.holds_nothing;
  c.has_first_word = text.has_words;
  c.first_word = text.first_word;
  c.has_end = has_end;
  c.end = l.end;
}

// An other tag "key:value" of n bytes of value.
void keep_other(Reader &r, const char *key, const char *value, size_t n) {
  const size_t at = r.pool.size;
  if (!chars_append(r.pool, key, strlen(key)) || !chars_append(r.pool, ":", 1) || !chars_append(r.pool, value, n) ||
      !chars_append(r.pool, "", 1) || !list_push(r.others, static_cast<int64_t>(at)))
    out_of_memory(r);
}

// The file's titles: the first is ti, each later one (a ttm:title or an
// amll musicName) an other tag under amll's key, so that none is lost.
void keep_title(Reader &r, const char *value, size_t n) {
  if (r.ti == kNone)
    r.ti = keep(r, value, n);
  else
    keep_other(r, "musicName", value, n);
}

void finish_capture(Reader &r) {
  Chars &t = r.capture_text;
  size_t a = 0, b = t.size;
  while (a < b && is_space(t.data[a])) ++a;
  while (b > a && is_space(t.data[b - 1])) --b;
  const Capture what = r.capture;
  r.capture = kNoCapture;
  t.size = 0;
  if (what == kCaptureTitle) {
    if (b > a) keep_title(r, t.data + a, b - a);
  } else if (what == kCaptureName) {
    Agent &agent = r.agents.items[r.agents.count - 1];
    if (agent.name == kNone) agent.name = keep(r, t.data + a, b - a);
  } else if (what == kCaptureSongwriter && b > a) {
    keep_other(r, "songwriter", t.data + a, b - a);
  }
}

// amll's metadata. The first musicName and album are ti and al, later ones
// other tags; every artists value is an other tag (kept only when there are
// several, since ar then joins them).
void amll_meta(Reader &r, const Attributes &a) {
  if (!a.meta_key || !a.value || !a.value[0]) return;
  const size_t n = strlen(a.value);
  if (strcmp(a.meta_key, "musicName") == 0) {
    keep_title(r, a.value, n);
  } else if (strcmp(a.meta_key, "album") == 0 && r.al == kNone) {
    r.al = keep(r, a.value, n);
  } else {
    if (strcmp(a.meta_key, "artists") == 0 && !list_push(r.artists, r.others.count)) return out_of_memory(r);
    keep_other(r, a.meta_key, a.value, n);
  }
}

// A span inside a line: a background or translation line of its own, a
// word, or neither (its text goes on where it stands).
void start_span(Reader &r, Frame &f, const Attributes &a) {
  Level &l = top(r);
  const char *role = a.role ? a.role : "";
  const bool bg = strcmp(role, "x-bg") == 0;
  const bool tr = strcmp(role, "x-translation") == 0 || strcmp(role, "x-roman") == 0;
  if (r.open < kLevels && bg && (l.kind == kMainBuild || l.kind == kHeadBuild)) {
    const bool head = l.kind == kHeadBuild;
    const int32_t parent = head ? -1 : current_part(r);
    Level &b = open_level(r, head ? kHeadBgBuild : kBgBuild);
    f.opened = kOpenBuild;
    f.in_word = false;
    if (head) return;
    Pending c{};
    c.text = c.lang = kNone;
    c.parent = parent;
    c.bg_k = r.p_bgs++;
    c.agent = a.agent ? keep(r, a.agent) : kNone;
    c.role = ZOLRC_ROLE_BACKGROUND;
    c.has_begin = time_of(r, a.begin, &c.begin);
    b.has_end = end_of(r, a, c.has_begin, c.begin, &b.end);
    b.slot = r.pending.count;
    if (!list_push(r.pending, c)) out_of_memory(r);
    return;
  }
  if (r.open < kLevels && tr && (l.kind == kMainBuild || l.kind == kBgBuild)) {
    const int32_t parent = l.kind == kMainBuild ? current_part(r) : l.slot;
    Level &t = open_level(r, kTrBuild);
    f.opened = kOpenBuild;
    f.in_word = false;
    t.slot = r.pending.count;
    Pending c{};
    c.text = kNone;
    c.parent = parent;
    c.bg_k = -1;
    c.agent = a.agent ? keep(r, a.agent) : kNone;
    c.lang = f.lang;
    c.role = role[2] == 't' ? ZOLRC_ROLE_TRANSLATION : ZOLRC_ROLE_ROMANIZATION;
    if (!list_push(r.pending, c)) out_of_memory(r);
    return;
  }
  int32_t begin = 0;
  if (!time_of(r, a.begin, &begin)) return;
  ReadPiece p{0, begin, 0, kWord, false};
  int32_t end = 0;
  // An end before the word's start is none; one at its start is kept, a word
  // of no length, as <00:01.00>a<00:01.00> is in LRC.
  if (end_of(r, a, true, begin, &end) && end >= begin) p.has_end = true, p.end = end;
  if (push_piece(r, l, p)) f.opened = kOpenWord, f.in_word = true;
}

void XMLCALL on_start(void *data, const XML_Char *name, const XML_Char **atts) {
  Reader &r = *static_cast<Reader *>(data);
  if (r.failed) return;
  flush_text(r);
  if (r.depth >= kMaxDepth) return fail(r, kErrInvalid, "TTML nested deeper than 1024 elements");
  Attributes a;
  if (!read_attributes(r, atts, &a)) return;
  const Kind kind = kind_of(split(name));
  Frame f{};
  if (r.depth == 0) {
    if (kind != kTt) return fail(r, kErrInvalid, "TTML has no tt root element");
    r.rates = read_rates(a);
    f.agent = f.lang = kNone;
  } else {
    f = r.stack[r.depth - 1];
    f.opened = kNothing;
  }
  f.kind = kind;
  int32_t begin = 0;
  const bool timed = kind == kBody || kind == kTimed || kind == kP || kind == kSpan;
  if (timed && time_of(r, a.begin, &begin)) f.has_begin = true, f.begin = begin;
  if (a.lang) f.lang = keep(r, a.lang);
  if (a.agent && (kind == kBody || kind == kTimed || kind == kP)) f.agent = keep(r, a.agent);
  switch (kind) {
    case kHead:
      f.in_head = true;
      break;
    case kBody:
      f.in_body = true;
      break;
    case kP:
      if (!f.in_body || r.open > 0) break;  // a p inside a line (or a head text) is no line of its own
      ++r.p_count;
      r.p_has_begin = time_of(r, a.begin, &r.p_begin);
      r.p_has_end = time_of(r, a.end, &r.p_end);
      r.p_has_dur = time_of(r, a.dur, &r.p_dur);
      r.p_agent = f.agent;
      r.p_key = a.key ? keep(r, a.key) : kNone;
      r.p_bgs = r.p_parts = 0;
      r.open = 0;
      open_level(r, kMainBuild);
      f.opened = kOpenP;
      f.in_word = false;
      break;
    case kSpan:
      if (r.open > 0) start_span(r, f, a);
      break;
    case kBr:
      if (r.open == 1 && r.levels[0].kind == kMainBuild && push_piece(r, r.levels[0], ReadPiece{0, 0, 0, kBreak, false}))
        ++r.p_parts;
      break;
    case kAgent:
      if (f.in_head && a.id) {
        Agent agent{keep(r, a.id), kNone, a.type ? keep(r, a.type) : kNone};
        if (!list_push(r.agents, agent)) out_of_memory(r);
      }
      break;
    case kAgentName:
      if (f.in_head && r.capture == kNoCapture && r.stack[r.depth - 1].kind == kAgent && r.agents.count > 0)
        r.capture = kCaptureName, f.opened = kOpenCapture;
      break;
    case kTitle:
      if (f.in_head && r.capture == kNoCapture) r.capture = kCaptureTitle, f.opened = kOpenCapture;
      break;
    case kSongwriter:
      if (f.in_head && r.capture == kNoCapture) r.capture = kCaptureSongwriter, f.opened = kOpenCapture;
      break;
    case kTranslations:
      if (f.in_head) f.section = ZOLRC_ROLE_TRANSLATION;
      break;
    case kTransliterations:
      if (f.in_head) f.section = ZOLRC_ROLE_ROMANIZATION;
      break;
    case kText:
      if (f.in_head && f.section && a.for_key && r.open == 0) {
        HeadText h{keep(r, a.for_key), f.lang, kNone, r.head_bgs.count, 0, -1, f.section};
        if (!list_push(r.head, h)) return out_of_memory(r);
        open_level(r, kHeadBuild);
        f.opened = kOpenHeadText;
        f.in_word = false;
      }
      break;
    case kAmllMeta:
      if (f.in_head) amll_meta(r, a);
      break;
    default:
      break;
  }
  r.stack[r.depth++] = f;
}

void XMLCALL on_end(void *data, const XML_Char *name) {
  (void)name;
  Reader &r = *static_cast<Reader *>(data);
  if (r.failed) return;
  flush_text(r);
  const Frame &f = r.stack[--r.depth];
  switch (f.opened) {
    case kOpenP:
      end_p(r);
      r.open = 0;
      break;
    case kOpenBuild:
    case kOpenHeadText:
      end_build(r);
      break;
    case kOpenCapture:
      finish_capture(r);
      break;
    default:
      break;
  }
}

void XMLCALL on_text(void *data, const XML_Char *s, int len) {
  Reader &r = *static_cast<Reader *>(data);
  if (r.failed || (r.open == 0 && r.capture == kNoCapture)) return;
  if (!chars_append(r.node, s, static_cast<size_t>(len))) out_of_memory(r);
}

void XMLCALL on_doctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int) {
  fail(*static_cast<Reader *>(data), kErrInvalid, "TTML: DTD not accepted");
}

void free_reader(Reader &r) {
  free(r.stack);
  free(r.node.data);
  free(r.capture_text.data);
  for (Level &l : r.levels) {
    free(l.text.data);
    list_free(l.pieces);
  }
  list_free(r.pending);
  list_free(r.drafts);
  list_free(r.head);
  list_free(r.head_bgs);
  list_free(r.agents);
  list_free(r.artists);
  list_free(r.others);
  list_free(r.rendering);
  free(r.pool.data);
}

// The metadata into the store, from the pool now the arena; ar is its join
// of the artists.
bool store_metadata(const Reader &r, const char *pool, int64_t ar) {
  g_ti = pooled_name(pool, r.ti);
  g_ar = pooled_name(pool, ar);
  g_al = pooled_name(pool, r.al);
  const int32_t lone_artist = r.artists.count == 1 ? r.artists.items[0] : -1;
  for (int32_t i = 0; i < r.others.count; ++i) {
    if (i != lone_artist && !list_push(g_other_tags, pool + r.others.items[i])) return false;
  }
  return true;
}

// The document is read: its lines, voices and metadata into the store.
int store(Reader &r) {
  // ar: the artists in order, joined with '/'.
  constexpr size_t kKey = sizeof "artists:" - 1;
  int64_t ar = kNone;
  for (int32_t i = 0; i < r.artists.count; ++i) {
    // The names are in the pool that grows: room first, then the copy.
    const int64_t name = r.others.items[r.artists.items[i]] + static_cast<int64_t>(kKey);
    const size_t n = strlen(pooled(r, name));
    if (i == 0) ar = static_cast<int64_t>(r.pool.size);
    if ((i > 0 && !chars_append(r.pool, "/", 1)) || !chars_reserve(r.pool, n)) return kErrNomem;
    memcpy(r.pool.data + r.pool.size, pooled(r, name), n);
    r.pool.size += n;
  }
  if (ar != kNone && !chars_append(r.pool, "", 1)) return kErrNomem;
  const bool meta = r.ti != kNone || ar != kNone || r.al != kNone;
  if (r.p_count == 0 && !meta) {
    set_error_fmt("TTML has no p element");
    return kErrInvalid;
  }
  // Every string now stays where it is: the pool becomes the arena.
  block_free(g_arena);
  g_arena = Block{r.pool.data, r.pool.capacity};
  const char *pool = r.pool.data;
  r.pool = Chars{};
  if (r.p_count == 0) {
    // As in LRC, metadata without lines is kept with its status.
    if (!store_metadata(r, pool, ar)) return kErrNomem;
    set_error_fmt("TTML has metadata but no lyric lines");
    return kErrEmpty;
  }
  const int64_t lines = static_cast<int64_t>(r.drafts.count) + r.head.count + r.head_bgs.count;
  if (lines > INT32_MAX) return kErrNomem;
  const int32_t most = static_cast<int32_t>(lines);
  StringMap voices, keys;
  int32_t *seq_of = static_cast<int32_t *>(malloc(static_cast<size_t>(r.drafts.count) * sizeof(int32_t) + 1));
  bool ok = seq_of && map_init(voices, static_cast<size_t>(r.agents.count) + r.drafts.count) &&
            map_init(keys, static_cast<size_t>(r.head.count)) && begin_lines(most, true);
  // Declared voices first, in the order declared, then the others as used.
  for (int32_t i = 0; ok && i < r.agents.count; ++i) {
    const Agent &a = r.agents.items[i];
    const uint32_t s = map_slot(voices, pool + a.id);
    if (voices.keys[s]) continue;
    voices.keys[s] = pool + a.id;
    voices.values[s] = add_voice(Voice{pool + a.id, pooled_name(pool, a.name), pooled_name(pool, a.type)});
    ok = voices.values[s] >= 0;
  }
  // Head texts by key, in document order.
  for (int32_t i = r.head.count - 1; ok && i >= 0; --i) {
    const uint32_t s = map_slot(keys, pool + r.head.items[i].key);
    r.head.items[i].next = keys.keys[s] ? keys.values[s] : -1;
    keys.keys[s] = pool + r.head.items[i].key;
    keys.values[s] = i;
  }
  auto voice_of = [&](int64_t agent) -> int32_t {
    if (agent == kNone) return -1;
    const uint32_t s = map_slot(voices, pool + agent);
    if (!voices.keys[s]) {
      voices.keys[s] = pool + agent;
      voices.values[s] = add_voice(Voice{pool + agent, nullptr, nullptr});
      if (voices.values[s] < 0) ok = false;
    }
    return voices.values[s];
  };
  int32_t heads = -1;  // the head texts of the p being added
  for (int32_t i = 0; ok && i < r.drafts.count; ++i) {
    const Draft &d = r.drafts.items[i];
    LineDraft line{pool + d.text, d.start};
    line.role = d.role;
    line.parent = d.parent >= 0 ? seq_of[d.parent] : -1;
    line.voice = voice_of(d.agent);
    line.lang = pooled_name(pool, d.lang);
    line.has_end = d.has_end;
    line.end_ms = d.end;
    seq_of[i] = add_line(line);
    if (d.first_part) {
      heads = -1;
      if (d.key != kNone) {
        // The first p with a key takes its head texts.
        const uint32_t s = map_slot(keys, pool + d.key);
        if (keys.keys[s]) heads = keys.values[s], keys.values[s] = -1;
      }
    }
    if (!(d.role == ZOLRC_ROLE_MAIN && d.first_part) && d.role != ZOLRC_ROLE_BACKGROUND) continue;
    for (int32_t h = heads; h >= 0; h = r.head.items[h].next) {
      const HeadText &t = r.head.items[h];
      const int64_t text = d.role == ZOLRC_ROLE_MAIN ? t.text : d.bg_k < t.bg_count ? r.head_bgs.items[t.bg_first + d.bg_k] : kNone;
      if (text == kNone) continue;
      LineDraft tr{pool + text, d.start};
      tr.role = t.role;
      tr.parent = seq_of[i];
      tr.lang = pooled_name(pool, t.lang);
      add_line(tr);
    }
  }
  free(seq_of);
  map_free(voices);
  map_free(keys);
  // Words are cut while the lines are in the order they were added.
  if (!ok || !build_words()) return kErrNomem;
  sort_added_lines();
  if (!arrange_lines()) return kErrNomem;
  if (!store_metadata(r, pool, ar)) return kErrNomem;
  if (r.cut_ends > 0) warn_fmt("ttml: word ends cut at the next word: %d", static_cast<int>(r.cut_ends));
  return kOk;
}

// Whether expat's own memory ran out during the parse: it may report that
// as another error (a failed namespace binding reads as "unbound prefix").
// Parses never run at once, as they share the one store.
bool g_xml_out_of_memory = false;

void *xml_malloc(size_t n) {
  void *p = malloc(n);
  if (!p) g_xml_out_of_memory = true;
  return p;
}

void *xml_realloc(void *old, size_t n) {
  void *p = realloc(old, n);
  if (!p) g_xml_out_of_memory = true;
  return p;
}

const XML_Memory_Handling_Suite kXmlMemory = {xml_malloc, xml_realloc, free};

}  // namespace

// The flags other than the format are ignored: the file states its roles.
int parse_ttml(const char *text, size_t len, uint32_t) {
  if (len == 0) {
    set_error_fmt("TTML: no element found");
    return kErrInvalid;
  }
  Reader r{};
  r.ti = r.al = r.p_key = r.p_agent = kNone;
  r.stack = static_cast<Frame *>(malloc(kMaxDepth * sizeof(Frame)));
  // The bytes are UTF-8 by now, whatever an XML declaration says (a file
  // converted from UTF-16 keeps its old one).
  g_xml_out_of_memory = false;
  const char sep[2] = {kSep, '\0'};
  r.parser = r.stack ? XML_ParserCreate_MM("UTF-8", &kXmlMemory, sep) : nullptr;
  if (!r.parser) {
    free_reader(r);
    set_error_fmt("out of memory");
    return kErrNomem;
  }
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, on_start, on_end);
  XML_SetCharacterDataHandler(r.parser, on_text);
  XML_SetStartDoctypeDeclHandler(r.parser, on_doctype);
  XML_SetParamEntityParsing(r.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  // expat takes an int length: the bytes go in slices.
  constexpr size_t kSlice = 1u << 30;
  bool parsed = true;
  for (size_t at = 0; parsed && !r.failed;) {
    const size_t n = len - at < kSlice ? len - at : kSlice;
    at += n;
    parsed = XML_Parse(r.parser, text + at - n, static_cast<int>(n), at == len) == XML_STATUS_OK;
    if (at == len) break;
  }
  int status = kOk;
  if (r.failed) {
    status = r.status;
  } else if (!parsed) {
    const XML_Error code = XML_GetErrorCode(r.parser);
    if (code == XML_ERROR_NO_MEMORY || g_xml_out_of_memory) {
      status = kErrNomem;
      set_error_fmt("out of memory");
    } else {
      status = kErrInvalid;
      set_error_fmt("TTML: %s at %lu:%lu", XML_ErrorString(code),
                    static_cast<unsigned long>(XML_GetCurrentLineNumber(r.parser)),
                    static_cast<unsigned long>(XML_GetCurrentColumnNumber(r.parser)) + 1);
    }
  }
  XML_ParserFree(r.parser);
  if (status == kOk) {
    status = store(r);
    if (status == kErrNomem) set_error_fmt("out of memory");
  }
  if (status != kOk && status != kErrEmpty) {
    empty_result();  // with its error
  }
  free_reader(r);
  return status;
}

namespace {

// The characters of an XML name's part before a colon; bytes of UTF-8 count
// as letters.
bool name_start(unsigned char c) { return ((c | 32) >= 'a' && (c | 32) <= 'z') || c == '_' || c >= 0x80; }
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Whether t[i, n) names a tt element, with or without a prefix, followed by
// one of `after`.
bool tt_name(const char *t, size_t i, size_t n, const char *after) {
  size_t j = i;
  if (j < n && name_start(static_cast<unsigned char>(t[j]))) {
    while (j < n && name_char(static_cast<unsigned char>(t[j]))) ++j;
    i = j < n && t[j] == ':' ? j + 1 : i;
  }
  return n - i >= 3 && t[i] == 't' && t[i + 1] == 't' && strchr(after, t[i + 2]) && t[i + 2] != '\0';
}

// The end of the first `close` at or after i, or 0 when t[i, n) has none.
size_t past(const char *t, size_t i, size_t n, const char *close, size_t k) {
  for (; n - i >= k; ++i) {
    if (memcmp(t + i, close, k) == 0) return i + k;
  }
  return 0;
}

// Whether the markup at t[0, n) opens a TTML document: an XML declaration, or
// past comments, processing instructions and blanks, a tt root element or a
// document type declaration of one (which the reader then refuses).
bool ttml_start(const char *t, size_t n) {
  if (n >= 5 && memcmp(t, "<?xml", 5) == 0) return true;
  size_t i = 0;
  for (;;) {
    while (i < n && is_space(t[i])) ++i;
    size_t next = 0;
    if (n - i >= 4 && memcmp(t + i, "<!--", 4) == 0)
      next = past(t, i + 4, n, "-->", 3);
    else if (n - i >= 2 && t[i] == '<' && t[i + 1] == '?')
      next = past(t, i + 2, n, "?>", 2);
    else
      break;
    if (next == 0) return false;  // open past the window: nothing to tell
    i = next;
  }
  if (n - i >= 10 && memcmp(t + i, "<!DOCTYPE", 9) == 0 && is_space(t[i + 9])) {
    i += 10;
    while (i < n && is_space(t[i])) ++i;
    return tt_name(t, i, n, " \t\r\n[>");
  }
  return i < n && t[i] == '<' && tt_name(t, i + 1, n, " \t\r\n/>");
}

}  // namespace

bool detect_ttml(const char *t, size_t n) { return ttml_start(t, n); }

}  // namespace zolrc
