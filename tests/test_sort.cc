// The sort's scratch on the stack holds 64-bit keys and then lines: it must be
// aligned for both on every target, 32-bit ARM included, where a line needs
// less alignment than a key.
#include <gtest/gtest.h>
#include <stdint.h>

#include "parse.h"

namespace {

TEST(SortScratch, AlignedForKeysAndLines) {
  EXPECT_EQ(alignof(zolrc::SortScratch) % alignof(uint64_t), 0u);
  EXPECT_EQ(alignof(zolrc::SortScratch) % alignof(zolrc::LyricLine), 0u);
  // The lines start right after kSortOnStack keys.
  EXPECT_EQ(zolrc::kSortOnStack * sizeof(uint64_t) % alignof(zolrc::LyricLine), 0u);
  EXPECT_GE(sizeof(zolrc::SortScratch), zolrc::kSortOnStack * (sizeof(uint64_t) + sizeof(zolrc::LyricLine)));
}

}  // namespace
