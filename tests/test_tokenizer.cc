// The lexical layer on its own: which (tag, text) entries and which warnings
// a byte sequence gives.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store.h"
#include "tokenizer.h"
#include "zolrc.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A copy of the tokenizer's result in std::string form, so that a test can compare it after the
// library's list and arena have been released.
struct Tokens {
  bool ok;
  Entries entries;
  std::vector<std::string> warnings;
  // Index into entries of the first one whose text holds both '<' and '>', in either order, or -1
  // when no entry does.
  int32_t first_enhanced;
};

// Clears the library state first so that the warnings read back belong to this input, then
// tokenizes and copies everything out before the memory is freed.
Tokens tokenize(const std::string &in) {
  zolrc_clear();
  zolrc::Tokens out{};
  Tokens t{};
  t.ok = zolrc::tokenize_lrc(in.data(), in.size(), false, &out);
  for (int32_t i = 0; i < out.entries.count; ++i) {
    const zolrc::TagEntry &e = out.entries.items[i];
    // The stored length has to agree with the terminating NUL, so inputs that put a NUL inside a
    // tag do not suit this helper.
    EXPECT_EQ(e.tag_len, strlen(e.tag));
    // Both strings are copied up to their first NUL. This has to happen before block_free, because
    // the entries come from the tokenizer's own memory.
    t.entries.emplace_back(e.tag, e.text);
  }
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) t.warnings.emplace_back(zolrc_warning(i));
  t.first_enhanced = out.first_enhanced;
  zolrc::list_free(out.entries);
  zolrc::block_free(out.arena);
  return t;
}

// One input with everything it must produce. Entries and warnings are compared in order, so a
// warning that is merely extra or early fails the case too.
struct Case {
  const char *why;
  std::string in;
  Entries entries;
  std::vector<std::string> warnings;
};

// Positions in the warnings are byte offsets from 0. For bare text it is where the skipped text
// starts; for an open tag it is where the tag was cut off. In "[00:01][00:02\n" the first tag
// fills bytes 0 to 6 and the second opens at 7, but the warning says 13, the offset of the LF.
// After an escape at line start the offset is that of the escaped byte, hence 1 and not 0.
TEST(Tokenizer, WorkedExamples) {
  const std::string bare0 = "bare: skipped text before '[' at pos 0";
  const Case cases[] = {
      {"one text for a tag group", "[00:01.00][00:02.00]Hello\n", {{"00:01.00", "Hello"}, {"00:02.00", "Hello"}}, {}},
      {"a new [ after text starts a group", "[00:01]a[00:02]b", {{"00:01", "a"}, {"00:02", "b"}}, {}},
      {"blanks are text", "[00:01]  [00:02]x", {{"00:01", "  "}, {"00:02", "x"}}, {}},
      {"empty texts", "[00:01]\n[00:02][00:03]\n", {{"00:01", ""}, {"00:02", ""}, {"00:03", ""}}, {}},
      {"CR, LF and CRLF", "[00:01]x\r\n[00:02]y\r[00:03]z", {{"00:01", "x"}, {"00:02", "y"}, {"00:03", "z"}}, {}},
      {"leading blank drops the line", " [00:01]x\n[00:02]y", {{"00:02", "y"}}, {bare0}},
      {"text before the first tag", "abc[00:01]x\n[00:02]y", {{"00:02", "y"}}, {bare0}},
      {"escaped [ at line start", "\\[00:01]x\n[00:02]y", {{"00:02", "y"}}, {"bare: skipped text before '[' at pos 1"}},
      {"open tag takes its line", "[00:01][00:02\n[00:03]ok", {{"00:03", "ok"}}, {"tag: unterminated at pos 13"}},
      {"open tag at the end", "[00:01]ok\n[00:02", {{"00:01", "ok"}}, {"tag: unterminated at pos 16"}},
      {"escapes resolved", "[00:01]a\\\\b\\[c\\]d", {{"00:01", "a\\b[c]d"}}, {}},
      {"escaped ] in a tag", "[ti:a\\]b]", {{"ti:a]b", ""}}, {}},
      {"escaped LF is data", "[00:01]a\\\nb\n[00:02]c", {{"00:01", "a\nb"}, {"00:02", "c"}}, {}},
      {"] in text", "[00:01]a]b", {{"00:01", "a]b"}}, {}},
      {"[ in a tag", "[a[b]x", {{"a[b", "x"}}, {}},
      {"empty tag", "[00:01]x[]y", {{"00:01", "x"}, {"", "y"}}, {}},
      {"metadata tag mid-line", "[00:01]x[ti:T]y", {{"00:01", "x"}, {"ti:T", "y"}}, {}},
      {"no line end at all", "[00:01]x", {{"00:01", "x"}}, {}},
      {"blank line",
       "[00:01]x\n \t\n[00:02]y",
       {{"00:01", "x"}, {"00:02", "y"}},
       {"bare: skipped text before '[' at pos 9"}},
      {"] at line start", "]x\n[00:01]y", {{"00:01", "y"}}, {bare0}},
      {"escaped LF at line start is bare, then a line end",
       "\\\n[00:01]y",
       {{"00:01", "y"}},
       {"bare: skipped text before '[' at pos 1"}},
      {"NUL at line start is bare", std::string("\0[00:01]x\n[00:02]y", 18), {{"00:02", "y"}}, {bare0}},
      {"bare text skips a trailing backslash unread", "a\\", {}, {bare0}},
      {"bare text skips tags and backslashes", "x[00:01]\\[y\n[00:02]z", {{"00:02", "z"}}, {bare0}},
      // A trailing backslash drops only itself; the last line ends as usual.
      {"trailing backslash keeps the line", "[00:01]abc\\", {{"00:01", "abc"}}, {"escape: trailing backslash at EOF"}},
      {"trailing backslash in a tag",
       "[00:01]a\n[00:0\\",
       {{"00:01", "a"}},
       {"escape: trailing backslash at EOF", "tag: unterminated at pos 15"}},
      {"trailing backslash at line start", "[00:01]a\n\\", {{"00:01", "a"}}, {"escape: trailing backslash at EOF"}},
      {"trailing backslash after a tag group",
       "[00:01][00:02]\\",
       {{"00:01", ""}, {"00:02", ""}},
       {"escape: trailing backslash at EOF"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    const Tokens t = tokenize(c.in);
    // Malformed lines cost entries and add warnings, but tokenizing still succeeds.
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.entries, c.entries);
    EXPECT_EQ(t.warnings, c.warnings);
  }
}

TEST(Tokenizer, FirstEntryWithInlineTiming) {
  // Long texts cross the 16-byte scan; marks after a NUL or split across entries do not count.
  const std::string pad(40, 'x');
  // The padding of 40 puts the two marks in different 16-byte steps, so a scan has to remember a
  // mark it saw in an earlier step.
  const struct {
    std::string in;
    int32_t first;
  } cases[] = {
      {"[00:01]a\n[00:02]" + pad + "<" + pad + ">\n[00:03]<>", 1},
      {"[00:01]" + pad + ">" + pad + "<", 0},
      {"[00:01]<" + pad + "\n[00:02]>" + pad, -1},
      {std::string("[00:01]<\0>", 11) + pad, -1},
      {"[ti:x][00:01]\\\\<\\\\>", 0},  // escaped backslashes, then the marks
      {"[00:01]<\\>" + pad, 0},        // an escaped '>' is a '>' of the text
      {"[00:01]" + pad + "<" + pad + "[00:02]>", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    // In the case with "[ti:x][00:01]" both tags share one text, so the answer is the first tag of
    // the group, entry 0.
    EXPECT_EQ(tokenize(c.in).first_enhanced, c.first);
  }
}

// Zero bytes are a success with nothing in it, not a failure and not a warning.
TEST(Tokenizer, EmptyInputGivesNothing) {
  const Tokens t = tokenize("");
  EXPECT_TRUE(t.ok);
  EXPECT_TRUE(t.entries.empty());
  EXPECT_TRUE(t.warnings.empty());
}

TEST(Tokenizer, GroupsAndTextsOfAnySize) {
  // Nine tags in one group, a long text and more than 32 entries all cross a growth step.
  std::string in;
  // A single digit after "[0" is enough because i stops at 8; the tags run from 00:00 to 08:00.
  for (int i = 0; i < 9; ++i) in += "[0" + std::to_string(i) + ":00]";
  const std::string text(200, 'x');
  in += text + "\n";
  // Starting at 10 keeps the seconds at two digits, from 01:10 to 01:49.
  for (int i = 0; i < 40; ++i) in += "[01:" + std::to_string(10 + i) + "]t" + std::to_string(i) + "\n";
  const Tokens t = tokenize(in);
  ASSERT_TRUE(t.ok);
  // Nine tags sharing the long text give entries 0 to 8, and the 40 lines give 9 to 48. The last
  // one, i = 39, is therefore "01:49" with "t39".
  ASSERT_EQ(t.entries.size(), 49u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.entries[i].second, text);
  EXPECT_EQ(t.entries[8].first, "08:00");
  EXPECT_EQ(t.entries[48], (std::pair<std::string, std::string>{"01:49", "t39"}));
}

TEST(Tokenizer, DenseBracketsAndEscapes) {
  // The inputs that fill the arena the most: every byte a bracket or an escape.
  std::string pairs;
  for (int i = 0; i < 1000; ++i) pairs += "[]";
  struct Dense {
    std::string in;
    size_t entries;
    std::vector<std::string> warnings;
  };
  // Only the first '[' opens a tag and the rest are its content, so 4096 of them end unterminated
  // at the input's length. In the backslash case 4095 is odd: 2047 escaped pairs leave one
  // backslash over, which gives the escape warning before the tag's own.
  const Dense cases[] = {
      {std::string(4096, '['), 0, {"tag: unterminated at pos 4096"}},
      {std::string(4096, ']'), 0, {"bare: skipped text before '[' at pos 0"}},
      {pairs, 1000, {}},  // one group of empty tags with an empty text
      {std::string(2048, '[') + std::string(2048, ']'), 1, {}},
      {"[" + std::string(4095, '\\'), 0, {"escape: trailing backslash at EOF", "tag: unterminated at pos 4096"}},
  };
  for (const Dense &c : cases) {
    const Tokens t = tokenize(c.in);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.entries.size(), c.entries);
    EXPECT_EQ(t.warnings, c.warnings);
  }
  // The first '[' opens the tag and the first ']' closes it. That leaves 2047 of each: the '[' as
  // the tag, the ']' as its text.
  const Tokens nested = tokenize(std::string(2048, '[') + std::string(2048, ']'));
  EXPECT_EQ(nested.entries[0].first, std::string(2047, '['));
  EXPECT_EQ(nested.entries[0].second, std::string(2047, ']'));
}

}  // namespace
