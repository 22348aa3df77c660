// SRT cues read as main lines with their ends, and written back as cues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

// Gives each line in the store as "start-end text", such as "1000-2500 Hello", so that a test can
// compare a whole parse at once. It reads whatever the latest parse left, so a result needed after
// another parse must be saved first.
std::vector<std::string> lines() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    out.push_back(std::to_string(zolrc_line_start_ms(i)) + "-" + std::to_string(zolrc_line_end_ms(i)) + " " +
                  zolrc_line_text(i));
  }
  return out;
}

// Sends the bytes with their explicit length, so a NUL inside them reaches the parser, and with
// the SRT flag, so the format does not depend on detection.
int parse(const std::string &in) { return zolrc_parse_ex(in.data(), in.size(), ZOLRC_FORMAT_SRT); }

TEST(Srt, Cues) {
  const struct {
    const char *name;
    // A std::string, because the NUL case needs its length of 40: 30 bytes of timing line, then
    // "a\0b\n", " \0x\n" and "c\n". The first text line is cut to "a". The second is cut to one
    // space and adds no text, yet it does not end the cue as a blank line would, since "c" still
    // joins it.
    std::string in;
    std::vector<std::string> lines;
  } cases[] = {
      {"numbered, comma", "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n",
       {"1000-2500 Hello", "3000-4000 World"}},
      {"a dot for the comma, and positions after the end time", "00:00:01.250 --> 00:00:02.000 X1:40 Y1:50\nx\n",
       {"1250-2000 x"}},
      {"no index, and hours of any width", "123:00:00,001 --> 123:00:01,000\nlate\n", {"442800001-442801000 late"}},
      {"text lines joined, tags kept", "1\n00:00:01,000 --> 00:00:02,000\n<i>one</i>\ntwo\n", {"1000-2000 <i>one</i>\ntwo"}},
      {"a blank line of spaces ends a cue", "00:00:01,000 --> 00:00:02,000\na\n \t\n00:00:03,000 --> 00:00:04,000\nb",
       {"1000-2000 a", "3000-4000 b"}},
      {"CR LF, CR and a byte-order mark",
       "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r00:00:03,000 --> 00:00:04,000\rb\r",
       {"1000-2000 a", "3000-4000 b"}},
      {"no trailing blank line", "00:00:01,000 --> 00:00:02,000\nend", {"1000-2000 end"}},
      {"an empty cue", "00:00:01,000 --> 00:00:02,000\n\n00:00:03,000 --> 00:00:04,000\nb",
       {"1000-2000 ", "3000-4000 b"}},
      {"cues in order of start; an end before its start is its start",
       "00:00:05,000 --> 00:00:06,000\nlate\n\n00:00:02,000 --> 00:00:01,000\nearly\n",
       {"2000-2000 early", "5000-6000 late"}},
      {"a digits-only text line is text", "00:00:01,000 --> 00:00:02,000\n42\n", {"1000-2000 42"}},
      {"a NUL ends its line's text", std::string("00:00:01,000 --> 00:00:02,000\na\0b\n \0x\nc\n", 40),
       {"1000-2000 a\nc"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.in), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(lines(), c.lines);
    // None of these oddities warns, not even an empty cue or an end before its start.
    EXPECT_TRUE(ztest::warnings().empty());
    for (int32_t i = 0; i < zolrc_line_count(); ++i) {
      // SRT gives neither roles nor words: a line is main and wordless even where its text keeps
      // tags such as <i>.
      EXPECT_EQ(zolrc_line_role(i), ZOLRC_ROLE_MAIN);
      EXPECT_EQ(zolrc_line_word_count(i), 0);
    }
  }
}

// One good cue is enough for the parse to succeed; each bad one costs a warning and its text. The
// second cue has a one-digit minute, the third only two digits of milliseconds.
TEST(Srt, BadCuesAndNone) {
  const std::string in =
      "1\n00:00:01,000 --> 00:00:02,000\nkept\n\n2\n00:0:03,000 --> 00:00:04,000\nskipped\n\n3\n00:00:05,00 --> "
      "00:00:06,000\nskipped too\n\n4\n";
  ASSERT_EQ(parse(in), ZOLRC_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1000-2000 kept"}));
  // A malformed timing is reported at its own line (6 and 10), not at the cue number above it. The
  // last number has nothing after it, so its own line, 13, is named.
  EXPECT_EQ(ztest::warnings(), (std::vector<std::string>{"srt: cue skipped, no timing at line 6",
                                                         "srt: cue skipped, no timing at line 10",
                                                         "srt: no timing line after the cue number at line 13"}));
  // A byte-order mark alone is input without a cue, hence invalid and not empty.
  for (const char *none : {"\xEF\xBB\xBF", "just text\n", "1\n2\n"}) {
    SCOPED_TRACE(none);
    EXPECT_EQ(parse(none), ZOLRC_ERR_INVALID);
    EXPECT_STREQ(zolrc_last_error(), "no SRT cue found");
    EXPECT_EQ(zolrc_line_count(), 0);
  }
  EXPECT_EQ(parse(""), ZOLRC_ERR_EMPTY);  // no bytes: as for every parse
  EXPECT_STREQ(zolrc_last_error(), "empty input");
  // Without the format flag the bytes are LRC, as ever.
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nx\n";
  EXPECT_EQ(zolrc_parse_ex(srt.data(), srt.size(), 0), ZOLRC_ERR_INVALID);
}

TEST(Srt, WriteBack) {
  const std::string in =
      "1\r\n00:00:01,000 --> 00:00:02,500\r\n<i>Hello</i>\r\nworld\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nx\r\n";
  ASSERT_EQ(parse(in), ZOLRC_OK);
  const std::string out = zolrc_result_srt(0);
  EXPECT_EQ(out, "1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i>\nworld\n\n2\n00:00:03,000 --> 00:00:04,000\nx\n\n");
  // Saved before the next parse replaces the store.
  const std::vector<std::string> read = lines();
  ASSERT_EQ(parse(out), ZOLRC_OK);
  EXPECT_EQ(lines(), read);
  // Writing is stable: CR LF became LF in the first output, and a second round changes nothing
  // more.
  EXPECT_EQ(zolrc_result_srt(0), out);
  // From LRC with roles: translations join their line's cue, background lines and words do not;
  // ends come from the rule; blank-only text lines are left out.
  const char lrc[] = "[00:01.00]<00:01.00>a <00:01.50>b\n[bg:(x)]\n[00:01.00]A\n[00:04.00]c\\\n \\\nd\n";
  ASSERT_EQ(zolrc_parse_ex(lrc, sizeof lrc - 1, ZOLRC_PARSE_ROLES), ZOLRC_OK);
  // The first cue ends at 4000, the next later start, not at A's equal start of 1000. The last has
  // no successor and gets 4000 + 3000 = 7000.
  EXPECT_STREQ(zolrc_result_srt(0),
               "1\n00:00:01,000 --> 00:00:04,000\na b\nA\n\n2\n00:00:04,000 --> 00:00:07,000\nc\nd\n\n");
  // SRT has no time before 0: such a start, and such an end, is written as 0.
  const char early[] = "[offset:2000]\n[00:01.00]x\n[00:01.50]y\n[00:03.00]z\n";
  ASSERT_EQ(zolrc_parse(early, sizeof early - 1), ZOLRC_OK);
  // The offset is subtracted, 1000 - 2000 = -1000, and the store keeps the negative start; only
  // the writer raises it to 0. The first cue's end, 1500 - 2000 = -500, becomes 0 as well, which
  // leaves that cue with no length.
  ASSERT_EQ(zolrc_line_start_ms(0), -1000);
  EXPECT_STREQ(zolrc_result_srt(0),
               "1\n00:00:00,000 --> 00:00:00,000\nx\n\n2\n00:00:00,000 --> 00:00:01,000\ny\n\n"
               "3\n00:00:01,000 --> 00:00:04,000\nz\n\n");
}

// What detection takes for SRT reads as SRT: blanks around the cue number and
// the timing line, as files made by hand have them.
TEST(Srt, WhatDetectionTakesReads) {
  for (const std::string in : {"1 \n00:00:01,000 --> 00:00:02,000\nA\n", " 1\t\n00:00:01,000 --> 00:00:02,000\nA\n",
                               "\r\n \r\n  12 \r\n 00:00:01,000  -->  00:00:02,000 \r\nA\r\n",
                               "\t00:00:01,000 --> 00:00:02,000\nA"}) {
    SCOPED_TRACE(in);
    // Detection and the parser must agree on the same bytes, or input announced as SRT would then
    // fail to parse as SRT.
    EXPECT_EQ(zolrc_detect_format(in.data(), in.size()), static_cast<int>(ZOLRC_FORMAT_SRT));
    EXPECT_EQ(parse(in), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(lines(), (std::vector<std::string>{"1000-2000 A"}));
    EXPECT_TRUE(ztest::warnings().empty());
  }
  // A later cue's number may have them too; digits among other text are no number.
  ASSERT_EQ(parse("1\n00:00:01,000 --> 00:00:02,000\nA\n\n 2 \n00:00:03,000 --> 00:00:04,000\nB\n\n"
                  "3 x\n00:00:05,000 --> 00:00:06,000\nC\n"),
            ZOLRC_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1000-2000 A", "3000-4000 B"}));
  EXPECT_EQ(ztest::warnings(), (std::vector<std::string>{"srt: cue skipped, no timing at line 9"}));
}

}  // namespace
