// Every scan the build has (SSE2, NEON, 64-bit words, bytes) gives the same
// tokens, warnings and first marked text as bytes one at a time, on inputs
// made to put stop bytes and marks at every offset of a block; the dialects'
// counting pass gives in 64-bit words what it gives a byte at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dialect.h"
#include "store.h"
#include "tokenizer.h"
#include "zolrc.h"

namespace {

struct Result {
  bool ok;
  std::vector<std::string> entries;  // tag, text, tag length
  std::vector<std::string> warnings;
  int32_t first_enhanced;
  bool operator==(const Result &) const = default;
};

Result tokenize(const std::string &in, bool lenient) {
  zolrc_clear();
  zolrc::Tokens out{};
  Result r{};
  r.ok = zolrc::tokenize_lrc(in.data(), in.size(), lenient, &out);
  for (int32_t i = 0; i < out.entries.count; ++i) {
    const zolrc::TagEntry &e = out.entries.items[i];
    r.entries.push_back(std::string(e.tag) + "|" + e.text + "|" + std::to_string(e.tag_len));
  }
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) r.warnings.emplace_back(zolrc_warning(i));
  r.first_enhanced = out.first_enhanced;
  zolrc::list_free(out.entries);
  zolrc::block_free(out.arena);
  return r;
}

// Runs of ordinary bytes of every length, broken by the bytes that stop a scan
// or mark a text, so that each falls at each offset of a 16- and 8-byte block.
std::string generated(std::mt19937 &rng) {
  static const std::string pieces[] = {"[",      "]",   "\\",           "\n",   "\r",      "<",       ">", "[00:01.50]",
                                       "[ti:x]", "\\[", "\xE4\xBD\xA0", "\xFF", {"\0", 1}, "<00:02>", " "};
  std::string s;
  const int n = 1 + static_cast<int>(rng() % 40);
  for (int i = 0; i < n; ++i) {
    if (rng() % 2)
      s.append(rng() % 40, static_cast<char>('a' + rng() % 26));
    else
      s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
  }
  return s;
}

TEST(Scan, EveryPathGivesTheBytePathsTokens) {
  std::vector<int> paths;
  for (int p : {zolrc::kScanWords, zolrc::kScanSse2, zolrc::kScanNeon}) {
    if (zolrc::scan_available(p)) paths.push_back(p);
  }
  ASSERT_FALSE(paths.empty()) << "no scan but bytes: nothing to compare";
  std::mt19937 rng(2026);
  long compared = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string in = generated(rng);
    const bool lenient = round % 3 == 0;
    ASSERT_TRUE(zolrc::set_scan(zolrc::kScanBytes));
    const Result want = tokenize(in, lenient);
    for (int p : paths) {
      ASSERT_TRUE(zolrc::set_scan(p));
      const Result got = tokenize(in, lenient);
      ASSERT_TRUE(got == want) << "scan " << p << " on input " << ::testing::PrintToString(in);
      ++compared;
    }
  }
  zolrc::set_scan(-1);
  EXPECT_GT(compared, 0);
}

TEST(Scan, DialectCountsInWordsAreThoseOfBytes) {
  // Known counts, a byte at a time: CR and LF are line ends; the opener, a
  // CR, a NUL and a '<' are told.
  const struct {
    std::string in;
    unsigned char opener;
    size_t ends, opens;
    unsigned seen;
  } known[] = {
      {"", '(', 0, 0, 0},
      {"[1,2](1,2,0)a\r\n[3,4](3,4,0)b\n", '(', 3, 2, 1},
      {std::string("a<b\0c", 5), '<', 0, 1, 6},
      {"\n\n\n", '\0', 3, 0, 0},
  };
  for (const auto &k : known) {
    for (bool words : {false, true}) {
      const auto c =
          zolrc::count_text(reinterpret_cast<const unsigned char *>(k.in.data()), k.in.size(), k.opener, words);
      EXPECT_EQ(c.ends, k.ends) << k.in << " words " << words;
      EXPECT_EQ(c.opens, k.opens) << k.in << " words " << words;
      EXPECT_EQ(c.seen, k.seen) << k.in << " words " << words;
    }
  }
  // Every byte that counts at every offset of a word, and bytes beyond ASCII
  // around them (a byte above 0x7F must not look like one that counts).
  std::mt19937 rng(31);
  const unsigned char counted[] = {'\n', '\r', 0, '<', '(', '[', 0x8A, 0x8D, 0xA8, 0xBC, 0xFF, 'a', 'z'};
  for (int round = 0; round < 20000; ++round) {
    std::string in(rng() % 40, 'x');
    for (char &b : in) b = static_cast<char>(counted[rng() % sizeof counted]);
    const unsigned char opener = counted[rng() % 6];
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const auto bytes = zolrc::count_text(p, in.size(), opener, false);
    const auto words = zolrc::count_text(p, in.size(), opener, true);
    ASSERT_EQ(words.ends, bytes.ends) << ::testing::PrintToString(in);
    ASSERT_EQ(words.opens, bytes.opens) << ::testing::PrintToString(in);
    ASSERT_EQ(words.seen, bytes.seen) << ::testing::PrintToString(in);
  }
}

TEST(Scan, TheDefaultIsTheFastestThereIs) {
  EXPECT_TRUE(zolrc::scan_available(zolrc::kScanBytes));
  EXPECT_FALSE(zolrc::set_scan(99));
  EXPECT_TRUE(zolrc::set_scan(-1));
#if defined(__SSE2__)
  EXPECT_TRUE(zolrc::scan_available(zolrc::kScanSse2));
#endif
#if defined(__aarch64__)
  EXPECT_TRUE(zolrc::scan_available(zolrc::kScanNeon));
#endif
}

}  // namespace
