// TTML read into the one line model (lines, words, roles, voices), written
// back, and the choice of format by content.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "zolrc.h"

namespace {

// The start tag is left without its closing '>', so that doc() can append rate attributes to it.
// The prefixes bound here (ttm, ttp, itunes, amll) are the ones the test bodies and heads use
// without declaring them again, so removing one makes those documents fail to parse.
const char kOpen[] =
    "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\""
    " xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" xmlns:itunes=\"http://music.apple.com/lyric-ttml-internal\""
    " xmlns:amll=\"http://www.example.com/ns/amll\"";

// A document with `body` inside body and `head` inside head/metadata.
std::string doc(const std::string &body, const std::string &head = "", const std::string &tt_attributes = "") {
  // The three arguments go in as raw XML. Callers must escape text themselves ("b&amp;"), and
  // attributes need a leading space because they follow the last xmlns value directly. Raw
  // insertion also lets Refused build malformed documents with the same helper.
  return std::string(kOpen) + tt_attributes + "><head><metadata>" + head + "</metadata></head><body>" + body +
         "</body></tt>";
}

// The default flag names TTML outright, so a test reaches the TTML reader even when its input
// would not be detected as such. Tests about detection pass ZOLRC_FORMAT_AUTO instead. The result
// lands in the library's current result, which the helpers below read, so they must run before the
// next parse.
int parse(const std::string &in, uint32_t flags = ZOLRC_FORMAT_TTML) {
  return zolrc_parse_ex(in.data(), in.size(), flags);
}

std::string role_name(int32_t i) {
  // The role number is used as an index here, so the order of these names must match the values of
  // the ZOLRC_ROLE constants. A main line is printed without a parent; the others show the index
  // of the line they belong to, as in "roman of 4".
  static const char *const names[] = {"main", "bg", "tr", "roman"};
  const int32_t role = zolrc_line_role(i);
  return role == ZOLRC_ROLE_MAIN ? "main" : std::string(names[role]) + " of " + std::to_string(zolrc_line_parent(i));
}

// Each line as "start-end role [voice] [lang] |plain|".
std::vector<std::string> lines() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    std::string s = std::to_string(zolrc_line_start_ms(i)) + "-" + std::to_string(zolrc_line_end_ms(i)) + " " +
                    role_name(i);
    // Voice and language are null when a line has none, and are then left out instead of printed
    // as a placeholder. A line with neither reads "1000-2000 main |a|", and one with a language
    // alone "1000-3000 tr of 0 es |Lunas|".
    if (zolrc_line_voice(i)) s += std::string(" ") + zolrc_line_voice(i);
    if (zolrc_line_lang(i)) s += std::string(" ") + zolrc_line_lang(i);
    out.push_back(s + " |" + zolrc_line_plain_text(i) + "|");
  }
  return out;
}

// The words of line i as "start-end|text|".
std::vector<std::string> words(int32_t i) {
  std::vector<std::string> out;
  // The empty words that stand for gaps are listed like the rest. Words at 1-2 s and 3-4 s
  // therefore give three entries, the middle one being "2000-3000||".
  for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
    out.push_back(std::to_string(zolrc_line_word_start_ms(i, w)) + "-" + std::to_string(zolrc_line_word_end_ms(i, w)) +
                  "|" + zolrc_line_word_text(i, w) + "|");
  }
  return out;
}

std::vector<std::string> voices() {
  std::vector<std::string> out;
  for (int32_t v = 0; v < zolrc_voice_count(); ++v) {
    // Name and type may each be null, while the id is used as it comes. A '-' marks the absent
    // part, so a voice that is only referred to, never declared, prints as "v3/-/-". snapshot()
    // relies on that final "/-".
    const char *name = zolrc_voice_name(v), *type = zolrc_voice_type(v);
    out.push_back(std::string(zolrc_voice_id(v)) + "/" + (name ? name : "-") + "/" + (type ? type : "-"));
  }
  return out;
}

// Builds one timed word. The text is not escaped, so markup characters must arrive as entities,
// and an empty text gives a span that still has its times.
std::string span(const char *begin, const char *end, const char *text) {
  return std::string("<span begin=\"") + begin + "\" end=\"" + end + "\">" + text + "</span>";
}

// Conversions are exact fractions rounded half up, so the expected values sit on the edges. With
// frame rate 24 and multiplier 1000/1001, 12 frames last 12 * 1001 / 24000 s = 500.5 ms, which
// must give 501. A computation that lands slightly below the half would give 500. One sub-frame of
// two at that rate is 1001 / 48000 s = 20.85 ms, hence 21.
TEST(Ttml, TimeForms) {
  // Each value as a p's begin, with the rates its tt gives.
  const struct {
    const char *value;
    // Attributes for the tt element, each with a leading space because doc() appends them
    // directly. When empty, the defaults apply: 30 frames a second, so "00:00:01:15" is 1 s plus
    // 15/30 s.
    const char *rates;
    // Results too large for the 32-bit millisecond field are expected to stop at INT32_MAX, not
    // wrap. A huge count is not capped by itself, only its result: 10000000000000 ticks at
    // 10000000 a second are 1000000 s, which is 1000000000 ms and still fits.
    int32_t ms;
  } cases[] = {
      {"00:01:02", "", 62000},
      {"00:01:02.5", "", 62500},
      {"01:00:00.0005", "", 3600001},  // halves up
      {"00:00:01:15", "", 1500},       // frames at the default 30 per second
      {"00:00:01:12", " ttp:frameRate=\"24\"", 1500},
      {"00:00:00:30", " ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"", 1001},
      {"00:00:00:01.1", " ttp:frameRate=\"10\" ttp:subFrameRate=\"2\"", 150},  // a frame and a sub-frame
      // 23.976 and 29.97 frames a second: exact halves, which go up.
      {"12f", " ttp:frameRate=\"24\" ttp:frameRateMultiplier=\"1000 1001\"", 501},
      {"00:00:00:12", " ttp:frameRate=\"24\" ttp:frameRateMultiplier=\"1000 1001\"", 501},
      {"00:00:01:15", " ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"", 1501},
      {"00:00:00:00.1", " ttp:frameRate=\"24\" ttp:frameRateMultiplier=\"1000 1001\" ttp:subFrameRate=\"2\"", 21},
      {"24t", " ttp:frameRate=\"24\" ttp:frameRateMultiplier=\"1000 1001\" ttp:subFrameRate=\"2\"", 501},
      {"12.5f", " ttp:frameRate=\"25\"", 500},
      {"0.25f", " ttp:frameRate=\"500\"", 1},
      {"1001t", " ttp:tickRate=\"2000\"", 501},
      // Counts past what a 64-bit number holds, at the highest rates; and the cap.
      {"10000000000000t", " ttp:tickRate=\"10000000\"", 1000000000},
      {"1000000000000000f", " ttp:frameRate=\"500000000\" ttp:frameRateMultiplier=\"2 1\"", 1000000000},
      {"1000000000000000000000000000000t",
       " ttp:frameRate=\"999999999\" ttp:frameRateMultiplier=\"999999999 1\" ttp:subFrameRate=\"999999999\"", 1000000},
      {"99999999999999999999999999999999999999999999f", "", INT32_MAX},
      {"00:00:00:99999999999999999999999999999999999999999", "", INT32_MAX},
      {"1.5h", "", 5400000},
      {"2m", "", 120000},
      {"2.25s", "", 2250},
      {"1500ms", "", 1500},
      {"0.4ms", "", 0},
      {"0.5ms", "", 1},
      {"50f", " ttp:frameRate=\"25\"", 2000},
      {"3t", "", 3000},  // no tick rate, no frame rate: a tick a second
      {"30t", " ttp:tickRate=\"10\"", 3000},
      {"60t", " ttp:frameRate=\"30\"", 2000},  // ticks are frames then
      {"1:02.345", "", 62345},                 // the lyric forms
      {"62.345", "", 62345},
      {"1:2:3.4", "", 3723400},
      {"123:45.6789", "", 7425679},
      {"62", "", 62000},
      {"  1.5s ", "", 1500},
      {"9999999999h", "", INT32_MAX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(parse(doc(std::string("<div><p begin=\"") + c.value + "\">x</p></div>", "", c.rates)), ZOLRC_OK)
        << zolrc_last_error();
    EXPECT_EQ(zolrc_line_start_ms(0), c.ms);
  }
  // A value that does not parse counts as absent: the line starts with its parent.
  for (const char *bad : {"", "1.5x", "-1s", "1:", ":30", "1.2.3", "1:2:3:4:5", "1 s", "abc", "1,5s"}) {
    SCOPED_TRACE(bad);
    // The div's 7 s tells a rejected value apart from one read in part: "1.5x" taken up to the x
    // would give 1500, and a failure turned into zero would give 0. Only dropping the attribute as
    // a whole gives 7000.
    ASSERT_EQ(parse(doc(std::string("<div begin=\"7s\"><p begin=\"") + bad + "\">x</p></div>")), ZOLRC_OK);
    EXPECT_EQ(zolrc_line_start_ms(0), 7000);
  }
}

// Covers how p, span and br turn into lines and words. Without an end, a main line runs to the
// next main line's start, and the last one gets three seconds: starts at 1 s and 4 s give
// 1000-4000 and 4000-7000. The cut count of 4 comes from a (3 s cut to 2 s), b (4 s to 3.5 s), e
// (8 s to 7 s) and g, which ends at 12 s before an h that starts at 10 s.
TEST(Ttml, LinesAndWords) {
  const struct {
    const char *name;
    std::string body;
    std::vector<std::string> lines;
    std::vector<std::string> words0;
    // Left out in most cases, which then assert that parsing gave no warning. Adding a warning to
    // the reader for input that was accepted silently will fail them.
    std::vector<std::string> warnings = {};
  } cases[] = {
      {"begin and end; dur; end wins over dur",
       "<div><p begin=\"1s\" end=\"2s\">a</p><p begin=\"3s\" dur=\"1.5s\">b</p><p begin=\"5s\" end=\"6s\" dur=\"9s\">c</p></div>",
       {"1000-2000 main |a|", "3000-4500 main |b|", "5000-6000 main |c|"},
       {}},
      {"no end: the default rule over main lines; an end is not inherited",
       "<div begin=\"1s\" end=\"9s\"><p>a</p><p begin=\"4s\">b</p></div>",
       {"1000-4000 main |a|", "4000-7000 main |b|"},
       {}},
      {"the first word's start when the p has no begin, not the last word's end",
       "<div begin=\"1s\"><p>" + span("2s", "2.5s", "a") + span("2.5s", "3s", "b") + "</p></div>",
       {"2000-5000 main |ab|"},
       {"2000-2500|a|", "2500-3000|b|"}},
      {"indentation between spans adds nothing; spaces between them belong to the word before",
       "<p begin=\"1s\" end=\"5s\">\n    " + span("1s", "2s", "Hel") + span("2s", "3s", "lo") + " " +
           span("3s", "4s", "world") + "\n  </p>",
       {"1000-5000 main |Hello world|"},
       {"1000-2000|Hel|", "2000-3000|lo |", "3000-4000|world|"}},
      {"text before the first word is a word of its own; blanks at the ends are dropped",
       "<p begin=\"1s\" end=\"4s\">  Oh, " + span("2s", "4s", "yes  ") + "</p>",
       {"1000-4000 main |Oh, yes|"},
       {"1000-2000|Oh, |", "2000-4000|yes|"}},
      {"a gap is an empty word; an end past the next word's start is cut there; the last ends at its own end",
       "<p begin=\"1s\" end=\"9s\">" + span("1s", "2s", "a") + span("3s", "5s", "b") + span("4s", "6s", "c") + "</p>",
       {"1000-9000 main |abc|"},
       {"1000-2000|a|", "2000-3000||", "3000-4000|b|", "4000-6000|c|"},
       {"ttml: word ends cut at the next word: 1"}},
      {"every cut end is counted, once for the document: in background lines too; a word before a br is cut by nothing",
       "<p begin=\"1s\" end=\"9s\" itunes:key=\"L1\">" + span("1s", "3s", "a") + span("2s", "4s", "b") +
           span("3.5s", "5s", "c") + "<br/>" + span("6s", "7s", "d") + "<span ttm:role=\"x-bg\">" +
           span("6s", "8s", "e") + span("7s", "8s", "f") + "</span></p>"
           "<p begin=\"10s\" end=\"12s\">" + span("11s", "12s", "g") + span("10s", "11s", "h") + "</p>",
       {"1000-6000 main |abc|", "6000-9000 main |d|", "6000-8000 bg of 1 |ef|", "10000-12000 main |gh|"},
       {"1000-2000|a|", "2000-3500|b|", "3500-5000|c|"},
       {"ttml: word ends cut at the next word: 4"}},
      {"an end at a word's start is kept: a word of no length, then an empty word up to the next",
       "<p begin=\"1s\" end=\"5s\">" + span("1s", "1s", "a") + span("3s", "4s", "b") + "</p>",
       {"1000-5000 main |ab|"},
       {"1000-1000|a|", "1000-3000||", "3000-4000|b|"}},
      {"a last word's end at its start ends it there; an end before its start is none",
       "<p begin=\"1s\" end=\"5s\">" + span("1s", "2s", "a") + span("2s", "2s", "b") + "<br/>" +
           span("3s", "4s", "c") + span("4s", "3s", "d") + "</p>",
       {"1000-3000 main |ab|", "3000-5000 main |cd|"},
       {"1000-2000|a|", "2000-2000|b|"}},
      {"the last word ending with its line adds nothing",
       "<p begin=\"1s\" end=\"3s\">" + span("1s", "2s", "a") + span("2s", "3s", "b") + "</p>",
       {"1000-3000 main |ab|"},
       {"1000-2000|a|", "2000-3000|b|"}},
      {"a text inside a word is kept as written, a line feed too",
       "<p begin=\"1s\" end=\"3s\">" + span("1s", "2s", "a\n  ") + span("2s", "3s", "b") + "</p>",
       {"1000-3000 main |a\n  b|"},
       {"1000-2000|a\n  |", "2000-3000|b|"}},
      {"a span without begin is no word: its text goes with the word before",
       "<p begin=\"1s\" end=\"3s\">" + span("1s", "2s", "a") + "<span>b</span>" + span("2s", "3s", "c") + "</p>",
       {"1000-3000 main |abc|"},
       {"1000-2000|ab|", "2000-3000|c|"}},
      {"br ends a line: the part before ends where the next starts",
       "<p begin=\"1s\" end=\"9s\">" + span("1s", "2s", "one") + "<br/>" + span("4s", "5s", "two") + "</p>",
       {"1000-4000 main |one|", "4000-9000 main |two|"},
       {"1000-2000|one|"}},
      {"br without words: the same start, and the part before ends with the p",
       "<p begin=\"1s\" end=\"3s\">first<br/>second</p>",
       {"1000-3000 main |first|", "1000-3000 main |second|"},
       {}},
      {"every p is a main line, also at equal starts; times are absolute, not the parent's plus",
       "<div begin=\"10s\"><p begin=\"1s\" end=\"2s\">a</p><p begin=\"1s\" end=\"2s\">b</p></div>",
       {"1000-2000 main |a|", "1000-2000 main |b|"},
       {}},
      {"an unknown element is ignored, and so is its text outside a line",
       "<div><foo:bar xmlns:foo=\"urn:x\">skip</foo:bar><p begin=\"1s\" end=\"2s\">a<foo:i xmlns:foo=\"urn:x\">b</foo:i></p></div>",
       {"1000-2000 main |ab|"},
       {}},
      {"elements without a namespace, as files with xmlns=\"\" have them",
       "<div xmlns=\"\"><p begin=\"1s\" end=\"2s\">a</p></div>",
       {"1000-2000 main |a|"},
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(parse(doc(c.body)), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(lines(), c.lines);
    EXPECT_EQ(words(0), c.words0);
    EXPECT_EQ(ztest::warnings(), c.warnings);
  }
}

// A duet: declared agents (one unused), an undeclared one, background
// vocals with words of their own, translations inline and in the head.
std::string duet_head(const char *itunes_uri = "http://music.apple.com/lyric-ttml-internal") {
  // The URI is a parameter so that Roles can try each accepted namespace. The inner x-bg span
  // switches back to the TTML namespace, whereas the transliteration's spans stay in the iTunes
  // one, and both must be understood. Agent v9 is used by no line and must still be listed as a
  // voice.
  return std::string(
             "<ttm:agent type=\"person\" xml:id=\"v1\"><ttm:name>Ann</ttm:name></ttm:agent>"
             "<ttm:agent type=\"group\" xml:id=\"v9\"/>"
             "<ttm:agent type=\"person\" xml:id=\"v2\"><ttm:name>Bo</ttm:name></ttm:agent>"
             "<iTunesMetadata xmlns=\"") +
         itunes_uri +
         "\"><translations><translation xml:lang=\"es\">"
         "<text for=\"L1\">Lunas <span xmlns=\"http://www.w3.org/ns/ttml\" ttm:role=\"x-bg\">(lunas)</span></text>"
         "</translation></translations>"
         "<transliterations><transliteration xml:lang=\"ja-Latn\"><text for=\"L2\">"
         "<span begin=\"4s\" end=\"4.5s\">ho</span><span begin=\"4.5s\" end=\"5s\">shi</span></text>"
         "</transliteration></transliterations></iTunesMetadata>";
}

// Only the prefix of the key attributes varies. The text must go on starting with "<div", because
// Roles cuts off those four characters to slip in an xmlns declaration for another prefix.
std::string duet_body(const char *itunes_prefix = "itunes") {
  return std::string("<div ttm:agent=\"v1\">") + "<p begin=\"1s\" end=\"3s\" " + itunes_prefix + ":key=\"L1\">" +
         span("1s", "2s", "Paper") + " " + span("2s", "3s", "moons") +
         "<span ttm:role=\"x-bg\">" + span("2.2s", "2.6s", "(paper") + " " + span("2.6s", "2.9s", "moons)") +
         "</span></p>"
         "<p begin=\"4s\" end=\"6s\" " + itunes_prefix + ":key=\"L2\" ttm:agent=\"v2\">Stars"
         "<span ttm:role=\"x-translation\" xml:lang=\"de\">Sterne</span>"
         "<span ttm:role=\"x-bg\" begin=\"5s\" ttm:agent=\"v3\">(far)"
         "<span ttm:role=\"x-translation\" ttm:agent=\"v1\">(lejos)</span></span></p>"
         "<p begin=\"7s\" end=\"8s\" " + itunes_prefix + ":key=\"L3\" ttm:agent=\"v3\">Hold</p></div>";
}

// Each main line is followed by its own group, and the parent index counts positions in this list,
// so inserting a line shifts the numbers after it. Head texts come before inline ones: hoshi
// precedes Sterne. Translations take their parent's times, which is why hoshi lasts until 6000
// although its last word ends at 5000. The background line at 2200 does not inherit voice v1 from
// the div.
const std::vector<std::string> kDuetLines = {
    "1000-3000 main v1 |Paper moons|",
    "1000-3000 tr of 0 es |Lunas|",
    "2200-2900 bg of 0 |(paper moons)|",
    "2200-2900 tr of 2 es |(lunas)|",
    "4000-6000 main v2 |Stars|",
    "4000-6000 roman of 4 ja-Latn |hoshi|",
    "4000-6000 tr of 4 de |Sterne|",
    "5000-6000 bg of 4 v3 |(far)|",
    "5000-6000 tr of 7 v1 |(lejos)|",
    "7000-8000 main v3 |Hold|",
};

TEST(Ttml, Roles) {
  ASSERT_EQ(parse(doc(duet_body(), duet_head())), ZOLRC_OK) << zolrc_last_error();
  EXPECT_EQ(lines(), kDuetLines);
  // Declared agents come first, in document order and whether used or not. An agent that lines
  // merely refer to is appended without name or type, so v3 comes last although it is heard before
  // the song ends.
  EXPECT_EQ(voices(), (std::vector<std::string>{"v1/Ann/person", "v9/-/group", "v2/Bo/person", "v3/-/-"}));
  // The blank between two spans belongs to the word before it, in background lines as in main
  // ones, hence the trailing space in "(paper ".
  EXPECT_EQ(words(2), (std::vector<std::string>{"2200-2600|(paper |", "2600-2900|moons)|"}));
  EXPECT_EQ(words(5), (std::vector<std::string>{"4000-4500|ho|", "4500-5000|shi|"}));
  // As SRT: a main line's translations under it; background lines, and theirs, not at all.
  EXPECT_STREQ(zolrc_result_srt(0),
               "1\n00:00:01,000 --> 00:00:03,000\nPaper moons\nLunas\n\n"
               "2\n00:00:04,000 --> 00:00:06,000\nStars\nhoshi\nSterne\n\n"
               "3\n00:00:07,000 --> 00:00:08,000\nHold\n\n");
  // Main lines only are shown for a time.
  EXPECT_EQ(zolrc_line_at(2500), 0);
  EXPECT_EQ(zolrc_line_at(5500), 4);
  // The roles are the file's: the LRC roles flag changes nothing.
  const std::string roles = ztest::result_json();
  ASSERT_EQ(parse(doc(duet_body(), duet_head()), ZOLRC_FORMAT_TTML | ZOLRC_PARSE_ROLES), ZOLRC_OK);
  EXPECT_EQ(ztest::result_json(), roles);
  // Apple's files have used three namespaces for itunes.
  for (const char *uri : {"http://itunes.apple.com/lyric-ttml-extensions", "http://music.apple.com/lyric-ttml-internal",
                          "http://music.apple.com/lyrics"}) {
    SCOPED_TRACE(uri);
    // Cuts the leading "<div" from the body and puts back one that declares the "it" prefix. What
    // is left starts with a blank, so the attributes stay separated. The head is given the same
    // URI, since key and text are to match within each of the three namespaces.
    const std::string body = "<div xmlns:it=\"" + std::string(uri) + "\"" +
                             duet_body("it").substr(std::string("<div").size());
    ASSERT_EQ(parse(doc(body, duet_head(uri))), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(lines(), kDuetLines);
  }
  // Another namespace is not itunes: its key matches no head text.
  const std::string other = "<div xmlns:it=\"urn:other\"" + duet_body("it").substr(std::string("<div").size());
  ASSERT_EQ(parse(doc(other, duet_head())), ZOLRC_OK);
  // The three lines lost are those whose text is in the head: Lunas, (lunas) and hoshi. The seven
  // others are in the body itself and do not depend on a key.
  EXPECT_EQ(zolrc_line_count(), static_cast<int32_t>(kDuetLines.size()) - 3);
}

// Settles when a subordinate line exists and where its times come from. A background line whose
// last word ends at 3 s ends there, not at its parent's 9 s; one without times of its own copies
// the parent's. A translation that is blank, or holds just an empty timed span, must vanish and
// leave no empty line behind.
TEST(Ttml, RoleEdges) {
  const struct {
    const char *name;
    std::string body;
    // Goes into head/metadata. The keys here are matched against itunes:key in the body, and when
    // two p elements share a key, the first one takes the text.
    std::string head;
    std::vector<std::string> lines;
  } cases[] = {
      {"a background line without times starts and ends with its parent",
       "<p begin=\"1s\" end=\"2s\">a<span ttm:role=\"x-bg\">b</span></p>", "",
       {"1000-2000 main |a|", "1000-2000 bg of 0 |b|"}},
      {"a background line ends with its last word's own end",
       "<p begin=\"1s\" end=\"9s\">a<span ttm:role=\"x-bg\">" + span("2s", "3s", "b") + "</span></p>", "",
       {"1000-9000 main |a|", "2000-3000 bg of 0 |b|"}},
      {"a translation with no text makes no line; xml:lang is inherited",
       "<div xml:lang=\"fr\"><p begin=\"1s\" end=\"2s\">a<span ttm:role=\"x-translation\"> </span>"
       "<span ttm:role=\"x-roman\">ah</span></p></div>",
       "", {"1000-2000 main |a|", "1000-2000 roman of 0 fr |ah|"}},
      {"a head text for a key no p has, or with nothing in it, makes no line",
       "<p begin=\"1s\" end=\"2s\" itunes:key=\"L1\">a</p>",
       "<iTunesMetadata xmlns=\"http://music.apple.com/lyric-ttml-internal\"><translations>"
       "<translation xml:lang=\"es\"><text for=\"L9\">x</text><text for=\"L1\"></text></translation>"
       "</translations></iTunesMetadata>",
       {"1000-2000 main |a|"}},
      {"a translation of one empty span and nothing else, a closing stamp that ends no word, makes no line",
       "<p begin=\"1s\" end=\"5s\" itunes:key=\"L1\">a<span ttm:role=\"x-translation\"><span begin=\"3s\"></span></span></p>",
       "<iTunesMetadata xmlns=\"http://music.apple.com/lyric-ttml-internal\"><translations><translation>"
       "<text for=\"L1\"> <span begin=\"2s\"/> </text></translation></translations></iTunesMetadata>",
       {"1000-5000 main |a|"}},
      {"head texts go with the first p of their key, before the inline ones",
       "<p begin=\"1s\" end=\"2s\" itunes:key=\"K\">a<span ttm:role=\"x-translation\">in</span></p>"
       "<p begin=\"3s\" end=\"4s\" itunes:key=\"K\">b</p>",
       "<iTunesMetadata xmlns=\"http://music.apple.com/lyrics\"><translations><translation>"
       "<text for=\"K\">head</text></translation></translations></iTunesMetadata>",
       {"1000-2000 main |a|", "1000-2000 tr of 0 |head|", "1000-2000 tr of 0 |in|", "3000-4000 main |b|"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(parse(doc(c.body, c.head)), ZOLRC_OK) << zolrc_last_error();
    // Comparing the whole list also checks the line count, which is what the cases about texts
    // that make no line depend on.
    EXPECT_EQ(lines(), c.lines);
  }
}

std::vector<std::string> other_tags() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) out.emplace_back(zolrc_other_tag(i));
  return out;
}

// ti, ar, al and the other tags, as one string.
std::string metadata() {
  // An absent key prints as "-" while an empty value prints as nothing, so the two stay distinct.
  // The other tags follow in their stored order, so a reordering shows up as a difference as well.
  std::string s;
  for (const char *key : {"ti", "ar", "al"}) s += std::string(key) + "=" + (zolrc_meta(key) ? zolrc_meta(key) : "-") + "\n";
  for (const auto &t : other_tags()) s += t + "\n";
  return s;
}

// The search moves on by one character after a hit, so overlapping matches would be counted too.
// The parts searched for here cannot overlap themselves.
size_t occurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Checks the mapping from TTML metadata to ti, ar, al and other tags, then sends it through both
// writers. Two artists Ann and Bo give ar "Ann/Bo" plus one other tag each, because the joined
// form cannot be split again once a name such as AC/DC has a slash of its own. A single artist
// needs no extra tag.
TEST(Ttml, Metadata) {
  const struct {
    const char *name;
    std::string head;
    // Null means the key must be absent, which is not the same as being empty.
    const char *ti, *ar, *al;
    std::vector<std::string> others;
    // How many metadata elements with exactly the key "artists" the writer must produce. The
    // closing quote is part of the search text, so keys such as "artists:" and "artists:x" are not
    // counted. A lone artist is written once, from ar.
    size_t artists_written;
  } cases[] = {
      {"every value kept: the first title and album are ti and al, later ones other tags; ar joins the artists, "
       "each of which is an other tag too",
       "<ttm:title> Paper Moons </ttm:title>"
       "<amll:meta key=\"musicName\" value=\"Later Title\"/>"
       "<amll:meta key=\"artists\" value=\"Ann\"/><amll:meta key=\"artists\" value=\"Bo\"/>"
       "<amll:meta key=\"album\" value=\"Glass\"/><amll:meta key=\"isrc\" value=\"XX0000000000\"/>"
       "<amll:meta key=\"album\" value=\"Glass (Deluxe)\"/><amll:meta key=\"isrc\" value=\"YY\"/>"
       "<iTunesMetadata xmlns=\"http://music.apple.com/lyric-ttml-internal\"><songwriters>"
       "<songwriter>Cy</songwriter><songwriter>Di</songwriter></songwriters></iTunesMetadata>",
       "Paper Moons", "Ann/Bo", "Glass",
       {"musicName:Later Title", "artists:Ann", "artists:Bo", "isrc:XX0000000000", "album:Glass (Deluxe)", "isrc:YY",
        "songwriter:Cy", "songwriter:Di"},
       2},
      {"one artist is ar alone", "<amll:meta key=\"artists\" value=\"Ann\"/>", nullptr, "Ann", nullptr, {}, 1},
      {"a ttm:title after a musicName is a later title",
       "<amll:meta key=\"musicName\" value=\" First \"/><ttm:title>Second</ttm:title><ttm:title> </ttm:title>",
       " First ", nullptr, nullptr, {"musicName:Second"}, 0},
      {"artists with a '/' of their own", "<amll:meta key=\"artists\" value=\"AC/DC\"/><amll:meta key=\"artists\" value=\"Bo\"/>",
       nullptr, "AC/DC/Bo", nullptr, {"artists:AC/DC", "artists:Bo"}, 2},
      {"an amll key that starts with \"artists:\" is no artist, though its tag reads as one with a ':' in its name",
       "<amll:meta key=\"artists\" value=\"A\"/><amll:meta key=\"artists:\" value=\"B\"/>"
       "<amll:meta key=\"artists\" value=\":C\"/><amll:meta key=\"artists:x\" value=\"D\"/>",
       nullptr, "A/:C", nullptr, {"artists:A", "artists::B", "artists::C", "artists:x:D"}, 2},
      {"such a key beside artists without a ':'",
       "<amll:meta key=\"artists\" value=\"A\"/><amll:meta key=\"artists:x\" value=\"B\"/>"
       "<amll:meta key=\"artists\" value=\"C\"/>",
       nullptr, "A/C", nullptr, {"artists:A", "artists:x:B", "artists:C"}, 2},
  };
  // Turns a null pointer into "-" so that both sides compare as strings; building a std::string
  // from null is undefined behaviour.
  auto str = [](const char *v) { return std::string(v ? v : "-"); };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(parse(doc("<p begin=\"1s\">a</p>", c.head)), ZOLRC_OK);
    EXPECT_EQ(str(zolrc_meta("ti")), str(c.ti));
    EXPECT_EQ(str(zolrc_meta("ar")), str(c.ar));
    EXPECT_EQ(str(zolrc_meta("al")), str(c.al));
    EXPECT_EQ(other_tags(), c.others);
    // Written back, each value once: TTML and LRC read back to the same.
    const std::string before = metadata();
    // Kept as a copy because it is used again after two more parses: as input for the next one,
    // and at the end as the expected text.
    const std::string ttml = zolrc_result_ttml(0);
    EXPECT_EQ(occurrences(ttml, "key=\"artists\""), c.artists_written) << ttml;
    ASSERT_EQ(parse(ttml), ZOLRC_OK);
    EXPECT_EQ(metadata(), before) << ttml;
    const std::string lrc = zolrc_result_lrc(0);
    // The LRC is made from the result that was read back from TTML, so a value lost in either
    // writer or either reader shows up in the comparison below.
    ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
    EXPECT_EQ(metadata(), before) << lrc;
    ASSERT_NE(zolrc_result_ttml(0), nullptr);
    // Closes the circle: after going from TTML to LRC and back into the model, the writer must
    // give the same bytes as the first time.
    EXPECT_EQ(std::string(zolrc_result_ttml(0)), ttml);
  }
}

// Starts from LRC, where ar and the artists tags can disagree. The separate names are used only if
// joined with '/' they equal ar: A and B match "A/B", but A alone does not, so the whole "A/B" is
// written as one artist and the lone tag is dropped. Writing both would make the reader join them
// into a different ar.
TEST(TtmlWriter, MetadataOfOtherFormats) {
  const struct {
    const char *name;
    std::string lrc;
    std::vector<std::string> metas;  // amll:meta written, key=value
    std::vector<std::string> others;  // read back
  } cases[] = {
      {"artists that join to ar are written each, and ar not",
       "[ar:A/B]\n[artists:A]\n[artists:B]\n[00:01.00]x\n", {"artists=A", "artists=B"}, {"artists:A", "artists:B"}},
      {"an artist that is not all of ar is not written, as it would join it",
       "[ar:A/B]\n[artists:A]\n[00:01.00]x\n", {"artists=A/B"}, {}},
      {"a later title or album needs a first one", "[musicName:T]\n[album:X]\n[al:Y]\n[00:01.00]x\n", {"album=Y", "album=X"},
       {"album:X"}},
      // TTML reads an empty value back as none: nothing is written for one,
      // and a later value of the key still cannot stand in for it.
      {"empty values are not written", "[ti:]\n[ar:]\n[al:]\n[musicName:T]\n[00:01.00]x\n", {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(zolrc_parse(c.lrc.data(), c.lrc.size()), ZOLRC_OK);
    const std::string ttml = zolrc_result_ttml(0);
    std::vector<std::string> metas;
    for (size_t at = ttml.find("<amll:meta key=\""); at != std::string::npos; at = ttml.find("<amll:meta key=\"", at + 1)) {
      // 16 is the length of the search text up to and including the quote that opens the key, and
      // 8 below is the length of ' value="'. This assumes the writer puts value after key, and it
      // does not decode entities, so the cases keep to plain letters and slashes.
      const size_t key = at + 16, value = ttml.find(" value=\"", key);
      metas.push_back(ttml.substr(key, ttml.find('"', key) - key) + "=" +
                      ttml.substr(value + 8, ttml.find('"', value + 8) - value - 8));
    }
    EXPECT_EQ(metas, c.metas) << ttml;
    // An empty ti must not leave an empty title element behind; the list of amll:meta elements
    // above would not reveal one.
    EXPECT_EQ(ttml.find("<ttm:title></ttm:title>"), std::string::npos) << ttml;
    ASSERT_EQ(parse(ttml), ZOLRC_OK);
    EXPECT_EQ(other_tags(), c.others);
  }
}

TEST(Ttml, Refused) {
  // Each entity repeats the one before ten times: 10 characters, then 100, 1000 and 10000, and ten
  // of the last in the p would make 100000. The expected error is the one about the DTD, so
  // parsing has to stop at the declaration, before any of this is expanded.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE tt [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
      doc("<p begin=\"1s\">&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</p>");
  std::string divs;
  for (int i = 0; i < 1100; ++i) divs += "<div>";
  // The divs are never closed, so this document is malformed as well. The depth error must come
  // first, which shows that the limit acts while elements are being opened and not after the whole
  // input has been read.
  const std::string deep = doc(divs + "<p begin=\"1s\">x</p>");
  const struct {
    const char *name;
    std::string in;
    int status;
    // Null skips the message check; that case is looked at more closely after the loop, where its
    // position is compared too.
    const char *error;
  } cases[] = {
      {"a DTD", "<!DOCTYPE tt SYSTEM \"file:///etc/passwd\">" + doc("<p begin=\"1s\">a</p>"), ZOLRC_ERR_INVALID,
       "TTML: DTD not accepted"},
      {"a billion laughs", laughs, ZOLRC_ERR_INVALID, "TTML: DTD not accepted"},
      {"nesting deeper than 1024 elements", deep, ZOLRC_ERR_INVALID, "TTML nested deeper than 1024 elements"},
      {"an attribute over 1 MiB", doc("<p begin=\"1s\" xml:lang=\"" + std::string(1024 * 1024 + 1, 'a') + "\">a</p>"),
       ZOLRC_ERR_INVALID, "TTML attribute longer than 1 MiB"},
      {"not well-formed", doc("<p begin=\"1s\">a</x>"), ZOLRC_ERR_INVALID, nullptr},
      {"no tt root", "<html><p begin=\"1s\">a</p></html>", ZOLRC_ERR_INVALID, "TTML has no tt root element"},
      {"a tt root in another namespace", "<tt xmlns=\"urn:x\"><body><p>a</p></body></tt>", ZOLRC_ERR_INVALID,
       "TTML has no tt root element"},
      {"no p", doc("<div/>"), ZOLRC_ERR_INVALID, "TTML has no p element"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", ZOLRC_ERR_INVALID, "TTML: no element found"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the result with a line first. Without it, the checks for an empty result below would
    // pass even if a failed parse left the previous content in place.
    ASSERT_EQ(parse(doc("<p begin=\"1s\">before</p>")), ZOLRC_OK);
    EXPECT_EQ(parse(c.in), c.status);
    if (c.error) {
      EXPECT_STREQ(zolrc_last_error(), c.error);
    }
    // A failed parse leaves an empty result with its error.
    EXPECT_EQ(zolrc_line_count(), 0);
    EXPECT_EQ(zolrc_meta("ti"), nullptr);
    EXPECT_EQ(zolrc_voice_count(), 0);
  }
  // expat's message, with the line and column (from 1) where it stopped: at the tag's name.
  const std::string mismatched = doc("<p begin=\"1s\">a</x>");
  EXPECT_EQ(parse("\n" + mismatched), ZOLRC_ERR_INVALID);
  EXPECT_EQ(std::string(zolrc_last_error()),
            "TTML: mismatched tag at 2:" + std::to_string(mismatched.find("</x>") + 3));
  // 1024 elements deep is still read.
  std::string ok;
  for (int i = 0; i < 1020; ++i) ok += "<div>";
  ok += "<p begin=\"1s\">a</p>";
  for (int i = 0; i < 1020; ++i) ok += "</div>";
  EXPECT_EQ(parse(doc(ok)), ZOLRC_OK) << zolrc_last_error();
}

// The status depends on which metadata is present: with a title or artist and no p the result is
// kept under ZOLRC_ERR_EMPTY, while an isrc alone leads to ZOLRC_ERR_INVALID. Callers can
// therefore still read the title of an instrumental track although the call did not return
// ZOLRC_OK.
TEST(Ttml, MetadataWithoutLinesIsKept) {
  // As in LRC: status 2, no lines, and the metadata.
  ASSERT_EQ(parse(doc("<p begin=\"1s\">before</p>")), ZOLRC_OK);
  const std::string head =
      "<amll:meta key=\"musicName\" value=\"Empty Field\"/><amll:meta key=\"artists\" value=\"A\"/>"
      "<amll:meta key=\"artists\" value=\"B\"/><amll:meta key=\"isrc\" value=\"X\"/>";
  EXPECT_EQ(parse(doc("<div/>", head)), ZOLRC_ERR_EMPTY);
  EXPECT_STREQ(zolrc_last_error(), "TTML has metadata but no lyric lines");
  EXPECT_EQ(zolrc_line_count(), 0);
  EXPECT_EQ(metadata(), "ti=Empty Field\nar=A/B\nal=-\nartists:A\nartists:B\nisrc:X\n");
  // The JSON form has to carry the metadata too, although the status is an error.
  EXPECT_NE(ztest::result_json().find("\"ti\":\"Empty Field\""), std::string::npos) << ztest::result_json();
  // Other tags alone are no metadata of that kind: no p is still refused, and leaves nothing.
  EXPECT_EQ(parse(doc("<div/>", "<amll:meta key=\"isrc\" value=\"X\"/>")), ZOLRC_ERR_INVALID);
  EXPECT_STREQ(zolrc_last_error(), "TTML has no p element");
  // The isrc was in the input but must not survive, because a refused parse leaves an empty
  // result.
  EXPECT_EQ(zolrc_other_tag_count(), 0);
}

TEST(Ttml, Utf16FileReadsAsItsUtf8Form) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doc("<p begin=\"1s\" end=\"2s\">Größe ♪</p>");
  std::string utf16 = "\xFF\xFE";  // little-endian, from the UTF-8 above (no surrogates in it)
  // Decodes sequences of one to three bytes and writes each code point as two bytes, low byte
  // first. The note sign is E2 99 AA: 0xE2 gives 2, adding 0x19 gives 0x99, and adding 0x2A gives
  // 0x266A, written as 6A 26. Text that needs four-byte sequences would require another branch and
  // surrogate pairs.
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t n = 1;
    // The test for three bytes must come first, as such lead bytes are also at least 0xC0 and
    // would otherwise be taken for two-byte ones.
    if (c >= 0xE0) cp = c & 0x0F, n = 3;
    else if (c >= 0xC0) cp = c & 0x1F, n = 2;
    for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    utf16 += static_cast<char>(cp & 0xFF);
    utf16 += static_cast<char>(cp >> 8);
  }
  // mkstemp writes the generated name over the X characters, so this has to be a writable array,
  // not a pointer to a literal.
  char path[] = "/tmp/zolrc-ttml-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, utf16.data(), utf16.size()), static_cast<ssize_t>(utf16.size()));
  close(fd);
  // With AUTO, both the encoding and the format have to be worked out from the bytes. In UTF-16
  // every second byte of the markup is zero, so the root element is not recognisable until the
  // text has been converted.
  ASSERT_EQ(zolrc_parse_file_ex(path, nullptr, ZOLRC_FORMAT_AUTO), ZOLRC_OK) << zolrc_last_error();
  unlink(path);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1000-2000 main |Größe ♪|"}));
}

// Detection looks for a root named tt, with or without a prefix, after skipping blanks, comments
// and processing instructions. A time tag inside a skipped comment must not make the text LRC, but
// an unclosed comment is not skipped, so there the tag counts. SRT needs the milliseconds in its
// timing line: "00:00:01 --> 00:00:02" gives no format.
TEST(Ttml, DetectFormat) {
  const struct {
    std::string in;
    // The format constant as an int, or -1 when no format is recognised. That is an answer, not a
    // failure: AUTO then reads the text as LRC.
    int format;
  } cases[] = {
      {"<?xml version=\"1.0\"?><tt/>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"\xEF\xBB\xBF \r\n\t<tt xmlns=\"http://www.w3.org/ns/ttml\">", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<tt>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<tt/>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<ttx>", -1},
      {"<html>[00:01.00]x", static_cast<int>(ZOLRC_FORMAT_LRC)},
      // Comments and processing instructions before the root; a prefixed root; a
      // document type declaration of a tt root.
      {"<!-- made by hand -->\n<tt xmlns=\"http://www.w3.org/ns/ttml\">", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<!--a--><!-- [00:01.00] --> <?app x?>\r\n<tt>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<?xml-stylesheet href=\"a.css\"?><tt>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<t:tt xmlns:t=\"http://www.w3.org/ns/ttml\">", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<tt_1.x-y:tt/>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<\xC3\xA9:tt>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<!DOCTYPE tt SYSTEM \"x.dtd\"><tt>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<!DOCTYPE\nt:tt [<!ENTITY a \"b\">]>", static_cast<int>(ZOLRC_FORMAT_TTML)},
      {"<t:ttx>", -1},
      {"<:tt>", -1},
      {"<1t:tt>", -1},
      {"<t:tt", -1},
      {"<!DOCTYPEtt>", -1},
      // Not a tt document: read as the rest says.
      {"<!DOCTYPE html><html>[00:01.00]x", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {"<!-- never closed <tt>[00:01.00]x", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {"<?pi never closed <tt>", -1},
      {"<!-- x --><html>[00:01.00]x", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {"<!--" + std::string(8190, ' ') + "--><tt>", -1},  // the comment ends past the window
      {"1\n00:00:01,000 --> 00:00:02,000\nx\n", static_cast<int>(ZOLRC_FORMAT_SRT)},
      {"\xEF\xBB\xBF" "12\r\n00:00:01.000 --> 00:00:02.000\r\n", static_cast<int>(ZOLRC_FORMAT_SRT)},
      {"00:00:01,000 --> 00:00:02,000\nx\n", static_cast<int>(ZOLRC_FORMAT_SRT)},
      {"1\n00:00:01 --> 00:00:02\n", -1},
      {"1\nhello\n", -1},
      {"[00:01.00]line", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {"[ti:x]", static_cast<int>(ZOLRC_FORMAT_LRC)},
      {"", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    ztest::GuardedBytes bytes(c.in);
    // The long comment case opens with 4 characters and holds 8190 blanks, so its closing marker
    // begins only at byte 8194 and the tt after it is out of reach.
    EXPECT_EQ(zolrc_detect_format(bytes.data(), bytes.size()), c.format);
  }
  // A null pointer with a length other than zero must be answered with -1, without reading from
  // it.
  EXPECT_EQ(zolrc_detect_format(nullptr, 5), -1);
  // AUTO parses by that answer, and as LRC without one.
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nx\n";
  ASSERT_EQ(parse(srt, ZOLRC_FORMAT_AUTO), ZOLRC_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1000-2000 main |x|"}));
  ASSERT_EQ(parse(doc("<p begin=\"1s\" end=\"2s\">t</p>"), ZOLRC_FORMAT_AUTO), ZOLRC_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1000-2000 main |t|"}));
  EXPECT_EQ(parse("just words", ZOLRC_FORMAT_AUTO), ZOLRC_ERR_INVALID);
  // The LRC reader's own message proves which reader was chosen for text without a recognisable
  // format.
  EXPECT_STREQ(zolrc_last_error(), "Invalid or empty LRC text. Can't find any lyrics.");
  // Well-formed TTML that does not open with its root reads as TTML.
  const std::string p = doc("<p begin=\"1s\" end=\"2s\">t</p>");
  for (const std::string &in : {"<!-- by hand -->\n" + p, "<?app x?>" + p,
                                std::string("<t:tt xmlns:t=\"http://www.w3.org/ns/ttml\"><t:body>"
                                            "<t:p begin=\"1s\" end=\"2s\">t</t:p></t:body></t:tt>")}) {
    SCOPED_TRACE(in);
    ASSERT_EQ(parse(in, ZOLRC_FORMAT_AUTO), ZOLRC_OK) << zolrc_last_error();
    EXPECT_EQ(lines(), (std::vector<std::string>{"1000-2000 main |t|"}));
  }
  // Detection and acceptance are separate steps. The declaration names tt, so AUTO picks TTML, and
  // the TTML reader then refuses the DTD. Had detection passed over it, the LRC message would
  // appear instead.
  EXPECT_EQ(parse("<!DOCTYPE tt>" + doc("<p begin=\"1s\">t</p>"), ZOLRC_FORMAT_AUTO), ZOLRC_ERR_INVALID);
  EXPECT_STREQ(zolrc_last_error(), "TTML: DTD not accepted");
}

// What a result holds, for comparing two: lines with words, voices, metadata.
std::string snapshot() {
  std::string s;
  for (const auto &l : lines()) s += l + "\n";
  // Words are listed for all lines and carry the line's index, so a word that moves to a
  // neighbouring line changes the snapshot even if its text and times stay the same.
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    for (const auto &w : words(i)) s += std::to_string(i) + " " + w + "\n";
  }
  // TTML requires a voice's type: one without is written, and reads back, as a person.
  for (std::string v : voices()) {
    // Replaces the final "-" only, so "v3/-/-" becomes "v3/-/person" and the missing name stays
    // visible. The loop variable is a copy. Without this step, a result with an untyped voice
    // would never equal its own round trip.
    if (v.size() >= 2 && v.substr(v.size() - 2) == "/-") v.replace(v.size() - 1, 1, "person");
    s += v + "\n";
  }
  for (const char *key : {"ti", "ar", "al"}) s += std::string(key) + "=" + (zolrc_meta(key) ? zolrc_meta(key) : "-") + "\n";
  for (int32_t i = 0; i < zolrc_other_tag_count(); ++i) s += std::string(zolrc_other_tag(i)) + "\n";
  return s;
}

// Two properties are checked: reading the written text gives the same model, and writing that
// model again gives the same bytes. The sources hold what is easily lost on the way: escaped
// characters in text and attributes, a gap, an end cut from 5 s to 4 s, a br, a p without an end,
// and an empty word of no length.
TEST(TtmlWriter, RoundTripAndFixedPoint) {
  const std::string sources[] = {
      doc(duet_body(), duet_head() + "<ttm:title>T &amp; U</ttm:title><amll:meta key=\"isrc\" value=\"a&lt;b\"/>"),
      doc("<p begin=\"1s\" end=\"9s\">" + span("1s", "2s", "a") + span("3s", "5s", "b&amp;") + span("4s", "6s", "c") +
          "<br/>" + span("7s", "8s", "\"d\"") + "</p><p begin=\"10s\">plain &lt;text&gt;</p>"),
      doc("<p begin=\"1s\" end=\"3s\">lead " + span("2s", "2s", "") + span("2s", "3s", "x") + "</p>"),
  };
  for (const auto &src : sources) {
    SCOPED_TRACE(src);
    ASSERT_EQ(parse(src), ZOLRC_OK) << zolrc_last_error();
    const std::string before = snapshot();
    const char *out = zolrc_result_ttml(0);
    ASSERT_NE(out, nullptr);
    const std::string written = out;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tt ", 0), 0u);
    ASSERT_EQ(parse(written), ZOLRC_OK) << zolrc_last_error() << "\n" << written;
    EXPECT_EQ(snapshot(), before) << written;
    ASSERT_NE(zolrc_result_ttml(0), nullptr);
    // This writes from the result parsed just above, not from the original source, which is what
    // makes it a fixed-point check.
    EXPECT_EQ(std::string(zolrc_result_ttml(0)), written);
  }
}

// The words of every line, for comparing two results.
std::vector<std::vector<std::string>> all_words() {
  std::vector<std::vector<std::string>> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) out.push_back(words(i));
  return out;
}

// Each span's opening tag in a TTML text.
std::vector<std::string> span_tags(const std::string &ttml) {
  std::vector<std::string> out;
  // Takes each tag up to and including the first '>' after it. Spans that carry a role would be
  // collected as well, which is why the cases in the next test use lines without translations or
  // background vocals.
  for (size_t at = ttml.find("<span"); at != std::string::npos; at = ttml.find("<span", at + 1))
    out.push_back(ttml.substr(at, ttml.find('>', at) + 1 - at));
  return out;
}

// Shows which words get a span when the model has no explicit end for them. "speed!" has no
// closing stamp and takes its line's end, the next line's start at 13 s; in a single line that
// starts at 1 s, the last word ends at 4 s by the three-second default. The empty word from 1 s to
// 3 s after a word of no length gets no span, since the reader derives it again from the gap.
TEST(TtmlWriter, ASpanForEachWordWithItsBeginAndEnd) {
  const struct {
    const char *name;
    std::string in;
    uint32_t format;
    std::vector<std::string> spans;  // of the first line
  } cases[] = {
      {"a last word without a closing stamp ends with its line",
       "[00:10.00]<00:10.00>Very <00:10.40>fast <00:10.80>speed!\n[00:13.00]Next\n", ZOLRC_FORMAT_LRC,
       {"<span begin=\"00:00:10.000\" end=\"00:00:10.400\">", "<span begin=\"00:00:10.400\" end=\"00:00:10.800\">",
        "<span begin=\"00:00:10.800\" end=\"00:00:13.000\">"}},
      {"an empty word is one span, nothing more",
       doc("<p begin=\"3s\" end=\"4s\"><span begin=\"3s\" end=\"4s\"></span></p>"), ZOLRC_FORMAT_TTML,
       {"<span begin=\"00:00:03.000\" end=\"00:00:04.000\">"}},
      {"the text before the first stamp, when it is the only word, as a span that carries its end",
       "[00:01.00]Hello<00:03.00>\n", ZOLRC_FORMAT_LRC, {"<span begin=\"00:00:01.000\" end=\"00:00:03.000\">"}},
      {"a closing stamp before the last word's start: the word ends at its start",
       "[00:05.00]<00:05.00>a<00:04.00>\n", ZOLRC_FORMAT_LRC, {"<span begin=\"00:00:05.000\" end=\"00:00:05.000\">"}},
      {"an empty word after a word of no length is that word's end",
       "[00:01.00]<00:01.00>a<00:01.00><00:03.00>b<00:04.00>\n", ZOLRC_FORMAT_LRC,
       {"<span begin=\"00:00:01.000\" end=\"00:00:01.000\">", "<span begin=\"00:00:03.000\" end=\"00:00:04.000\">"}},
      {"an empty word after a later one is a span of its own",
       "[00:01.00]<00:01.00>a<00:03.00><00:02.00>b\n", ZOLRC_FORMAT_LRC,
       {"<span begin=\"00:00:01.000\" end=\"00:00:03.000\">", "<span begin=\"00:00:03.000\" end=\"00:00:03.000\">",
        "<span begin=\"00:00:02.000\" end=\"00:00:04.000\">"}},
      {"a closing stamp alone ends no word", "[00:01.00]<00:03.00>\n", ZOLRC_FORMAT_LRC, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(zolrc_parse_ex(c.in.data(), c.in.size(), c.format), ZOLRC_OK);
    const auto before = all_words();
    const char *out = zolrc_result_ttml(0);
    ASSERT_NE(out, nullptr);
    const std::string ttml = out;
    // Finds the second p to cut the text off before it, so that spans of later lines are not
    // compared. With one line only, the search gives npos and substr keeps everything.
    const size_t second = ttml.find("<p", ttml.find("<p ") + 1);
    EXPECT_EQ(span_tags(ttml.substr(0, second)), c.spans) << ttml;
    ASSERT_EQ(parse(ttml), ZOLRC_OK) << ttml;
    // The spans show the form; this shows that nothing is lost by it, including the empty words
    // that were not written but must reappear when the gaps are read.
    EXPECT_EQ(all_words(), before) << ttml;
  }
}

TEST(TtmlWriter, TranslationsInline) {
  const std::string lrc =
      "[00:01.00]<00:01.00>Paper <00:01.50>moons<00:02.00>\n[00:01.00][tr:de]Papiermonde\n[bg:<00:01.20>(ooh)<00:01.60>]\n"
      "[00:04.00]Glass stars\n";
  for (const std::string &source : {doc(duet_body(), duet_head()), lrc}) {
    SCOPED_TRACE(source);
    // One call serves both sources: AUTO picks the reader, and the roles flag is needed for the
    // LRC text's [tr:] and [bg:] lines while it changes nothing for TTML.
    ASSERT_EQ(zolrc_parse_ex(source.data(), source.size(), ZOLRC_PARSE_ROLES | ZOLRC_FORMAT_AUTO), ZOLRC_OK);
    const std::string head_form = zolrc_result_ttml(0);
    const char *out = zolrc_result_ttml(ZOLRC_TTML_INLINE);
    ASSERT_NE(out, nullptr);
    const std::string inline_form = out;
    EXPECT_EQ(inline_form.find("<iTunesMetadata"), std::string::npos) << inline_form;
    ASSERT_EQ(parse(head_form), ZOLRC_OK);
    // Expected is what the head form reads back as, so the two layouts are compared with each
    // other through the reader. The order of lines has to agree too, although one layout keeps the
    // translations in the head and the other inside the p.
    const std::string expected = snapshot();
    ASSERT_EQ(parse(inline_form), ZOLRC_OK);
    EXPECT_EQ(snapshot(), expected) << inline_form;
    EXPECT_EQ(std::string(zolrc_result_ttml(ZOLRC_TTML_INLINE)), inline_form);
  }
  // Each where its line is: a translation in its p, a background line's in its x-bg span.
  ASSERT_EQ(parse(doc(duet_body(), duet_head())), ZOLRC_OK);
  const std::string out = zolrc_result_ttml(ZOLRC_TTML_INLINE);
  // The parts span element borders on purpose of position: Lunas must directly follow the last
  // word and precede the x-bg span, and (lunas) must come before that span closes. Otherwise it
  // would be read as a translation of the main line.
  for (const char *part :
       {"<span begin=\"00:00:02.000\" end=\"00:00:03.000\">moons</span>"
        "<span ttm:role=\"x-translation\" xml:lang=\"es\">Lunas</span><span ttm:role=\"x-bg\"",
        "<span begin=\"00:00:02.600\" end=\"00:00:02.900\">moons)</span>"
        "<span ttm:role=\"x-translation\" xml:lang=\"es\">(lunas)</span></span></p>",
        "<span ttm:role=\"x-roman\" xml:lang=\"ja-Latn\"><span begin=\"00:00:04.000\" end=\"00:00:04.500\">ho</span>"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
  // Without translations, the flag changes nothing.
  ASSERT_EQ(parse(doc("<p begin=\"1s\" end=\"2s\">" + span("1s", "2s", "a") + "</p>")), ZOLRC_OK);
  const std::string plain = zolrc_result_ttml(0);
  EXPECT_EQ(std::string(zolrc_result_ttml(ZOLRC_TTML_INLINE)), plain);
}

// Checks fragments of the default layout, so unrelated changes to the writer do not break it. The
// translation of a background line becomes a second text with the same key, its content wrapped in
// an x-bg span, because the key names the p and not the background line.
TEST(TtmlWriter, TheDuetAsApplesFormHasIt) {
  ASSERT_EQ(parse(doc(duet_body(), duet_head())), ZOLRC_OK);
  const std::string out = zolrc_result_ttml(0);
  for (const char *part :
       {"itunes:timing=\"Word\"", "<ttm:agent type=\"person\" xml:id=\"v1\"><ttm:name>Ann</ttm:name></ttm:agent>",
        "<iTunesMetadata xmlns=\"http://music.apple.com/lyric-ttml-internal\"><translations><translation xml:lang=\"es\">"
        "<text for=\"L1\">Lunas</text>",
        "<text for=\"L1\"><span ttm:role=\"x-bg\">(lunas)</span></text>",
        "<p begin=\"00:00:01.000\" end=\"00:00:03.000\" itunes:key=\"L1\" ttm:agent=\"v1\">"
        "<span begin=\"00:00:01.000\" end=\"00:00:02.000\">Paper</span> "
        "<span begin=\"00:00:02.000\" end=\"00:00:03.000\">moons</span>"
        "<span ttm:role=\"x-bg\" begin=\"00:00:02.200\" end=\"00:00:02.900\">",
        // A voiced translation cannot go in the head: that group's go inline.
        "<span ttm:role=\"x-translation\" xml:lang=\"de\">Sterne</span>",
        "<span ttm:role=\"x-translation\" ttm:agent=\"v1\">(lejos)</span>",
        // TTML requires a type: a voice without one is a person.
        "<ttm:agent type=\"person\" xml:id=\"v3\"></ttm:agent>"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
}

TEST(TtmlWriter, LrcWithRolesReadsBackWithItsEndsMadeExplicit) {
  // Combines voice prefixes, a translation marked only by its equal start, one with a language
  // tag, a background line, and a last line without any end.
  const std::string lrc =
      "[ti:Paper]\n[00:01.00]v1: <00:01.00>Paper <00:01.50>moons<00:02.00>\n[00:01.00]Lunas de papel\n"
      "[bg:<00:01.20>(paper <00:01.60>moons)]\n[00:04.00]v2: Glass stars\n[00:04.00][tr:de]Glas Sterne\n"
      "[00:06.00]End\n";
  ASSERT_EQ(zolrc_parse_ex(lrc.data(), lrc.size(), ZOLRC_PARSE_ROLES), ZOLRC_OK);
  const std::string from_lrc = snapshot();
  const char *out = zolrc_result_ttml(0);
  ASSERT_NE(out, nullptr);
  const std::string ttml = out;
  ASSERT_EQ(parse(ttml), ZOLRC_OK) << ttml;
  // LRC has no line ends, so they are derived on reading: 4000 and 6000 from the next main line,
  // 9000 from the default. The writer puts them out as attributes, and reading those must give the
  // same numbers. The SRT below is then made from the TTML result, not from the LRC.
  EXPECT_EQ(snapshot(), from_lrc) << ttml;
  // And the SRT of it: main lines as cues, their translations as more text lines.
  EXPECT_STREQ(zolrc_result_srt(0),
               "1\n00:00:01,000 --> 00:00:04,000\nPaper moons\nLunas de papel\n\n"
               "2\n00:00:04,000 --> 00:00:06,000\nGlass stars\nGlas Sterne\n\n"
               "3\n00:00:06,000 --> 00:00:09,000\nEnd\n\n");
}

// In all three cases parsing succeeds and only the writer gives up, returning null and no partial
// document. The offset takes 1000 ms to -4000 ms, which TTML's time forms cannot express.
TEST(TtmlWriter, WhatCannotBeWritten) {
  // A time before 0 (an offset moved it there), and a control character XML cannot carry.
  const std::string before_zero = "[offset:+5000]\n[00:01.00]early\n";
  ASSERT_EQ(zolrc_parse(before_zero.data(), before_zero.size()), ZOLRC_OK);
  EXPECT_EQ(zolrc_result_ttml(0), nullptr);
  const std::string control = "[00:01.00]a\x01z\n";
  ASSERT_EQ(zolrc_parse(control.data(), control.size()), ZOLRC_OK);
  EXPECT_EQ(zolrc_result_ttml(0), nullptr);
  // 0xC3 announces a two-byte sequence, but the line ends right after it. The LRC reader lets such
  // bytes through, whereas XML declared as UTF-8 may not contain them.
  const std::string bad_utf8 = "[00:01.00]\xC3\n";
  ASSERT_EQ(zolrc_parse(bad_utf8.data(), bad_utf8.size()), ZOLRC_OK);
  EXPECT_EQ(zolrc_result_ttml(0), nullptr);
  // An empty result is an empty document.
  zolrc_clear();
  // Null stands for something that cannot be written, so an empty result has to give a real
  // document with an empty div.
  const char *empty = zolrc_result_ttml(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(std::string(empty).find("<body>\n<div>\n</div>\n</body>"), std::string::npos);
}

}  // namespace
