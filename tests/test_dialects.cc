// The word-timed dialects (YRC, QRC, KRC, LYS, LYL, ESLRC) read into the one
// line model, told apart by their content, and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

// The result as the tables show it, a string per line: "START-END", its role
// and parent when it is not a main line ("bg>0", "tr>0", "ro>0"), its voice
// ("@v1"), its plain text, then each word as | START-END"TEXT".
std::vector<std::string> shown() {
  static const char *const roles[] = {"", "bg", "tr", "ro"};
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    std::string s = std::to_string(zolrc_line_start_ms(i)) + "-" + std::to_string(zolrc_line_end_ms(i)) + " ";
    const int32_t role = zolrc_line_role(i);
    if (role != ZOLRC_ROLE_MAIN) s += std::string(roles[role]) + ">" + std::to_string(zolrc_line_parent(i)) + " ";
    if (const char *voice = zolrc_line_voice(i)) s += std::string("@") + voice + " ";
    s += zolrc_line_plain_text(i);
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
      s += " | " + std::to_string(zolrc_line_word_start_ms(i, w)) + "-" + std::to_string(zolrc_line_word_end_ms(i, w)) +
           "\"" + zolrc_line_word_text(i, w) + "\"";
    }
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> other_tags() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) out.emplace_back(zolrc_other_tag(i));
  return out;
}

int parse(const std::string &in, uint32_t flags) { return zolrc_parse_ex(in.data(), in.size(), flags); }

using Lines = std::vector<std::string>;
using Texts = std::vector<std::string>;

struct Case {
  const char *name;
  uint32_t flags;
  std::string in;
  Lines lines;
  Texts warnings = {};
};

void check(const Case &c) {
  SCOPED_TRACE(c.name);
  ASSERT_EQ(parse(c.in, c.flags), ZOLRC_OK) << zolrc_last_error();
  EXPECT_EQ(shown(), c.lines);
  EXPECT_EQ(ztest::warnings(), c.warnings);
}

constexpr uint32_t kRoles = ZOLRC_PARSE_ROLES;

TEST(Yrc, Lines) {
  const uint32_t Y = ZOLRC_FORMAT_YRC;
  std::string many_texts = "{\"t\":5,\"c\":[";
  for (int k = 0; k < 40; ++k) many_texts += "{\"tx\":\"\"},";
  many_texts += "{\"tx\":\"x\"}]}";
  const Case cases[] = {
      {"words after their stamps; the line ends at its stamp's end",
       Y,
       "[1000,3000](1000,500,0)Hel(1500,500,0)lo\n",
       {"1000-4000 Hello | 1000-1500\"Hel\" | 1500-2000\"lo\""}},
      {"the line ends at its last word's end when that is later", Y, "[0,100](0,500,0)x", {"0-500 x | 0-500\"x\""}},
      {"a text holds '(' and incomplete stamps; the flag is any digits",
       Y,
       "[0,1000](0,500,98765432109876)a(b(1,2)c(500,500,0)d",
       {"0-1000 a(b(1,2)cd | 0-500\"a(b(1,2)c\" | 500-1000\"d\""}},
      {"a gap is an empty word, an overlap is cut at the next start",
       Y,
       "[0,1000](0,100,0)a(200,300,0)b(400,100,0)c",
       {"0-1000 abc | 0-100\"a\" | 100-200\"\" | 200-400\"b\" | 400-500\"c\""},
       {"yrc: word ends cut at the next word: 1"}},
      {"a word of no length keeps its end",
       Y,
       "[0,1000](100,0,0)a(300,100,0)b",
       {"0-1000 ab | 100-100\"a\" | 100-300\"\" | 300-400\"b\""}},
      {"text before the first stamp starts with the line",
       Y,
       "[1000,1000]ab(1500,500,0)c",
       {"1000-2000 abc | 1000-1500\"ab\" | 1500-2000\"c\""}},
      {"a line without word stamps", Y, "[1000,500]plain (1,2) text", {"1000-1500 plain (1,2) text"}},
      {"a zero-time separator joins the word before it",
       Y,
       "[1000,1000](1000,500,0)Hello(0,0,0) (1500,500,0)world",
       {"1000-2000 Hello world | 1000-1500\"Hello \" | 1500-2000\"world\""}},
      {"at the line's start, the word after it",
       Y,
       "[1000,1000](0,0,0) (1000,500,0)x",
       {"1000-2000  x | 1000-1500\" x\""}},
      {"not in a line that starts at 0, nor with text or a length",
       Y,
       "[0,1000](0,0,0) (0,500,0)x\n[2000,1000](0,0,0)y(2000,100,0)z(0,5,0) ",
       {"0-1000  x | 0-0\" \" | 0-500\"x\"", "2000-3000 yz  | 0-0\"y\" | 0-2000\"\" | 2000-2000\"z\" | 0-5\" \""},
       {"yrc: word ends cut at the next word: 1"}},
      {"a JSON credit line: a main line without words, its texts joined",
       Y,
       "{\"t\":12000,\"c\":[{\"tx\":\"\xE4\xBD\x9C\xE8\xAF\x8D: "
       "\"},{\"tx\":\"Someone\",\"li\":\"http://x\"},{\"no\":1}]}\n"
       "[14000,1000](14000,1000,0)la",
       {"12000-14000 \xE4\xBD\x9C\xE8\xAF\x8D: Someone", "14000-15000 la | 14000-15000\"la\""}},
      {"a credit line of many texts, empty ones too", Y, many_texts, {"5-3005 x"}},
      {"tags anywhere, read as LRC reads them; the offset moves every time",
       Y,
       "[ti:T]\n[1000,1000](1000,500,0)a\n[offset:500]\n[x:y]\n[ar:A\\]B]",
       {"500-1500 a | 500-1000\"a\""}},
      {"lines sorted by start; CR LF, CR and blank lines",
       Y,
       "[5000,1000](5000,100,0)b\r\n\r\n  \t\r[1000,1000](1000,100,0)a\r",
       {"1000-2000 a | 1000-1100\"a\"", "5000-6000 b | 5000-5100\"b\""}},
      {"numbers at the largest that fits; a sum stops there",
       Y,
       "[2147483000,2147483647](2147483647,9,0)x",
       {"2147483000-2147483647 x | 2147483647-2147483647\"x\""}},
      {"a NUL byte ends its text",
       Y,
       std::string("[0,1000](0,500,0)a\0b(500,500,0)c", 32),
       {"0-1000 ac | 0-500\"a\" | 500-1000\"c\""}},
  };
  for (const Case &c : cases) check(c);
  // Metadata and other tags of the case with tags.
  ASSERT_EQ(parse("[ti:T]\n[1000,1000](1000,500,0)a\n[offset:500]\n[x:y]\n[ar:A\\]B]", ZOLRC_FORMAT_YRC), ZOLRC_OK);
  EXPECT_STREQ(zolrc_meta("ti"), "T");
  EXPECT_STREQ(zolrc_meta("ar"), "A]B");
  EXPECT_EQ(zolrc_offset_ms(), 500);
  EXPECT_EQ(other_tags(), Texts{"x:y"});
}

// What does not fit is skipped with its line's number; no line at all fails
// with the reason and an empty result.
TEST(Dialects, SkippedLinesAndNone) {
  const struct {
    uint32_t format;
    std::string in;
    Lines lines;
    Texts warnings;
  } skipped[] = {
      {ZOLRC_FORMAT_YRC,
       "[0,100](0,100,0)ok\n{\"t\":1,\n{\"t\":-5,\"c\":[]}\n{\"t\":5}\n[2147483648,1](0,1,0)x\n[0,1](0,2147483648,0)x\n"
       "[Chorus]\ngarbage\n[ti:x]trailing\n[00:01.00]lrc",
       {"0-100 ok | 0-100\"ok\""},
       {"yrc: line skipped at line 2", "yrc: line skipped at line 3", "yrc: line skipped at line 4",
        "yrc: line skipped at line 5", "yrc: line skipped at line 6", "yrc: line skipped at line 7",
        "yrc: line skipped at line 8", "yrc: line skipped at line 9", "yrc: line skipped at line 10"}},
      {ZOLRC_FORMAT_QRC,
       "x\n[0,100]ok(0,100)\n[1,2,3]a(0,1)\n[0,1]a(4294967296,1)",
       {"0-100 ok | 0-100\"ok\""},
       {"qrc: line skipped at line 1", "qrc: line skipped at line 3", "qrc: line skipped at line 4"}},
      {ZOLRC_FORMAT_LYS,
       "[4]no pairs\n[4]ok(0,100)\n[x]a(0,1)",
       {"0-100 ok | 0-100\"ok\""},
       {"lys: line skipped at line 1", "lys: line skipped at line 3"}},
      {ZOLRC_FORMAT_KRC,
       "[0,100]<0,100,0>ok\n[0,100]<0,99999999999,0>x",
       {"0-100 ok | 0-100\"ok\""},
       {"krc: line skipped at line 2"}},
      {ZOLRC_FORMAT_LYL, "[type:LyricifyLines]\n[0,100]ok\n[0]x", {"0-100 ok"}, {"lyl: line skipped at line 3"}},
      {ZOLRC_FORMAT_ESLRC,
       "[00:00.00]ok\nno stamp\n[x]y",
       {"0-3000 ok"},
       {"eslrc: line skipped at line 2", "eslrc: line skipped at line 3"}},
  };
  for (const auto &c : skipped) {
    SCOPED_TRACE(zolrc_format_name(c.format));
    ASSERT_EQ(parse(c.in, c.format), ZOLRC_OK);
    EXPECT_EQ(shown(), c.lines);
    EXPECT_EQ(ztest::warnings(), c.warnings);
  }
  // Metadata without lines is kept with its status, as in LRC.
  const struct {
    uint32_t format;
    std::string in;
    int status;
    const char *error;
    const char *ti, *ar;
    int32_t offset, other_tags;
  } failed[] = {
      {ZOLRC_FORMAT_YRC, "garbage\n", ZOLRC_ERR_INVALID, "no YRC line found", nullptr, nullptr, 0, 0},
      {ZOLRC_FORMAT_YRC, "[ti:Only]\n[x:y]\n", ZOLRC_ERR_EMPTY, "YRC has metadata but no lyric lines", "Only", nullptr, 0,
       1},
      {ZOLRC_FORMAT_QRC, "\xEF\xBB\xBF", ZOLRC_ERR_INVALID, "no QRC line found", nullptr, nullptr, 0, 0},
      {ZOLRC_FORMAT_KRC, "[offset:5]", ZOLRC_ERR_EMPTY, "KRC has metadata but no lyric lines", nullptr, nullptr, 5, 0},
      {ZOLRC_FORMAT_LYS, "[4]x", ZOLRC_ERR_INVALID, "no LYS line found", nullptr, nullptr, 0, 0},
      {ZOLRC_FORMAT_LYL, "[type:LyricifyLines]\n", ZOLRC_ERR_INVALID, "no LYL line found", nullptr, nullptr, 0, 0},
      {ZOLRC_FORMAT_ESLRC, "[ar:A]", ZOLRC_ERR_EMPTY, "ESLRC has metadata but no lyric lines", nullptr, "A", 0, 0},
      {ZOLRC_FORMAT_LYS, "[al:x]\n[by:y]", ZOLRC_ERR_EMPTY, "LYS has metadata but no lyric lines", nullptr, nullptr, 0, 0},
      {ZOLRC_FORMAT_KRC, "krc1\x38\x00\xff\x12", ZOLRC_ERR_INVALID, "KRC: encrypted; decrypt it first", nullptr, nullptr, 0,
       0},
      {ZOLRC_FORMAT_QRC, "<?xml version=\"1.0\"?>\n<QrcInfos><Lyric_1 LyricType=\"1\"/></QrcInfos>", ZOLRC_ERR_INVALID,
       "QRC: no LyricContent in the QrcInfos container", nullptr, nullptr, 0, 0},
  };
  for (const auto &c : failed) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse(c.in, c.format), c.status);
    EXPECT_STREQ(zolrc_last_error(), c.error);
    EXPECT_EQ(zolrc_line_count(), 0);
    EXPECT_STREQ(zolrc_meta("ti"), c.ti);
    EXPECT_STREQ(zolrc_meta("ar"), c.ar);
    EXPECT_EQ(zolrc_offset_ms(), c.offset);
    EXPECT_EQ(zolrc_other_tag_count(), c.other_tags);
  }
  // The skipped lines of a failed parse say why it found none.
  EXPECT_EQ(parse("garbage\n", ZOLRC_FORMAT_YRC), ZOLRC_ERR_INVALID);
  EXPECT_EQ(ztest::warnings(), Texts{"yrc: line skipped at line 1"});
}

TEST(Qrc, Lines) {
  const uint32_t Q = ZOLRC_FORMAT_QRC;
  const Case cases[] = {
      {"texts before their stamps",
       Q,
       "[1000,2000]Hel(1000,500)lo(1500,500)",
       {"1000-3000 Hello | 1000-1500\"Hel\" | 1500-2000\"lo\""}},
      {"a text runs to the next complete stamp: ((2740,274) is the word (",
       Q,
       "[2740,1000]((2740,274)ooh(1,(3014,300))(3314,100)",
       {"2740-3740 (ooh(1,) | 2740-3014\"(\" | 3014-3314\"ooh(1,\" | 3314-3414\")\""}},
      {"text after the last stamp runs from the last word's end to the line's end",
       Q,
       "[0,2000]a(0,500)tail",
       {"0-2000 atail | 0-500\"a\" | 500-2000\"tail\""}},
      {"a line without stamps", Q, "[0,2000]just text", {"0-2000 just text"}},
      {"zero-time separators before a stamp",
       Q,
       "[1000,1000]Hello(1000,500) (0,0)world(1500,500)",
       {"1000-2000 Hello world | 1000-1500\"Hello \" | 1500-2000\"world\""}},
      {"a LYS line in a QRC file, read by its own shape",
       Q,
       "[0,500]a(0,500)\n[4]b(1000,500)",
       {"0-500 a | 0-500\"a\"", "1000-1500 b | 1000-1500\"b\""}},
      {"[kana:...] stays an other tag", Q, "[kana:1\xE3\x81\x8B]\n[0,1]a(0,1)", {"0-1 a | 0-1\"a\""}},
  };
  for (const Case &c : cases) check(c);
  EXPECT_EQ(other_tags(), Texts{"kana:1\xE3\x81\x8B"});
}

// QQ Music's container: the first LyricContent of a Lyric_1, to the next "/>,
// with XML's entities decoded but quotes and ampersands as the service leaves
// them.
TEST(Qrc, Container) {
  const std::string xml =
      "\xEF\xBB\xBF  <?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<QrcInfos>\n<QrcHeadInfo SaveTime=\"1\" "
      "Version=\"100\"/>\n"
      "<LyricInfo LyricCount=\"2\">\n<Lyric_10 LyricContent=\"[0,1]not this(0,1)\"/>\n"
      "<Lyric_1 LyricType=\"1\" LyricContent=\"[ti:Say \"hi\" & bye]\n"
      "[0,2000]He said \"yo\"(0,500) &amp;&lt;&gt;&quot;&apos;(500,500)\n"
      "[2000,1000]&#x4F60;&#22909;&#0;&bogus;&#xZZ;(2000,500)\n"
      "bad line\n\"/>\n<Lyric_1 LyricContent=\"[9,9]second(9,9)\"/>\n</LyricInfo>\n</QrcInfos>\n";
  for (uint32_t format : {ZOLRC_FORMAT_QRC, ZOLRC_FORMAT_AUTO}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(parse(xml, format), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(shown(), (Lines{"0-2000 He said \"yo\" &<>\"' | 0-500\"He said \"yo\"\" | 500-1000\" &<>\"'\"",
                              "2000-3000 \xE4\xBD\xA0\xE5\xA5\xBD&#0;&bogus;&#xZZ; | "
                              "2000-2500\"\xE4\xBD\xA0\xE5\xA5\xBD&#0;&bogus;&#xZZ;\""}));
    EXPECT_STREQ(zolrc_meta("ti"), "Say \"hi\" & bye");
    // Lines are counted in the file.
    EXPECT_EQ(ztest::warnings(), Texts{"qrc: line skipped at line 9"});
  }
}

TEST(Krc, Lines) {
  const uint32_t K = ZOLRC_FORMAT_KRC;
  const Case cases[] = {
      {"word offsets from the line's start; the last field any digits",
       K,
       "[1000,2000]<0,500,0>Hel<500,500,123456789012>lo",
       {"1000-3000 Hello | 1000-1500\"Hel\" | 1500-2000\"lo\""}},
      {"text before the first stamp, '<' in texts",
       K,
       "[1000,1000]a<b<0,1>c<500,500,0>d",
       {"1000-2000 a<b<0,1>cd | 1000-1500\"a<b<0,1>c\" | 1500-2000\"d\""}},
      {"without roles the language tag is an other tag",
       K,
       "[language:eyJjb250ZW50IjpbXX0=]\n[0,100]<0,100,0>a",
       {"0-100 a | 0-100\"a\""}},
  };
  for (const Case &c : cases) check(c);
  EXPECT_EQ(other_tags(), Texts{"language:eyJjb250ZW50IjpbXX0="});
}

// The base64 of a JSON text, for the language tags below.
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

// Kugou's [language:] tag: entry i of a type 1 item translates the i-th
// timed line, of a type 0 item gives its romanization word by word.
TEST(Krc, LanguageTag) {
  const std::string json =
      "{\"content\":[{\"type\":0,\"lyricContent\":[[\"ni \",\"hao\"],[\"x\"],[\"a\",\"b\",\"c\"]]},"
      "{\"type\":1,\"lyricContent\":[[\"Hello\"],[\"//\"],[\"Bye\",\" now\"],[\"no such line\"]]},"
      "{\"type\":1,\"lyricContent\":[[],[\"\"]]},{\"type\":7,\"lyricContent\":[[\"?\"]]}],\"version\":1}";
  const std::string krc =
      "[ti:T]\n[0,1000]<0,400,0>\xE4\xBD\xA0<500,500,0>\xE5\xA5\xBD\n[2000,1000]<0,1000,0>x\n"
      "[3000,1000]<0,500,0>by<500,500,0>e\n[language:" +
      base64(json) + "]\n[language:other]\n";
  ASSERT_EQ(parse(krc, ZOLRC_FORMAT_KRC | kRoles), ZOLRC_OK) << zolrc_last_error();
  EXPECT_EQ(
      shown(),
      (Lines{"0-1000 \xE4\xBD\xA0\xE5\xA5\xBD | 0-400\"\xE4\xBD\xA0\" | 400-500\"\" | 500-1000\"\xE5\xA5\xBD\"",
             "0-1000 ro>0 ni hao | 0-400\"ni \" | 400-500\"\" | 500-1000\"hao\"", "0-1000 tr>0 Hello",
             "2000-3000 x | 2000-3000\"x\"", "2000-3000 ro>3 x | 2000-3000\"x\"",
             "3000-4000 bye | 3000-3500\"by\" | 3500-4000\"e\"", "3000-4000 ro>5 abc", "3000-4000 tr>5 Bye now"}));
  EXPECT_EQ(ztest::warnings(), Texts{"krc: the romanization of the line at line 4 has 3 strings for 2 words; joined"});
  // The tag read is no other tag; a second one is.
  EXPECT_EQ(other_tags(), Texts{"language:other"});
  // One that does not decode stays a tag, with a warning.
  for (const std::string &bad : {std::string("not base64!"), base64("{\"content\":"), base64("[1,2]")}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(parse("[language:" + bad + "]\n[0,1]<0,1,0>a", ZOLRC_FORMAT_KRC | kRoles), ZOLRC_OK);
    EXPECT_EQ(zolrc_line_count(), 1);
    EXPECT_EQ(other_tags(), Texts{"language:" + bad});
    EXPECT_EQ(ztest::warnings(), Texts{"krc: [language:] does not decode; kept as a tag"});
  }
  // In a tag line whose first tag's key starts with a digit, as the reading
  // of tag lines has it anywhere.
  const std::string tr = base64("{\"content\":[{\"type\":1,\"lyricContent\":[[\"Hallo\"]]}]}");
  ASSERT_EQ(parse("[0,1000]<0,1000,0>Hi\n[20[00:01.00][language:" + tr + "]\n", ZOLRC_FORMAT_KRC | kRoles), ZOLRC_OK);
  EXPECT_EQ(shown(), (Lines{"0-1000 Hi | 0-1000\"Hi\"", "0-1000 tr>0 Hallo"}));
  EXPECT_EQ(other_tags(), Texts{"20[00:01.00"});
}

TEST(Lys, Lines) {
  const uint32_t L = ZOLRC_FORMAT_LYS;
  const Case cases[] = {
      {"a line starts at its first word and ends at its last word's end",
       L,
       "[4]Hel(1000,500)lo(1500,700)",
       {"1000-2200 Hello | 1000-1500\"Hel\" | 1500-2200\"lo\""}},
      {"a leading separator sets no start; text after the last stamp has no length",
       L,
       "[0] (0,0)a(500,100)b",
       {"500-600  ab | 500-600\" a\" | 600-600\"b\""}},
      {"a QRC line in a LYS file, read by its own shape",
       L,
       "[0,900]a(0,500)\n[4]b(1000,500)",
       {"0-900 a | 0-500\"a\"", "1000-1500 b | 1000-1500\"b\""}},
      {"without roles the property means nothing",
       L,
       "[7]a(0,100)\n[5]b(200,100)",
       {"0-100 a | 0-100\"a\"", "200-300 b | 200-300\"b\""}},
      {"P = 3 x background + side: voices v1 and v2, background lines",
       L | kRoles,
       "[4]a(0,1000)\n[8](b)(100,100)\n[5]c(2000,1000)\n[6]d(2100,100)\n[3](e)(4000,100)\n[2]f(5000,100)",
       {"0-1000 @v1 a | 0-1000\"a\"", "100-200 bg>0 @v2 (b) | 100-200\"(b)\"", "2000-3000 @v2 c | 2000-3000\"c\"",
        "2100-2200 bg>2 d | 2100-2200\"d\"", "4000-4100 (e) | 4000-4100\"(e)\"", "5000-5100 @v2 f | 5000-5100\"f\""}},
      {"a property outside 0 to 8 reads as 0",
       L | kRoles,
       "[4]a(0,100)\n[9](b)(200,100)\n[12345678901234]c(300,1)",
       {"0-100 @v1 a | 0-100\"a\"", "200-300 bg>0 (b) | 200-300\"(b)\"", "300-301 c | 300-301\"c\""},
       {"lys: property [9] read as 0 at line 2", "lys: property [12345678901234] read as 0 at line 3"}},
  };
  for (const Case &c : cases) check(c);
}

TEST(Lyl, Lines) {
  const uint32_t L = ZOLRC_FORMAT_LYL;
  const Case cases[] = {
      {"an end, not a duration; lines may overlap",
       L,
       "[type:LyricifyLines]\n[1000,3000]a\n[2000,2500]b (1,2)",
       {"1000-3000 a", "2000-2500 b (1,2)"}},
      {"an end before its start is the start", L, "[5000,4000]late", {"5000-5000 late"}},
      {"the bracket rule with roles",
       L | kRoles,
       "[0,1000]a\n[100,900](b)\n[2000,3000]c",
       {"0-1000 a", "100-900 bg>0 (b)", "2000-3000 c"}},
  };
  for (const Case &c : cases) check(c);
  // The type line is the format's mark, no other tag; in another format it is one.
  ASSERT_EQ(parse("[TYPE:lyricifylines]\n[x:y]\n[0,1]a", ZOLRC_FORMAT_LYL), ZOLRC_OK);
  EXPECT_EQ(other_tags(), Texts{"x:y"});
  ASSERT_EQ(parse("[type:LyricifyLines]\n[0,1]a(0,1)", ZOLRC_FORMAT_QRC), ZOLRC_OK);
  EXPECT_EQ(other_tags(), Texts{"type:LyricifyLines"});
}

TEST(Eslrc, Lines) {
  const uint32_t E = ZOLRC_FORMAT_ESLRC;
  const Case cases[] = {
      {"each stamp ends the word before it and starts the next; the last ends the line",
       E,
       "[00:02.739]\xE8\xA1\xB0[00:03.202]\xE8\x8D\x89[00:03.689]\xE8\xBF\x9E[00:09.764]",
       {"2739-9764 \xE8\xA1\xB0\xE8\x8D\x89\xE8\xBF\x9E | 2739-3202\"\xE8\xA1\xB0\" | 3202-3689\"\xE8\x8D\x89\" | "
        "3689-9764\"\xE8\xBF\x9E\""}},
      {"a stamp back in time after blanks is a separator",
       E,
       "[00:10.82]Test[00:10.97] [00:00.000]Word[00:12.62]\n[00:13.00] [00:00.00]Lead[00:14.00]",
       {"10820-12620 Test Word | 10820-10970\"Test \" | 10970-12620\"Word\"",
        "13000-14000  Lead | 13000-14000\" Lead\""}},
      {"one stamp is a plain line; text after the last stamp runs to the line's end",
       E,
       "[00:01.00]plain [Chorus] line\n[00:05.00]a[00:06.00]b\n[00:08.00]c",
       {"1000-5000 plain [Chorus] line", "5000-8000 ab | 5000-6000\"a\" | 6000-8000\"b\"", "8000-11000 c"}},
      {"every form of LRC's lenient reading",
       E,
       "[0:01]a[00:02:50]b[0:00:03.25]c[00:04]",
       {"1000-4000 abc | 1000-2500\"a\" | 2500-3250\"b\" | 3250-4000\"c\""}},
      {"a stamp that goes back after a word cuts it to no length",
       E,
       "[00:05.00]a[00:04.00]b[00:06.00]",
       {"5000-6000 ab | 5000-5000\"a\" | 4000-6000\"b\""}},
      {"a '[' before the ']' makes no stamp of its own",
       E,
       "[00:01.00]a[[00:02.00]b[00:03.00]",
       {"1000-3000 a[b | 1000-2000\"a[\" | 2000-3000\"b\""}},
  };
  for (const Case &c : cases) check(c);
}

// The bracket rule: a line whose plain text is in round brackets, with
// neither neighbour so, is a background line of the nearest main line
// before it, in each format that has no field for background vocals.
TEST(Dialects, BracketRule) {
  const struct {
    uint32_t format;
    std::string in;
    Lines lines;
  } cases[] = {
      {ZOLRC_FORMAT_YRC,
       "[0,1000](0,1000,0)a\n[500,500](500,500,0)( b )\n[2000,1000](2000,1000,0)c\n"
       "[2500,100](2500,100,0)\xEF\xBC\x88"
       "d\xEF\xBC\x89\n[3000,1000](3000,1000,0)e\n[4000,100](4000,100,0)(f)\n"
       "[4100,100](4100,100,0)(g)\n[5000,1000](5000,1000,0)h\n[5500,100](5500,100,0)  (i)  ",
       {"0-1000 a | 0-1000\"a\"", "500-1000 bg>0 ( b ) | 500-1000\"( b )\"", "2000-3000 c | 2000-3000\"c\"",
        "2500-2600 bg>2 \xEF\xBC\x88"
        "d\xEF\xBC\x89 | 2500-2600\"\xEF\xBC\x88"
        "d\xEF\xBC\x89\"",
        "3000-4000 e | 3000-4000\"e\"", "4000-4100 (f) | 4000-4100\"(f)\"", "4100-4200 (g) | 4100-4200\"(g)\"",
        "5000-6000 h | 5000-6000\"h\"", "5500-5600 bg>7   (i)   | 5500-5600\"  (i)  \""}},
      {ZOLRC_FORMAT_QRC,
       "[0,1000](x)(0,1000)\n[1000,1000]a(1000,1000)\n[1500,100](b(1500,50))(1550,50)",
       {"0-1000 (x) | 0-1000\"(x)\"", "1000-2000 a | 1000-2000\"a\"",
        "1500-1600 bg>1 (b) | 1500-1550\"(b\" | 1550-1600\")\""}},
      {ZOLRC_FORMAT_ESLRC,
       "[00:01.00]a\n[00:01.50](b)\n[00:00.50](c)d",
       {"500-1000 (c)d", "1000-4000 a", "1500-4000 bg>1 (b)"}},
      {ZOLRC_FORMAT_LYS,
       "[0]a(0,1000)\n[0](b)(100,100)\n[0]c(2000,100)\n[4](d)(2050,100)\n[0]e(3000,100)\n[0](f)(3050,100)",
       {"0-1000 a | 0-1000\"a\"", "100-200 bg>0 (b) | 100-200\"(b)\"", "2000-2100 c | 2000-2100\"c\"",
        "2050-2150 @v1 (d) | 2050-2150\"(d)\"", "3000-3100 e | 3000-3100\"e\"",
        "3050-3150 bg>4 (f) | 3050-3150\"(f)\""}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(zolrc_format_name(c.format));
    ASSERT_EQ(parse(c.in, c.format | kRoles), ZOLRC_OK);
    EXPECT_EQ(shown(), c.lines);
    // Without roles, every line is a main line.
    ASSERT_EQ(parse(c.in, c.format), ZOLRC_OK);
    for (int32_t i = 0; i < zolrc_line_count(); ++i) EXPECT_EQ(zolrc_line_role(i), ZOLRC_ROLE_MAIN);
  }
}

// Bytes as LRC's: a UTF-16 file, the encodings of _as, the lenient reading of tags.
TEST(Dialects, BytesAndFlags) {
  const std::string yrc = "[ti:Caf\xC3\xA9]\n[1000,1000](1000,1000,0)\xC3\xA9t\xC3\xA9";
  ztest::TempFile le(ztest::utf16(yrc, false));
  ASSERT_EQ(zolrc_parse_file_ex(le.path(), nullptr, ZOLRC_FORMAT_AUTO), ZOLRC_OK) << zolrc_last_error();
  EXPECT_EQ(shown(), Lines{"1000-2000 \xC3\xA9t\xC3\xA9 | 1000-2000\"\xC3\xA9t\xC3\xA9\""});
  EXPECT_STREQ(zolrc_meta("ti"), "Caf\xC3\xA9");
  const std::string latin1 = "[ti:Caf\xE9]\n[1000,1000](1000,1000,0)\xE9t\xE9";
  ASSERT_EQ(zolrc_parse_as_ex(latin1.data(), latin1.size(), "WINDOWS-1252", ZOLRC_FORMAT_YRC), ZOLRC_OK);
  EXPECT_EQ(shown(), Lines{"1000-2000 \xC3\xA9t\xC3\xA9 | 1000-2000\"\xC3\xA9t\xC3\xA9\""});
  // Bytes that are no UTF-8 are kept.
  ASSERT_EQ(parse(latin1, ZOLRC_FORMAT_YRC), ZOLRC_OK);
  EXPECT_EQ(shown(), Lines{"1000-2000 \xE9t\xE9 | 1000-2000\"\xE9t\xE9\""});
  // The lenient reading trims metadata and offsets as in LRC.
  const std::string padded = "[ti: T ]\n[offset: 100 ]\n[0,1](200,1,0)a";
  ASSERT_EQ(parse(padded, ZOLRC_FORMAT_YRC | ZOLRC_PARSE_LENIENT), ZOLRC_OK);
  EXPECT_STREQ(zolrc_meta("ti"), "T");
  EXPECT_EQ(zolrc_offset_ms(), 100);
  ASSERT_EQ(parse(padded, ZOLRC_FORMAT_YRC), ZOLRC_OK);
  EXPECT_STREQ(zolrc_meta("ti"), " T ");
  EXPECT_EQ(ztest::warnings(), Texts{"meta: unparseable offset ' 100 '"});
}

TEST(Dialects, Detection) {
  const struct {
    const char *name;
    std::string in;
    int format;
  } cases[] = {
      {"YRC, after tags and a credit line", "[ti:x]\n{\"t\":0,\"c\":[]}\n[0,1](0,1,0)a", ZOLRC_FORMAT_YRC},
      {"YRC after lines without word stamps", "[0,1]a\n\n[1,1]b(1,1,0)c", ZOLRC_FORMAT_YRC},
      {"QRC", "[by:x]\n[0,100]a(0,100)", ZOLRC_FORMAT_QRC},
      {"QRC's container", "\xEF\xBB\xBF\n<?xml version=\"1.0\"?>\n<QrcInfos>", ZOLRC_FORMAT_QRC},
      {"KRC", "[id:$00000000]\n[hash:0]\n[0,1]<0,1,0>a", ZOLRC_FORMAT_KRC},
      {"KRC's encrypted container", "krc1\x01\x02", ZOLRC_FORMAT_KRC},
      {"LYS", "[ti:x]\n[4]a(0,1)", ZOLRC_FORMAT_LYS},
      {"LYL", "[ti:x]\n[Type:LyricifyLines]  \n[0,1]a", ZOLRC_FORMAT_LYL},
      {"ESLRC", "[ti:x]\n[00:01.00]a[00:02.00]b[00:03.00]\n[00:04.00]plain", ZOLRC_FORMAT_ESLRC},
      {"ESLRC at half of the timed lines", "[00:01]a[00:02]\n[00:03]b", ZOLRC_FORMAT_ESLRC},
      {"LRC with one odd line", "[00:01]a[00:02]\n[00:03]b\n[00:04]c", ZOLRC_FORMAT_LRC},
      {"LRC with several time tags", "[00:01][00:05]a\n[00:03]b", ZOLRC_FORMAT_LRC},
      {"LRC with word stamps", "[00:01]<00:01>a <00:02>b", ZOLRC_FORMAT_LRC},
      {"lines without word stamps alone tell no dialect", "[ti:x]\n[0,1]a\n", ZOLRC_FORMAT_LRC},
      {"nor do they without a tag LRC knows", "[0,1]a\n", -1},
      {"a LYS property without pairs", "[4]a\n", -1},
      {"TTML", "<?xml version=\"1.0\"?><tt xmlns=\"http://www.w3.org/ns/ttml\"/>", ZOLRC_FORMAT_TTML},
      {"SRT", "1\n00:00:01,000 --> 00:00:02,000\nx\n", ZOLRC_FORMAT_SRT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ztest::GuardedBytes bytes(c.in);
    EXPECT_EQ(zolrc_detect_format(bytes.data(), bytes.size()), c.format);
  }
  // AUTO parses by the answer.
  const std::string yrc = "[0,1000](0,1000,0)a";
  ASSERT_EQ(parse(yrc, ZOLRC_FORMAT_AUTO), ZOLRC_OK);
  EXPECT_EQ(shown(), Lines{"0-1000 a | 0-1000\"a\""});
}

}  // namespace

namespace {

// The result in a format, as the program writes it: LRC with its roles.
std::string written(uint32_t format) {
  const char *text = zolrc_result_format(format, format == ZOLRC_FORMAT_LRC ? ZOLRC_LRC_ROLES : 0);
  return text ? text : "(null)";
}

// One result in each dialect: its background line, voices, a translation,
// metadata and tags, each written as the format can.
TEST(DialectWriters, EachFormat) {
  const std::string lrc =
      "[ti:Song]\n[ar:A]\n[x:y]\n[Chorus]\n[00:01.00]v1: <00:01.00>Hel<00:01.50>lo (x)<00:02.00>\n"
      "[bg: <00:01.20>ooh<00:01.80>]\n[00:01.00][tr:de]Hallo\n[00:03.00]v2: plain line\n";
  ASSERT_EQ(parse(lrc, kRoles), ZOLRC_OK);
  const std::string tags = "[ti:Song]\n[ar:A]\n[x:y]\n";
  const struct {
    uint32_t format;
    std::string text;
  } cases[] = {
      {ZOLRC_FORMAT_YRC, tags + "[1000,2000](1000,500,0)Hel(1500,500,0)lo \xEF\xBC\x88x\xEF\xBC\x89\n"
                                "[1200,600](1200,600,0)\xEF\xBC\x88ooh\xEF\xBC\x89\n[3000,3000]plain line\n"},
      {ZOLRC_FORMAT_QRC,
       tags + "[1000,2000]Hel(1000,500)lo (x)(1500,500)\n[1200,600](ooh)(1200,600)\n[3000,3000]plain line\n"},
      {ZOLRC_FORMAT_KRC, "[ti:Song]\n[ar:A]\n[1000,2000]<0,500,0>Hel<500,500,0>lo (x)\n[3000,3000]plain line\n[language:" +
                             base64("{\"content\":[{\"type\":1,\"lyricContent\":[[\"Hallo\"],[]]}],\"version\":1}") +
                             "]\n[x:y]\n"},
      {ZOLRC_FORMAT_LYS, tags + "[4]Hel(1000,500)lo (x)(1500,500)\n[6]ooh(1200,600)\n[5]plain line(3000,3000)\n"},
      {ZOLRC_FORMAT_LYL,
       "[type:LyricifyLines]\n" + tags + "[1000,3000]Hello (x)\n[1200,1800](ooh)\n[3000,6000]plain line\n"},
      {ZOLRC_FORMAT_ESLRC,
       tags + "[00:01.00]Hel[00:01.50]lo (x)[00:02.00]\n[00:01.20](ooh)[00:01.80]\n[00:03.00]plain line\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(zolrc_format_name(c.format));
    ASSERT_EQ(parse(lrc, kRoles), ZOLRC_OK);
    const std::string text = written(c.format);
    EXPECT_EQ(text, c.text);
    // Read back, then written again: the same bytes.
    ASSERT_EQ(parse(text, c.format | kRoles), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(written(c.format), text);
    EXPECT_TRUE(ztest::warnings().empty());
  }
  // What each keeps of the roles, read back.
  ASSERT_EQ(parse(lrc, kRoles), ZOLRC_OK);
  ASSERT_EQ(parse(written(ZOLRC_FORMAT_LYS), ZOLRC_FORMAT_LYS | kRoles), ZOLRC_OK);
  EXPECT_EQ(shown(),
            (Lines{"1000-2000 @v1 Hello (x) | 1000-1500\"Hel\" | 1500-2000\"lo (x)\"",
                   "1200-1800 bg>0 ooh | 1200-1800\"ooh\"", "3000-6000 @v2 plain line | 3000-6000\"plain line\""}));
  ASSERT_EQ(parse(lrc, kRoles), ZOLRC_OK);
  ASSERT_EQ(parse(written(ZOLRC_FORMAT_KRC), ZOLRC_FORMAT_KRC | kRoles), ZOLRC_OK);
  EXPECT_EQ(shown(), (Lines{"1000-3000 Hello (x) | 1000-1500\"Hel\" | 1500-2000\"lo (x)\"", "1000-3000 tr>0 Hallo",
                            "3000-6000 plain line"}));
  ASSERT_EQ(parse(lrc, kRoles), ZOLRC_OK);
  ASSERT_EQ(parse(written(ZOLRC_FORMAT_QRC), ZOLRC_FORMAT_QRC | kRoles), ZOLRC_OK);
  EXPECT_EQ(shown(), (Lines{"1000-3000 Hello (x) | 1000-1500\"Hel\" | 1500-2000\"lo (x)\"",
                            "1200-1800 bg>0 (ooh) | 1200-1800\"(ooh)\"", "3000-6000 plain line"}));
}

// What a format cannot hold is left out: a time below 0, a text that would
// read back as a stamp, tags that would read back as something else.
TEST(DialectWriters, WhatCannotBeHeld) {
  // The offset puts the first line before 0.
  ASSERT_EQ(parse("[offset:2000]\n[00:01.00]early\n[00:03.00]<00:03.00>a<00:04.00>\n", 0), ZOLRC_OK);
  EXPECT_EQ(written(ZOLRC_FORMAT_YRC), "[1000,3000](1000,1000,0)a\n");
  EXPECT_EQ(written(ZOLRC_FORMAT_LYL), "[type:LyricifyLines]\n[1000,4000]a\n");
  // Stamps in texts, each format's own.
  const struct {
    uint32_t format;
    std::string lrc;
    std::string text;
  } stamps[] = {
      {ZOLRC_FORMAT_QRC, "[00:01.00]<00:01.00>a(1,2)b<00:02.00>c (3,4\n", "[1000,3000](1000,1000)c (3,4(2000,2000)\n"},
      {ZOLRC_FORMAT_LYS, "[00:01.00]x(10,20)\n", "[3](1000,3000)\n"},
      {ZOLRC_FORMAT_KRC, "[00:01.00]<00:01.00>a\\<1,2,3>b<00:02.00>c<1,2>\n",
       "[1000,3000]<0,1000,0><1000,2000,0>c<1,2>\n"},
      {ZOLRC_FORMAT_ESLRC, "[00:01.00]<00:01.00>a\\[0:1]<00:02.00>b\\[c]\n", "[00:01.00][00:02.00]b[c][00:04.00]\n"},
      {ZOLRC_FORMAT_YRC, "[00:01.00]<00:01.00>(1,2,3)<00:02.00>\n",
       "[1000,3000](1000,1000,0)\xEF\xBC\x88"
       "1,2,3\xEF\xBC\x89\n"},
  };
  for (const auto &c : stamps) {
    SCOPED_TRACE(c.lrc);
    ASSERT_EQ(parse(c.lrc, 0), ZOLRC_OK);
    EXPECT_EQ(written(c.format), c.text);
  }
  // Tags: metadata with a line break, other tags without "key:", and those
  // that would read back as a time or as metadata. Escapes as in LRC.
  ASSERT_EQ(parse("[ti:a\\\nb]\n[ar:x\\]y\\\\z]\n[Chorus]\n[#:note]\n[tr\\:de]\n[00:01.00]a\n", 0), ZOLRC_OK);
  const std::string ttml =
      "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:amll=\"http://www.example.com/ns/amll\"><head><metadata>"
      "<amll:meta key=\"TI\" value=\"x\"/><amll:meta key=\"00\" value=\"01\"/><amll:meta key=\"k\" value=\"v\"/>"
      "</metadata></head><body><p begin=\"1s\">a</p></body></tt>";
  EXPECT_EQ(written(ZOLRC_FORMAT_YRC), "[ar:x\\]y\\\\z]\n[#:note]\n[tr:de]\n[1000,3000]a\n");
  ASSERT_EQ(parse(ttml, ZOLRC_FORMAT_TTML), ZOLRC_OK);
  ASSERT_EQ(other_tags(), (Texts{"TI:x", "00:01", "k:v"}));
  EXPECT_EQ(written(ZOLRC_FORMAT_ESLRC), "[k:v]\n[00:01.00]a\n");
  // KRC's own language tag comes after the lines (where detection, which
  // reads the first lines, does not meet it) and before another of that
  // name, which stays one; without translations that one is written as it is.
  ASSERT_EQ(parse("[language:x]\n[00:01.00]a\n[00:01.00][tr:]b\n", kRoles), ZOLRC_OK);
  const std::string krc = written(ZOLRC_FORMAT_KRC);
  EXPECT_EQ(krc, "[1000,3000]a\n[language:" +
                     base64("{\"content\":[{\"type\":1,\"lyricContent\":[[\"b\"]]}],\"version\":1}") +
                     "]\n[language:x]\n");
  ASSERT_EQ(parse(krc, ZOLRC_FORMAT_KRC | kRoles), ZOLRC_OK);
  EXPECT_EQ(other_tags(), Texts{"language:x"});
  EXPECT_EQ(written(ZOLRC_FORMAT_KRC), krc);
  ASSERT_EQ(parse("[language:x]\n[00:01.00]a\n", kRoles), ZOLRC_OK);
  EXPECT_EQ(written(ZOLRC_FORMAT_KRC), "[1000,3000]a\n[language:x]\n");
  // A line break in a text is a space.
  ASSERT_EQ(parse("[00:01.00]a\\\r\\\nb\\\nc\n", 0), ZOLRC_OK);
  EXPECT_EQ(written(ZOLRC_FORMAT_QRC), "[1000,3000]a b c\n");
}

}  // namespace

namespace {

// A deterministic word-timed song as karaoke files have them: each line
// starting at its first word, words with their own ends, gaps between some
// (an empty word in LRC), now and then a word of no length, blanks and text
// of every script. `roles`: voices, background lines and translations too.
std::string karaoke(uint32_t seed, bool roles) {
  static const char *const kWords[] = {"love ",
                                       "heart",
                                       " night",
                                       "\xE5\xA4\xA2",
                                       "\xE7\xA9\xBA ",
                                       "caf\xC3\xA9",
                                       "na\xC3\xAFve ",
                                       "x",
                                       "\xEC\x82\xAC\xEB\x9E\x91",
                                       "a b",
                                       "!",
                                       "\xF0\x9F\x8E\xB5"};
  uint32_t s = seed * 2654435761u + 1;
  auto next = [&](uint32_t n) {
    s = s * 1103515245u + 12345u;
    return (s >> 8) % n;
  };
  auto stamp = [](int ms) {
    char buf[24];
    snprintf(buf, sizeof buf, "<%02d:%02d.%03d>", ms / 60000, ms / 1000 % 60, ms % 1000);
    return std::string(buf);
  };
  std::string out = "[ti:Song " + std::to_string(seed) + "]\n[ar:Someone]\n";
  int t = 500 + static_cast<int>(next(5000));
  for (int line = 0, lines = 3 + static_cast<int>(next(8)); line < lines; ++line) {
    const std::string tag = "[" + stamp(t).substr(1, 9) + "]";
    out += tag;
    if (roles) out += next(2) ? "v1: " : "v2: ";
    for (int w = 0, words = 1 + static_cast<int>(next(6)); w < words; ++w) {
      // No blanks at either end of a line: TTML keeps none there.
      std::string word = kWords[next(12)];
      if (w == 0 && word[0] == ' ') word.erase(0, 1);
      if (w + 1 == words && word.back() == ' ') word.pop_back();
      out += stamp(t) + word;
      const uint32_t shape = next(6);
      if (shape == 0) {
        out += stamp(t);  // a word of no length, then the gap after it
        t += 1 + static_cast<int>(next(300));
      } else if (shape == 1) {
        t += 1 + static_cast<int>(next(500));
        out += stamp(t);  // a gap after the word
        t += 1 + static_cast<int>(next(300));
      } else {
        t += 1 + static_cast<int>(next(700));
      }
    }
    out += stamp(t) + "\n";
    if (roles && next(3) == 0) out += "[bg: " + stamp(t - 100) + "ooh " + stamp(t) + "ah" + stamp(t + 50) + "]\n";
    if (roles && next(3) == 0)
      out += tag +
             "[tr:de]\xC3\xBC"
             "bersetzt\n";
    t += 1 + static_cast<int>(next(2000));
  }
  return out;
}

// The main lines as a format keeps them: start and plain text, with words
// when it keeps words.
std::vector<std::string> mains(bool words) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    if (zolrc_line_role(i) != ZOLRC_ROLE_MAIN) continue;
    std::string s = std::to_string(zolrc_line_start_ms(i)) + " " + zolrc_line_plain_text(i);
    for (int32_t w = 0; words && w < zolrc_line_word_count(i); ++w) {
      s += " | " + std::to_string(zolrc_line_word_start_ms(i, w)) + "-" + std::to_string(zolrc_line_word_end_ms(i, w)) +
           "\"" + zolrc_line_word_text(i, w) + "\"";
    }
    out.push_back(s);
  }
  return out;
}

std::vector<uint32_t> table_formats() {
  std::vector<uint32_t> out;
  for (uint32_t n = 0; n < 15; ++n) {
    if (zolrc_format_name(n << 8)) out.push_back(n << 8);
  }
  return out;
}

bool keeps_words(uint32_t format) { return format != ZOLRC_FORMAT_SRT && format != ZOLRC_FORMAT_LYL; }

// Read as `format` (with roles, as the program reads), by the bytes of the
// text; false when it does not read.
bool read_as(const std::string &text, uint32_t format) {
  return zolrc_parse_ex(text.data(), text.size(), format | kRoles) == ZOLRC_OK;
}

// A word-timed result, from LRC and from TTML, written in any format of the
// table and read back, then written in any other and read back: the same
// main lines and words, wherever both formats keep words.
TEST(DialectWriters, EveryPairKeepsMainLinesAndWords) {
  const std::vector<uint32_t> formats = table_formats();
  ASSERT_EQ(formats.size(), 9u);
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const std::string lrc = karaoke(seed, false);
    ASSERT_EQ(parse(lrc, 0), ZOLRC_OK);
    const std::string ttml = written(ZOLRC_FORMAT_TTML);
    for (const auto &[source, source_format] : {std::pair{lrc, ZOLRC_FORMAT_LRC}, std::pair{ttml, ZOLRC_FORMAT_TTML}}) {
      ASSERT_TRUE(read_as(source, source_format));
      const std::vector<std::string> with_words = mains(true), plain = mains(false);
      for (uint32_t x : formats) {
        for (uint32_t y : formats) {
          SCOPED_TRACE(std::to_string(seed) + " " + zolrc_format_name(source_format) + " as " + zolrc_format_name(x) +
                       " then " + zolrc_format_name(y));
          ASSERT_TRUE(read_as(source, source_format));
          const std::string as_x = written(x);
          ASSERT_TRUE(read_as(as_x, x)) << as_x;
          const std::string as_y = written(y);
          ASSERT_TRUE(read_as(as_y, y)) << as_y;
          const bool words = keeps_words(x) && keeps_words(y);
          EXPECT_EQ(mains(words), words ? with_words : plain) << as_x << "\n" << as_y;
        }
      }
    }
  }
}

// Writing what a writer wrote, read back, gives the same bytes: for every
// format of the table, also for results with voices, background lines and
// translations.
// A line stamp holds the line's duration, and a line read back ends at its
// stamp's end or its last word's, whichever is later: a line that the next
// one's start ends before its last word's end is written to that word's end.
TEST(DialectWriters, ALineEndsNoEarlierThanItsLastWord) {
  const std::string lrc = "[00:08.82]<00:08.82>a<00:09.14>\n[00:08.92]la\n";
  const struct {
    uint32_t format;
    const char *first_line;
  } cases[] = {
      {ZOLRC_FORMAT_YRC, "[8820,320](8820,320,0)a"},
      {ZOLRC_FORMAT_QRC, "[8820,320]a(8820,320)"},
      {ZOLRC_FORMAT_KRC, "[8820,320]<0,320,0>a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(zolrc_format_name(c.format));
    ASSERT_TRUE(read_as(lrc, ZOLRC_FORMAT_LRC));
    const std::string once = written(c.format);
    EXPECT_EQ(once.substr(0, once.find('\n')), c.first_line);
    ASSERT_TRUE(read_as(once, c.format));
    EXPECT_EQ(zolrc_line_end_ms(0), 9140);
    EXPECT_EQ(written(c.format), once);
  }
}

// What the writers write is told by its content: KRC's language tag of a
// long translated song, far longer than the window detection reads, comes
// after the lines that tell it.
TEST(DialectWriters, ReadByContent) {
  std::string lrc;
  for (int i = 0; i < 200; ++i) {
    const std::string t = "[" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) + ".00]";
    lrc += t + "<" + t.substr(1, t.size() - 2) + ">Line <" + t.substr(1, 6) + ".50>number " + std::to_string(i) + "\n";
    lrc += t + "[tr:en]Translated line number " + std::to_string(i) + " of the song\n";
  }
  ASSERT_EQ(parse(lrc, kRoles), ZOLRC_OK);
  const std::string krc = written(ZOLRC_FORMAT_KRC);
  ASSERT_GT(krc.size(), 16384u);
  EXPECT_EQ(zolrc_detect_format(krc.data(), krc.size()), static_cast<int>(ZOLRC_FORMAT_KRC));
  ASSERT_EQ(parse(krc, ZOLRC_FORMAT_AUTO | kRoles), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_count(), 400);
}

TEST(DialectWriters, FixedPoint) {
  for (uint32_t seed = 0; seed < 60; ++seed) {
    const std::string lrc = karaoke(seed, seed % 2 == 1);
    for (uint32_t x : table_formats()) {
      SCOPED_TRACE(std::to_string(seed) + " " + zolrc_format_name(x));
      ASSERT_TRUE(read_as(lrc, ZOLRC_FORMAT_LRC));
      const std::string once = written(x);
      ASSERT_TRUE(read_as(once, x));
      EXPECT_EQ(written(x), once) << lrc;
    }
  }
}

}  // namespace

namespace {

// KRC's roles are its language tag's: a bracketed line is a line.
TEST(Krc, NoBracketRule) {
  ASSERT_EQ(parse("[0,1000]<0,1000,0>a\n[500,100]<0,100,0>(b)\n[2000,1000]<0,1000,0>c", ZOLRC_FORMAT_KRC | kRoles),
            ZOLRC_OK);
  EXPECT_EQ(shown(), (Lines{"0-1000 a | 0-1000\"a\"", "500-600 (b) | 500-600\"(b)\"", "2000-3000 c | 2000-3000\"c\""}));
}

}  // namespace

namespace {

// Words joined into one text may make an LRC stamp, which the word cutter
// would read: LYL, which writes a line's text whole, leaves that text out.
TEST(Lyl, TextThatWouldReadAsAStamp) {
  ASSERT_EQ(parse("[00:01.00]<00:01.00>a\\<00:02<00:01.50>.00>b\n", 0), ZOLRC_OK);
  ASSERT_EQ(zolrc_line_word_count(0), 2);
  EXPECT_STREQ(zolrc_line_plain_text(0), "a<00:02.00>b");
  EXPECT_EQ(written(ZOLRC_FORMAT_LYL), "[type:LyricifyLines]\n[1000,4000]\n");
  EXPECT_EQ(written(ZOLRC_FORMAT_QRC), "[1000,3000]a<00:02(1000,500).00>b(1500,2500)\n");
}

}  // namespace

namespace {

// A language tag that decodes but gives no line stays an other tag, in its
// place among them, so that writing the result keeps it (after the lines, as
// the writer puts the other tags).
TEST(Krc, LanguageTagWithoutLines) {
  const std::string none = base64("{\"content\":[{\"type\":1,\"lyricContent\":[]},{\"type\":5}]}");
  const std::string krc = "[a:1]\n[language:" + none + "]\n[b:2]\n[0,1]<0,1,0>x\n";
  ASSERT_EQ(parse(krc, ZOLRC_FORMAT_KRC | kRoles), ZOLRC_OK);
  EXPECT_EQ(other_tags(), (Texts{"a:1", "language:" + none, "b:2"}));
  EXPECT_EQ(zolrc_line_count(), 1);
  const std::string again = written(ZOLRC_FORMAT_KRC);
  EXPECT_EQ(again, "[0,1]<0,1,0>x\n[a:1]\n[language:" + none + "]\n[b:2]\n");
  ASSERT_EQ(parse(again, ZOLRC_FORMAT_KRC | kRoles), ZOLRC_OK);
  EXPECT_EQ(other_tags(), (Texts{"a:1", "language:" + none, "b:2"}));
  EXPECT_EQ(written(ZOLRC_FORMAT_KRC), again);
}

}  // namespace

namespace {

// A gap between words is an empty word of the model; the writers with word
// durations leave it to the gap (ESLRC writes it as a stamp of its own).
// A word before its KRC line's start is written from there, keeping its end.
TEST(DialectWriters, GapsAndEarlyWords) {
  ASSERT_EQ(parse("[00:00.00]<00:00.00>a<00:00.10><00:00.20>b<00:00.30>\n", 0), ZOLRC_OK);
  ASSERT_EQ(zolrc_line_word_count(0), 3);
  const struct {
    uint32_t format;
    const char *text;
  } cases[] = {
      {ZOLRC_FORMAT_YRC, "[0,3000](0,100,0)a(200,100,0)b\n"},
      {ZOLRC_FORMAT_QRC, "[0,3000]a(0,100)b(200,100)\n"},
      {ZOLRC_FORMAT_KRC, "[0,3000]<0,100,0>a<200,100,0>b\n"},
      {ZOLRC_FORMAT_LYS, "[3]a(0,100)b(200,100)\n"},
      {ZOLRC_FORMAT_ESLRC, "[00:00.00]a[00:00.10][00:00.20]b[00:00.30]\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(written(c.format), c.text) << zolrc_format_name(c.format);
  ASSERT_EQ(parse("[00:02.00]<00:01.00>a<00:03.00>\n", 0), ZOLRC_OK);
  EXPECT_EQ(written(ZOLRC_FORMAT_KRC), "[2000,3000]<0,1000,0>a\n");
}

}  // namespace
