// Other tags, the text no line holds, and the LRC writer: its format, and
// that what it writes reads back to the same result.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fuzz/check.h"
#include "helpers.h"
#include "zolrc.h"

namespace {

// Checks what a parse keeps besides lines and the four metadata values, then what the writer makes
// of the result. The table tests go from input to expected LRC text through lrc_of; the round-trip
// tests go further, parsing the written text and comparing that result with the first. All of them
// work on the engine's one current result, so a value needed after the next parse or writer call
// has to be copied first. other_tags makes such a copy of the tag list.
std::vector<std::string> other_tags() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) out.emplace_back(zolrc_other_tag(i));
  return out;
}

TEST(OtherTags, KeptInOrderAndDroppedEverywhereElse) {
  const std::string lrc =
      "[length:03:20]\n[TI:t][re:tool]\n[ve:1.0]\n[#:note]\n[]\n[attr3]\n[a\\]b]\n[ti x]\n[offset]\n"
      "[Offset:100]\n[00:01]x\n[ti:second]\n";
  // The same text with the other tags taken out. Its JSON and warnings, including the conflict
  // between 't' and 'second', are the reference that the full text must match exactly.
  const std::string plain = "[TI:t]\n[Offset:100]\n[00:01]x\n[ti:second]\n";
  ASSERT_EQ(zolrc_parse(plain.data(), plain.size()), ZOLRC_OK);
  const std::string json = ztest::result_json();
  const auto warnings = ztest::warnings();

  ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
  EXPECT_EQ(other_tags(), (std::vector<std::string>{"length:03:20", "re:tool", "ve:1.0", "#:note", "", "attr3", "a]b",
                                                    "ti x", "offset"}));
  EXPECT_EQ(zolrc_other_tag(-1), nullptr);
  // Nine tags are kept, so 8 is the last valid index.
  EXPECT_EQ(zolrc_other_tag(9), nullptr);
  EXPECT_EQ(ztest::result_json(), json);  // nothing else sees them
  EXPECT_EQ(ztest::warnings(), warnings);
  zolrc_clear();
  EXPECT_EQ(zolrc_other_tag_count(), 0);
}

// Texts are counted, not tags: in the last case [c][d]3 adds one loss for the two tags that share
// it, giving 3 in all. Text is lost only when its group has no time tag, wherever in the group
// that tag stands.
TEST(OtherTags, TextThatNoLineHolds) {
  const struct {
    const char *lrc;
    int32_t dropped;
  } cases[] = {
      {"[ti:x]words\n[00:01]a", 1},                     // after metadata
      {"[Chorus]la la\n[re:x]\n[00:01]a", 1},           // after an other tag; an empty text is no loss
      {"[ti:x][00:01]kept\n[00:02][re:y]kept too", 0},  // a time tag of the group holds it
      {"[a]1\n[b]2\n[c][d]3\n", 3},
  };
  for (const auto &c : cases) {
    zolrc_parse(c.lrc, strlen(c.lrc));
    EXPECT_EQ(zolrc_dropped_text_count(), c.dropped) << c.lrc;
  }
}

// The marker for a null result keeps it apart from "", which is what the "nothing" case expects
// from empty input.
std::string lrc_of(const std::string &in, uint32_t flags = 0) {
  zolrc_parse(in.data(), in.size());
  const char *out = zolrc_result_lrc(flags);
  return out ? out : "<null>";
}

// A time gets two decimals when it is a multiple of 10 ms and three otherwise, decided for each
// time by itself, so <00:02.50> and <00:03.125> can share a line. An offset is written only when
// some start or stamp would be below 0, and just large enough to lift the lowest to 0. With offset
// 500, a line at 1000 and a stamp at 200 become 500 and -300, so the text gets [offset:300],
// [00:00.80] and <00:00.00>.
TEST(Writer, Format) {
  const struct {
    const char *name;
    std::string in, out;
  } cases[] = {
      {"hundredths", "[00:01.5]a\n[1:02]b", "[00:01.50]a\n[01:02.00]b\n"},
      {"milliseconds", "[00:01.234]a\n[00:02.0005]b", "[00:01.234]a\n[00:02.001]b\n"},
      {"minutes of 100 and more", "[100:00]a\n[12345:59.99]b", "[100:00.00]a\n[12345:59.99]b\n"},
      {"INT32_MAX", "[99999:00]a", "[35791:23.647]a\n"},
      {"escapes in texts", "[00:01]a\\[b]\\\\c\\\nd\\\re", "[00:01.00]a\\[b]\\\\c\\\nd\\\re\n"},
      {"escapes in tags", "[ti:a\\]b\\\\c[d]\n[x\\\ny]\n[00:01]t", "[ti:a\\]b\\\\c[d]\n[x\\\ny]\n[00:01.00]t\n"},
      {"metadata in order, then other tags", "[by:B]\n[x:1]\n[ar:A]\n[#:n]\n[ti:T]\n[al:L]\n[00:01]a",
       "[ti:T]\n[ar:A]\n[al:L]\n[by:B]\n[x:1]\n[#:n]\n[00:01.00]a\n"},
      {"metadata alone", "[ti:]\n[ar:A]", "[ti:]\n[ar:A]\n"},
      {"the offset folded in", "[offset:-100]\n[00:01]a\n[00:00.5]b", "[00:00.60]b\n[00:01.10]a\n"},
      {"negative starts: the smallest offset", "[offset:1500]\n[00:01]a\n[00:03]b",
       "[offset:500]\n[00:00.00]a\n[00:02.00]b\n"},
      {"a group, written line by line", "[00:02][00:01]x\n[00:01]y", "[00:01.00]x\n[00:01.00]y\n[00:02.00]x\n"},
      {"what is not kept", "[ti:a]\n[ti:b]\n[offset:x]\n [bare]\n[00:01]a\n[ti:c]d", "[ti:a]\n[00:01.00]a\n"},
      {"stamps in the form of line times", "[00:01]<00:01>a <00:02.5>b<00:03.125>",
       "[00:01.00]<00:01.00>a <00:02.50>b<00:03.125>\n"},
      {"the offset folded into stamps", "[offset:500]\n[00:10.00]<00:10.00>Hold <00:10.50>on",
       "[00:09.50]<00:09.50>Hold <00:10.00>on\n"},
      {"a stamp below 0 sets the offset", "[offset:500]\n[00:01]lead<00:00.20>a",
       "[offset:300]\n[00:00.80]lead<00:00.00>a\n"},
      {"a closing stamp below 0 too", "[offset:-500]\n[00:10]a<00:00>\n[offset:1000]",
       "[00:10.50]a<00:00.50>\n"},
      {"escapes in word texts, a literal <", "[00:01]a\\[<00:02>b\\\\<x><00:03>c",
       "[00:01.00]a\\[<00:02.00>b\\\\<x><00:03.00>c\n"},
      {"a group shares its stamps", "[00:02][00:01]<00:01>x", "[00:01.00]<00:01.00>x\n[00:02.00]<00:01.00>x\n"},
      {"nothing", "", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(lrc_of(c.in), c.out) << c.name;
}

// Merging must not change the order that a reader gets back. In the second case, [00:10][00:20]a
// would put the later a ahead of b at 20 s, so it keeps its own line; in the third, only equal
// texts stand between the merged tags, so nothing can change places.
TEST(Writer, Merge) {
  const struct {
    const char *name;
    std::string in, out;
  } cases[] = {
      {"a chorus", "[00:10]chorus\n[00:20]x\n[01:20]chorus\n[01:30]x",
       "[00:10.00][01:20.00]chorus\n[00:20.00][01:30.00]x\n"},
      {"a tie with a line between keeps its place", "[00:10]a\n[00:20]b\n[00:20]a",
       "[00:10.00]a\n[00:20.00]b\n[00:20.00]a\n"},
      {"a tie with its own kind merges", "[00:10]a\n[00:20]a\n[00:20]a\n[00:20]b",
       "[00:10.00][00:20.00][00:20.00]a\n[00:20.00]b\n"},
      {"equal texts from different groups", "[00:01]x\n[00:02]x", "[00:01.00][00:02.00]x\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(lrc_of(c.in, ZOLRC_LRC_MERGE), c.out) << c.name;
}

// Reading the written text gives the same result, and writing that the same
// text, for every result with a line or metadata (one without has nothing to
// write, and reads back as empty input).
void expect_round_trip(const std::string &in, uint32_t flags) {
  const int status = zolrc_parse(in.data(), in.size());
  if (zolrc_line_count() == 0 && !zolrc_meta("ti") && !zolrc_meta("ar") && !zolrc_meta("al") && !zolrc_meta("by")) {
    return;
  }
  // Taken before the second parse, which replaces the result being compared.
  const fuzz::Kept before = fuzz::kept(status);
  const char *out = zolrc_result_lrc(flags);
  ASSERT_NE(out, nullptr);
  // A copy, since the text is parsed next and then compared with what a later writer call returns.
  const std::string written = out;
  const int reread = zolrc_parse(written.data(), written.size());
  // The offset is folded in, and the defects are gone: compare what is kept.
  EXPECT_TRUE(fuzz::kept(reread) == before) << written;
  // Inline stamps are still in the written text, so their warning may come back; a warning of
  // another kind would mean that the writer had produced a defect.
  for (const std::string &w : ztest::warnings()) EXPECT_EQ(w.rfind("enhanced:", 0), 0u) << w;
  const char *again = zolrc_result_lrc(flags);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(written, again);
}

// The extremes meet the limits of int32_t: in the second input the tag is capped at INT32_MAX
// before the offset is subtracted, giving a start of 0, beside one of -2147483647. Other inputs
// hold escaped line ends, empty texts, stamps earlier than their line and stamps that fall below
// 0.
TEST(Writer, RoundTrip) {
  const std::string inputs[] = {
      "[ti:Caf\xC3\xA9]\r\n[length:03:20]\r\n[offset:+250]\r\n[00:01.00][00:03.5]Hello\r\n[00:02]W\\\\rld [x]\r\n",
      "[offset:2147483647]\n[00:00]far below\n[99999:00]capped",
      "[offset:-2147483648]\n[00:01]saturated\n[ar:a\\]b]",
      "[00:01]a\\\r\\\nb\n[00:01]\n[00:01.0005]",
      "[offset:-500]\n[00:01]x<00:00.7>a<00:03>\n[00:01][00:05]<00:04.5>b \\<c<00:06>",
      "[offset:500]\n[00:00.40]<00:00.10>a<00:00.05>b\n[00:02]\\[x\\]<00:02.5>y",
  };
  for (const std::string &in : inputs) {
    for (uint32_t flags : {0u, static_cast<uint32_t>(ZOLRC_LRC_MERGE)}) {
      SCOPED_TRACE(in);
      expect_round_trip(in, flags);
    }
  }
}

TEST(Writer, RoundTripOnRealFiles) {
  const std::string dir = std::string(ZOLRC_SOURCE_DIR) + "/../shared/corpus/real";
  DIR *d = opendir(dir.c_str());
  if (!d) GTEST_SKIP() << "no corpus at " << dir;
  int files = 0;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    // The size is tested first because size() - 4 would wrap for a shorter name such as "..".
    if (name.size() < 4 || name.substr(name.size() - 4) != ".lrc") continue;
    std::ifstream f(dir + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << f.rdbuf();
    SCOPED_TRACE(name);
    for (uint32_t flags : {0u, static_cast<uint32_t>(ZOLRC_LRC_MERGE)}) expect_round_trip(bytes.str(), flags);
    ++files;
  }
  // Reached even after a failed round trip: an ASSERT in expect_round_trip returns from that
  // helper alone.
  closedir(d);
  // A folder without .lrc files must fail, not pass with nothing tested.
  EXPECT_GT(files, 0);
}

// The pointer in first is read only before the next writer call, which may replace its text.
// Writing must leave the parsed lines and the JSON as they were.
TEST(Writer, LifetimeAndReplacement) {
  const std::string in = "[00:01]a";
  ASSERT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_OK);
  const char *first = zolrc_result_lrc(0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "[00:01.00]a\n");
  EXPECT_STREQ(zolrc_result_lrc(0x80000000u), "[00:01.00]a\n");  // reserved bits change nothing
  EXPECT_STREQ(zolrc_line_text(0), "a");                         // the rest of the result stays
  EXPECT_EQ(ztest::result_json(), ztest::parse_to_json(in));
}

}  // namespace
