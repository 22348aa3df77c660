// The JSON text: its exact form, string escapes, and no text at all for
// results that are not well-formed UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "helpers.h"
#include "zolrc.h"

namespace {

// Parses short LRC texts and compares the engine's JSON byte for byte. line_json wraps one quoted
// text in the whole expected document, so an escape case spells out only its own string; 1000
// comes from the [00:01] tag and 4000 from the 3000 ms given to a last line. The engine holds one
// current result, so a check reads what the latest parse left.
std::string line_json(const std::string &text_json) {
  return R"J({"status":0,"line_count":1,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":)J" + text_json +
         R"J(}],"warnings":[]})J";
}

// LRC escapes are resolved before JSON ones are added: two backslashes in the input become one in
// the line, which JSON writes as two again. 0x7F, the slash and well-formed UTF-8 pass through
// unescaped.
TEST(Json, StringEscapes) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"say \"hi\" \\\\ bye", R"J("say \"hi\" \\ bye")J"},
      {"\t\b\f", R"J("\t\b\f")J"},
      {"\\\n\\\r", R"J("\n\r")J"},  // escaped line ends are text
      {"\x01\x1F\x0B\x7F", R"J("\u0001\u001F\u000B)J"
                           "\x7F\""},
      {"a/b", R"J("a/b")J"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ztest::parse_to_json("[00:01]" + c.text), line_json(c.json));
  }
}

TEST(Json, IllFormedUtf8GivesNoText) {
  const char *bad[] = {"\xE9",         "\xC3",         "\xC0\xAF",         "\xC1\xBF",
                       "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                       "\xFF",         "\x80",         "\xE2\x82"};
  for (const char *b : bad) {
    SCOPED_TRACE(testing::PrintToString(std::string(b)));
    // Line text and metadata are tried separately, since bad bytes in either must cost the whole
    // JSON text.
    for (const std::string &in : {"[00:01]" + std::string(b), "[ti:" + std::string(b) + "]\n[00:01]x"}) {
      ASSERT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_OK);
      EXPECT_EQ(zolrc_result_json(), nullptr);
      EXPECT_STREQ(zolrc_last_error(), "");  // a failed JSON call records nothing
      EXPECT_EQ(zolrc_line_count(), 1);      // and the result stays readable
    }
  }
  const std::string latin1 = "[00:01]\xE9t\xE9";
  zolrc_parse(latin1.data(), latin1.size());
  EXPECT_STREQ(zolrc_line_text(0), "\xE9t\xE9");
}

// Both lines start at 1000 - 1500 = -500 and, with no later start to end them, last 3000 ms. An
// empty al is still written, while absent keys are left out.
TEST(Json, NumbersAndOptionalMembers) {
  EXPECT_EQ(
      ztest::parse_to_json("[offset:1500]\n[00:01]x\n[00:01]y"),
      R"J({"status":0,"line_count":2,"offset_ms":1500,"lines":[{"start_ms":-500,"end_ms":2500,"text":"x"},{"start_ms":-500,"end_ms":2500,"text":"y"}],"warnings":[]})J");
  EXPECT_EQ(
      ztest::parse_to_json("[offset:0]\n[al:]\n[00:01]x"),
      R"J({"status":0,"line_count":1,"offset_ms":0,"al":"","lines":[{"start_ms":1000,"end_ms":4000,"text":"x"}],"warnings":[]})J");
}

TEST(Json, EachCallReplacesTheText) {
  ztest::parse_to_json("[00:01]x");
  // Copied, because the next JSON call replaces the engine's text.
  const std::string first = zolrc_result_json();
  const std::string bad = "[00:01]\xE9";
  zolrc_parse(bad.data(), bad.size());
  EXPECT_EQ(zolrc_result_json(), nullptr);
  zolrc_parse("[00:01]x", 8);
  EXPECT_EQ(ztest::result_json(), first);
}

}  // namespace
