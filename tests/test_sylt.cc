// The SYLT frame body read as word-timed lines: each text encoding, both
// timestamp formats, line ends, and every way a body can be cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

// One text with its timestamp, in the order body() writes them. The text is a std::string, so
// UTF-16 bytes that include zeros keep their full length.
struct Element {
  std::string text;  // as bytes in the frame's encoding, terminator left out
  uint32_t time;
};

// The shifts fix the byte order whatever the host's: 1000 is 0x3E8 and gives 00 00 03 E8. The
// braces build the string from four chars, so leading zero bytes stay in it.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Builds a frame body: encoding at byte 0, "eng" at 1 to 3, timestamp format at 4, content type 1
// at 5, then the descriptor from byte 6 and its terminator. With a one-byte terminator and no
// descriptor the first element starts at byte 7; the byte positions expected in Failures rest on
// this layout.
std::string body(int encoding, int format, const std::vector<Element> &elements, const std::string &desc = "") {
  // Encodings 1 and 2 are UTF-16 and end a text with two zero bytes, the others with one. The
  // count is explicit because a "\0" literal would convert to an empty string.
  const std::string term = encoding == 1 || encoding == 2 ? std::string(2, '\0') : std::string(1, '\0');
  std::string b = std::string(1, static_cast<char>(encoding)) + "eng" + static_cast<char>(format) + '\x01' + desc + term;
  for (const Element &e : elements) b += e.text + term + be32(e.time);
  return b;
}

// UTF-16 bytes of ASCII text, little- or big-endian, with a mark or without.
std::string utf16(const std::string &ascii, bool big, bool mark) {
  std::string out = mark ? (big ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : "";
  // ASCII only: the high byte of each unit is always written as zero.
  for (char c : ascii) out += big ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// Each line as "start-end text" and its words as "|start:text".
std::vector<std::string> lines() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    std::string l = std::to_string(zolrc_line_start_ms(i)) + "-" + std::to_string(zolrc_line_end_ms(i)) + " " +
                    zolrc_line_plain_text(i);
    // A line with a word count of 0 gets no "|" part, so an expected row such as "1000-2000 a"
    // also asserts that the line has no words.
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w)
      l += "|" + std::to_string(zolrc_line_word_start_ms(i, w)) + ":" + zolrc_line_word_text(i, w);
    out.push_back(l);
  }
  return out;
}

// The length comes from the string, so zero bytes inside the body do not end it. The default
// frame_us of 0 suits format 2 only; format 1 is refused without a duration.
int parse(const std::string &b, int32_t frame_us = 0, uint32_t flags = 0) {
  return zolrc_parse_sylt(b.data(), b.size(), frame_us, flags);
}

TEST(Sylt, LinesAndWords) {
  // An expected end is the next later start, or start + 3000 for the last line: 12000 gives 15000.
  // In the MPEG row, 100 frames of 26122 us are 2612.2 ms, read as 2612.
  const struct {
    const char *name;
    std::string body;
    std::vector<std::string> lines;
  } cases[] = {
      {"words, then a line feed",
       body(3, 2, {{"Paper ", 10000}, {"moons", 10500}, {"\nLunas de papel", 12000}}),
       {"10000-12000 Paper moons|10000:Paper |10500:moons", "12000-15000 Lunas de papel"}},
      {"CR LF and CR start lines too", body(3, 2, {{"a", 1000}, {"\r\nb", 2000}, {"\rc", 3000}}),
       {"1000-2000 a", "2000-3000 b", "3000-6000 c"}},
      {"an empty element is an empty word", body(3, 2, {{"a", 1000}, {"", 1500}, {"b", 1800}}),
       {"1000-4000 ab|1000:a|1500:|1800:b"}},
      {"a line feed alone starts an empty line", body(3, 2, {{"a", 1000}, {"\n", 2000}, {"b", 2500}}),
       {"1000-2000 a", "2000-5000 b|2000:|2500:b"}},
      {"stamps may go backwards", body(3, 2, {{"a", 1000}, {"b", 900}}), {"1000-4000 ab|1000:a|900:b"}},
      {"lines are sorted by start", body(3, 2, {{"late", 5000}, {"\nearly", 1000}}),
       {"1000-5000 early", "5000-8000 late"}},
      {"ISO-8859-1", body(0, 2, {{"Caf\xE9", 1000}}), {"1000-4000 Caf\xC3\xA9"}},
      {"UTF-16, a mark in each text", body(1, 2, {{utf16("ab", false, true), 1000}, {utf16("cd", true, true), 2000}}),
       {"1000-4000 abcd|1000:ab|2000:cd"}},
      {"UTF-16 without its mark: big-endian", body(1, 2, {{utf16("ab", true, false), 1000}}), {"1000-4000 ab"}},
      {"UTF-16BE", body(2, 2, {{utf16("x", true, false), 1000}, {utf16("\ny", true, false), 2000}}),
       {"1000-2000 x", "2000-5000 y"}},
      {"UTF-16 surrogates and one alone",
       body(2, 2, {{std::string("\xD8\x3D\xDE\x00", 4) + std::string("\xDC\x00", 2), 1000}}),
       {"1000-4000 \xF0\x9F\x98\x80\xEF\xBF\xBD"}},
      {"MPEG frames of 26122 us", body(3, 1, {{"a", 100}, {"\nb", 1000}}), {"2612-26122 a", "26122-29122 b"}},
      {"times saturate", body(3, 2, {{"a", 0xFFFFFFFFu}}), {"2147483647-2147483647 a"}},
      {"a stamp inside an element reads as in LRC", body(3, 2, {{"a<00:02.00>b", 1000}}),
       {"1000-4000 ab|1000:a|2000:b"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Every row passes a frame duration, so the millisecond rows also show that format 2 ignores
    // it.
    EXPECT_EQ(parse(c.body, 26122), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(lines(), c.lines);
    EXPECT_EQ(zolrc_offset_ms(), 0);
  }
  // Frames that pass INT32_MAX milliseconds saturate too.
  ASSERT_EQ(parse(body(3, 1, {{"a", 0xFFFFFFFFu}}), 1000000), ZOLRC_OK);
  // 4294967295 frames of one second are about 4.29e12 ms, and even the product in microseconds
  // needs 64-bit arithmetic.
  EXPECT_EQ(zolrc_line_start_ms(0), INT32_MAX);
}

// Word data as LRC has it: each word's start, end and text.
std::vector<std::string> words_of(int32_t line) {
  std::vector<std::string> out;
  for (int32_t w = 0; w < zolrc_line_word_count(line); ++w)
    out.push_back(std::to_string(zolrc_line_word_start_ms(line, w)) + "-" +
                  std::to_string(zolrc_line_word_end_ms(line, w)) + " " + zolrc_line_word_text(line, w));
  return out;
}

// A line's text is the LRC of its elements, and the LRC reading of that text
// gives its words: empty elements first and last included.
TEST(Sylt, TheLineTextIsTheLrcOfItsElements) {
  const struct {
    const char *name;
    std::vector<Element> elements;
    const char *text;
    std::vector<std::string> words;
  } cases[] = {
      {"words", {{"Paper ", 10000}, {"moons", 10500}}, "Paper <00:10.50>moons", {"10000-10500 Paper ", "10500-13000 moons"}},
      // An empty first element is a word from the line's start: LRC makes
      // none of empty text before the first stamp, so it is a stamp.
      {"an empty first element", {{"", 1000}, {"a", 2000}}, "<00:01.00><00:02.00>a", {"1000-2000 ", "2000-4000 a"}},
      {"a line end alone, then a word", {{"x", 0}, {"\n", 1000}, {"a", 2000}}, "<00:01.00><00:02.00>a",
       {"1000-2000 ", "2000-4000 a"}},
      {"milliseconds as they are", {{"", 1001}, {"a", 2005}}, "<00:01.001><00:02.005>a", {"1001-2005 ", "2005-4001 a"}},
      // An empty last element ends the word before it, as a closing stamp.
      {"an empty last element", {{"a", 1000}, {"", 2000}}, "a<00:02.00>", {"1000-2000 a"}},
      {"only empty elements", {{"", 1000}, {"", 2000}}, "<00:01.00><00:02.00>", {"1000-2000 "}},
      {"one empty element", {{"", 1000}}, "", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(parse(body(3, 2, c.elements)), ZOLRC_OK) << zolrc_last_error();
    const int32_t last = zolrc_line_count() - 1;  // the line of the elements after a line end
    EXPECT_STREQ(zolrc_line_text(last), c.text);
    EXPECT_EQ(words_of(last), c.words);
    const std::string lrc = zolrc_result_lrc(0);
    ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK) << lrc;
    EXPECT_EQ(words_of(last), c.words) << lrc;
  }
}

TEST(Sylt, MetadataAndTheRestOfTheResult) {
  ASSERT_EQ(parse(body(3, 2, {{"Paper ", 10000}, {"moons", 10500}}, "Lyrics (en)")), ZOLRC_OK);
  // The "1" is the content type byte that body() writes at position 5, given back as decimal text.
  EXPECT_STREQ(zolrc_meta("sylt_type"), "1");
  EXPECT_STREQ(zolrc_meta("SYLT_Lang"), "eng");
  EXPECT_STREQ(zolrc_meta("sylt_desc"), "Lyrics (en)");
  EXPECT_EQ(zolrc_meta("sylt"), nullptr);
  EXPECT_EQ(zolrc_meta("ti"), nullptr);
  // The line is what LRC would read: the writer's text reads back to it.
  EXPECT_STREQ(zolrc_line_text(0), "Paper <00:10.50>moons");
  // The first word starts with the line, so the line's own tag carries its time; only the second
  // word, at 10500, needs a stamp.
  EXPECT_STREQ(zolrc_result_lrc(0), "[00:10.00]Paper <00:10.50>moons\n");
  EXPECT_EQ(zolrc_line_at(10600), 0);
  // 10600 is past the second word's start at 10500, hence index 1.
  EXPECT_EQ(zolrc_word_at(0, 10600), 1);
  EXPECT_NE(std::string(zolrc_result_json()).find("\"text\":\"Paper <00:10.50>moons\""), std::string::npos);
  // An LRC parse after it has none of it.
  zolrc_parse("[00:01]x", 8);
  EXPECT_EQ(zolrc_meta("sylt_type"), nullptr);
  // A voice prefix, with the roles flag only.
  const std::string duet = body(3, 2, {{"v1: Paper ", 10000}, {"moons", 10500}, {"\nV2: Glass", 12000}});
  // With the flag the prefix leaves both the plain text and the first word, and "V2" is reported
  // in lower case.
  ASSERT_EQ(parse(duet, 0, ZOLRC_PARSE_ROLES), ZOLRC_OK);
  EXPECT_STREQ(zolrc_line_voice(0), "v1");
  EXPECT_STREQ(zolrc_line_voice(1), "v2");
  EXPECT_EQ(lines(), (std::vector<std::string>{"10000-12000 Paper moons|10000:Paper |10500:moons", "12000-15000 Glass"}));
  // The same bytes without the flag keep the prefix as text, and no voice remains from the parse
  // before.
  ASSERT_EQ(parse(duet), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_voice(0), nullptr);
  EXPECT_STREQ(zolrc_line_plain_text(0), "v1: Paper moons");
}

TEST(Sylt, Failures) {
  // 13 bytes: header 0 to 6, "a" at 7, its terminator at 8, the timestamp at 9 to 12. An appended
  // "b" is therefore reported at byte 13, and a shortened timestamp at byte 9.
  const std::string good = body(3, 2, {{"a", 1000}});
  const struct {
    const char *name;
    std::string body;
    int32_t frame_us;
    int status;
    const char *error;
  } cases[] = {
      {"zero-length body", "", 0, ZOLRC_ERR_EMPTY, "empty input"},
      {"no elements", body(3, 2, {}), 0, ZOLRC_ERR_EMPTY, "SYLT frame has no synchronised text"},
      {"header cut short", good.substr(0, 5), 0, ZOLRC_ERR_INVALID, "SYLT: truncated header at byte 5"},
      {"unknown encoding", "\x04" + good.substr(1), 0, ZOLRC_ERR_INVALID, "SYLT: unknown text encoding at byte 0"},
      {"unknown timestamp format", body(3, 3, {{"a", 1}}), 0, ZOLRC_ERR_INVALID,
       "SYLT: unknown timestamp format at byte 4"},
      {"frames without a frame duration", body(3, 1, {{"a", 1}}), 0, ZOLRC_ERR_INVALID,
       "SYLT: timestamps in MPEG frames need the frame's duration (frame_us 0)"},
      {"descriptor without terminator", std::string("\x03" "eng\x02\x01" "desc", 10), 0, ZOLRC_ERR_INVALID,
       "SYLT: unterminated content descriptor at byte 6"},
      {"text without terminator", good + "b", 0, ZOLRC_ERR_INVALID, "SYLT: unterminated text at byte 13"},
      {"timestamp cut short", good.substr(0, good.size() - 1), 0, ZOLRC_ERR_INVALID,
       "SYLT: truncated timestamp at byte 9"},
      // Three bytes of UTF-16, then two zero bytes on an odd offset: no terminator.
      {"odd-length UTF-16 text", std::string("\x02" "eng\x02\x01\0\0" "a\0b\0\0", 13) + be32(0x01020304), 0,
       ZOLRC_ERR_INVALID, "SYLT: unterminated text at byte 8"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves one line in the store, so the zero line count below proves that the failed call
    // dropped the earlier result.
    zolrc_parse("[00:01]earlier", 14);
    EXPECT_EQ(parse(c.body, c.frame_us), c.status);
    EXPECT_STREQ(zolrc_last_error(), c.error);
    EXPECT_EQ(zolrc_line_count(), 0);
    // The metadata check covers malformed bodies only; for the empty ones the test fixes just the
    // status, the message and the line count.
    if (c.status == ZOLRC_ERR_INVALID) {
      EXPECT_EQ(zolrc_meta("sylt_type"), nullptr);
    }
  }
  EXPECT_EQ(zolrc_parse_sylt(nullptr, 4, 0, 0), ZOLRC_ERR_NULL);
  EXPECT_STREQ(zolrc_last_error(), "null body");
  // Nothing is read past the given length.
  ztest::GuardedBytes exact(good);
  EXPECT_EQ(zolrc_parse_sylt(exact.data(), exact.size(), 0, 0), ZOLRC_OK);
  // Two of the four timestamp bytes remain, so reading a whole timestamp at byte 9 would run past
  // the end at byte 11.
  ztest::GuardedBytes cut(good.substr(0, good.size() - 2));
  EXPECT_EQ(zolrc_parse_sylt(cut.data(), cut.size(), 0, 0), ZOLRC_ERR_INVALID);
}

}  // namespace
