// The lenient reading: three-field time tags, blanks around values, and
// bracketed text inside a line, each with its warning; and flags 0 as the
// strict reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

struct L {
  int32_t start;
  std::string text;
  bool operator==(const L &) const = default;
};

std::ostream &operator<<(std::ostream &os, const L &l) { return os << "{" << l.start << ", \"" << l.text << "\"}"; }

std::vector<L> lenient_lines(const std::string &in) {
  zolrc_parse_ex(in.data(), in.size(), ZOLRC_PARSE_LENIENT);
  std::vector<L> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) out.push_back({zolrc_line_start_ms(i), zolrc_line_text(i)});
  return out;
}

TEST(Lenient, ThreeFieldTimes) {
  const struct {
    const char *tag;
    int32_t ms;
    const char *reading;
  } cases[] = {
      {"01:02:03.45", 3723450, "hours:minutes:seconds"},
      {"1:2:3.4567", 3723457, "hours:minutes:seconds"},  // the fraction rounds as everywhere
      {"99:59:59.99", 359999990, "hours:minutes:seconds"},
      {"596:31:23.647", INT32_MAX, "hours:minutes:seconds"},
      {"999:00:00.0", INT32_MAX, "hours:minutes:seconds"},  // capped
      {"1:02:03.", 3723000, "hours:minutes:seconds"},
      {"00:05:64", 5640, "minutes:seconds:hundredths"},
      {"0:00:01", 10, "minutes:seconds:hundredths"},  // two digits last: hundredths
      {"100:59:99", 6059990, "minutes:seconds:hundredths"},
      {"1:02:003", 3723000, "hours:minutes:seconds"},  // three digits last: seconds
      {"1:02:3", 3723000, "hours:minutes:seconds"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string in = std::string("[") + c.tag + "]x";
    EXPECT_EQ(lenient_lines(in), (std::vector<L>{{c.ms, "x"}}));
    EXPECT_EQ(ztest::warnings(),
              std::vector<std::string>{std::string("lenient: [") + c.tag + "] read as " + c.reading});
    // The strict reading drops them, as it always has.
    EXPECT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_ERR_INVALID);
  }
  // One warning per way of reading, for the first tag read that way.
  EXPECT_EQ(lenient_lines("[00:00:10]a\n[00:00:20]b\n[0:01:00.5]c\n[0:02:00]d\n[1:00:000]e\n"),
            (std::vector<L>{{100, "a"}, {200, "b"}, {2000, "d"}, {60500, "c"}, {3600000, "e"}}));
  EXPECT_EQ(ztest::warnings(), (std::vector<std::string>{"lenient: [00:00:10] read as minutes:seconds:hundredths",
                                                         "lenient: [0:01:00.5] read as hours:minutes:seconds",
                                                         "lenient: [1:00:000] read as hours:minutes:seconds"}));
  // Not three fields of digits: still no time tag.
  for (const char *tag : {"1:2:3:4", "1::3", "a:02:03", "1:02:03.4.5", "1:02:3x", ":1:2"}) {
    EXPECT_EQ(lenient_lines(std::string("[") + tag + "]x\n[00:01]y").size(), 1u) << tag;
  }
}

TEST(Lenient, BlanksAroundValues) {
  EXPECT_EQ(lenient_lines("[offset: -3000]\n[00:05]x"), (std::vector<L>{{8000, "x"}}));
  EXPECT_EQ(zolrc_offset_ms(), -3000);
  EXPECT_EQ(ztest::warnings(), std::vector<std::string>{"lenient: blanks around the offset value ignored: '-3000'"});
  // Tabs too, and one warning per parse; the same value with and without blanks is no conflict.
  lenient_lines("[offset:\t+500 \t]\n[offset:+500]\n[offset: +500]\n[00:01]x");
  EXPECT_EQ(zolrc_offset_ms(), 500);
  EXPECT_EQ(ztest::warnings(), std::vector<std::string>{"lenient: blanks around the offset value ignored: '+500'"});
  // Metadata: trimmed before the first value is compared with later ones, without a word.
  lenient_lines("[ti:  Song \t]\n[ti:Song]\n[ar: A ]\n[ar:B]\n[00:01]x");
  EXPECT_STREQ(zolrc_meta("ti"), "Song");
  EXPECT_STREQ(zolrc_meta("ar"), "A");
  EXPECT_EQ(ztest::warnings(), std::vector<std::string>{"meta: conflicting ar ('A' vs 'B')"});
  // Blanks inside stay; a value of blanks alone becomes "".
  lenient_lines("[al: two  words ]\n[by: \t ]\n[00:01]x");
  EXPECT_STREQ(zolrc_meta("al"), "two  words");
  EXPECT_STREQ(zolrc_meta("by"), "");
  // The strict reading keeps the blanks, and an offset with them is unparseable.
  const std::string strict = "[offset: 100]\n[ti: x ]\n[00:01]x";
  zolrc_parse(strict.data(), strict.size());
  EXPECT_STREQ(zolrc_meta("ti"), " x ");
  EXPECT_EQ(zolrc_offset_ms(), 0);
}

TEST(Lenient, BracketedTextInALine) {
  const struct {
    const char *name;
    std::string in;
    std::vector<L> lines;
    const char *warned;  // the tag named in the warning, or null for none
  } cases[] = {
      {"after text", "[00:10.00] [Drum Solo]", {{10000, " [Drum Solo]"}}, "Drum Solo"},
      {"right after the time", "[00:10.00][Chorus] la la", {{10000, "[Chorus] la la"}}, "Chorus"},
      {"escapes resolved", "[00:01]a [b\\]c] d", {{1000, "a [b]c] d"}}, "b]c"},
      {"a nested bracket", "[00:01]a [[x] y", {{1000, "a [[x] y"}}, "[x"},
      {"several, one warning",
       "[00:01][Verse] a [Solo] b\n[00:02]c [Outro]",
       {{1000, "[Verse] a [Solo] b"}, {2000, "c [Outro]"}},
       "Verse"},
      {"a time tag after it starts a line", "[00:01][Chorus][00:05]x", {{1000, "[Chorus]"}, {5000, "x"}}, "Chorus"},
      {"a time tag after text starts a line", "[00:01]a [00:02]b", {{1000, "a "}, {2000, "b"}}, nullptr},
      {"a three-field time is a time", "[00:01]a [00:00:03]b", {{30, "b"}, {1000, "a "}}, nullptr},
      {"key:value tags stay tags", "[00:01][re:tool]x", {{1000, "x"}}, nullptr},
      {"no time tag before it: dropped", "[Chorus]\n[Chorus] la\n[00:01]x", {{1000, "x"}}, nullptr},
      {"the next line starts afresh", "[00:01]a\n[Chorus]b\n[00:02]c", {{1000, "a"}, {2000, "c"}}, nullptr},
      {"unterminated, as the strict reading", "[00:01]a [Solo\n[00:02]b", {{1000, "a "}, {2000, "b"}}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lenient_lines(c.in), c.lines);
    std::vector<std::string> lenient;
    for (const std::string &w : ztest::warnings()) {
      if (w.rfind("lenient: bracketed", 0) == 0) lenient.push_back(w);
    }
    if (c.warned)
      EXPECT_EQ(lenient,
                std::vector<std::string>{std::string("lenient: bracketed text kept in the line: [") + c.warned + "]"});
    else
      EXPECT_TRUE(lenient.empty());
  }
  // An unterminated tag inside text warns exactly as the strict reading does.
  const std::string cut = "[00:01]a [Solo\n[00:02]b";
  zolrc_parse(cut.data(), cut.size());
  const auto strict = ztest::warnings();
  zolrc_parse_ex(cut.data(), cut.size(), ZOLRC_PARSE_LENIENT);
  EXPECT_EQ(ztest::warnings(), strict);
}

TEST(Lenient, FlagsZeroAndTheOtherEntryPoints) {
  const std::string in = "[ti: T ]\n[offset: 10]\n[00:00:50]a [Solo]\n[00:01]b [Solo]\n[01:02:03.4]c";
  const std::string strict = ztest::parse_to_json(in);
  zolrc_parse_ex(in.data(), in.size(), 0);
  EXPECT_EQ(ztest::result_json(), strict);
  zolrc_parse_ex(in.data(), in.size(), 0x80000000u);  // reserved bits change nothing
  EXPECT_EQ(ztest::result_json(), strict);
  zolrc_parse_ex(in.data(), in.size(), ZOLRC_PARSE_LENIENT);
  const std::string lenient = ztest::result_json();
  EXPECT_NE(lenient, strict);
  // In memory with an encoding, and from a file: the same lenient result, and the conversion warning last.
  zolrc_parse_as_ex(in.data(), in.size(), nullptr, ZOLRC_PARSE_LENIENT);
  EXPECT_EQ(ztest::result_json(), lenient);
  ztest::TempFile f(ztest::utf16(in, false));
  EXPECT_EQ(zolrc_parse_file_ex(f.path(), nullptr, ZOLRC_PARSE_LENIENT), ZOLRC_OK);
  EXPECT_EQ(ztest::warnings().back(), "encoding: converted UTF-16LE BOM to UTF-8");
  std::string expected = lenient;
  expected.insert(expected.size() - 2, ",\"encoding: converted UTF-16LE BOM to UTF-8\"");
  EXPECT_EQ(ztest::result_json(), expected);
  EXPECT_EQ(zolrc_parse_file_ex(f.path(), "auto", 0), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_count(), 1);  // strict: only [00:01]
}

TEST(Lenient, WriterFoldsItIntoStandardLrc) {
  // What the lenient reading found, written as LRC every player reads.
  const std::string in = "[offset: 500]\n[00:00:50]a\n[00:01]b [Solo]\n[0:01:00.5]c";
  zolrc_parse_ex(in.data(), in.size(), ZOLRC_PARSE_LENIENT);
  const char *lrc = zolrc_result_lrc(0);
  ASSERT_NE(lrc, nullptr);
  EXPECT_STREQ(lrc, "[00:00.00]a\n[00:00.50]b \\[Solo]\n[01:00.00]c\n");
}

}  // namespace
