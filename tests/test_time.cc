// The fast time-tag reader against the exact one, over every form it takes
// and the forms around them that it must hand over.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "times.h"

namespace {

TEST(TimeTag, FastPathAgreesWithExactArithmetic) {
  std::mt19937_64 rng(12345);
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  long checked = 0;
  for (int round = 0; round < 20000; ++round) {
    for (int m = 0; m <= 11; ++m) {
      for (int sec = 0; sec <= 11; ++sec) {
        for (int f = -1; f <= 5; ++f) {  // -1: no point at all
          std::string tag = digits(m) + ":" + digits(sec);
          if (f >= 0) tag += "." + digits(f);
          if (round % 7 == 0 && !tag.empty()) tag[rng() % tag.size()] = "09:.x"[rng() % 5];
          int32_t fast = -1, exact = -1;
          const bool a = zolrc::time_tag_ms(tag.data(), tag.size(), &fast);
          const bool b = zolrc::time_tag_ms_exact(tag.data(), tag.size(), &exact);
          ASSERT_EQ(a, b) << tag;
          if (a) {
            ASSERT_EQ(fast, exact) << tag;
          }
          ++checked;
        }
      }
    }
    if (round == 200) break;  // enough random rounds; the boundary rows follow
  }
  const char *edges[] = {
      "35791:23.647", "35791:23.648", "35791:23.6465", "0:2147483.647", "0:2147483.648", "999999999:999999999.999",
      "0:0.0005",     "0:0.9995",     "00:01.005",     "0:.999",        "0:999.",        "1:.",
      "01:02.3",      "123456789:1",  "1234567890:1",  "0:1234567890"};
  for (const char *tag : edges) {
    int32_t fast = -1, exact = -1;
    const size_t n = strlen(tag);
    ASSERT_EQ(zolrc::time_tag_ms(tag, n, &fast), zolrc::time_tag_ms_exact(tag, n, &exact)) << tag;
    EXPECT_EQ(fast, exact) << tag;
  }
  EXPECT_GT(checked, 100000);
}

}  // namespace
