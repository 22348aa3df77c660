// Title tagging: featured-artist extraction and title cleaning.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

std::vector<std::string> artists() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_tag_artist_count(); ++i) out.emplace_back(zolrc_tag_artist(i));
  return out;
}

using Names = std::vector<std::string>;

TEST(Artists, Table) {
  const struct {
    const char *title;
    Names names;
  } cases[] = {
      {"Song (feat. Bob & Alice)", {"Bob", "Alice"}},
      {"Song featuring Bob, Alice/Carol & Dan", {"Bob", "Alice", "Carol", "Dan"}},
      {"Song FEAT. A & B", {"A", "B"}},
      {"Song feat. A feat. B", {"A", "B"}},
      {"Song (feat. Bob) [Remix]", {"Bob"}},
      {"Song feat.  A  B", {"A B"}},
      {"Song feat A&B", {"A&B"}},
      {"A & B feat. C", {"C"}},       // the table's order decides, not the position
      {"Song feat. A ft. B", {"B"}},  // "ft." comes first in the table
      {"Song / Other", {"Other"}},
      {"Song , Bob", {"Bob"}},
      {"Tom & Jerry", {"Jerry"}},
      {"Earth, Wind & Fire", {"Fire"}},  // "Earth," is one token
      {"X feat. & Y", {"", "Y"}},
      {"Song feat. A, & B", {"A", "& B"}},
      {"Song feat. A & & B", {"A", "& B"}},
      {"Song feat. A & &", {"A", "&"}},
      {"Song feat. /", {""}},
      {"Song feat. B &", {"B"}},
      // Joined with single spaces, a name can be longer than its words in the title.
      {"X feat. & ,B", {"", ", B"}},
      {"Song feat. A & /B/C", {"A", "/ B", "C"}},
      {"S feat. &,/,/,/x", {"", ",", ",", ",", "x"}},
      {"Song feat. A, B,", {"A", "B"}},
      {"Song feat.", {}},
      {"Song feat.   ", {}},
      {"Song fEaT A", {}},
      {"Song FEATuring A", {}},
      {"Song Featuring A", {"A"}},
      {"Song feat\tA", {}},  // a tab is no token boundary
      {"Song feat. A\tB", {"A\tB"}},
      {"AC/DC", {}},
      {"Song(feat.Bob)", {}},
      {"", {}},
      {"   ", {}},
      {"()", {}},
      {"Song ft. Caf\xC3\xA9 & \xE6\x9C\x9D", {"Caf\xC3\xA9", "\xE6\x9C\x9D"}},
      // The separator must stand as a whole token: letters inside a word do not count.
      {"Left Behind ft Bob", {"Bob"}},
      {"Gift ft Bob", {"Bob"}},
      {"Lefty ft Bob", {"Bob"}},
      {"Soft/Loud feat. Bob", {"Bob"}},
      // A bracket closes the names; brackets right after the separator are skipped.
      {"Song (feat. A) (Live)", {"A"}},
      {"Song (feat. Someone) [Official Video]", {"Someone"}},
      {"Song (feat. Bob & Alice)", {"Bob", "Alice"}},
      {"Song feat. A (Live)", {"A"}},
      {"Song feat. (A & B) x", {"A", "B"}},
      {"Song [ft. A]", {"A"}},
      {"Song fe(at B (Live)", {"B"}},  // a separator with a bracket inside still separates
      {"Song feat. (Live)", {"Live"}},
      {"Song feat. ()", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(zolrc_tag_parse_title(c.title), ZOLRC_OK);
    EXPECT_EQ(artists(), c.names);
  }
}

TEST(Artists, NullAndIndexes) {
  ASSERT_EQ(zolrc_tag_parse_title("a feat. b"), ZOLRC_OK);
  EXPECT_EQ(zolrc_tag_artist(-1), nullptr);
  EXPECT_EQ(zolrc_tag_artist(1), nullptr);
  EXPECT_STREQ(zolrc_tag_artist(0), "b");
  EXPECT_EQ(zolrc_tag_parse_title(nullptr), ZOLRC_ERR_NULL);
  EXPECT_EQ(zolrc_tag_artist_count(), 0);
  EXPECT_EQ(zolrc_tag_artist(0), nullptr);
}

TEST(Artists, ManyNamesGrowTheList) {
  std::string title = "Song feat.";
  for (int i = 0; i < 40; ++i) title += " n" + std::to_string(i) + " &";
  ASSERT_EQ(zolrc_tag_parse_title(title.c_str()), ZOLRC_OK);
  ASSERT_EQ(zolrc_tag_artist_count(), 40);
  EXPECT_STREQ(zolrc_tag_artist(39), "n39");
}

TEST(CleanTitle, Table) {
  const struct {
    const char *title;
    const char *clean;
  } cases[] = {
      {"03 - Song (feat. X) [Live]", "Song"},
      {"Song [Remix]", "Song"},
      {"Intro: Part 1", "Intro"},
      {"Song {Live}", "Song {Live}"},
      {"Song {feat. Bob}", "Song {"},
      {"Tom & Jerry", "Tom"},
      {"Rock&Roll", "Rock&Roll"},
      {"Song Ft Bob", "Song"},
      {"Left Behind", "Left Behind"},
      {"Song -ft Bob", "Song -"},
      {"Song/feat Bob", "Song/"},
      {"Song_feat Bob", "Song_"},
      {"Featuring X", ""},
      {"Song www.a", "Song"},
      {"Song http://a/b", "Song"},
      {"Song - https://a/b", "Song -"},
      {"www.a Song", ""},
      {"Song (Live) http://a", "Song"},
      // Track numbers: only the first run of digits counts.
      {"01 Title", "Title"},
      {"01. Title", "Title"},
      {"01.Title", "Title"},
      {"01  Title", "Title"},
      {"1 - Title", "Title"},
      {"1. - Title", "Title"},
      {"01 -Title", "Title"},
      {"01-Title", "-Title"},
      {"01 . Title", ". Title"},
      {"1.5 Title", "5 Title"},
      {"2Pac Song", "Pac Song"},
      {"7 Rings", "Rings"},
      {"1999", ""},
      {" 01 Title", "01 Title"},
      {"1.", ""},
      {"01 - ", ""},
      {"01 Feat. X", ""},
      // A featuring word cuts only as a whole word.
      {"Birds of a Feather", "Birds of a Feather"},
      {"Song feature film", "Song feature film"},
      {"Song feat", "Song"},
      {"Song feat. X", "Song"},
      {"Song FEAT. X", "Song"},
      {"Song Featuring X", "Song"},
      {"Song ft", "Song"},
      {"Song ft. X", "Song"},
      {"Song FT. X", "Song"},
      {"Song fEaTuRiNg X", "Song"},
      {"Song featuringX", "Song featuringX"},
      {"Song ft2", "Song ft2"},
      {"Caf\xC3\xA9"
       "ft",
       "Caf\xC3\xA9"},
      {"Aftermath", "Aftermath"},
      {"Defeat", "Defeat"},
      {"Song 2feat", "Song 2feat"},
      // Trimming: spaces and tabs only.
      {"  Song \t", "Song"},
      {"\tSong\r", "Song\r"},
      {"", ""},
      {" \t ", ""},
      {"(x)", ""},
      {"[x]", ""},
      {":x", ""},
      {"feat", ""},
      {"ft", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    const char *got = zolrc_tag_clean_title(c.title);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, c.clean);
    EXPECT_LE(strlen(got), strlen(c.title));
  }
  EXPECT_EQ(zolrc_tag_clean_title(nullptr), nullptr);
}

TEST(TitleLifetimes, ResultsMayBePassedBackIn) {
  // Each function copies its title before releasing its previous result.
  ASSERT_EQ(zolrc_tag_parse_title("a feat. b feat. c"), ZOLRC_OK);
  ASSERT_EQ(zolrc_tag_parse_title(zolrc_tag_artist(1)), ZOLRC_OK);
  EXPECT_EQ(artists(), Names{});
  ASSERT_EQ(zolrc_tag_parse_title("x ft. y & z"), ZOLRC_OK);
  const std::string second = zolrc_tag_artist(1);
  std::string chained = "w ft. " + second;
  ASSERT_EQ(zolrc_tag_parse_title(chained.c_str()), ZOLRC_OK);
  EXPECT_EQ(artists(), Names{"z"});

  const char *clean = zolrc_tag_clean_title("01 Song (Live)");
  EXPECT_STREQ(zolrc_tag_clean_title(clean), "Song");
  EXPECT_STREQ(zolrc_tag_clean_title(zolrc_tag_clean_title("  x  ") + 0), "x");
}

TEST(TitleLifetimes, TitleFunctionsTouchOnlyTheirOwnResult) {
  const char song[] = "[ti:Left ft Right]\n[00:01]Song feat. Bob";
  ASSERT_EQ(zolrc_parse(song, sizeof song - 1), ZOLRC_OK);
  const std::string json = ztest::result_json();
  // A line text and a metadata value are valid titles, and are not released.
  ASSERT_EQ(zolrc_tag_parse_title(zolrc_line_text(0)), ZOLRC_OK);
  EXPECT_STREQ(zolrc_tag_clean_title(zolrc_meta("ti")), "Left");
  EXPECT_EQ(artists(), Names{"Bob"});  // the clean call left the names alone
  // The cleaned title is a valid title too: "Song" has no separator.
  ASSERT_EQ(zolrc_tag_parse_title(zolrc_tag_clean_title("Song feat. A")), ZOLRC_OK);
  EXPECT_EQ(artists(), Names{});
  EXPECT_EQ(ztest::result_json(), json);
  EXPECT_STREQ(zolrc_last_error(), "");

  // One of the previous names is a valid title too, though the call releases it first.
  ASSERT_EQ(zolrc_tag_parse_title("Song (feat. Al & Bo Cy) (Live)"), ZOLRC_OK);
  ASSERT_EQ(artists(), (Names{"Al", "Bo Cy"}));
  ASSERT_EQ(zolrc_tag_parse_title(zolrc_tag_artist(1)), ZOLRC_OK);
  EXPECT_EQ(artists(), Names{});

  // A parse or a clear empties both title results.
  zolrc_tag_parse_title("a & b");
  const char *clean = zolrc_tag_clean_title("x");
  ASSERT_NE(clean, nullptr);
  zolrc_parse(song, sizeof song - 1);
  EXPECT_EQ(zolrc_tag_artist_count(), 0);
  zolrc_tag_parse_title("a & b");
  zolrc_clear();
  EXPECT_EQ(zolrc_tag_artist_count(), 0);
  EXPECT_EQ(zolrc_tag_artist(0), nullptr);
  zolrc_parse(nullptr, 0);
  EXPECT_EQ(zolrc_tag_artist_count(), 0);
}

TEST(TitleLifetimes, ACallersStrtokScanIsUndisturbed) {
  char text[] = "one two three";
  const char *first = strtok(text, " ");
  ASSERT_STREQ(first, "one");
  ASSERT_EQ(zolrc_tag_parse_title("Song feat. A B & C D"), ZOLRC_OK);
  zolrc_tag_clean_title("Song feat. A");
  EXPECT_STREQ(strtok(nullptr, " "), "two");
  EXPECT_STREQ(strtok(nullptr, " "), "three");
}

TEST(TitleHostile, LongSeparatorRuns) {
  // Pathological titles stay correct; their cost is measured in the benchmark.
  std::string amps = "Song feat. a";
  while (amps.size() < (1u << 20)) amps += " & a";
  ASSERT_EQ(zolrc_tag_parse_title(amps.c_str()), ZOLRC_OK);
  EXPECT_EQ(zolrc_tag_artist_count(), static_cast<int32_t>((amps.size() - 11) / 4 + 1));
  std::string commas(1u << 20, ',');
  for (size_t i = 1; i < commas.size(); i += 2) commas[i] = ' ';
  ASSERT_EQ(zolrc_tag_parse_title(commas.c_str()), ZOLRC_OK);
  EXPECT_EQ(zolrc_tag_artist_count(), static_cast<int32_t>(commas.size() / 4));
  std::string brackets = "Song " + std::string(1u << 19, '(') + "ft. Bob" + std::string(1u << 19, ')');
  ASSERT_EQ(zolrc_tag_parse_title(brackets.c_str()), ZOLRC_OK);
  EXPECT_EQ(artists(), Names{"Bob"});
  EXPECT_STREQ(zolrc_tag_clean_title(brackets.c_str()), "Song");
}

}  // namespace
