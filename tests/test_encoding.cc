// Guessing encodings and parsing text converted from them: each encoding by
// name, byte-order marks, bytes outside an encoding, unknown names, NULL and
// "" as the old calls, "auto" never changing a UTF-8 result, a host's list.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

// Public-domain verse: Li Bai and Meng Haoran, the Ogura Hyakunin Isshu and
// Basho, the Korean folk song Arirang, the French folk song A la claire fontaine.
struct Verse {
  const char *language;
  std::vector<std::string> lines;
};

const Verse kChineseSimplified{
    "zh-Hans",
    {"床前明月光，疑是地上霜。", "举头望明月，低头思故乡。", "春眠不觉晓，处处闻啼鸟。", "夜来风雨声，花落知多少。"}};
const Verse kChineseTraditional{
    "zh-Hant",
    {"床前明月光，疑是地上霜。", "舉頭望明月，低頭思故鄉。", "春眠不覺曉，處處聞啼鳥。", "夜來風雨聲，花落知多少。"}};
const Verse kJapanese{"ja",
                      {"秋の田の かりほの庵の 苫をあらみ", "わが衣手は 露にぬれつつ", "古池や 蛙飛び込む 水の音",
                       "夏草や 兵どもが 夢の跡"}};
const Verse kKorean{
    "ko", {"아리랑 아리랑 아라리요", "아리랑 고개로 넘어간다", "나를 버리고 가시는 님은", "십리도 못가서 발병난다"}};
const Verse kFrench{
    "fr",
    {"À la claire fontaine, m'en allant promener,", "J'ai trouvé l'eau si belle que je m'y suis baigné.",
     "Il y a longtemps que je t'aime, jamais je ne t'oublierai.",
     "Sous les feuilles d'un chêne, je me suis fait sécher."}};

// An LRC song of the verse, `repeat` times over.
std::string song(const Verse &v, int repeat) {
  std::string s = "[ti:" + v.lines[0].substr(0, v.lines[0].find_first_of(" ,，")) + "]\n";
  int t = 1000;
  for (int r = 0; r < repeat; ++r) {
    for (const std::string &line : v.lines) {
      char tag[24];  // room for what GCC at -O0 cannot rule out
      snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", t / 60000, t / 1000 % 60, t % 1000 / 10);
      s += tag + line + "\n";
      t += 2500;
    }
  }
  return s;
}

std::string encode(const std::string &utf8, const char *to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no such encoding>";
  std::string out(utf8.size() * 4 + 16, '\0');
  char *src = const_cast<char *>(utf8.data()), *dst = out.data();
  size_t left = utf8.size(), room = out.size();
  const size_t r = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<not encodable>";
  out.resize(out.size() - room);
  return out;
}

std::string json_of_utf8(const std::string &s) { return ztest::parse_to_json(s); }

// The JSON of a converted parse: that of the UTF-8 text, plus the warning.
std::string expected_json(const std::string &utf8, const std::string &warning) {
  std::string j = json_of_utf8(utf8);
  const size_t w = j.rfind("\"warnings\":[");
  const bool empty = j.compare(w, 13, "\"warnings\":[]") == 0;
  j.insert(j.size() - 2, (empty ? "\"" : ",\"") + warning + "\"");
  return j;
}

const struct {
  const Verse *verse;
  const char *encoding;
} kEncoded[] = {
    {&kChineseSimplified, "GB18030"}, {&kChineseTraditional, "BIG5"}, {&kJapanese, "SHIFT_JIS"},
    {&kJapanese, "EUC-JP"},           {&kKorean, "EUC-KR"},           {&kFrench, "WINDOWS-1252"},
};

TEST(Encoding, ByName) {
  for (const auto &c : kEncoded) {
    SCOPED_TRACE(c.encoding);
    const std::string utf8 = song(*c.verse, 2), bytes = encode(utf8, c.encoding);
    ASSERT_NE(bytes, utf8);
    const std::string expected = expected_json(utf8, std::string("encoding: converted ") + c.encoding + " to UTF-8");
    EXPECT_EQ(zolrc_parse_as(bytes.data(), bytes.size(), c.encoding), ZOLRC_OK);
    EXPECT_EQ(ztest::result_json(), expected);
    // Names are matched as iconv matches them, whatever their case.
    std::string lower = c.encoding;
    for (char &ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(zolrc_parse_as(bytes.data(), bytes.size(), lower.c_str()), ZOLRC_OK);
    EXPECT_EQ(zolrc_line_text(0), c.verse->lines[0]);
  }
}

TEST(Encoding, FailuresKeepThePreviousResult) {
  const std::string earlier = "[ti:keep]\n[00:01]kept";
  ASSERT_EQ(zolrc_parse(earlier.data(), earlier.size()), ZOLRC_OK);
  const std::string before = ztest::result_json();
  const char *kept_text = zolrc_line_text(0);
  const std::string sjis = encode(song(kJapanese, 1), "SHIFT_JIS");
  const struct {
    std::string bytes;
    const char *encoding;
    std::string error;
  } cases[] = {
      {"[00:01]a", "NO-SUCH-ENCODING", "unknown encoding 'NO-SUCH-ENCODING'"},
      {"[00:01]\xFF\xFF", "SHIFT_JIS", "cannot convert from SHIFT_JIS: bytes not in it at pos 7"},
      {"[00:01]caf\xC3", "UTF-8", "cannot convert from UTF-8: bytes not in it at pos 10"},  // cut off at the end
      {sjis + "\x81", "SHIFT_JIS",
       "cannot convert from SHIFT_JIS: bytes not in it at pos " + std::to_string(sjis.size())},
      {"\xFF\xFE[\0"
       "0",
       "auto", "iconv UTF-16LE failed"},  // a mark, then a unit cut in half
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(zolrc_parse_as(c.bytes.data(), c.bytes.size(), c.encoding), ZOLRC_ERR_INVALID);
    EXPECT_EQ(zolrc_last_error(), c.error);
    std::string expected = before;
    expected.insert(expected.find(",\"lines\""), ",\"error\":\"" + c.error + "\"");
    EXPECT_EQ(ztest::result_json(), expected);
    EXPECT_EQ(zolrc_line_text(0), kept_text);
  }
}

TEST(Encoding, NullAndEmptyNameAreThePlainCalls) {
  const std::string inputs[] = {"[00:01]caf\xE9", "[ti:x]", "", "\xEF\xBB\xBF[00:01]a",
                                "\xFF\xFE[\0"
                                "0\0]\0x\0"};
  for (const std::string &in : inputs) {
    const std::string plain = ztest::parse_to_json(in);
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
      zolrc_parse_as(in.data(), in.size(), name);
      EXPECT_EQ(ztest::result_json(), plain);
      ztest::TempFile f(in);
      const int file_status = zolrc_parse_file(f.path());
      const std::string from_file = ztest::result_json();
      EXPECT_EQ(zolrc_parse_file_as(f.path(), name), file_status);
      EXPECT_EQ(ztest::result_json(), from_file);
    }
  }
  EXPECT_EQ(zolrc_parse_as(nullptr, 5, "auto"), ZOLRC_ERR_NULL);
  EXPECT_EQ(zolrc_parse_file_as(nullptr, "auto"), ZOLRC_ERR_NULL);
  EXPECT_STREQ(zolrc_last_error(), "null path");
}

TEST(Encoding, AutoLeavesUtf8AsItIs) {
  const std::string inputs[] = {song(kChineseSimplified, 3),
                                song(kFrench, 1),
                                "\xEF\xBB\xBF" + song(kKorean, 1),
                                "[00:01]plain ascii",
                                "",
                                "[ti:x]"};
  for (const std::string &in : inputs) {
    const std::string plain = ztest::parse_to_json(in);
    zolrc_parse_as(in.data(), in.size(), "auto");
    EXPECT_EQ(ztest::result_json(), plain);
    EXPECT_STREQ(zolrc_guess_encoding(in.data(), in.size()), "UTF-8");
  }
}

TEST(Encoding, AutoConvertsMarksAndLegacyText) {
  const std::string utf8 = song(kJapanese, 1);
  for (bool big : {false, true}) {
    const std::string bytes = ztest::utf16(utf8, big);
    const char *name = big ? "UTF-16BE" : "UTF-16LE";
    EXPECT_STREQ(zolrc_guess_encoding(bytes.data(), bytes.size()), name);
    const std::string expected = expected_json(utf8, std::string("encoding: converted ") + name + " BOM to UTF-8");
    EXPECT_EQ(zolrc_parse_as(bytes.data(), bytes.size(), "auto"), ZOLRC_OK);
    EXPECT_EQ(ztest::result_json(), expected);
  }
  // Long enough for the detector, each text is converted from what it is in.
  for (const auto &c : kEncoded) {
    if (strcmp(c.encoding, "EUC-JP") == 0) continue;  // the same verse in Shift-JIS stands for Japanese
    SCOPED_TRACE(c.encoding);
    const std::string text = song(*c.verse, 6), bytes = encode(text, c.encoding);
    EXPECT_STREQ(zolrc_guess_encoding(bytes.data(), bytes.size()), c.encoding);
    ztest::TempFile f(bytes);
    const std::string expected = expected_json(text, std::string("encoding: converted ") + c.encoding + " to UTF-8");
    EXPECT_EQ(zolrc_parse_file_as(f.path(), "auto"), ZOLRC_OK);
    EXPECT_EQ(ztest::result_json(), expected);
  }
}

TEST(Encoding, ShortTextsThatACodePageAlsoConverts) {
  // One or two lines: too little for the detector, and each converts from
  // Windows-1252 (or GB18030) as well. A double-byte reading whose pairs are
  // common characters wins; text that pairs only as rare ones is a code page's.
  const struct {
    const char *utf8, *encoding;
  } cases[] = {
      {"[00:01]床前明月光\n", "BIG5"},
      {"[00:01]舉頭望明月\n[00:02]低頭思故鄉\n", "BIG5"},
      {"[00:01]低头思故乡\n", "GB18030"},
      {"[00:01]黄河入海流\n", "GB18030"},
      {"[00:01]古池や\n", "SHIFT_JIS"},
      {"[00:01]夏草や\n", "SHIFT_JIS"},
      {"[00:01]菜の花や\n", "SHIFT_JIS"},
      {"[00:01]Über allen Gipfeln\n", "WINDOWS-1252"},
      {"[00:01]La fenêtre s'ouvre sur l'été\n", "WINDOWS-1252"},
      {"[00:01]Blessent mon cœur\n", "WINDOWS-1252"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string bytes = encode(c.utf8, c.encoding);
    EXPECT_STREQ(zolrc_guess_encoding(bytes.data(), bytes.size()), c.encoding);
  }
}

TEST(Encoding, AHostsOwnList) {
  // Two Shift-JIS lines; the list puts the host's guess first, and a name
  // that does not fit is passed over.
  const std::string bytes = encode("[00:01]古池や 蛙飛び込む 水の音\n", "SHIFT_JIS");
  zolrc_parse_as(bytes.data(), bytes.size(), "auto:ISO-2022-JP,SHIFT_JIS,GB18030");
  EXPECT_STREQ(zolrc_line_text(0), "古池や 蛙飛び込む 水の音");
  // Nothing fits, neither the detector's proposal nor the list (0x90 is in no
  // code page here but Latin-1, whose control codes lyrics never mean): the
  // bytes are parsed as they are, and a warning says so.
  const std::string odd = "[00:01]\x90\xFF";
  EXPECT_EQ(zolrc_parse_as(odd.data(), odd.size(), "auto:UTF-8,ASCII"), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_text(0), std::string("\x90\xFF"));
  EXPECT_EQ(ztest::warnings(),
            std::vector<std::string>{"encoding: no encoding fits; the bytes were parsed as they are"});
  EXPECT_EQ(zolrc_guess_encoding(odd.data(), odd.size()), nullptr);
  EXPECT_EQ(zolrc_guess_encoding(nullptr, 0), nullptr);
}

}  // namespace
