// zolrc_parse: from LRC bytes to the whole result, compared as its JSON text,
// which shows lines, metadata, offset, warnings, error and status at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

using ztest::parse_to_json;

// Feeds LRC bytes to zolrc_parse and checks the result it leaves in the engine. Where several
// parts of a result matter together, a row of this type pairs the input with its complete JSON,
// and RUN_TABLE passes the rows to run, so a stray warning or a wrong end time fails along with
// the value under test. Where one number matters, smaller tables read it through the accessors
// instead. A parse replaces the previous result, so the checks for one input must come before the
// next call.
struct Case {
  const char *why;
  std::string in;
  std::string json;
};

// The rows come as a half-open pointer range, so tables of different lengths share one function. A
// mismatch does not stop the loop, and the trace names the row that failed.
void run(const Case *begin, const Case *end) {
  for (const Case *c = begin; c != end; ++c) {
    SCOPED_TRACE(c->why);
    EXPECT_EQ(parse_to_json(c->in), c->json);
  }
}

// The table must be an array in scope, since its length comes from its type; a plain pointer does
// not compile here.
#define RUN_TABLE(cases) run(std::begin(cases), std::end(cases))

// The error text of status 1. A raw string cannot refer to a constant, so the rows expecting it
// are joined from pieces around this one.
const char kInvalid[] = "Invalid or empty LRC text. Can't find any lyrics.";

// A line ends where the line right after it starts, if that is later than its own start; otherwise
// it ends 3000 ms after its start, capped at INT32_MAX. In the sorting case a and d both start at
// 1000: a is followed by d at the same time and ends at 4000, while d is followed by b and ends at
// 5000. Warnings come by stage, not by place: in the last row the skipped text at byte 14 is
// reported before the title conflict that stands at byte 7.
TEST(Parse, WholeResults) {
  const Case cases[] = {
      {"the documented example",
       "[ti:Song]\n[ar:Someone]\n[offset:250]\n[00:01.00]Hello\n[00:03.50]World\n[ti:Other]\n",
       R"J({"status":0,"line_count":2,"offset_ms":250,"ti":"Song","ar":"Someone","lines":[{"start_ms":750,"end_ms":3250,"text":"Hello"},{"start_ms":3250,"end_ms":6250,"text":"World"}],"warnings":["meta: conflicting ti ('Song' vs 'Other')"]})J"},
      {"empty input", "",
       R"J({"status":2,"line_count":0,"offset_ms":0,"error":"empty input","lines":[],"warnings":[]})J"},
      {"only a byte-order mark", "\xEF\xBB\xBF",
       std::string(R"J({"status":1,"line_count":0,"offset_ms":0,"error":")J") + kInvalid +
           R"J(","lines":[],"warnings":[]})J"},
      {"a short input that is no mark", "\xEF\xBB",
       std::string(R"J({"status":1,"line_count":0,"offset_ms":0,"error":")J") + kInvalid +
           R"J(","lines":[],"warnings":["bare: skipped text before '[' at pos 0"]})J"},
      {"byte-order mark, then positions count after it",
       "\xEF\xBB\xBF"
       "abc\n[00:01]x",
       R"J({"status":0,"line_count":1,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":"x"}],"warnings":["bare: skipped text before '[' at pos 0"]})J"},
      {"title alone", "[ti:x]",
       R"J({"status":2,"line_count":0,"offset_ms":0,"ti":"x","error":"LRC has metadata but no lyric lines","lines":[],"warnings":[]})J"},
      {"empty title alone counts as metadata", "[ti:]",
       R"J({"status":2,"line_count":0,"offset_ms":0,"ti":"","error":"LRC has metadata but no lyric lines","lines":[],"warnings":[]})J"},
      {"offset alone", "[offset:100]",
       R"J({"status":2,"line_count":0,"offset_ms":100,"error":"LRC has metadata but no lyric lines","lines":[],"warnings":[]})J"},
      {"an offset that rounds to 0 still counts", "[offset:0.4999]",
       R"J({"status":2,"line_count":0,"offset_ms":0,"error":"LRC has metadata but no lyric lines","lines":[],"warnings":[]})J"},
      {"unparseable offset alone", "[offset:abc]",
       std::string(R"J({"status":1,"line_count":0,"offset_ms":0,"error":")J") + kInvalid +
           R"J(","lines":[],"warnings":["meta: unparseable offset 'abc'"]})J"},
      {"unknown tag alone", "[xx:yy]",
       std::string(R"J({"status":1,"line_count":0,"offset_ms":0,"error":")J") + kInvalid +
           R"J(","lines":[],"warnings":[]})J"},
      {"offset applies wherever it stands", "[00:10.00]x\n[00:00.20]y\n[offset:500]",
       R"J({"status":0,"line_count":2,"offset_ms":500,"lines":[{"start_ms":-300,"end_ms":9500,"text":"y"},{"start_ms":9500,"end_ms":12500,"text":"x"}],"warnings":[]})J"},
      {"a line with no text", "[ti:x]\n[00:01]",
       R"J({"status":0,"line_count":1,"offset_ms":0,"ti":"x","lines":[{"start_ms":1000,"end_ms":4000,"text":""}],"warnings":[]})J"},
      {"sorted by time, ties in text order", "[00:05]b\n[00:01]a\n[00:05]c\n[00:01]d",
       R"J({"status":0,"line_count":4,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":"a"},{"start_ms":1000,"end_ms":5000,"text":"d"},{"start_ms":5000,"end_ms":8000,"text":"b"},{"start_ms":5000,"end_ms":8000,"text":"c"}],"warnings":[]})J"},
      {"tags sharing a text keep tag order", "[00:01][00:01]x\n[00:01]y",
       R"J({"status":0,"line_count":3,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":"x"},{"start_ms":1000,"end_ms":4000,"text":"x"},{"start_ms":1000,"end_ms":4000,"text":"y"}],"warnings":[]})J"},
      {"text ends at a NUL byte", std::string("[00:01]a\0b\n[ti:c\0d]", 20),
       R"J({"status":0,"line_count":1,"offset_ms":0,"ti":"c","lines":[{"start_ms":1000,"end_ms":4000,"text":"a"}],"warnings":[]})J"},
      // The trailing backslash costs only itself: the last line is kept.
      {"trailing backslash", "[00:01]abc\\",
       R"J({"status":0,"line_count":1,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":"abc"}],"warnings":["escape: trailing backslash at EOF"]})J"},
      // Subtracting the offset saturates instead of wrapping; the end stops at INT32_MAX.
      {"a huge negative offset", "[offset:-99999999999]\n[00:10.00]x",
       R"J({"status":0,"line_count":1,"offset_ms":-2147483648,"lines":[{"start_ms":2147483647,"end_ms":2147483647,"text":"x"}],"warnings":[]})J"},
      {"a huge positive offset", "[offset:99999999999]\n[00:10.00]x",
       R"J({"status":0,"line_count":1,"offset_ms":2147483647,"lines":[{"start_ms":-2147473647,"end_ms":-2147470647,"text":"x"}],"warnings":[]})J"},
      {"tokenizer warnings precede interpretation warnings", "[ti:a]\n[ti:b]\n x\n[00:01]y",
       R"J({"status":0,"line_count":1,"offset_ms":0,"ti":"a","lines":[{"start_ms":1000,"end_ms":4000,"text":"y"}],"warnings":["bare: skipped text before '[' at pos 14","meta: conflicting ti ('a' vs 'b')"]})J"},
  };
  RUN_TABLE(cases);
}

// A null pointer is reported as such whatever the length, even 0 or SIZE_MAX, so it must be tested
// before the length is used. A valid pointer with length 0 is a different error, empty input. Both
// must remove the earlier lines and metadata.
TEST(Parse, NullAndEmptyClearTheStore) {
  const char text[] = "[ti:t]\n[00:01]x";
  for (size_t len : {size_t{0}, size_t{5}, SIZE_MAX}) {
    // Filled again on each turn, so that the failing call has something to clear.
    zolrc_parse(text, sizeof text - 1);
    ASSERT_EQ(zolrc_line_count(), 1);
    EXPECT_EQ(zolrc_parse(nullptr, len), ZOLRC_ERR_NULL);
    EXPECT_STREQ(zolrc_last_error(), "null text");
    EXPECT_EQ(ztest::result_json(),
              R"J({"status":3,"line_count":0,"offset_ms":0,"error":"null text","lines":[],"warnings":[]})J");
  }
  zolrc_parse(text, sizeof text - 1);
  EXPECT_EQ(zolrc_parse(text, 0), ZOLRC_ERR_EMPTY);
  EXPECT_EQ(zolrc_line_count(), 0);
  EXPECT_EQ(zolrc_meta("ti"), nullptr);
}

// Seconds may exceed 59, so 00:75 is 75000 ms. The fraction may have any number of digits and is
// rounded to the millisecond with halves going up: 00:00.9995 is 999.5 ms and gives 1000, and
// 00:00.0015 gives 2. Times too large for int32_t stop at INT32_MAX, while a long run of leading
// zeros changes nothing.
TEST(Parse, TimeTags) {
  const struct {
    const char *tag;
    int32_t ms;
  } times[] = {
      {"01:23.45", 83450},
      {"1:2.3456", 62346},
      {"123:00", 7380000},
      {"00:75", 75000},
      {"00:12.", 12000},
      {"00:.5", 500},
      {"00:12.345", 12345},
      {"00:01.005", 1005},
      {"00:00.9995", 1000},
      {"00:00.0015", 2},
      {"00:00.001", 1},
      {"99999999999:00", 2147483647},
      {"0000000000000000000000000000000000000001:00", 60000},
      {"35791:23.647", 2147483647},  // exactly the largest time
      {"00:00.00000000000000000000000000000000000000000009", 0},
  };
  for (const auto &t : times) {
    SCOPED_TRACE(t.tag);
    const std::string in = std::string("[") + t.tag + "]x";
    EXPECT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_OK);
    ASSERT_EQ(zolrc_line_count(), 1);
    EXPECT_EQ(zolrc_line_start_ms(0), t.ms);
  }
  // Near misses: too many fields, signs, blanks, an exponent, a comma, or a missing minute or
  // second. With no time tag the x belongs to no line, so the whole text is invalid.
  const char *not_times[] = {"1:2:3", "01:02:03", "-1:00",    " 1:00",    "1 :00",   "1: 00",
                             "1:00 ", "1.5:00",   ".5:00",    ":30",      "1:",      "1:.",
                             "1:+5",  "1:5e3",    "00:01,50", "00:01..5", "1:2.3.4", "a1:00"};
  for (const char *tag : not_times) {
    SCOPED_TRACE(tag);
    const std::string in = std::string("[") + tag + "]x";
    EXPECT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_ERR_INVALID);
    // A tag that is not a time is dropped without a warning.
    EXPECT_EQ(zolrc_warning_count(), 0);
  }
}

// Later values are compared with the first one kept, not with the one just before. For A, B, A
// only B conflicts, and the last A is silent although it follows B. A key must match in full:
// neither tix nor a key with a blank in it is taken for a known one, and such tags bring no
// warning.
TEST(Parse, Metadata) {
  const Case cases[] = {
      {"the four keys, any case", "[ti:Song][AR:Artist][Al:Album][by:Me]\n[00:01]x",
       R"J({"status":0,"line_count":1,"offset_ms":0,"ti":"Song","ar":"Artist","al":"Album","by":"Me","lines":[{"start_ms":1000,"end_ms":4000,"text":"x"}],"warnings":[]})J"},
      {"values are not trimmed and may hold colons", "[ti: spaced ]\n[ar:12:34]\n[al:Re: Zero]",
       R"J({"status":2,"line_count":0,"offset_ms":0,"ti":" spaced ","ar":"12:34","al":"Re: Zero","error":"LRC has metadata but no lyric lines","lines":[],"warnings":[]})J"},
      {"the first value wins; an equal repeat is silent", "[ti:A]\n[TI:B]\n[Ti:A]",
       R"J({"status":2,"line_count":0,"offset_ms":0,"ti":"A","error":"LRC has metadata but no lyric lines","lines":[],"warnings":["meta: conflicting ti ('A' vs 'B')"]})J"},
      {"an empty first value wins too", "[by:]\n[by:z]",
       R"J({"status":2,"line_count":0,"offset_ms":0,"by":"","error":"LRC has metadata but no lyric lines","lines":[],"warnings":["meta: conflicting by ('' vs 'z')"]})J"},
      {"tags that mean nothing are dropped silently",
       "[ti]\n[ti-x:y]\n[a1:x]\n[length:03:20]\n[chorus]\n[t i:x]\n[]\n[tix:y]\n[offsetx:1]\n[offset :1]\n[00:01]x",
       R"J({"status":0,"line_count":1,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":"x"}],"warnings":[]})J"},
      {"a key longer than 63 letters matches nothing", "[" + std::string(70, 't') + ":x]\n[00:01]x",
       R"J({"status":0,"line_count":1,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":"x"}],"warnings":[]})J"},
  };
  RUN_TABLE(cases);
}

// Halves round away from zero, so 12.5 gives 13 and -250.5 gives -251. Repeats are compared as
// text, not as numbers: +500 after 500 is a conflict though both mean the same. The first offset
// holds its place even when it cannot be read: after abc, the valid 100 is only reported as a
// conflict and the offset stays 0, while the second abc is again reported as unparseable.
TEST(Parse, Offsets) {
  const struct {
    const char *tags;
    int32_t offset;
    int status;  // of the tags alone: 2 when an offset was accepted, 1 when not
    std::vector<std::string> warnings;
  } cases[] = {
      {"[offset:500]", 500, 2, {}},
      {"[offset:+0500]", 500, 2, {}},
      {"[OFFSET:+500]", 500, 2, {}},
      {"[offset:-250.5]", -251, 2, {}},
      {"[offset:12.5]", 13, 2, {}},
      {"[offset:-0.5]", -1, 2, {}},
      {"[offset:-0]", 0, 2, {}},
      {"[offset:.5]", 1, 2, {}},
      {"[offset:99999999999]", 2147483647, 2, {}},
      {"[offset:-99999999999]", -2147483648, 2, {}},
      {"[offset:]", 0, 1, {"meta: unparseable offset ''"}},
      {"[offset:+]", 0, 1, {"meta: unparseable offset '+'"}},
      {"[offset:--5]", 0, 1, {"meta: unparseable offset '--5'"}},
      {"[offset:1e3]", 0, 1, {"meta: unparseable offset '1e3'"}},
      {"[offset: 500]", 0, 1, {"meta: unparseable offset ' 500'"}},
      {"[offset:500]\n[offset:+500]", 500, 2, {"meta: conflicting offset ('500' vs '+500')"}},
      {"[offset:500]\n[offset:500]", 500, 2, {}},
      {"[offset:abc]\n[offset:abc]\n[offset:100]",
       0,
       1,
       {"meta: unparseable offset 'abc'", "meta: unparseable offset 'abc'",
        "meta: conflicting offset ('abc' vs '100')"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tags);
    EXPECT_EQ(zolrc_parse(c.tags, strlen(c.tags)), c.status);
    EXPECT_EQ(zolrc_offset_ms(), c.offset);
    // Read before the second parse below, which replaces the warnings.
    EXPECT_EQ(ztest::warnings(), c.warnings);
    // With a line, the same offset is what was subtracted from it.
    const std::string with_line = std::string(c.tags) + "\n[00:10]x";
    EXPECT_EQ(zolrc_parse(with_line.data(), with_line.size()), ZOLRC_OK);
    // Computed in 64 bits because the difference can leave the range of int32_t: for an offset of
    // -2147483648 it is 2147493648, which the clamp brings down to 2147483647, the start the
    // engine must give.
    const int64_t start = std::clamp<int64_t>(int64_t{10000} - c.offset, INT32_MIN, INT32_MAX);
    EXPECT_EQ(zolrc_line_start_ms(0), start);
  }
}

// The warning needs both marks in the text of one entry, in either order and with anything between
// them; <only and only> on separate lines do not add up to a pair. Text after a metadata tag is
// looked at too, although no line holds it.
TEST(Parse, EnhancedTextWarnsOnce) {
  const Case cases[] = {
      {"both marks, once per parse", "[00:01]a <00:01.00> b\n[00:02]c<d>",
       R"J({"status":0,"line_count":2,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":2000,"text":"a <00:01.00> b"},{"start_ms":2000,"end_ms":5000,"text":"c<d>"}],"warnings":["enhanced: inline <mm:ss> left as literal"]})J"},
      {"either order", "[00:01]a > b < c",
       R"J({"status":0,"line_count":1,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":4000,"text":"a > b < c"}],"warnings":["enhanced: inline <mm:ss> left as literal"]})J"},
      {"one mark alone is nothing", "[00:01]<only\n[00:02]only>",
       R"J({"status":0,"line_count":2,"offset_ms":0,"lines":[{"start_ms":1000,"end_ms":2000,"text":"<only"},{"start_ms":2000,"end_ms":5000,"text":"only>"}],"warnings":[]})J"},
      {"metadata entries count too", "[ti:x]<a>",
       R"J({"status":2,"line_count":0,"offset_ms":0,"ti":"x","error":"LRC has metadata but no lyric lines","lines":[],"warnings":["enhanced: inline <mm:ss> left as literal"]})J"},
  };
  RUN_TABLE(cases);
}

// The lines are written from 99 down to 0, so besides making room for 100 of them the parse has to
// turn their order round completely. Seconds from 60 to 99 are valid in a tag, so the starts run
// up to 99000.
TEST(Parse, ManyLinesGrowTheTable) {
  std::string in;
  for (int i = 99; i >= 0; --i) in += "[00:" + std::to_string(i) + "]l" + std::to_string(i) + "\n";
  ASSERT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_OK);
  ASSERT_EQ(zolrc_line_count(), 100);
  for (int32_t i = 0; i < 100; ++i) {
    EXPECT_EQ(zolrc_line_start_ms(i), i * 1000);
    EXPECT_EQ(zolrc_line_text(i), "l" + std::to_string(i));
  }
}

TEST(Parse, ManyTiesKeepTextOrder) {
  // Enough lines that the sort merges runs: equal times must keep their order in the text.
  std::string in;
  // The index is kept beside the start because it is also the number in the line's text, which
  // tells lines with equal times apart.
  std::vector<std::pair<int, int>> expected;  // (start, index in the text)
  for (int i = 0; i < 300; ++i) {
    const int sec = (i * 7) % 11;
    in += "[00:" + std::to_string(sec) + "]t" + std::to_string(i) + "\n";
    expected.emplace_back(sec * 1000, i);
  }
  // Compares starts alone and leaves ties to the stable sort; comparing whole pairs would hide
  // what this test relies on.
  std::stable_sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.first < b.first; });
  ASSERT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_OK);
  ASSERT_EQ(zolrc_line_count(), 300);
  for (int32_t i = 0; i < 300; ++i) {
    EXPECT_EQ(zolrc_line_start_ms(i), expected[i].first);
    EXPECT_EQ(zolrc_line_text(i), "t" + std::to_string(expected[i].second));
  }
}

// The inputs stop where a parser is tempted to look one byte further: in an open tag, after a
// backslash, inside a byte-order mark, or right after a tag with no text.
TEST(Parse, ReadsNothingPastTheGivenLength) {
  const char *inputs[] = {"[00:01]x",     "[00:01",       "[00:01]x\\", "abc", "[ti:x", "[offset:1]",
                          "[00:01]a\\\n", "\xEF\xBB\xBF", "\xEF\xBB",   "[",   "\\",    "[00:01][00:02]"};
  for (const char *in : inputs) {
    SCOPED_TRACE(in);
    const std::string exact(in);
    // The expected JSON comes from a std::string, which has a readable zero after its last byte,
    // so reading too far could go unnoticed there. The same bytes are then parsed from
    // GuardedBytes and must give the same result.
    const std::string expected = parse_to_json(exact);
    ztest::GuardedBytes guarded(exact);
    zolrc_parse(guarded.data(), guarded.size());
    EXPECT_EQ(ztest::result_json(), expected);
  }
}

// Overwriting the caller's buffer after the parse shows that line texts and metadata are the
// engine's own copies. A caller may therefore change or release its input as soon as zolrc_parse
// returns.
TEST(Parse, TheStoreRefersToNoInputByte) {
  std::string in = "[ti:T]\n[00:01]hello\n";
  ASSERT_EQ(zolrc_parse(in.data(), in.size()), ZOLRC_OK);
  std::fill(in.begin(), in.end(), 'z');
  EXPECT_STREQ(zolrc_line_text(0), "hello");
  EXPECT_STREQ(zolrc_meta("ti"), "T");
}

}  // namespace
