// Inline word timings, the plain text, lookup by time and the JSON with words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

// One word as the tests compare it: start and end in milliseconds, plus the text including any
// trailing space. The defaulted comparison covers each of the three members, so a wrong end time
// fails as surely as wrong text.
struct W {
  int32_t start, end;
  std::string text;
  bool operator==(const W &) const = default;
};

// Lets gtest print readable words when a comparison of W vectors fails. The quotes make trailing
// spaces and empty words visible.
std::ostream &operator<<(std::ostream &os, const W &w) {
  return os << "{" << w.start << ", " << w.end << ", \"" << w.text << "\"}";
}

// Collects the words of one line of the current parse result through the index-based calls. A line
// without words, or an invalid index, gives an empty vector because the count is 0.
std::vector<W> words_of(int32_t line) {
  std::vector<W> out;
  for (int32_t w = 0; w < zolrc_line_word_count(line); ++w) {
    const char *t = zolrc_line_word_text(line, w);
    // Building a std::string from a null pointer is undefined, so a null text becomes a visible
    // marker and shows up as a mismatch.
    out.push_back({zolrc_line_word_start_ms(line, w), zolrc_line_word_end_ms(line, w), t ? t : "<null>"});
  }
  return out;
}

// A word runs from its own stamp to the next one, or to the line's end after the last stamp, but
// never ends before it starts. In "[00:01]<00:03>a<00:02>b", a is {3000, 3000} because the next
// stamp is earlier, and b runs from 2000 to 4000, the end of a last line that starts at 1000.
TEST(Words, CutAtStamps) {
  const struct {
    const char *name;
    std::string lrc;
    int32_t line;  // the line looked at
    // Expected words in text order, not time order. Empty means that the line has no words, even
    // when its plain text is not empty.
    std::vector<W> words;
    // The line's text with the recognised stamps removed; anything that fails to parse as a stamp
    // stays in it.
    std::string plain;
  } cases[] = {
      {"stamps",
       "[00:12.00]<00:12.00>Hold <00:12.70>on\n[00:15.00]next",
       0,
       {{12000, 12700, "Hold "}, {12700, 15000, "on"}},
       "Hold on"},
      {"lead text starts with the line",
       "[00:01]Hi <00:02>there",
       0,
       {{1000, 2000, "Hi "}, {2000, 4000, "there"}},
       "Hi there"},
      {"closing stamp ends the last word", "[00:01]<00:01>a<00:02.5>", 0, {{1000, 2500, "a"}}, "a"},
      {"a closing stamp alone: no words", "[00:01]<00:05>", 0, {}, ""},
      {"no time inside: ordinary text", "[00:01]a <b> c<1:x>", 0, {}, "a <b> c<1:x>"},
      {"text that is no stamp, then stamps",
       "[00:01]<x>a<00:02>b",
       0,
       {{1000, 2000, "<x>a"}, {2000, 4000, "b"}},
       "<x>ab"},
      {"nested '<' restarts the candidate",
       "[00:01]<<00:02>a<0<00:03>b",
       0,
       {{1000, 2000, "<"}, {2000, 3000, "a<0"}, {3000, 4000, "b"}},
       "<a<0b"},
      {"a '>' alone is text", "[00:01]a>b<00:02>c", 0, {{1000, 2000, "a>b"}, {2000, 4000, "c"}}, "a>bc"},
      {"stamps going backwards", "[00:01]<00:03>a<00:02>b", 0, {{3000, 3000, "a"}, {2000, 4000, "b"}}, "ab"},
      {"empty word between stamps", "[00:01]<00:01><00:02>x", 0, {{1000, 2000, ""}, {2000, 4000, "x"}}, "x"},
      {"any width the time rule takes",
       "[00:01]<1:2.5>a<0001:03.25>b",
       0,
       {{62500, 63250, "a"}, {63250, 63250, "b"}},
       "ab"},
      {"the forms the writers spell",
       "[00:01]<01:02.34>a<01:02.345>b<59:59.999>c<99:59.99>",
       0,
       {{62340, 62345, "a"}, {62345, 3599999, "b"}, {3599999, 5999990, "c"}},
       "abc"},
      {"their neighbours, read by the general rule",
       "[00:01]<01:02.3456>a<1:02.34>b<01:2.34>c<01:02.3>d<01:02>e",
       0,
       {{62346, 62346, "a"}, {62340, 62340, "b"}, {62340, 62340, "c"}, {62300, 62300, "d"}, {62000, 62000, "e"}},
       "abcde"},
      {"near misses are text",
       "[00:01]<00:02.50>a<0x:02.34>b<01:02:34>c<01:02.3x>d<01:02.34 >e<01:02.34",
       0,
       {{2500, 4000, "a<0x:02.34>b<01:02:34>c<01:02.3x>d<01:02.34 >e<01:02.34"}},
       "a<0x:02.34>b<01:02:34>c<01:02.3x>d<01:02.34 >e<01:02.34"},
      {"offset applied to stamps",
       "[offset:500]\n[00:01]<00:01>a<00:02>b",
       0,
       {{500, 1500, "a"}, {1500, 3500, "b"}},
       "ab"},
      {"saturation at INT32_MAX", "[offset:-2147483647]\n[00:01]<00:02>a", 0, {{INT32_MAX, INT32_MAX, "a"}}, "a"},
      {"escapes are resolved first", "[00:01]\\<00:02>a\\\\", 0, {{2000, 4000, "a\\"}}, "a\\"},
      {"tags of a group share the words",
       "[00:01][00:10]x <00:02>y",
       1,
       {{10000, 10000, "x "}, {2000, 13000, "y"}},
       "x y"},
      {"no stamps: the text is the plain text", "[00:01]plain", 0, {}, "plain"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The accessors take no handle: they read the result of the latest parse, so each case
    // replaces the one before.
    ASSERT_EQ(zolrc_parse(c.lrc.data(), c.lrc.size()), ZOLRC_OK);
    EXPECT_EQ(words_of(c.line), c.words);
    // Must hold before the comparison below, which reads the pointer as a string. A line with only
    // a closing stamp still gives "", not null.
    ASSERT_NE(zolrc_line_plain_text(c.line), nullptr);
    EXPECT_EQ(zolrc_line_plain_text(c.line), c.plain);
  }
}

// Splitting into words leaves the line's own text alone, stamps included. Two stamps in the line
// still give a single warning.
TEST(Words, LineTextAndWarningsUnchanged) {
  const std::string lrc = "[00:01]<00:01>a <00:02>b";
  ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
  EXPECT_STREQ(zolrc_line_text(0), "<00:01>a <00:02>b");
  EXPECT_EQ(ztest::warnings(), std::vector<std::string>{"enhanced: inline <mm:ss> left as literal"});
}

TEST(Words, InvalidIndices) {
  const std::string lrc = "[00:01]<00:01>a\n[00:02]b";
  ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
  // The input has two lines, so 2 is the first index past the end.
  for (int32_t line : {-1, 2, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(zolrc_line_word_count(line), 0);
    EXPECT_EQ(zolrc_line_plain_text(line), nullptr);
    EXPECT_EQ(zolrc_word_at(line, 5000), -1);
  }
  for (int32_t word : {-1, 1, INT32_MAX}) {
    EXPECT_EQ(zolrc_line_word_start_ms(0, word), 0);
    EXPECT_EQ(zolrc_line_word_end_ms(0, word), 0);
    EXPECT_EQ(zolrc_line_word_text(0, word), nullptr);
  }
  EXPECT_EQ(zolrc_line_word_text(1, 0), nullptr);  // a line without words
  zolrc_clear();
  EXPECT_EQ(zolrc_line_word_count(0), 0);
  EXPECT_EQ(zolrc_line_plain_text(0), nullptr);
  EXPECT_EQ(zolrc_line_at(0), -1);
}

TEST(Lookup, LineAt) {
  // A translation shares the original's time and comes after it; the offset moves the first line below 0.
  const std::string lrc = "[offset:1500]\n[00:01]a\n[00:03]b\n[00:03]b, translated\n[00:06]c\n[00:06]c2\n[00:06]c3";
  ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
  const struct {
    int32_t ms, line;
  } cases[] = {{INT32_MIN, -1}, {-501, -1}, {-500, 0}, {0, 0},        {1499, 0},
               {1500, 1},       {4499, 1},  {4500, 3}, {INT32_MAX, 3}};
  for (const auto &c : cases) EXPECT_EQ(zolrc_line_at(c.ms), c.line) << c.ms;

  // Every position of a larger table against a scan.
  std::string big;
  // Three lines per second with fractions .0 and .1 in alternation, which gives both repeated
  // times and times out of order: 0.0, 0.1, 0.0, then 1.1, 1.0, 1.1.
  for (int i = 0; i < 300; ++i) big += "[00:" + std::to_string(i / 3) + "." + std::to_string(i % 2) + "]x\n";
  ASSERT_EQ(zolrc_parse(big.data(), big.size()), ZOLRC_OK);
  // Begins below 0 to cover the time before the first line. The step of 37 ms shares no factor
  // with the 100 ms spacing, so the probes fall at varying distances from the starts.
  for (int32_t ms = -10; ms < 101000; ms += 37) {
    int32_t expect = -1;
    for (int32_t i = 0; i < zolrc_line_count(); ++i) {
      const int32_t s = zolrc_line_start_ms(i);
      // The strict comparison keeps the lowest index among equal starts. The scan relies on no
      // ordering of the lines, so it is an independent check of the lookup.
      if (s <= ms && (expect < 0 || s > zolrc_line_start_ms(expect))) expect = i;
    }
    ASSERT_EQ(zolrc_line_at(ms), expect) << ms;
  }
}

// Stamps may go backwards, so the latest start wins, not the last index: the starts are 3000,
// 2000, 5000 and 5000, hence 2999 gives word 1 and 3000 gives word 0. At 5000 the first of the
// equal starts wins, although c ends at the moment it begins.
TEST(Lookup, WordAt) {
  const std::string lrc = "[00:01]<00:03>a<00:02>b<00:05>c<00:05>d\n[00:09]none";
  ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
  const struct {
    int32_t ms, word;
  } cases[] = {{1999, -1}, {2000, 1}, {2999, 1}, {3000, 0}, {4999, 0}, {5000, 2}, {INT32_MAX, 2}};
  for (const auto &c : cases) EXPECT_EQ(zolrc_word_at(0, c.ms), c.word) << c.ms;
  EXPECT_EQ(zolrc_word_at(1, 10000), -1);  // no words
}

// The words flag adds "plain" and "words" to each line and leaves the other fields as they were. A
// line without stamps still gets both, with an empty array. The closing stamp ends "there" at 3000
// while the line itself lasts until 4000.
TEST(Json, WithWords) {
  const std::string lrc = "[ti:t]\n[00:01]Hi <00:02>there<00:03>\n[00:04]plain";
  ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
  const std::string plain = ztest::result_json();
  EXPECT_EQ(zolrc_result_json_ex(0), plain);
  EXPECT_EQ(zolrc_result_json_ex(0x80000000u), plain);  // reserved bits change nothing
  EXPECT_EQ(std::string(zolrc_result_json_ex(ZOLRC_JSON_WORDS)),
            R"J({"status":0,"line_count":2,"offset_ms":0,"ti":"t","lines":[)J"
            R"J({"start_ms":1000,"end_ms":4000,"text":"Hi <00:02>there<00:03>","plain":"Hi there","words":[)J"
            R"J({"start_ms":1000,"end_ms":2000,"text":"Hi "},{"start_ms":2000,"end_ms":3000,"text":"there"}]},)J"
            R"J({"start_ms":4000,"end_ms":7000,"text":"plain","plain":"plain","words":[]}],)J"
            R"J("warnings":["enhanced: inline <mm:ss> left as literal"]})J");
  // The same NULL rule: a word that is not UTF-8.
  const std::string bad = "[00:01]<00:01>caf\xE9";
  ASSERT_EQ(zolrc_parse(bad.data(), bad.size()), ZOLRC_OK);
  EXPECT_EQ(zolrc_result_json_ex(ZOLRC_JSON_WORDS), nullptr);
}

}  // namespace
