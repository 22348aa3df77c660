// The table of formats as a host sees it: names, extensions, and one writer
// call for every format.
#include <gtest/gtest.h>

#include <string>

#include "zolrc.h"

namespace {

TEST(Formats, NamesOfEachValue) {
  const struct {
    uint32_t value;
    const char *name;  // null: no format
  } cases[] = {
      {ZOLRC_FORMAT_LRC, "lrc"},
      {ZOLRC_FORMAT_TTML, "ttml"},
      {ZOLRC_FORMAT_SRT, "srt"},
      {ZOLRC_FORMAT_YRC, "yrc"},
      {ZOLRC_FORMAT_QRC, "qrc"},
      {ZOLRC_FORMAT_KRC, "krc"},
      {ZOLRC_FORMAT_LYS, "lys"},
      {ZOLRC_FORMAT_LYL, "lyl"},
      {ZOLRC_FORMAT_ESLRC, "eslrc"},
      {ZOLRC_FORMAT_AUTO, nullptr},
      {9u << 8, nullptr},   // reserved: read as LRC, but no format of its own
      {14u << 8, nullptr},
      // Bits outside the format field are flags, and ignored.
      {ZOLRC_FORMAT_TTML | ZOLRC_PARSE_ROLES | ZOLRC_PARSE_LENIENT, "ttml"},
  };
  for (const auto &c : cases) {
    const char *got = zolrc_format_name(c.value);
    if (c.name)
      EXPECT_STREQ(got, c.name) << c.value;
    else
      EXPECT_EQ(got, nullptr) << c.value;
  }
}

TEST(Formats, FormatOfAFileName) {
  const struct {
    const char *name;
    int format;
  } cases[] = {
      {"song.lrc", ZOLRC_FORMAT_LRC},
      {"Song.LRC", ZOLRC_FORMAT_LRC},
      {"song.elrc", ZOLRC_FORMAT_LRC},
      {"notes.Txt", ZOLRC_FORMAT_LRC},
      {"Lyrics/Song.ttml", ZOLRC_FORMAT_TTML},
      {"/music/a.b/song.XML", ZOLRC_FORMAT_TTML},
      {"song.en.srt", ZOLRC_FORMAT_SRT},
      {"a.yrc", ZOLRC_FORMAT_YRC},
      {"A.QRC", ZOLRC_FORMAT_QRC},
      {"a.Krc", ZOLRC_FORMAT_KRC},
      {"a.lys", ZOLRC_FORMAT_LYS},
      {"a.lyl", ZOLRC_FORMAT_LYL},
      {"a.ESLRC", ZOLRC_FORMAT_ESLRC},
      {"a.eslr", -1},
      {".lrc", ZOLRC_FORMAT_LRC},
      // What is not an extension of the table, or no extension at all.
      {"song.mp3", -1},
      {"song.lrc.bak", -1},
      {"song.", -1},
      {"song", -1},
      {"dir.lrc/song", -1},
      {"song.lrcx", -1},
      {"song.lr", -1},
      {"", -1},
      {"song.l\xC3\xA9rc", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(zolrc_format_of_name(c.name), c.format) << c.name;
  EXPECT_EQ(zolrc_format_of_name(nullptr), -1);
}

// A name turns detection where the content does not tell: to a dialect
// (whose content rule cannot see every file of it), never to LRC, TTML or SRT.
TEST(Formats, DetectionWithAName) {
  const std::string lrc = "[00:01.00]a line\n[00:02.00]another\n";
  const std::string ttml = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><p begin=\"1s\">a</p></body></tt>";
  const std::string yrc = "[1000,500](1000,500,0)a\n";
  const struct {
    const std::string *text;
    const char *name;
    int format;
  } cases[] = {
      {&lrc, "song.eslrc", static_cast<int>(ZOLRC_FORMAT_ESLRC)},  // ESLRC of line-timed lines
      {&lrc, "Lyrics/Song.KRC", static_cast<int>(ZOLRC_FORMAT_KRC)},
      {&lrc, "song.lrc", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {&lrc, "song.xml", static_cast<int>(ZOLRC_FORMAT_LRC)},  // TTML always has its mark
      {&lrc, "song.srt", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {&lrc, "song", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {&lrc, nullptr, static_cast<int>(ZOLRC_FORMAT_LRC)},
      {&ttml, "song.eslrc", static_cast<int>(ZOLRC_FORMAT_TTML)},  // the content tells: the name is not asked
      {&yrc, "song.qrc", static_cast<int>(ZOLRC_FORMAT_YRC)},
      {&yrc, "song.lrc", static_cast<int>(ZOLRC_FORMAT_YRC)},  // a name never makes a file LRC
  };
  for (const auto &c : cases) {
    EXPECT_EQ(zolrc_detect_format_named(c.text->data(), c.text->size(), c.name), c.format) << (c.name ? c.name : "NULL");
  }
  // Bytes that tell nothing at all take the dialect of their name, else stay none.
  EXPECT_EQ(zolrc_detect_format_named("plain words", 11, "a.lys"), static_cast<int>(ZOLRC_FORMAT_LYS));
  EXPECT_EQ(zolrc_detect_format_named("plain words", 11, "a.txt"), -1);
  EXPECT_EQ(zolrc_detect_format_named(nullptr, 0, "a.lys"), -1);
}

// zolrc_result_format writes as each format's own writer, and shares its text.
TEST(Formats, ResultFormatIsEachWriter) {
  const std::string lrc = "[ti:Song]\n[00:01.00]v1: Hello\n[00:01.00][tr:de]Hallo\n[00:03.50]World\n";
  ASSERT_EQ(zolrc_parse_ex(lrc.data(), lrc.size(), ZOLRC_PARSE_ROLES), ZOLRC_OK);
  const struct {
    uint32_t format, flags;
    const char *(*own)(uint32_t);
  } cases[] = {
      {ZOLRC_FORMAT_LRC, 0, zolrc_result_lrc},
      {ZOLRC_FORMAT_LRC, ZOLRC_LRC_ROLES, zolrc_result_lrc},
      {ZOLRC_FORMAT_LRC, ZOLRC_LRC_MERGE, zolrc_result_lrc},
      {ZOLRC_FORMAT_TTML, 0, zolrc_result_ttml},
      {ZOLRC_FORMAT_SRT, 0, zolrc_result_srt},
  };
  for (const auto &c : cases) {
    const char *via_table = zolrc_result_format(c.format, c.flags);
    ASSERT_NE(via_table, nullptr) << c.format;
    const std::string copy = via_table;
    const char *own = c.own(c.flags);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(copy, own) << c.format << " " << c.flags;
  }
  EXPECT_EQ(zolrc_result_format(ZOLRC_FORMAT_AUTO, 0), nullptr);
  EXPECT_EQ(zolrc_result_format(14u << 8, 0), nullptr);
  // Bits outside the format field are ignored, as the parses ignore them.
  const char *ttml = zolrc_result_format(ZOLRC_FORMAT_TTML | ZOLRC_PARSE_ROLES, 0);
  ASSERT_NE(ttml, nullptr);
  const std::string ttml_copy = ttml;
  EXPECT_EQ(ttml_copy, zolrc_result_ttml(0));
  // Another format's text stays valid across a write in another.
  const char *srt = zolrc_result_format(ZOLRC_FORMAT_SRT, 0);
  ASSERT_NE(srt, nullptr);
  const std::string srt_copy = srt;
  ASSERT_NE(zolrc_result_format(ZOLRC_FORMAT_TTML, 0), nullptr);
  EXPECT_EQ(srt_copy, srt);
}

// Every format's text goes with a parse or a clear; writing an empty result works.
TEST(Formats, WrittenTextsOfAnEmptyStore) {
  zolrc_clear();
  EXPECT_STREQ(zolrc_result_format(ZOLRC_FORMAT_LRC, 0), "");
  EXPECT_STREQ(zolrc_result_format(ZOLRC_FORMAT_SRT, 0), "");
  ASSERT_NE(zolrc_result_format(ZOLRC_FORMAT_TTML, 0), nullptr);
  for (uint32_t f : {ZOLRC_FORMAT_YRC, ZOLRC_FORMAT_QRC, ZOLRC_FORMAT_KRC, ZOLRC_FORMAT_LYS, ZOLRC_FORMAT_ESLRC})
    EXPECT_STREQ(zolrc_result_format(f, 0), "") << f;
  EXPECT_STREQ(zolrc_result_format(ZOLRC_FORMAT_LYL, 0), "[type:LyricifyLines]\n");
}

}  // namespace
