// The growable list: first capacities, doubling, and growth that cannot
// happen leaving the list as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "list.h"

namespace {

TEST(List, GrowsFromItsFirstCapacityByDoubling) {
  zolrc::List<int, 32> lines{};
  std::vector<int32_t> capacities;
  for (int i = 0; i < 65; ++i) {
    ASSERT_TRUE(zolrc::list_push(lines, i));
    if (capacities.empty() || capacities.back() != lines.capacity) capacities.push_back(lines.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{32, 64, 128}));
  EXPECT_EQ(lines.items[64], 64);
  zolrc::list_free(lines);
  EXPECT_EQ(lines.items, nullptr);
  EXPECT_EQ(lines.capacity, 0);

  zolrc::StringList strings{};
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(zolrc::list_push(strings, static_cast<char *>(nullptr)));
  EXPECT_EQ(strings.capacity, 16);
  zolrc::list_free(strings);
}

TEST(List, AGrowthThatWouldOverflowFailsAndChangesNothing) {
  // A doubled capacity past INT32_MAX is an allocation failure, not a wrap.
  int sentinel = 7;
  zolrc::List<int, 32> full{&sentinel, INT32_MAX / 2 + 1, INT32_MAX / 2 + 1};
  EXPECT_FALSE(zolrc::list_reserve(full));
  EXPECT_FALSE(zolrc::list_push(full, 1));
  EXPECT_EQ(full.items, &sentinel);
  EXPECT_EQ(full.count, INT32_MAX / 2 + 1);
  EXPECT_EQ(full.capacity, INT32_MAX / 2 + 1);

  // So is a byte size past SIZE_MAX.
  struct Huge {
    char bytes[1 << 20];
  };
  zolrc::List<Huge, 8> huge{};
  const int32_t too_many = static_cast<int32_t>(std::min<size_t>(SIZE_MAX / sizeof(Huge) + 1, INT32_MAX));
  if (static_cast<size_t>(too_many) > SIZE_MAX / sizeof(Huge)) {
    EXPECT_FALSE(zolrc::list_reserve(huge, too_many));
    EXPECT_EQ(huge.items, nullptr);
    EXPECT_EQ(huge.capacity, 0);
  }
}

}  // namespace
