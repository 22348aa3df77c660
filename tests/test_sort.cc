// The sort of the line table against a stable sort, for each of its ways of
// sorting: a song's lines lifted and merged, keys, radix, and without memory.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "parse.h"

namespace {

using zolrc::LyricLine;

// Tables in creation order (seq = index), as the parse makes them.
std::vector<LyricLine> table(size_t n, int shape, std::mt19937 &rng) {
  std::vector<LyricLine> t(n);
  for (size_t i = 0; i < n; ++i) {
    int32_t start = 0;
    switch (shape) {
      case 0:  // anything in the int32 range, the extremes included
        start = static_cast<int32_t>(rng());
        if (rng() % 16 == 0) start = rng() % 2 ? INT32_MIN : INT32_MAX;
        break;
      case 1:  // few distinct starts, around zero: ties and both signs
        start = static_cast<int32_t>(rng() % 7) - 3;
        break;
      case 2:  // a song repeated: the same starts again and again
        start = static_cast<int32_t>((i % 97) * 3100 + 500);
        break;
      case 3:  // descending, over more than two radix digits
        start = static_cast<int32_t>(2000000000 - static_cast<int64_t>(i) * 1000003 % 2000000000);
        break;
      case 4:  // only the highest bits differ
        start = static_cast<int32_t>((rng() % 4) << 29);
        break;
      case 5:  // a song in time order with its chorus's later times given early, as groups do
        start = static_cast<int32_t>(i * 2000 + (i % 5 == 1 ? 60000 * (1 + rng() % 3) : 0));
        break;
    }
    t[i] = LyricLine{nullptr, start, static_cast<int32_t>(i)};
  }
  return t;
}

TEST(SortLines, MatchesAStableSortByStart) {
  std::mt19937 rng(11);
  const size_t sizes[] = {0,
                          1,
                          2,
                          3,
                          zolrc::kSortOnStack,
                          zolrc::kSortOnStack + 1,
                          zolrc::kRadixFrom - 1,
                          zolrc::kRadixFrom,
                          3 * zolrc::kRadixFrom + 5};
  for (int shape = 0; shape < 6; ++shape) {
    for (size_t n : sizes) {
      // Scratch for keys and lines, for lines only (the radix sort takes
      // over), and none (the sort that needs no memory).
      for (size_t per_line : {sizeof(uint64_t) + sizeof(LyricLine), sizeof(LyricLine), size_t{0}}) {
        SCOPED_TRACE("shape " + std::to_string(shape) + ", " + std::to_string(n) + " lines, scratch " +
                     std::to_string(per_line) + " bytes a line");
        std::vector<LyricLine> got = table(n, shape, rng), want = got;
        std::stable_sort(want.begin(), want.end(),
                         [](const LyricLine &a, const LyricLine &b) { return a.start_ms < b.start_ms; });
        const size_t room = n * per_line;
        void *buf = std::malloc(room + 1);  // malloc's alignment, as the parse's entry table has it
        zolrc::sort_lines(got.data(), n, buf, room);
        std::free(buf);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < n; ++i) {
          ASSERT_EQ(got[i].start_ms, want[i].start_ms) << "at " << i;
          ASSERT_EQ(got[i].seq, want[i].seq) << "at " << i;
        }
      }
    }
  }
}

}  // namespace
