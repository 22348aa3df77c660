// zolrc_detect: which buffers look like LRC, within an 8 KiB window.
#include <gtest/gtest.h>

#include <string>

#include "helpers.h"
#include "zolrc.h"

namespace {

// Checks that LRC detection gives the expected yes or no for short samples, for tags around the
// 8192-byte limit and for buffers that end inside a tag. The tables pass through this helper,
// which hands over the string's own size, so zero bytes inside the UTF-16 samples count as data.
// The last test parses a song first, since it compares the stored result before and after
// detection.
int detect(const std::string &s) { return zolrc_detect(s.data(), s.size()); }

TEST(Detect, Table) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string in;
    int expected;
  } cases[] = {
      {"", 0},
      {"[", 0},
      {"[]", 0},
      {bom, 0},
      {bom + "[0", 0},
      {bom + "[00:01]x", 1},
      // Time tags: digits, ':', digits, an optional fraction, ']'.
      {"[00:00]", 1},
      {"[0:0]", 1},
      {"[1:2.]", 1},
      {"[12:34.567]", 1},
      {"[123:45.6789]", 1},
      {"[99:99]", 1},
      {"[:12]", 0},
      {"[12:]", 0},
      {"[12:34:56]", 0},
      {"[12:34.5x]", 0},
      {"[ 12:34]", 0},
      {"[-1:00]", 0},
      {"[12:34", 0},
      {"[12:34.", 0},
      {"[1:2.3.4]", 0},
      // Metadata tags: five names, ASCII case-insensitive, a ']' before the line ends.
      {"[TI:Song]", 1},
      {"[Offset:+100]", 1},
      {"[by:]", 1},
      {"[ar:A [B] C]", 1},
      {"[aL:x]", 1},
      {"[ar :x]", 0},
      {"[length:03:20]", 0},
      {"[re:editor]", 0},
      {"[ve:1.0]", 0},
      {"[title:x]", 0},
      {"[ti:Song\n]", 0},
      {"[ti:Song\r]", 0},
      {"[ti:Song", 0},
      {"[offset:", 0},
      {"[offse", 0},
      {"[t\xC4\xB1:x]", 0},  // no folding beyond ASCII
      {"text [00:01] more", 1},
      {"[ti:x][00:0", 1},
      {"[ti:a\n[ar:b]", 1},
      // UTF-16 puts a zero byte after every ASCII bracket.
      {std::string("\xFF\xFE[\0"
                   "0\0"
                   "0\0:\0"
                   "0\0"
                   "1\0]\0",
                   16),
       0},
      {std::string("\xFE\xFF\0[\0"
                   "0\0"
                   "0\0:\0"
                   "0\0"
                   "1\0]",
                   16),
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(detect(c.in), c.expected);
  }
  // The length is nonzero so that the null pointer itself has to give 0, not an empty size.
  EXPECT_EQ(zolrc_detect(nullptr, 100), 0);
}

TEST(Detect, LooksOnlyAtTheFirst8192Bytes) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string tag = "[00:01]";
  // The tag is 7 bytes: 8185 spaces put its ']' at offset 8191, the last one inside, and 8186 push
  // it to 8192.
  const struct {
    std::string in;
    int expected;
  } cases[] = {
      {std::string(8192 - tag.size(), ' ') + tag, 1},        // the tag ends at the window's last byte
      {bom + std::string(8192 - tag.size(), ' ') + tag, 1},  // the window starts after the mark
      {std::string(8193 - tag.size(), ' ') + tag, 0},        // its ']' is one byte beyond
      {std::string(8192, ' ') + tag, 0},
      {std::string(8190, ' ') + "[ti:x]", 0},
      {std::string(8185, ' ') + "[ti:x]", 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(detect(c.in), c.expected);
    // Cutting the input to the window must not change the answer. The mark's 3 bytes come on top:
    // 3 + 8185 + 7 = 8195 stays whole, while a cut at 8192 would lose the end of the tag.
    ztest::GuardedBytes guarded(c.in.substr(0, std::min<size_t>(c.in.size(), 8192 + (c.in[0] == '\xEF' ? 3 : 0))));
    EXPECT_EQ(zolrc_detect(guarded.data(), guarded.size()), c.expected);
  }
}

TEST(Detect, ReadsNothingPastTheBuffer) {
  // Each entry stops at a different point of a tag or mark; one stray ']' read after "[00:01"
  // would turn its 0 into 1.
  const char *tails[] = {"[",   "[0",   "[00:",      "[00:01", "[00:01.",      "[00:01.5",
                         "[ti", "[ti:", "[offset:x", "[Ar:x",  "\xEF\xBB\xBF", "\xEF\xBB\xBF[0"};
  for (const char *t : tails) {
    ztest::GuardedBytes guarded(t);
    EXPECT_EQ(zolrc_detect(guarded.data(), guarded.size()), 0) << t;
  }
}

TEST(Detect, TouchesNoState) {
  // Holds both metadata and a timed line, so a loss of either shows in the JSON.
  const char song[] = "[ti:t]\n[00:01]x";
  ASSERT_EQ(zolrc_parse(song, sizeof song - 1), ZOLRC_OK);
  const std::string before = ztest::result_json();
  // One match and one miss, so both outcomes are covered before the comparison.
  EXPECT_EQ(zolrc_detect("[ti:x]", 6), 1);
  EXPECT_EQ(zolrc_detect("nothing", 7), 0);
  EXPECT_EQ(ztest::result_json(), before);
}

}  // namespace
