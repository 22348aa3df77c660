// Allocation failure: every allocation of a call is made to fail in turn,
// once and from then on, until a run injects nothing. Each run must end in
// the documented outcome, leave the store consistent and leak nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fault_malloc.h"
#include "helpers.h"
#include "zolrc.h"

namespace {

struct Line {
  int32_t start, end;
  std::string text;
  bool operator==(const Line &) const = default;
};

// The whole result as the accessors show it; taken while nothing fails.
struct Snapshot {
  int status = 0;
  std::string error;
  std::vector<Line> lines;
  std::vector<std::string> meta;  // "-" for an absent value
  int32_t offset = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> words;  // per line: plain text, then each word
  std::vector<std::string> others;
  std::vector<std::string> roles;  // per line: role, parent, voice, language; then the voices
  bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(int status) {
  Snapshot s;
  s.status = status;
  s.error = zolrc_last_error();
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const char *t = zolrc_line_text(i);
    if (!t) ADD_FAILURE() << "line " << i << " has no text";
    s.lines.push_back({zolrc_line_start_ms(i), zolrc_line_end_ms(i), t ? t : "<null>"});
  }
  for (const char *key : {"ti", "ar", "al", "by"}) {
    const char *v = zolrc_meta(key);
    s.meta.push_back(v ? v : "-");
  }
  s.offset = zolrc_offset_ms();
  s.warnings = ztest::warnings();
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    std::string w = zolrc_line_plain_text(i);
    for (int32_t k = 0; k < zolrc_line_word_count(i); ++k) {
      w += "|" + std::to_string(zolrc_line_word_start_ms(i, k)) + "-" + std::to_string(zolrc_line_word_end_ms(i, k)) +
           ":" + zolrc_line_word_text(i, k);
    }
    s.words.push_back(w);
  }
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) s.others.push_back(zolrc_other_tag(i));
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const char *voice = zolrc_line_voice(i), *lang = zolrc_line_lang(i);
    s.roles.push_back(std::to_string(zolrc_line_role(i)) + " " + std::to_string(zolrc_line_parent(i)) + " " +
                      (voice ? voice : "-") + " " + (lang ? lang : "-"));
  }
  for (int32_t k = 0; k < zolrc_voice_count(); ++k) s.roles.push_back(std::string("voice ") + zolrc_voice_id(k));
  return s;
}

template <typename T>
bool is_prefix(const std::vector<T> &part, const std::vector<T> &whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The reference with exactly one warning missing.
bool lost_one_warning(const Snapshot &got, const Snapshot &ref) {
  if (got.warnings.size() + 1 != ref.warnings.size()) return false;
  for (size_t skip = 0; skip < ref.warnings.size(); ++skip) {
    Snapshot s = ref;
    s.warnings.erase(s.warnings.begin() + static_cast<long>(skip));
    if (s == got) return true;
  }
  return false;
}

// Runs `call` with allocation n failing, for n = 1, 2, ... until a run
// injects nothing; `check` judges each outcome. Returns the number of runs.
long sweep(fault::Mode mode, const std::function<int()> &call, const std::function<void(int, long)> &check) {
  for (long n = 1;; ++n) {
    fault::arm(n, mode);
    const int status = call();
    const bool failed = fault::disarm();
    check(status, n);
    zolrc_clear();
    EXPECT_EQ(fault::live(), 0u) << "leak with allocation " << n << " failing";
    if (!failed) return n;
    if (n > 100000) {
      ADD_FAILURE() << "the sweep does not end";
      return n;
    }
  }
}

const fault::Mode kModes[] = {fault::Mode::kOnce, fault::Mode::kFromThenOn};

// A writer of the current result, with allocation n failing, for n = 1, 2,
// ... until a run injects nothing: all or nothing (never a text with a part
// missing), the result unchanged, and only the text itself held by the store.
void sweep_writer(const std::function<const char *()> &write) {
  const Snapshot before = snapshot(ZOLRC_OK);
  const char *first = write();
  ASSERT_NE(first, nullptr);
  const std::string ref = first;
  for (fault::Mode mode : kModes) {
    for (long n = 1;; ++n) {
      fault::arm(n, mode);
      const char *text = write();
      const bool failed = fault::disarm();
      SCOPED_TRACE("allocation " + std::to_string(n));
      if (text)
        EXPECT_EQ(text, ref);
      else
        EXPECT_TRUE(failed);
      EXPECT_EQ(snapshot(ZOLRC_OK), before);  // nothing else changes
      EXPECT_EQ(fault::live(), text ? 1u : 0u);
      if (!failed) break;
    }
  }
}

// A parse whose failure in the middle keeps lines in text order: lines
// already sorted, no offset. Crosses the growth of lines and warnings.
std::string sorted_fixture() {
  std::string s = "[ti:T]\n[ar:A]\n[ti:other]\n x\n[al:L]\n[by:B]\n[length:03:20]\n";
  for (int i = 0; i < 12; ++i) s += "[#:note " + std::to_string(i) + "]\n";  // other tags past their first room
  for (int i = 0; i < 40; ++i) {
    s += "[00:" + std::to_string(10 + i) + "]line " + std::to_string(i) + (i == 5 ? " <w>" : "") + "\n";
    if (i % 4 == 0) s += "  bare " + std::to_string(i) + "\n";
  }
  return s;
}

const char kUnsorted[] = "[offset:-100]\n[00:05][00:01]a\n[00:03]b\\\n[00:02]c\n[00:01]tie\n[ti:x]\n[ti:y]\n[00:0";

void check_parse(const Snapshot &ref, bool ordered, const Snapshot &got, long n) {
  SCOPED_TRACE("allocation " + std::to_string(n));
  if (got.status == ZOLRC_ERR_NOMEM) {
    EXPECT_EQ(got.error, "out of memory");
    EXPECT_TRUE(is_prefix(got.warnings, ref.warnings));
    EXPECT_LE(got.lines.size(), ref.lines.size());
    if (ordered) {
      // End times depend on the next line, which may be missing: compare starts and texts.
      for (size_t i = 0; i < got.lines.size(); ++i) {
        EXPECT_EQ(got.lines[i].start, ref.lines[i].start);
        EXPECT_EQ(got.lines[i].text, ref.lines[i].text);
      }
    }
    for (size_t i = 0; i < got.meta.size(); ++i) EXPECT_TRUE(got.meta[i] == "-" || got.meta[i] == ref.meta[i]);
  } else {
    EXPECT_TRUE(got == ref || lost_one_warning(got, ref) ||
                (!got.warnings.empty() && is_prefix(got.warnings, ref.warnings)))
        << "status " << got.status;
    Snapshot without_warnings = got, ref_without = ref;
    without_warnings.warnings.clear();
    ref_without.warnings.clear();
    EXPECT_EQ(without_warnings, ref_without);
  }
}

// Word timings, a group sharing them and lines out of order: the words are a
// block of their own, built by the parse.
const char kKaraoke[] =
    "[offset:100]\n[00:05][00:01]<00:01>Hold <00:02>on<00:03>\n[00:03]Hi <00:04>there\n[00:04]x <y>";

// More lines than are sorted on the stack, in reverse order, with ties: the
// sort then works in the spent entry table.
std::string long_unsorted_fixture(int lines) {
  std::string s;
  for (int i = lines; i > 0; --i) s += "[" + std::to_string(i / 2) + ":00]l" + std::to_string(i) + "\n";
  return s;
}

TEST(AllocFail, Parse) {
  const std::string fixtures[] = {sorted_fixture(), kUnsorted, long_unsorted_fixture(400), long_unsorted_fixture(3000),
                                  "[00:01]x",       kKaraoke};
  for (const std::string &in : fixtures) {
    const bool ordered = &in == &fixtures[0];
    const Snapshot ref = snapshot(zolrc_parse(in.data(), in.size()));
    ASSERT_EQ(ref.status, ZOLRC_OK);
    for (fault::Mode mode : kModes) {
      const long runs = sweep(
          mode, [&] { return zolrc_parse(in.data(), in.size()); },
          [&](int status, long n) { check_parse(ref, ordered, snapshot(status), n); });
      EXPECT_GT(runs, 1);
    }
  }
}

// A parse after another, which reuses the memory that one left: small after
// large and large after small, so that kept memory is both reused and grown.
TEST(AllocFail, ParseAfterAParse) {
  const std::string small = kUnsorted, large = long_unsorted_fixture(3000) + std::string(70000, ' ');
  const std::pair<const std::string *, const std::string *> pairs[] = {{&large, &small}, {&small, &large}};
  // Named copies, not structured bindings: clang before 16 cannot capture those in a lambda.
  for (const auto &pair : pairs) {
    const std::string *first = pair.first, *second = pair.second;
    const Snapshot ref = snapshot(zolrc_parse(second->data(), second->size()));
    ASSERT_EQ(ref.status, ZOLRC_OK);
    for (fault::Mode mode : kModes) {
      const long runs = sweep(
          mode,
          [&] {
            zolrc_parse(first->data(), first->size());
            return zolrc_parse(second->data(), second->size());
          },
          [&](int status, long n) {
            Snapshot got = snapshot(status);
            // The kept memory may leave nothing to allocate but the warnings,
            // so that failing from then on loses them all and the parse succeeds.
            if (mode == fault::Mode::kFromThenOn && status == ZOLRC_OK && got.warnings.empty()) {
              got.warnings = ref.warnings;
              EXPECT_EQ(got, ref) << "allocation " << n;
            } else {
              check_parse(ref, false, got, n);
            }
          });
      EXPECT_GT(runs, 2);
    }
  }
}

// The lenient reading, whose tokenizer writes bracketed text into the text
// and whose interpretation trims values in place.
TEST(AllocFail, ParseLenient) {
  const std::string in =
      "[ti: T ]\n[offset: 100]\n[00:00:50]a [Solo]\n[00:01][Chorus] b\n[01:02:03.4]c\n" + sorted_fixture();
  const Snapshot ref = snapshot(zolrc_parse_ex(in.data(), in.size(), ZOLRC_PARSE_LENIENT));
  ASSERT_EQ(ref.status, ZOLRC_OK);
  for (fault::Mode mode : kModes) {
    const long runs = sweep(
        mode, [&] { return zolrc_parse_ex(in.data(), in.size(), ZOLRC_PARSE_LENIENT); },
        [&](int status, long n) { check_parse(ref, false, snapshot(status), n); });
    EXPECT_GT(runs, 1);
  }
}

// The roles reading: voices past the first room of their table, background
// lines with and without stamps, translations by time and by tag, lines out
// of order. A parse that fails keeps what it read as plain lines.
std::string roles_fixture() {
  std::string s = "[ti:T]\n[tr:en]untimed\n[bg:early]\n";
  for (int i = 0; i < 12; ++i) {
    const std::string t = "[00:" + std::to_string(10 + 2 * i) + ".00]";
    s += t + "v" + std::to_string(i) + ": line " + std::to_string(i) + (i % 3 == 0 ? " <00:" + std::to_string(11 + 2 * i) + ">x" : "") + "\n";
    s += i % 2 ? "[bg:<00:" + std::to_string(10 + 2 * i) + ".50>(ooh)<00:" + std::to_string(11 + 2 * i) + ">]\n" : "[bg: v1: (ah)]\n";
    s += t + (i % 4 == 0 ? "[tr:de]" : "") + "translation " + std::to_string(i) + "\n";
  }
  // Lines in brackets at their line's time: a background line of the
  // bracket rule (written as it came), one whose group's text a main line
  // shares (written as [bg:], its text escaped both ways), a translation
  // (written with [tr:]).
  return s + "[00:05.00][00:40.00]early and late\n[bg:<00:41.00>late]\n" +
         "[01:00.00]main\n[01:00.00](ooh)\n[01:00.00]hola\n[01:10.00]x\n"
         "[01:10.00][01:11.00]<01:10.50>(o\\[o])<01:11.00>\n[01:14.00]z\n[01:14.00](t1)\n[01:16.00](t2)\n";
}

TEST(AllocFail, ParseRoles) {
  const std::string in = roles_fixture();
  for (uint32_t flags : {static_cast<uint32_t>(ZOLRC_PARSE_ROLES), ZOLRC_PARSE_ROLES | ZOLRC_PARSE_LENIENT}) {
    const Snapshot ref = snapshot(zolrc_parse_ex(in.data(), in.size(), flags));
    ASSERT_EQ(ref.status, ZOLRC_OK);
    ASSERT_EQ(zolrc_voice_count(), 12);
    for (fault::Mode mode : kModes) {
      const long runs = sweep(
          mode, [&] { return zolrc_parse_ex(in.data(), in.size(), flags); },
          [&](int status, long n) {
            const Snapshot got = snapshot(status);
            if (status != ZOLRC_ERR_NOMEM) return check_parse(ref, false, got, n);
            // The reading stops reading roles where memory ran out, and with
            // them the warnings about them: those it gave are the reference's.
            SCOPED_TRACE("allocation " + std::to_string(n));
            EXPECT_EQ(got.error, "out of memory");
            EXPECT_LE(got.lines.size(), ref.lines.size());
            size_t k = 0;
            for (const std::string &w : got.warnings) {
              while (k < ref.warnings.size() && ref.warnings[k] != w) ++k;
              EXPECT_LT(k++, ref.warnings.size()) << w;
            }
            for (int32_t i = 0; i < zolrc_line_count(); ++i) EXPECT_EQ(got.roles[static_cast<size_t>(i)], "0 -1 - -");
            EXPECT_EQ(zolrc_voice_count(), 0);
          });
      EXPECT_GT(runs, 1);
    }
  }
}

// A SYLT body of many lines out of order (sorted with scratch memory), with
// words and, with the roles flag, voices.
std::string sylt_fixture() {
  std::string b = std::string("\x03" "eng\x02\x01" "desc", 10) + '\0';
  auto element = [&](const std::string &text, uint32_t ms) {
    b += text + '\0';
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>(ms >> shift);
  };
  for (int i = 300; i > 0; --i) {
    element(std::string(i == 300 ? "" : "\n") + "v" + std::to_string(i % 20) + ": word ", 1000u * i);
    element("two", 1000u * i + 500);
  }
  return b;
}

TEST(AllocFail, ParseSylt) {
  const std::string body = sylt_fixture();
  for (uint32_t flags : {0u, static_cast<uint32_t>(ZOLRC_PARSE_ROLES)}) {
    const Snapshot ref = snapshot(zolrc_parse_sylt(body.data(), body.size(), 0, flags));
    ASSERT_EQ(ref.status, ZOLRC_OK);
    ASSERT_EQ(ref.lines.size(), 300u);
    for (fault::Mode mode : kModes) {
      const long runs = sweep(
          mode, [&] { return zolrc_parse_sylt(body.data(), body.size(), 0, flags); },
          [&](int status, long n) {
            const Snapshot got = snapshot(status);
            SCOPED_TRACE("allocation " + std::to_string(n));
            if (status == ZOLRC_ERR_NOMEM) {
              EXPECT_EQ(got.error, "out of memory");
              EXPECT_EQ(zolrc_voice_count(), 0);
            } else {
              EXPECT_EQ(got, ref);
            }
          });
      EXPECT_GT(runs, 1);
    }
  }
}

// SRT: cues out of order past the sort's room on the stack, and a cue that
// is skipped with a warning.
TEST(AllocFail, ParseSrtAndWriteIt) {
  std::string in = "1\nbad\nx\n\n";
  for (int i = 300; i > 0; --i) in += "00:00:" + std::to_string(10 + i % 50) + ",000 --> 00:01:00,000\ncue " + std::to_string(i) + "\n\n";
  const Snapshot ref = snapshot(zolrc_parse_ex(in.data(), in.size(), ZOLRC_FORMAT_SRT));
  ASSERT_EQ(ref.status, ZOLRC_OK);
  ASSERT_EQ(ref.lines.size(), 300u);
  for (fault::Mode mode : kModes) {
    const long runs = sweep(
        mode, [&] { return zolrc_parse_ex(in.data(), in.size(), ZOLRC_FORMAT_SRT); },
        [&](int status, long n) {
          const Snapshot got = snapshot(status);
          SCOPED_TRACE("allocation " + std::to_string(n));
          if (status == ZOLRC_ERR_NOMEM) {
            EXPECT_EQ(got.error, "out of memory");
          } else {
            EXPECT_TRUE(got == ref || lost_one_warning(got, ref) || (got.warnings.empty() && mode == fault::Mode::kFromThenOn));
          }
        });
    EXPECT_GT(runs, 1);
  }
  ASSERT_EQ(zolrc_parse_ex(in.data(), in.size(), ZOLRC_FORMAT_SRT), ZOLRC_OK);
  sweep_writer([] { return zolrc_result_srt(0); });
}

// TTML: agents, head translations with a background line's, metadata, and
// more lines, words and text than any list or pool holds at first. A
// failure leaves an empty result; so does a failing writer, which leaves
// nothing behind.
TEST(AllocFail, ParseTtmlAndWriteIt) {
  std::string in =
      "<?xml version=\"1.0\"?><tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\""
      " xmlns:amll=\"http://www.example.com/ns/amll\" xmlns:itunes=\"http://music.apple.com/lyrics\"><head><metadata>"
      "<ttm:title>T</ttm:title><ttm:agent type=\"person\" xml:id=\"v1\"><ttm:name>Ada</ttm:name></ttm:agent>"
      "<amll:meta key=\"artists\" value=\"A\"/><amll:meta key=\"artists\" value=\"B\"/><amll:meta key=\"isrc\" value=\"X\"/>"
      "<iTunesMetadata xmlns=\"http://music.apple.com/lyrics\"><translations><translation xml:lang=\"es\">"
      "<text for=\"L1\">uno <span xmlns=\"http://www.w3.org/ns/ttml\" ttm:role=\"x-bg\">(eco)</span></text>"
      "</translation></translations></iTunesMetadata></metadata></head><body><div>";
  for (int i = 1; i <= 70; ++i) {
    const std::string at = std::to_string(i) + "s";
    in += "<p begin=\"" + at + "\" itunes:key=\"L" + std::to_string(i) + "\" ttm:agent=\"v" + std::to_string(i % 3) +
          "\">";
    for (int w = 0; w < 20; ++w) {
      const std::string t = std::to_string(i) + "." + std::to_string(w / 2) + (w % 2 ? "5" : "0") + "s";
      in += "<span begin=\"" + t + "\">w" + std::to_string(w) + "</span> ";
    }
    in += i % 7 == 0 ? "<br/>after" : "";
    in += "<span ttm:role=\"x-bg\">(bg)<span ttm:role=\"x-translation\" xml:lang=\"de\">hinten</span></span></p>";
  }
  in += "</div></body></tt>";
  const uint32_t flags = ZOLRC_FORMAT_TTML;
  const Snapshot ref = snapshot(zolrc_parse_ex(in.data(), in.size(), flags));
  ASSERT_EQ(ref.status, ZOLRC_OK) << ref.error;
  ASSERT_GT(ref.lines.size(), 200u);
  for (fault::Mode mode : kModes) {
    const long runs = sweep(
        mode, [&] { return zolrc_parse_ex(in.data(), in.size(), flags); },
        [&](int status, long n) {
          const Snapshot got = snapshot(status);
          SCOPED_TRACE("allocation " + std::to_string(n));
          if (status == ZOLRC_ERR_NOMEM) {
            EXPECT_EQ(got.error, "out of memory");
            EXPECT_TRUE(got.lines.empty());
            EXPECT_EQ(zolrc_voice_count(), 0);
          } else {
            EXPECT_TRUE(got == ref) << got.error;
          }
        });
    EXPECT_GT(runs, 1);
  }
  ASSERT_EQ(zolrc_parse_ex(in.data(), in.size(), flags), ZOLRC_OK);
  sweep_writer([] { return zolrc_result_ttml(0); });
  sweep_writer([] { return zolrc_result_ttml(ZOLRC_TTML_INLINE); });
}

// The base64 of a text, for KRC's language tag.
std::string base64(const std::string &s) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t k = 0; k < s.size(); k += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(s[k])) << 16 |
                       (k + 1 < s.size() ? static_cast<unsigned char>(s[k + 1]) << 8 : 0) |
                       (k + 2 < s.size() ? static_cast<unsigned char>(s[k + 2]) : 0);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += k + 1 < s.size() ? kDigits[v >> 6 & 63] : '=';
    out += k + 2 < s.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// A file of each dialect with more lines than are sorted on the stack (out
// of order), a line of more words than its first room, tags, other tags,
// skipped lines (warnings), background lines by the bracket rule and voices,
// and each format's own shapes: YRC's credit line, QRC's container, KRC's
// language tag.
std::string dialect_fixture(uint32_t format) {
  std::string s = "[ti:T]\n[ar:A]\n[x:y]\n[ti:other]\nskipped\n";
  std::string lang = "{\"content\":[{\"type\":1,\"lyricContent\":[";
  std::string roman = "{\"type\":0,\"lyricContent\":[";
  if (format == ZOLRC_FORMAT_YRC) s += "{\"t\":0,\"c\":[{\"tx\":\"Lyrics: \"},{\"tx\":\"Someone\"}]}\n";
  if (format == ZOLRC_FORMAT_LYL) s = "[type:LyricifyLines]\n" + s;
  for (int i = 300; i > 0; --i) {
    const int t = 1000 * i;
    const int words = i == 7 ? 80 : 2;
    const std::string text = i % 50 == 0 ? "(ooh)" : "w" + std::to_string(i);
    const std::string at = std::to_string(t);
    auto ts = [](int ms) {
      char buf[16];
      snprintf(buf, sizeof buf, "[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
      return std::string(buf);
    };
    switch (format) {
      case ZOLRC_FORMAT_YRC:
      case ZOLRC_FORMAT_KRC: {
        const bool krc = format == ZOLRC_FORMAT_KRC;
        s += "[" + at + ",900]";
        for (int w = 0; w < words; ++w) {
          const int start = krc ? 10 * w : t + 10 * w;
          s += (krc ? "<" : "(") + std::to_string(start) + ",5,0" + (krc ? ">" : ")") + text + (w == 0 ? " " : "");
        }
        break;
      }
      case ZOLRC_FORMAT_QRC:
      case ZOLRC_FORMAT_LYS:
        s += format == ZOLRC_FORMAT_QRC ? "[" + at + ",900]" : i % 3 == 0 ? "[4]" : "[8]";
        for (int w = 0; w < words; ++w) s += text + "(" + std::to_string(t + 10 * w) + ",5)" + (w == 0 ? " (0,0)" : "");
        break;
      case ZOLRC_FORMAT_LYL:
        s += "[" + at + "," + std::to_string(t + 900) + "]" + text;
        break;
      default:  // ESLRC
        s += ts(t);
        for (int w = 0; w < words; ++w) s += text + ts(t + 10 * (w + 1));
        break;
    }
    s += "\n";
    lang += std::string(i < 300 ? "," : "") + "[\"tr " + std::to_string(i) + "\"]";
    roman += std::string(i < 300 ? "," : "") + (i % 2 ? "[\"a\",\"b\"]" : "[\"joined\"]");
  }
  if (format == ZOLRC_FORMAT_KRC) s += "[language:" + base64(lang + "]}," + roman + "]}]}") + "]\n";
  if (format == ZOLRC_FORMAT_QRC) {
    std::string escaped;
    for (char c : s) escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
    s = "<?xml version=\"1.0\"?>\n<QrcInfos>\n<Lyric_1 LyricContent=\"" + escaped + "\"/>\n</QrcInfos>";
  }
  return s;
}

// Each dialect's reader: a failure leaves an empty result with its error;
// then each writer over what it read.
TEST(AllocFail, ParseDialectsAndWriteThem) {
  for (uint32_t format : {ZOLRC_FORMAT_YRC, ZOLRC_FORMAT_QRC, ZOLRC_FORMAT_KRC, ZOLRC_FORMAT_LYS, ZOLRC_FORMAT_LYL,
                          ZOLRC_FORMAT_ESLRC}) {
    SCOPED_TRACE(zolrc_format_name(format));
    const std::string in = dialect_fixture(format);
    const uint32_t flags = format | ZOLRC_PARSE_ROLES;
    const Snapshot ref = snapshot(zolrc_parse_ex(in.data(), in.size(), flags));
    ASSERT_EQ(ref.status, ZOLRC_OK) << ref.error;
    ASSERT_GE(ref.lines.size(), 300u);
    for (fault::Mode mode : kModes) {
      const long runs = sweep(
          mode, [&] { return zolrc_parse_ex(in.data(), in.size(), flags); },
          [&](int status, long n) {
            const Snapshot got = snapshot(status);
            SCOPED_TRACE("allocation " + std::to_string(n));
            if (status == ZOLRC_ERR_NOMEM) {
              EXPECT_EQ(got.error, "out of memory");
              EXPECT_TRUE(got.lines.empty());
              EXPECT_EQ(got.meta, (std::vector<std::string>{"-", "-", "-", "-"}));
              EXPECT_TRUE(got.others.empty());
              EXPECT_EQ(zolrc_voice_count(), 0);
              EXPECT_TRUE(is_prefix(got.warnings, ref.warnings));
            } else {
              // Only a warning can be lost (each is one allocation).
              Snapshot without = got, ref_without = ref;
              without.warnings.clear();
              ref_without.warnings.clear();
              EXPECT_EQ(without, ref_without);
              EXPECT_TRUE(is_prefix(got.warnings, ref.warnings) || lost_one_warning(got, ref));
            }
          });
      EXPECT_GT(runs, 1);
    }
    for (uint32_t n = 0; n < 15; ++n) {
      if (!zolrc_format_name(n << 8)) continue;
      SCOPED_TRACE(zolrc_format_name(n << 8));
      ASSERT_EQ(zolrc_parse_ex(in.data(), in.size(), flags), ZOLRC_OK);
      sweep_writer([n] { return zolrc_result_format(n << 8, 0); });
    }
  }
}

TEST(AllocFail, ParseFile) {
  const std::string song = sorted_fixture();
  ztest::TempFile utf8(song), le(ztest::utf16(song, false)), be(ztest::utf16(song, true));
  // iconv loads its conversion tables once per process; let that happen before counting.
  zolrc_parse_file(le.path());
  zolrc_parse_file(be.path());
  const char earlier[] = "[ti:earlier]\n[00:09]kept";
  for (const ztest::TempFile *f : {&utf8, &le, &be}) {
    SCOPED_TRACE(f == &utf8 ? "UTF-8" : f == &le ? "UTF-16LE" : "UTF-16BE");
    const Snapshot ref = snapshot(zolrc_parse_file(f->path()));
    ASSERT_EQ(ref.status, ZOLRC_OK);
    zolrc_parse(earlier, sizeof earlier - 1);
    Snapshot before = snapshot(ZOLRC_OK);
    for (fault::Mode mode : kModes) {
      for (long n = 1;; ++n) {
        zolrc_parse(earlier, sizeof earlier - 1);
        fault::arm(n, mode);
        const int status = zolrc_parse_file(f->path());
        const bool failed = fault::disarm();
        Snapshot got = snapshot(status);
        SCOPED_TRACE("allocation " + std::to_string(n));
        const bool loader_failure = (status == ZOLRC_ERR_IO && got.error.rfind("cannot open ", 0) == 0) ||
                                    (status == ZOLRC_ERR_NOMEM && got.error == "oom") ||
                                    (status == ZOLRC_ERR_INVALID && got.error.rfind("iconv UTF-16", 0) == 0);
        if (loader_failure) {
          Snapshot expected = before;
          expected.status = status;
          expected.error = got.error;
          EXPECT_EQ(got, expected);
        } else {
          // The encoding warning follows the parse whatever its outcome; judge the parse without it.
          Snapshot parse_ref = ref;
          if (f != &utf8) {
            EXPECT_TRUE(got.warnings.empty() || got.warnings.back().rfind("encoding: ", 0) == 0 ||
                        got.warnings.size() < ref.warnings.size());
            if (!got.warnings.empty() && got.warnings.back().rfind("encoding: ", 0) == 0) got.warnings.pop_back();
            parse_ref.warnings.pop_back();
          }
          check_parse(parse_ref, true, got, n);
        }
        zolrc_clear();
        EXPECT_EQ(fault::live(), 0u) << "leak with allocation " << n << " failing";
        if (!failed) break;
      }
    }
  }
}

// Converting from a named or a guessed encoding: a failed allocation gives
// "out of memory" with the previous result whole, or a parse that failed as
// a parse does. A guess whose detector could not allocate its answer (uchardet
// then says nothing) goes on with the fallbacks, which may name another
// encoding that fits. Never a crash.
TEST(AllocFail, ParseAs) {
  // GB18030 bytes of a short song: 床前明月光 / 疑是地上霜.
  const std::string gb =
      "[ti:\xB4\xB2\xC7\xB0]\n[00:01]\xB4\xB2\xC7\xB0\xC3\xF7\xD4\xC2\xB9\xE2\n[00:02]\xD2\xC9\xCA\xC7\n";
  for (const char *encoding : {"GB18030", "auto", "auto:BIG5,GB18030"}) {
    SCOPED_TRACE(encoding);
    // iconv loads each converter's tables once per process: let that happen first.
    for (const char *name : {"GB18030", "BIG5", "SHIFT_JIS", "EUC-KR", "WINDOWS-1252", encoding})
      zolrc_parse_as(gb.data(), gb.size(), name);
    const Snapshot ref = snapshot(zolrc_parse_as(gb.data(), gb.size(), encoding));
    ASSERT_EQ(ref.status, ZOLRC_OK);
    ASSERT_EQ(ref.warnings.back(), "encoding: converted GB18030 to UTF-8");
    const char earlier[] = "[ti:earlier]\n[00:09]kept";
    zolrc_parse(earlier, sizeof earlier - 1);
    const Snapshot before = snapshot(ZOLRC_OK);
    for (fault::Mode mode : kModes) {
      for (long n = 1;; ++n) {
        zolrc_parse(earlier, sizeof earlier - 1);
        fault::arm(n, mode);
        const int status = zolrc_parse_as(gb.data(), gb.size(), encoding);
        const bool failed = fault::disarm();
        Snapshot got = snapshot(status);
        SCOPED_TRACE("allocation " + std::to_string(n) + ": " + got.error + " / " +
                     (got.warnings.empty() ? "" : got.warnings.back()));
        bool fell_back = false;
        if (status == ZOLRC_ERR_NOMEM && got.error == "out of memory" && got.lines == before.lines) {
          Snapshot expected = before;
          expected.status = status;
          expected.error = got.error;
          EXPECT_EQ(got, expected);  // the conversion failed: nothing else changed
        } else if (!got.warnings.empty() && got.warnings.back() != ref.warnings.back() &&
                   got.warnings.back().rfind("encoding: converted ", 0) == 0) {
          EXPECT_TRUE(failed && strncmp(encoding, "auto", 4) == 0);  // a fallback in the detector's place
          EXPECT_EQ(got.lines.size(), ref.lines.size());
          fell_back = true;
        } else {
          Snapshot parse_ref = ref;
          if (!got.warnings.empty() && got.warnings.back().rfind("encoding: ", 0) == 0) got.warnings.pop_back();
          parse_ref.warnings.pop_back();
          check_parse(parse_ref, true, got, n);
        }
        zolrc_clear();
        // The thread's detector stays, with its last answer: one string, freed by the next.
        // When glibc's iconv_open fails to load a converter it keeps part of
        // what it loaded (paths, steps), which only shows on a fallback.
        const size_t kept = strncmp(encoding, "auto", 4) == 0 ? 1 : 0;
        if (!fell_back) {
          EXPECT_LE(fault::live(), kept) << "leak with allocation " << n << " failing";
        }
        if (!failed) break;
      }
    }
  }
}

// The ranking allocates nothing; the search of a folder fails as a whole,
// with "out of memory" and nothing else changed, or finds what it finds
// with memory to spare.
TEST(AllocFail, RankAndFind) {
  const char *names[] = {"Lyrics/Song.lrc", "Song.en.lrc", "Song.ttml", "other.lrc", "song.srt"};
  int32_t order[5];
  for (fault::Mode mode : kModes) {
    fault::arm(1, mode);
    const int32_t n = zolrc_lyrics_rank_by("Song.mp3", names, 5, order, "en", ".lrc,.srt,.ttml");
    EXPECT_FALSE(fault::disarm());
    EXPECT_EQ(n, 4);
    EXPECT_EQ(order[0], 1);
  }
  char dir[] = "/tmp/zolrc-alloc-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  ASSERT_EQ(mkdir((folder + "/Lyrics").c_str(), 0755), 0);
  for (const char *name : {"/Song.lrc", "/Lyrics/Song.ttml", "/Song.mp3", "/Other.lrc"}) {
    FILE *f = fopen((folder + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  const std::string song = folder + "/Song.mp3", want = folder + "/Lyrics/Song.ttml";
  const char earlier[] = "[ti:earlier]\n[00:09]kept";
  for (fault::Mode mode : kModes) {
    for (long n = 1;; ++n) {
      zolrc_parse(earlier, sizeof earlier - 1);
      const Snapshot before = snapshot(ZOLRC_OK);
      char out[4096] = "#";
      fault::arm(n, mode);
      const int32_t len = zolrc_lyrics_find(song.c_str(), out, sizeof out);
      const bool failed = fault::disarm();
      SCOPED_TRACE("allocation " + std::to_string(n));
      Snapshot got = snapshot(ZOLRC_OK);
      if (len < 0) {
        EXPECT_TRUE(failed);
        EXPECT_EQ(got.error, "out of memory");
        got.error = before.error;
      } else {
        EXPECT_EQ(len, static_cast<int32_t>(want.size()));
        EXPECT_EQ(out, want);
      }
      EXPECT_EQ(got, before);
      zolrc_clear();
      EXPECT_EQ(fault::live(), 0u) << "leak with allocation " << n << " failing";
      if (!failed) break;
    }
  }
  for (const char *name : {"/Song.lrc", "/Lyrics/Song.ttml", "/Song.mp3", "/Other.lrc"}) unlink((folder + name).c_str());
  rmdir((folder + "/Lyrics").c_str());
  rmdir(dir);
}

TEST(AllocFail, Json) {
  for (uint32_t flags : {0u, static_cast<uint32_t>(ZOLRC_JSON_WORDS), static_cast<uint32_t>(ZOLRC_JSON_ROLES),
                         ZOLRC_JSON_ROLES | ZOLRC_JSON_WORDS}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    const bool roles = (flags & ZOLRC_JSON_ROLES) != 0;
    const std::string in = roles ? roles_fixture() : sorted_fixture() + "[01:00]<01:00>a <01:01>b\n";
    ASSERT_EQ(zolrc_parse_ex(in.data(), in.size(), roles ? ZOLRC_PARSE_ROLES : 0), ZOLRC_OK);
    sweep_writer([flags] { return zolrc_result_json_ex(flags); });
  }
}

TEST(AllocFail, Lrc) {
  for (uint32_t flags : {0u, static_cast<uint32_t>(ZOLRC_LRC_MERGE), static_cast<uint32_t>(ZOLRC_LRC_ROLES)}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    // Stamped texts too: the writer writes them from their words, into a block of its own.
    const bool roles = flags == ZOLRC_LRC_ROLES;
    const std::string in = roles ? "[offset:-1000]\n" + roles_fixture()
                                 : "[offset:1000]\n" + sorted_fixture() +
                                       "[00:00.5]chorus\n[02:00]chorus\n[00:30][01:30]<00:30>a <00:31>b<00:32>\n[00:40]x<00:40.5>y\n";
    ASSERT_EQ(zolrc_parse_ex(in.data(), in.size(), roles ? ZOLRC_PARSE_ROLES : 0), ZOLRC_OK);
    sweep_writer([flags] { return zolrc_result_lrc(flags); });
  }
}

// Every format of the table through the one call, with roles and words
// (what each writer has to lay out): each writes whole or gives NULL.
TEST(AllocFail, ResultFormat) {
  const std::string in = "[offset:-1000]\n" + roles_fixture();
  ASSERT_EQ(zolrc_parse_ex(in.data(), in.size(), ZOLRC_PARSE_ROLES), ZOLRC_OK);
  for (uint32_t n = 0; n < 15; ++n) {
    if (!zolrc_format_name(n << 8)) continue;
    SCOPED_TRACE(zolrc_format_name(n << 8));
    sweep_writer([n] { return zolrc_result_format(n << 8, 0); });
  }
}

TEST(AllocFail, Titles) {
  std::string many = "Song (feat. Bob, Alice/Carol & Dan) [Remix]";
  for (int i = 0; i < 20; ++i) many += " & n" + std::to_string(i);
  for (const std::string &title : {std::string("Song feat. A"), many}) {
    ASSERT_EQ(zolrc_tag_parse_title(title.c_str()), ZOLRC_OK);
    std::vector<std::string> ref;
    for (int32_t i = 0; i < zolrc_tag_artist_count(); ++i) ref.emplace_back(zolrc_tag_artist(i));
    for (fault::Mode mode : kModes) {
      const long runs = sweep(
          mode, [&] { return zolrc_tag_parse_title(title.c_str()); },
          [&](int status, long n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            std::vector<std::string> got;
            for (int32_t i = 0; i < zolrc_tag_artist_count(); ++i) got.emplace_back(zolrc_tag_artist(i));
            if (status == ZOLRC_OK) {
              EXPECT_EQ(got, ref);
            } else {
              EXPECT_EQ(status, ZOLRC_ERR_NOMEM);
              EXPECT_TRUE(is_prefix(got, ref));  // the names stored before the failure stay
            }
          });
      EXPECT_GT(runs, 1);

      ASSERT_NE(zolrc_tag_clean_title(title.c_str()), nullptr);
      const std::string clean = zolrc_tag_clean_title(title.c_str());
      // One allocation, the copy: when it fails the result is null, otherwise the cleaned title.
      const char *result = nullptr;
      const long clean_runs = sweep(
          mode,
          [&] {
            result = zolrc_tag_clean_title(title.c_str());
            return result ? 0 : 1;
          },
          [&](int status, long n) {
            if (status == 0) {
              EXPECT_EQ(std::string(result), clean) << "allocation " << n;
            }
          });
      EXPECT_EQ(clean_runs, 2);
    }
  }
}

extern "C" {
int32_t *zw_parse(const char *bytes, size_t len, const char *encoding, uint32_t flags);
char *zw_write(const char *bytes, size_t len, const char *encoding, uint32_t flags, uint32_t format);
int32_t *zw_title_artists(const char *title);
int32_t zw_lyrics_rank(const char *song, const char *names, int32_t count, const char *lang, const char *extensions,
                       int32_t *order);
void zw_free(void *p);
const void *zw_area(int which);
}

// Whether a glue block's string codes account for its two areas exactly.
bool consistent(const int32_t *h) {
  const int32_t n = h[1], words = h[2], strings = h[8];
  const int32_t *code = h + 12 + 7 * n + 2 * words;
  int64_t ascii = 0, utf16 = 0;
  for (int32_t k = 0; k < strings; ++k) {
    if (code[k] >= 0) (code[k] & 1 ? utf16 : ascii) += code[k] >> 1;
  }
  return ascii == h[9] && 2 * utf16 == h[10];
}

// A glue block and its two areas, as bytes.
std::string block_bytes(const int32_t *h) {
  const char *p = reinterpret_cast<const char *>(h);
  const char *a = static_cast<const char *>(zw_area(0)), *u = static_cast<const char *>(zw_area(1));
  return std::string(p, p + 4 * (12 + 7 * h[1] + 2 * h[2] + h[8])) + std::string(a, a + h[9]) + std::string(u, u + h[10]);
}

// The npm package's module glue (js/src/zolrc_wasm.c), built natively: a
// parse gives no block, the block of the whole result, or a whole block of
// what the engine made of its own failure (out of memory with the lines it
// had, or a warning lost); the writer's text is all or nothing; nothing
// leaks, and the store is left empty.
TEST(AllocFail, WasmGlue) {
  const std::string in = "[ti:\xe5\xa4\xa2]\n[offset:-100]\n" + roles_fixture() + "[00:09.00]bad \xff\xfe bytes\n";
  const uint32_t flags = ZOLRC_PARSE_ROLES | ZOLRC_PARSE_LENIENT;
  auto bytes = block_bytes;
  int32_t *first = zw_parse(in.data(), in.size(), nullptr, flags);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first[0], ZOLRC_OK);
  const std::string ref = bytes(first);
  zw_free(first);
  char *text = zw_write(in.data(), in.size(), nullptr, flags, ZOLRC_FORMAT_LRC);
  ASSERT_NE(text, nullptr);
  const std::string ref_text(text, text + 4 + *reinterpret_cast<uint32_t *>(text));
  zw_free(text);
  // Judged once nothing fails any more: the comparisons allocate.
  const int32_t *r = reinterpret_cast<const int32_t *>(ref.data());
  for (fault::Mode mode : kModes) {
    int32_t *block = nullptr;
    const long runs = sweep(
        mode,
        [&] {
          block = zw_parse(in.data(), in.size(), nullptr, flags);
          return zolrc_line_count();
        },
        [&](int left, long n) {
          SCOPED_TRACE("allocation " + std::to_string(n));
          EXPECT_EQ(left, 0);
          if (block && bytes(block) != ref) {
            EXPECT_TRUE(consistent(block));
            EXPECT_TRUE(block[0] == ZOLRC_ERR_NOMEM || (block[0] == ZOLRC_OK && block[1] == r[1] && block[3] < r[3]))
                << "status " << block[0];
          }
          zw_free(block);
        });
    EXPECT_GT(runs, 10);
    char *t = nullptr;
    sweep(
        mode,
        [&] {
          t = zw_write(in.data(), in.size(), nullptr, flags, ZOLRC_FORMAT_LRC);
          return 0;
        },
        [&](int, long n) {
          if (t) {
            EXPECT_EQ(std::string(t, t + 4 + *reinterpret_cast<uint32_t *>(t)), ref_text) << "allocation " << n;
          }
          zw_free(t);
        });
    int32_t *names = nullptr;
    sweep(
        mode,
        [&] {
          names = zw_title_artists("Song (feat. Bob & Alice)");
          return 0;
        },
        [&](int, long n) {
          if (names) {
            EXPECT_EQ(names[0], 2) << "allocation " << n;
          }
          zw_free(names);
        });
    // The ranking: the whole order, or -1 with nothing written.
    static const char kListing[] = "Song.lrc\0Lyrics/Song.ttml\0Cover.jpg\0song.en.lrc";
    int32_t order[4] = {-7, -7, -7, -7}, found = 0;
    sweep(
        mode,
        [&] {
          found = zw_lyrics_rank("Song.mp3", kListing, 4, "en", nullptr, order);
          return 0;
        },
        [&](int, long n) {
          SCOPED_TRACE("allocation " + std::to_string(n));
          if (found < 0) {
            EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{-7, -7, -7, -7}));
          } else {
            EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{1, 3, 0, -7}));
            EXPECT_EQ(found, 3);
          }
          std::fill(order, order + 4, -7);
        });
  }
}

TEST(ShortRead, AReadErrorKeepsTheStoreAShrunkFileIsUsed) {
  ztest::TempFile f("[00:01]one\n[00:02]two\n");
  const char earlier[] = "[00:09]kept";
  zolrc_parse(earlier, sizeof earlier - 1);
  const Snapshot before = snapshot(ZOLRC_OK);

  fault::short_next_read(true);
  EXPECT_EQ(zolrc_parse_file(f.path()), ZOLRC_ERR_IO);
  Snapshot expected = before;
  expected.status = ZOLRC_ERR_IO;
  expected.error = "read failed";
  EXPECT_EQ(snapshot(ZOLRC_ERR_IO), expected);

  // Half of the 22 bytes: "[00:01]one\n", then the start of the next line.
  fault::short_next_read(false);
  EXPECT_EQ(zolrc_parse_file(f.path()), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_count(), 1);
  EXPECT_STREQ(zolrc_line_text(0), "one");
}

}  // namespace
