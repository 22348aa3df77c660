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

// Working memory kept from one use to the next: kept while it fits and is
// not far larger than a use needs, so one large input does not pin its
// memory for every small one after it.
TEST(List, RecycledMemoryStaysOnlyWhileItFits) {
  const size_t big = 4 * zolrc::kKeepBytes;
  // (A block given back shows in its size: a new one has just the size asked for.)
  zolrc::Block b{};
  const struct {
    size_t need;
    bool kept;
  } uses[] = {{big, true}, {big / 2, true}, {big / 2 - 1, false}, {1, false}};
  for (const auto &u : uses) {
    zolrc::block_free(b);
    ASSERT_TRUE(zolrc::block_fit(b, big));
    ASSERT_TRUE(zolrc::block_fit(b, u.need));
    EXPECT_EQ(b.size, u.kept ? big : u.need) << u.need;
  }
  // Small blocks always stay; a larger need always gets a new block.
  ASSERT_TRUE(zolrc::block_fit(b, zolrc::kKeepBytes));
  ASSERT_TRUE(zolrc::block_fit(b, 1));
  EXPECT_EQ(b.size, zolrc::kKeepBytes);
  ASSERT_TRUE(zolrc::block_fit(b, zolrc::kKeepBytes + 1));
  EXPECT_EQ(b.size, zolrc::kKeepBytes + 1);
  zolrc::block_free(b);
  EXPECT_EQ(b.data, nullptr);

  zolrc::List<int64_t, 32> list{};
  const int32_t many = static_cast<int32_t>(4 * zolrc::kKeepBytes / sizeof(int64_t));
  ASSERT_TRUE(zolrc::list_reserve(list, many));
  list.count = many;
  zolrc::list_recycle(list, many / 2);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, many);  // exactly twice the use: kept
  zolrc::list_recycle(list, many / 2 - 1);
  EXPECT_EQ(list.capacity, 0);  // more than twice: given back
  EXPECT_EQ(list.items, nullptr);
  ASSERT_TRUE(zolrc::list_reserve(list, 100));
  zolrc::list_recycle(list, 1);
  EXPECT_EQ(list.capacity, 100);  // small: kept
  zolrc::list_free(list);
}

}  // namespace
