// The store's lifecycle and the accessors: what each call keeps, replaces
// and releases, and the neutral values.
#include <gtest/gtest.h>

#include <string>

#include "helpers.h"
#include "zolrc.h"

namespace {

const char kEmptyJson[] = R"J({"status":0,"line_count":0,"offset_ms":0,"lines":[],"warnings":[]})J";

void expect_empty_store() {
  EXPECT_EQ(zolrc_line_count(), 0);
  EXPECT_EQ(zolrc_warning_count(), 0);
  for (int32_t i : {-1, 0, 1}) {
    EXPECT_EQ(zolrc_line_start_ms(i), 0);
    EXPECT_EQ(zolrc_line_end_ms(i), 0);
    EXPECT_EQ(zolrc_line_text(i), nullptr);
    EXPECT_EQ(zolrc_warning(i), nullptr);
  }
  for (const char *key : {"ti", "ar", "al", "by"}) EXPECT_EQ(zolrc_meta(key), nullptr);
  EXPECT_EQ(zolrc_offset_ms(), 0);
  EXPECT_STREQ(zolrc_last_error(), "");
  EXPECT_EQ(ztest::result_json(), kEmptyJson);
}

const char kFull[] = "[ti:T]\n[ar:A]\n[al:L]\n[by:B]\n[offset:500]\n x\n[00:01]one\n[00:02]two\n";

TEST(Store, ClearEmptiesEverythingAndIsIdempotent) {
  expect_empty_store();  // as loaded
  ASSERT_EQ(zolrc_parse(kFull, sizeof kFull - 1), ZOLRC_OK);
  ASSERT_NE(zolrc_result_json(), nullptr);
  zolrc_clear();
  expect_empty_store();
  zolrc_clear();
  expect_empty_store();
}

TEST(Store, LastErrorIsOneFixedBuffer) {
  const char *p = zolrc_last_error();
  zolrc_parse("", 0);
  EXPECT_EQ(zolrc_last_error(), p);
  EXPECT_STREQ(p, "empty input");
  zolrc_parse_file("/nonexistent/zolrc");
  EXPECT_EQ(zolrc_last_error(), p);
  zolrc_clear();
  EXPECT_STREQ(p, "");
}

TEST(Store, Accessors) {
  ASSERT_EQ(zolrc_parse(kFull, sizeof kFull - 1), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_count(), 2);
  EXPECT_EQ(zolrc_line_start_ms(0), 500);  // the offset is applied once, by the parse
  EXPECT_EQ(zolrc_offset_ms(), 500);
  EXPECT_STREQ(zolrc_line_text(1), "two");
  EXPECT_STREQ(zolrc_warning(0), "bare: skipped text before '[' at pos 41");
  for (const char *key : {"ti", "TI", "Ti", "tI"}) EXPECT_STREQ(zolrc_meta(key), "T") << key;
  EXPECT_STREQ(zolrc_meta("AR"), "A");
  EXPECT_STREQ(zolrc_meta("al"), "L");
  EXPECT_STREQ(zolrc_meta("bY"), "B");
  for (const char *key : {"offset", "title", "t", "tix", "", "t\xC4", "xx"}) EXPECT_EQ(zolrc_meta(key), nullptr) << key;
  EXPECT_EQ(zolrc_meta(nullptr), nullptr);
  for (int32_t i : {-1, 2, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(zolrc_line_start_ms(i), 0);
    EXPECT_EQ(zolrc_line_end_ms(i), 0);
    EXPECT_EQ(zolrc_line_text(i), nullptr);
  }
  EXPECT_EQ(zolrc_warning(1), nullptr);
  EXPECT_EQ(zolrc_warning(-1), nullptr);
  EXPECT_STREQ(zolrc_last_error(), "");

  const char no_title[] = "[00:01]x";
  zolrc_parse(no_title, sizeof no_title - 1);
  EXPECT_EQ(zolrc_meta("ti"), nullptr);
}

TEST(Store, EndTimes) {
  const struct {
    const char *in;
    std::vector<int32_t> ends;
  } cases[] = {
      {"[00:00.01]a\n[00:00.01]b\n[00:00.02]c", {3010, 20, 3020}},  // an equal successor is no end
      {"[00:00]a", {3000}},
      {"[35791:22.000]a", {2147483647}},  // start + 3000 would pass INT32_MAX
      {"[35791:20.647]a", {2147483647}},  // exactly INT32_MAX
      {"[35791:20.646]a", {2147483646}},
      {"[35791:22]a\n[35791:23.647]b", {2147483647, 2147483647}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    ASSERT_EQ(zolrc_parse(c.in, strlen(c.in)), ZOLRC_OK);
    std::vector<int32_t> ends;
    for (int32_t i = 0; i < zolrc_line_count(); ++i) ends.push_back(zolrc_line_end_ms(i));
    EXPECT_EQ(ends, c.ends);
  }
}

TEST(Store, WarningsGrowAndAreCutAt511Bytes) {
  std::string in;
  for (int i = 0; i < 20; ++i) in += " x\n";  // one bare-text warning a line
  zolrc_parse(in.data(), in.size());
  ASSERT_EQ(zolrc_warning_count(), 20);
  EXPECT_STREQ(zolrc_warning(19), "bare: skipped text before '[' at pos 57");

  const std::string long_value(600, 'v');
  const std::string conflict = "[ti:a]\n[ti:" + long_value + "]";
  zolrc_parse(conflict.data(), conflict.size());
  ASSERT_EQ(zolrc_warning_count(), 1);
  const std::string expected = ("meta: conflicting ti ('a' vs '" + long_value).substr(0, 511);
  EXPECT_EQ(zolrc_warning(0), expected);
}

TEST(Store, ACutNeverSplitsAUtf8Character) {
  // The warning's fixed part "meta: conflicting ti ('a' vs '" is 30 bytes.
  // Place a character so that k of its bytes fall before the cut at 511.
  const char *chars[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5"};
  for (const char *ch : chars) {
    const size_t n = strlen(ch);
    for (size_t k = 1; k <= n; ++k) {
      SCOPED_TRACE(std::to_string(n) + "-byte character, " + std::to_string(k) + " before the cut");
      const std::string value = std::string(481 - k, 'v') + ch + "tail";
      const std::string in = "[ti:a]\n[ti:" + value + "]\n[00:01]x";
      zolrc_parse(in.data(), in.size());
      const std::string w = zolrc_warning(0);
      EXPECT_EQ(w.size(), k == n ? 511u : 511u - k);  // a whole character stays
      EXPECT_NE(zolrc_result_json(), nullptr);
    }
  }
  // Text that was ill-formed before the cut stays as it is.
  const std::string raw = "[ti:a]\n[ti:" + std::string(470, 'v') + "\xFF" + std::string(100, 'w') + "]";
  zolrc_parse(raw.data(), raw.size());
  EXPECT_EQ(strlen(zolrc_warning(0)), 511u);
}

TEST(Store, JsonTextLivesUntilTheNextJsonCall) {
  ASSERT_EQ(zolrc_parse(kFull, sizeof kFull - 1), ZOLRC_OK);
  const std::string first = zolrc_result_json();
  EXPECT_EQ(ztest::result_json(), first);  // the same content again
  const char *lines_text = zolrc_line_text(0);
  EXPECT_STREQ(lines_text, "one");  // a JSON call changes nothing else
  EXPECT_EQ(zolrc_line_count(), 2);
  EXPECT_EQ(zolrc_warning_count(), 1);
}

}  // namespace

namespace {

// A parse reuses the memory of the one before it: whatever came before, the
// result must be the one a parse after zolrc_clear gives.
TEST(Store, AParseGivesTheSameResultWhateverCameBefore) {
  std::string big_unsorted, big_sorted;
  for (int i = 3000; i > 0; --i)
    big_unsorted += "[" + std::to_string(i % 50) + ":00.5]line " + std::to_string(i) + "\n";
  for (int i = 0; i < 3000; ++i) big_sorted += "[" + std::to_string(i) + ":01]" + std::string(i % 40, 'x') + "\n";
  const std::string inputs[] = {
      big_unsorted,   big_sorted,           "[ti:T]\n[offset:-20]\n[00:03]c\n[00:01][00:02]<00:01>a <00:02>b\n",
      "[00:01]short", "[ti:only metadata]", std::string(70000, 'z'),  // no tags: nothing for the arena to hold
  };
  const auto result = [] {
    const char *lrc = zolrc_result_lrc(0);
    return ztest::result_json() + (lrc ? lrc : "(no LRC)") + std::to_string(zolrc_other_tag_count());
  };
  std::vector<std::string> fresh;
  for (const std::string &in : inputs) {
    zolrc_clear();
    zolrc_parse(in.data(), in.size());
    fresh.push_back(result());
  }
  for (size_t before = 0; before < std::size(inputs); ++before) {
    for (size_t after = 0; after < std::size(inputs); ++after) {
      SCOPED_TRACE("input " + std::to_string(after) + " after input " + std::to_string(before));
      zolrc_parse(inputs[before].data(), inputs[before].size());
      zolrc_parse(inputs[after].data(), inputs[after].size());
      EXPECT_EQ(result(), fresh[after]);
    }
  }
  zolrc_clear();
}

}  // namespace
