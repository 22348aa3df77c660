// The roles reading: voice prefixes, background lines, translations by time
// and by tag, their order and ends; the roles writer and JSON members; and
// that without the flag nothing changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

const char *const kRole[] = {"M", "B", "T", "R"};

// Each line as "start end role parent voice lang plain", "-" for what is not set.
std::vector<std::string> lines() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    const char *voice = zolrc_line_voice(i), *lang = zolrc_line_lang(i);
    out.push_back(std::to_string(zolrc_line_start_ms(i)) + " " + std::to_string(zolrc_line_end_ms(i)) + " " +
                  kRole[zolrc_line_role(i)] + " " + std::to_string(zolrc_line_parent(i)) + " " +
                  (voice ? voice : "-") + " " + (lang ? lang : "-") + " " + zolrc_line_plain_text(i));
  }
  return out;
}

std::vector<std::string> roles_lines(const std::string &in) {
  EXPECT_EQ(zolrc_parse_ex(in.data(), in.size(), ZOLRC_PARSE_ROLES), ZOLRC_OK) << in;
  return lines();
}

std::vector<std::string> voices() {
  std::vector<std::string> out;
  for (int32_t k = 0; k < zolrc_voice_count(); ++k) out.emplace_back(zolrc_voice_id(k));
  return out;
}

std::vector<std::string> other_tags() {
  std::vector<std::string> out;
  for (int32_t k = 0; k < zolrc_other_tag_count(); ++k) out.emplace_back(zolrc_other_tag(k));
  return out;
}

struct Case {
  const char *in;
  std::vector<std::string> lines;
};

void check_cases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(roles_lines(c.in), c.lines);
  }
}

TEST(Roles, VoicePrefixes) {
  check_cases({
      {"[00:01.00]v1: x", {"1000 4000 M -1 v1 - x"}},
      {"[00:01.00]V12: x", {"1000 4000 M -1 v12 - x"}},
      {"[00:01.00]v007:\tx", {"1000 4000 M -1 v007 - x"}},  // digits as written
      {"[00:01.00]v1:x", {"1000 4000 M -1 v1 - x"}},
      {"[00:01.00]v1:  x", {"1000 4000 M -1 v1 -  x"}},  // one blank only leaves
      {"[00:01.00]v1:", {"1000 4000 M -1 v1 - "}},
      {"[00:01.00]v12345: x", {"1000 4000 M -1 - - v12345: x"}},  // five digits: no prefix
      {"[00:01.00]v: x", {"1000 4000 M -1 - - v: x"}},
      {"[00:01.00]va: x", {"1000 4000 M -1 - - va: x"}},
      {"[00:01.00] v1: x", {"1000 4000 M -1 - -  v1: x"}},
      {"[00:01.00]v1 : x", {"1000 4000 M -1 - - v1 : x"}},
      // Words are cut from what the prefix leaves; every tag of a group gets the voice.
      {"[00:01.00][00:05.00]v2: <00:01.50>a <00:02.00>b",
       {"1000 5000 M -1 v2 - a b", "5000 8000 M -1 v2 - a b"}},
  });
  const std::string lead = "[00:01.00]v1: lead <00:01.50>word";
  roles_lines(lead);
  ASSERT_EQ(zolrc_line_word_count(0), 2);
  EXPECT_STREQ(zolrc_line_word_text(0, 0), "lead ");
  EXPECT_EQ(zolrc_line_word_start_ms(0, 0), 1000);
  // Voices in order of first use in the input, not of time; each once.
  roles_lines("[00:05.00]v2: a\n[00:01.00]V1: b\n[00:06.00]v2: c\n[00:07.00]v02: d");
  EXPECT_EQ(voices(), (std::vector<std::string>{"v2", "v1", "v02"}));
  EXPECT_EQ(zolrc_voice_name(0), nullptr);
  EXPECT_EQ(zolrc_voice_type(0), nullptr);
  EXPECT_EQ(zolrc_voice_id(3), nullptr);
  EXPECT_EQ(zolrc_voice_id(-1), nullptr);
}

TEST(Roles, BackgroundLines) {
  check_cases({
      // With stamps: from the first stamp to the closing one.
      {"[00:10.00]a\n[bg: <00:10.40>(paper <00:10.90>moons)<00:11.40> ]\n[00:12.00]b",
       {"10000 12000 M -1 - - a", "10400 11400 B 0 - - (paper moons)", "12000 15000 M -1 - - b"}},
      // Without stamps: with its parent; text before the first stamp starts there too.
      {"[00:10.00]a\n[bg:(ooh)]\n[00:12.00]b",
       {"10000 12000 M -1 - - a", "10000 12000 B 0 - - (ooh)", "12000 15000 M -1 - - b"}},
      {"[00:10.00]a\n[BG:oh <00:11.00>yeah]", {"10000 13000 M -1 - - a", "11000 13000 B 0 - - oh yeah"}},
      {"[00:10.00]a\n[bg:]", {"10000 13000 M -1 - - a", "10000 13000 B 0 - - "}},
      // A closing stamp before the first ends the line at its start.
      {"[00:10.00]a\n[bg:<00:12.00>x<00:11.00>]", {"10000 13000 M -1 - - a", "12000 12000 B 0 - - x"}},
      // After a group of several times: the latest start at or before the first stamp...
      {"[00:10.00][00:20.00]a\n[bg:<00:21.00>b]",
       {"10000 20000 M -1 - - a", "20000 23000 M -1 - - a", "21000 23000 B 1 - - b"}},
      // ...else, and without stamps, the group's first time tag (here the later one).
      {"[00:20.00][00:10.00]a\n[bg:<00:05.00>b]",
       {"10000 20000 M -1 - - a", "20000 23000 M -1 - - a", "5000 23000 B 1 - - b"}},
      {"[00:20.00][00:10.00]a\n[bg:b]",
       {"10000 20000 M -1 - - a", "20000 23000 M -1 - - a", "20000 23000 B 1 - - b"}},
      // Ties go to the earlier tag (empty lines at one start are both main).
      {"[00:10.00]a\n[00:20.00][00:20.00]\n[bg:<00:25.00>b]",
       {"10000 20000 M -1 - - a", "20000 23000 M -1 - - ", "25000 25000 B 1 - - b", "20000 23000 M -1 - - "}},
      // With a voice of its own.
      {"[00:10.00]v1: a\n[bg: v2: (b)]", {"10000 13000 M -1 v1 - a", "10000 13000 B 0 v2 - (b)"}},
      // Its own group does not count: the group before it does.
      {"[00:10.00]a\n[00:20.00][bg:x]b",
       {"10000 20000 M -1 - - a", "10000 20000 B 0 - - x", "20000 23000 M -1 - - b"}},
      // A translation before it stands for its main line.
      {"[00:10.00]a\n[00:10.00]b\n[bg:c]", {"10000 13000 M -1 - - a", "10000 13000 T 0 - - b", "10000 13000 B 0 - - c"}},
      // Translations by tag are looked at with the starts they take: 20.50 is
      // 20.00 by then, the latest at or before 20.20, so the chorus there.
      {"[00:10.00]Chorus\n[00:20.00]Chorus\n[00:10.50][00:20.50][tr:de]Refrain\n[bg:<00:20.20>ooh]",
       {"10000 20000 M -1 - - Chorus", "10000 20000 T 0 - de Refrain", "20000 23000 M -1 - - Chorus",
        "20000 23000 T 2 - de Refrain", "20200 23000 B 2 - - ooh"}},
  });
  // [bg] is no bg tag; a bg tag before any time tag stays a tag, with a warning.
  roles_lines("[bg:early]\n[00:10.00]a\n[bg]\n");
  EXPECT_EQ(lines(), (std::vector<std::string>{"10000 13000 M -1 - - a"}));
  EXPECT_EQ(other_tags(), (std::vector<std::string>{"bg:early", "bg"}));
  EXPECT_EQ(ztest::warnings(),
            (std::vector<std::string>{"roles: [bg:early] has no timed line before it; kept as a tag"}));
  // A group of only a bg tag still loses its text, as without the flag.
  roles_lines("[00:10.00]a\n[bg:x]lost\n");
  EXPECT_EQ(zolrc_dropped_text_count(), 1);
}

TEST(Roles, TranslationsByTime) {
  check_cases({
      {"[00:10.00]a\n[00:10.00]b\n[00:10.00]c\n[00:15.00]d",
       {"10000 15000 M -1 - - a", "10000 15000 T 0 - - b", "10000 15000 T 0 - - c", "15000 18000 M -1 - - d"}},
      // An empty main line takes no translation.
      {"[00:10.00]\n[00:10.00]b", {"10000 13000 M -1 - - ", "10000 13000 M -1 - - b"}},
      {"[00:10.00]<00:10.00><00:11.00>\n[00:10.00]b",
       {"10000 13000 M -1 - - ", "10000 13000 M -1 - - b"}},
      // A duet at one start: two voices are two main lines.
      {"[00:12.00]v1: a\n[00:12.00]v2: b", {"12000 15000 M -1 v1 - a", "12000 15000 M -1 v2 - b"}},
      {"[00:12.00]v1: a\n[00:12.00]v1: a2", {"12000 15000 M -1 v1 - a", "12000 15000 T 0 v1 - a2"}},
      // The voice is compared with the line right before it.
      {"[00:12.00]v1: a\n[00:12.00]t\n[00:12.00]v1: b",
       {"12000 15000 M -1 v1 - a", "12000 15000 T 0 - - t", "12000 15000 M -1 v1 - b"}},
      {"[00:12.00]v1: a\n[00:12.00]v2: b\n[00:12.00]bt",
       {"12000 15000 M -1 v1 - a", "12000 15000 M -1 v2 - b", "12000 15000 T 1 - - bt"}},
      // Sorted order, not input order.
      {"[00:20.00]x\n[00:10.00]a\n[00:10.00]b",
       {"10000 20000 M -1 - - a", "10000 20000 T 0 - - b", "20000 23000 M -1 - - x"}},
  });
}

// A line that rule 3 would make a translation is a background line when its
// text is in brackets and the groups of time tags before and after it in the
// input are not.
TEST(Roles, BracketedLinesAtOneStart) {
  check_cases({
      {"[00:10.00]a\n[00:10.00](ooh)\n[00:12.00]b",
       {"10000 12000 M -1 - - a", "10000 12000 B 0 - - (ooh)", "12000 15000 M -1 - - b"}},
      {"[00:10.00]a\n[00:10.00]\xEF\xBC\x88ooh\xEF\xBC\x89",
       {"10000 13000 M -1 - - a", "10000 13000 B 0 - - \xEF\xBC\x88ooh\xEF\xBC\x89"}},
      {"[00:10.00]a\n[00:10.00]\t(ooh) ", {"10000 13000 M -1 - - a", "10000 13000 B 0 - - \t(ooh) "}},
      {"[00:10.00]a\n[00:10.00](ooh", {"10000 13000 M -1 - - a", "10000 13000 T 0 - - (ooh"}},
      {"[00:10.00]a\n[00:10.00]()", {"10000 13000 M -1 - - a", "10000 13000 B 0 - - ()"}},
      {"[00:10.00]a\n[00:10.00](", {"10000 13000 M -1 - - a", "10000 13000 T 0 - - ("}},
      // A bracketed group next to it in the input: a translation, also when
      // they are far apart in time (translations in brackets after the lyrics).
      {"[00:10.00]a\n[00:10.00](x)\n[00:12.00](y)",
       {"10000 12000 M -1 - - a", "10000 12000 T 0 - - (x)", "12000 15000 M -1 - - (y)"}},
      {"[00:10.00]a\n[00:12.00]b\n[00:10.00](ta)\n[00:12.00](tb)",
       {"10000 12000 M -1 - - a", "10000 12000 T 0 - - (ta)", "12000 15000 M -1 - - b",
        "12000 15000 T 2 - - (tb)"}},
      // Groups with a tr tag are not next to it; neither are [bg:] tags.
      {"[00:10.00]a\n[00:10.00][tr:de](de)\n[00:10.00](ooh)\n[bg:(x)]",
       {"10000 13000 M -1 - - a", "10000 13000 T 0 - de (de)", "10000 13000 B 0 - - (ooh)",
        "10000 13000 B 0 - - (x)"}},
      // Only what rule 3 makes a translation: not a later start, an empty main
      // line, another voice.
      {"[00:10.00]a\n[00:11.00](ooh)", {"10000 11000 M -1 - - a", "11000 14000 M -1 - - (ooh)"}},
      {"[00:10.00]\n[00:10.00](ooh)", {"10000 13000 M -1 - - ", "10000 13000 M -1 - - (ooh)"}},
      {"[00:10.00]v1: a\n[00:10.00]v2: (ooh)", {"10000 13000 M -1 v1 - a", "10000 13000 M -1 v2 - (ooh)"}},
      {"[00:10.00]v1: a\n[00:10.00]v1: (ooh)", {"10000 13000 M -1 v1 - a", "10000 13000 B 0 v1 - (ooh)"}},
      // It is no line before the next in the comparison of voices.
      {"[00:10.00]v2: a\n[00:10.00](ooh)\n[00:10.00]v2: hola",
       {"10000 13000 M -1 v2 - a", "10000 13000 T 0 v2 - hola", "10000 13000 B 0 - - (ooh)"}},
      // Timed as a [bg:] line: from its first stamp, text before it too, to
      // its closing one, else with its parent.
      {"[00:10.00]<00:10.00>a<00:11.00>\n[00:10.00]<00:10.50>(ooh)<00:11.50>\n[00:14.00]b",
       {"10000 14000 M -1 - - a", "10500 11500 B 0 - - (ooh)", "14000 17000 M -1 - - b"}},
      {"[00:10.00]a\n[00:10.00](oh <00:10.50>yeah)\n[00:14.00]b",
       {"10000 14000 M -1 - - a", "10500 14000 B 0 - - (oh yeah)", "14000 17000 M -1 - - b"}},
      // A group of several times: at each time as rule 3 reads it there.
      {"[00:10.00]a\n[00:20.00]b\n[00:10.00][00:30.00](ooh)",
       {"10000 20000 M -1 - - a", "10000 20000 B 0 - - (ooh)", "20000 30000 M -1 - - b",
        "30000 33000 M -1 - - (ooh)"}},
      // A [bg:] tag after it goes with its main line.
      {"[00:10.00]a\n[00:10.00](ooh)\n[bg:x]",
       {"10000 13000 M -1 - - a", "10000 13000 B 0 - - (ooh)", "10000 13000 B 0 - - x"}},
  });
  const std::string lead = "[00:10.00]a\n[00:10.00](oh <00:10.50>yeah)";
  roles_lines(lead);
  ASSERT_EQ(zolrc_line_word_count(1), 2);
  EXPECT_EQ(zolrc_line_word_start_ms(1, 0), 10500);
  EXPECT_EQ(zolrc_line_at(10600), 0);
}

TEST(Roles, TranslationsByTag) {
  check_cases({
      {"[00:12.00]a\n[00:12.00][tr:de]b", {"12000 15000 M -1 - - a", "12000 15000 T 0 - de b"}},
      {"[00:12.00]a\n[TR: de ][00:12.00]b", {"12000 15000 M -1 - - a", "12000 15000 T 0 - de b"}},
      {"[00:12.00]a\n[00:12.00][tr:]b", {"12000 15000 M -1 - - a", "12000 15000 T 0 - - b"}},
      // The main line of the same start after it, when none comes before.
      {"[00:12.00][tr:de]b\n[00:12.00]a", {"12000 15000 M -1 - - a", "12000 15000 T 0 - de b"}},
      // Else the nearest that starts earlier, whose start it takes.
      {"[00:10.00]a\n[00:10.00]v2: c\n[00:11.00][tr:de]b\n[00:20.00]d",
       {"10000 20000 M -1 - - a", "10000 20000 M -1 v2 - c", "10000 20000 T 1 - de b", "20000 23000 M -1 - - d"}},
      // An empty main line takes it too.
      {"[00:12.00]\n[00:12.00][tr:de]b", {"12000 15000 M -1 - - ", "12000 15000 T 0 - de b"}},
      // Nothing to go with: a main line without a language.
      {"[00:11.00][tr:de]b\n[00:12.00]a", {"11000 12000 M -1 - - b", "12000 15000 M -1 - - a"}},
      // Lines by tag are left out of the translation by time: c follows a.
      {"[00:12.00]a\n[00:12.00][tr:de]b\n[00:12.00]c",
       {"12000 15000 M -1 - - a", "12000 15000 T 0 - de b", "12000 15000 T 0 - - c"}},
  });
  // The group's first tr tag is read; a later one, and one in a group without
  // a time tag, stay tags.
  roles_lines("[tr:en]x\n[00:12.00]a\n[00:12.00][tr:de][tr:fr]b");
  EXPECT_EQ(lines(), (std::vector<std::string>{"12000 15000 M -1 - - a", "12000 15000 T 0 - de b"}));
  EXPECT_EQ(other_tags(), (std::vector<std::string>{"tr:en", "tr:fr"}));
}

TEST(Roles, OrderEndsAndLookup) {
  // Translations, then background lines, each in input order, after their main line.
  roles_lines("[00:10.00]a\n[bg:x]\n[00:10.00][tr:de]b\n[bg:y]\n[00:10.00]c\n[00:14.00]d\n[bg:<00:12.00>z]");
  EXPECT_EQ(lines(), (std::vector<std::string>{"10000 14000 M -1 - - a", "10000 14000 T 0 - de b",
                                               "10000 14000 T 0 - - c", "10000 14000 B 0 - - x",
                                               "10000 14000 B 0 - - y", "14000 17000 M -1 - - d",
                                               "12000 17000 B 5 - - z"}));
  // zolrc_line_at sees main lines only: z starts at 12 s but belongs to d.
  EXPECT_EQ(zolrc_line_at(9999), -1);
  EXPECT_EQ(zolrc_line_at(10000), 0);
  EXPECT_EQ(zolrc_line_at(12500), 0);
  EXPECT_EQ(zolrc_line_at(14000), 5);
  EXPECT_EQ(zolrc_line_at(INT32_MAX), 5);
  // A background line that starts after its parent, before the next main line.
  roles_lines("[00:10.00]a\n[bg:<00:12.00>x]\n[00:14.00]b");
  EXPECT_EQ(zolrc_line_at(12500), 0);
  EXPECT_EQ(zolrc_line_at(14000), 2);
  // Duet lines at one start: the first of them.
  roles_lines("[00:12.00]v1: a\n[00:12.00]v2: b");
  EXPECT_EQ(zolrc_line_at(12000), 0);
  // Invalid indices.
  for (int32_t i : {-1, 2, INT32_MAX}) {
    EXPECT_EQ(zolrc_line_role(i), -1);
    EXPECT_EQ(zolrc_line_parent(i), -1);
    EXPECT_EQ(zolrc_line_voice(i), nullptr);
    EXPECT_EQ(zolrc_line_lang(i), nullptr);
  }
}

// The offset moves stamps and starts alike; words of a background line end
// at its closing stamp.
TEST(Roles, OffsetAndWords) {
  roles_lines("[offset:500]\n[00:10.00]a\n[bg:<00:10.50>x <00:11.00>y<00:11.50>]");
  EXPECT_EQ(lines(), (std::vector<std::string>{"9500 12500 M -1 - - a", "10000 11000 B 0 - - x y"}));
  ASSERT_EQ(zolrc_line_word_count(1), 2);
  EXPECT_EQ(zolrc_line_word_end_ms(1, 1), 11000);
  EXPECT_EQ(zolrc_word_at(1, 10600), 1);
}

const char kExample[] =
    "[00:10.00]v1: <00:10.00>Paper <00:10.50>moons<00:11.20>\n"
    "[bg: <00:10.40>(paper <00:10.90>moons)<00:11.40>]\n"
    "[00:10.00]Lunas de papel\n"
    "[00:12.00]v2: Glass stars\n"
    "[00:12.00][tr:de]Gl\xC3\xA4serne Sterne\n";

// Without the flag the roles conventions are ordinary text and tags.
TEST(Roles, FlagsZeroAreTheDefaultReading) {
  for (const char *in : {kExample, "[00:10.00]a\n[bg:x]\n[00:10.00][tr:de]b\n[00:10]v1: c"}) {
    zolrc_parse(in, strlen(in));
    const std::string plain = ztest::result_json();
    const std::string lrc = zolrc_result_lrc(ZOLRC_LRC_ROLES);
    const std::vector<std::string> plain_lines = lines();
    for (uint32_t flags : {0u, static_cast<uint32_t>(ZOLRC_PARSE_LENIENT)}) {
      zolrc_parse_ex(in, strlen(in), flags | ZOLRC_PARSE_ROLES);
      zolrc_parse_ex(in, strlen(in), flags);
      if (flags == 0) {
        EXPECT_EQ(ztest::result_json(), plain);
      }
      EXPECT_EQ(zolrc_voice_count(), 0);
      for (int32_t i = 0; i < zolrc_line_count(); ++i) {
        EXPECT_EQ(zolrc_line_role(i), ZOLRC_ROLE_MAIN);
        EXPECT_EQ(zolrc_line_parent(i), -1);
      }
    }
    zolrc_parse(in, strlen(in));
    EXPECT_EQ(lines(), plain_lines);
    // Roles written from a result without them: as without the flag.
    EXPECT_EQ(lrc, zolrc_result_lrc(0));
  }
}

TEST(Roles, Json) {
  roles_lines(kExample);
  EXPECT_EQ(std::string(zolrc_result_json_ex(ZOLRC_JSON_ROLES)),
            "{\"status\":0,\"line_count\":5,\"offset_ms\":0,\"voices\":[{\"id\":\"v1\"},{\"id\":\"v2\"}],\"lines\":["
            "{\"start_ms\":10000,\"end_ms\":12000,\"text\":\"<00:10.00>Paper <00:10.50>moons<00:11.20>\",\"role\":"
            "\"main\",\"parent\":-1,\"voice\":\"v1\"},"
            "{\"start_ms\":10000,\"end_ms\":12000,\"text\":\"Lunas de papel\",\"role\":\"translation\",\"parent\":0},"
            "{\"start_ms\":10400,\"end_ms\":11400,\"text\":\"<00:10.40>(paper <00:10.90>moons)<00:11.40>\",\"role\":"
            "\"background\",\"parent\":0},"
            "{\"start_ms\":12000,\"end_ms\":15000,\"text\":\"Glass stars\",\"role\":\"main\",\"parent\":-1,\"voice\":"
            "\"v2\"},"
            "{\"start_ms\":12000,\"end_ms\":15000,\"text\":\"Gl\xC3\xA4serne Sterne\",\"role\":\"translation\","
            "\"parent\":3,\"lang\":\"de\"}],"
            "\"warnings\":[\"enhanced: inline <mm:ss> left as literal\"]}");
  // With words: role members come after them.
  const std::string both = zolrc_result_json_ex(ZOLRC_JSON_ROLES | ZOLRC_JSON_WORDS);
  EXPECT_NE(both.find("\"text\":\"moons\"}],\"role\":\"main\",\"parent\":-1,\"voice\":\"v1\"}"), std::string::npos) << both;
  // Without voices, no "voices" member; without the flag, none of it.
  roles_lines("[00:01.00]a\n[00:01.00]b");
  EXPECT_EQ(std::string(zolrc_result_json_ex(ZOLRC_JSON_ROLES)),
            "{\"status\":0,\"line_count\":2,\"offset_ms\":0,\"lines\":["
            "{\"start_ms\":1000,\"end_ms\":4000,\"text\":\"a\",\"role\":\"main\",\"parent\":-1},"
            "{\"start_ms\":1000,\"end_ms\":4000,\"text\":\"b\",\"role\":\"translation\",\"parent\":0}],"
            "\"warnings\":[]}");
  EXPECT_EQ(std::string(zolrc_result_json_ex(0)), ztest::result_json());
}

// Written with ZOLRC_LRC_ROLES, read back with ZOLRC_PARSE_ROLES: the same
// lines and voices, and the same text when written again.
TEST(Roles, WriteBack) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      // A background line right after its parent's line, before the translations.
      {kExample,
       "[00:10.00]v1: <00:10.00>Paper <00:10.50>moons<00:11.20>\n[bg:<00:10.40>(paper <00:10.90>moons)<00:11.40>]\n"
       "[00:10.00]Lunas de papel\n[00:12.00]v2: Glass stars\n[00:12.00][tr:de]Gl\xC3\xA4serne Sterne\n"},
      {"[00:10.00]v1: Hi\n[00:10.00]Hallo\n[bg:ooh]\n[bg:aah]\n[00:10.00][tr:fr]Salut",
       "[00:10.00]v1: Hi\n[bg:ooh]\n[bg:aah]\n[00:10.00]Hallo\n[00:10.00][tr:fr]Salut\n"},
      // Escapes as tags have them inside [bg:], as texts have them elsewhere.
      {"[00:10.00]v1: a\\[1\\]\n[bg:v2: x\\]y[z]\n[00:10.00][tr:d\\]e]b",
       "[00:10.00]v1: a\\[1]\n[bg:v2: x\\]y[z]\n[00:10.00][tr:d\\]e]b\n"},
      // The offset folded into times and stamps; a translation at its parent's time.
      {"[offset:500]\n[00:10.00]a\n[bg:<00:10.50>x<00:11.00>]\n[00:10.70][tr:de]b",
       "[00:09.50]a\n[bg:<00:10.00>x<00:10.50>]\n[00:09.50][tr:de]b\n"},
      // A group of translations at two mains, a background line of the later.
      {"[00:10.00]Chorus\n[00:20.00]Chorus\n[00:10.50][00:20.50][tr:de]Refrain\n[bg:<00:20.20>ooh]",
       "[00:10.00]Chorus\n[00:10.00][tr:de]Refrain\n[00:20.00]Chorus\n[bg:<00:20.20>ooh]\n[00:20.00][tr:de]Refrain\n"},
      // Negative times: an offset comes along, as without roles.
      {"[offset:20000]\n[00:10.00]v1: a", "[offset:10000]\n[00:00.00]v1: a\n"},
      // Merging is off once roles are written.
      {"[00:10.00]v1: a\n[00:20.00]v1: a", "[00:10.00]v1: a\n[00:20.00]v1: a\n"},
      // A background line of the bracket rule as it came, where reading that
      // back gives it again: the first of its line's, its line not in
      // brackets, nor the next line written with a time; else as [bg:].
      {"[00:10.00]a\n[00:10.00](ooh)\n[00:12.00]b", "[00:10.00]a\n[00:10.00](ooh)\n[00:12.00]b\n"},
      {"[00:10.00]a\n[00:10.00](ooh)\n[00:10.00]hola\n[00:12.00](b)",
       "[00:10.00]a\n[00:10.00](ooh)\n[00:10.00]hola\n[00:12.00](b)\n"},
      {"[00:10.00]v1: a\n[00:10.00]v1: <00:10.50>(ooh)<00:11.00>",
       "[00:10.00]v1: a\n[00:10.00]v1: <00:10.50>(ooh)<00:11.00>\n"},
      {"[00:10.00]a\n[00:10.00](ooh)\n[bg:(x)]", "[00:10.00]a\n[00:10.00](ooh)\n[bg:(x)]\n"},
      {"[00:10.00]a\n[bg:(x)]\n[00:10.00](ooh)", "[00:10.00]a\n[bg:(x)]\n[bg:(ooh)]\n"},
      {"[00:10.00](a)\n[00:20.00]x\n[00:10.00](ooh)\n[00:30.00]y",
       "[00:10.00](a)\n[bg:(ooh)]\n[00:20.00]x\n[00:30.00]y\n"},
      {"[00:12.00](b)\n[00:10.00]a\n[00:10.00](ooh)", "[00:10.00]a\n[bg:(ooh)]\n[00:12.00](b)\n"},
      // A translation in brackets with [tr:], so that the bracket rule leaves
      // it one.
      {"[00:10.00]a\n[00:10.00](x)\n[00:12.00](y)", "[00:10.00]a\n[00:10.00][tr:](x)\n[00:12.00](y)\n"},
      {"[00:10.00]a\n[00:10.00][tr:](x)\n[00:10.00]b", "[00:10.00]a\n[00:10.00][tr:](x)\n[00:10.00]b\n"},
      // One text of a group, a background line at one time and a main line at
      // the other: escaped as a tag inside [bg:], as a text elsewhere.
      {"[00:10.00]a\n[00:10.00][00:30.00]<00:10.00>(o\\[o])<00:11.00>",
       "[00:10.00]a\n[bg:<00:10.00>(o[o\\])<00:11.00>]\n[00:30.00]<00:10.00>(o\\[o])<00:11.00>\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    const std::vector<std::string> read = roles_lines(c.in);
    const std::vector<std::string> read_voices = voices();
    const std::string out = zolrc_result_lrc(ZOLRC_LRC_ROLES | ZOLRC_LRC_MERGE);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(roles_lines(out), read);
    EXPECT_EQ(voices(), read_voices);
    EXPECT_EQ(zolrc_result_lrc(ZOLRC_LRC_ROLES), out);
  }
  // A translation that reads back as a main line (its parent's text is
  // empty, and it has no language) takes no background line along with it.
  roles_lines("[00:10.00]\n[00:10.00][tr:]b\n[bg:x]");
  EXPECT_EQ(lines(), (std::vector<std::string>{"10000 13000 M -1 - - ", "10000 13000 T 0 - - b", "10000 13000 B 0 - - x"}));
  EXPECT_EQ(roles_lines(zolrc_result_lrc(ZOLRC_LRC_ROLES)),
            (std::vector<std::string>{"10000 13000 M -1 - - ", "10000 13000 B 0 - - x", "10000 13000 M -1 - - b"}));
  // A result without roles merges as ever.
  roles_lines("[00:10.00]a\n[00:20.00]a");
  EXPECT_STREQ(zolrc_result_lrc(ZOLRC_LRC_ROLES | ZOLRC_LRC_MERGE), "[00:10.00][00:20.00]a\n");
}

}  // namespace
