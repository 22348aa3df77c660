// zolrc_detect may run at any time: several threads detect while another
// parses, serialises and tags titles. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zolrc.h"

namespace {

TEST(Threads, DetectRunsWhileAnotherThreadParses) {
  const std::string lrc = "[ti:Song]\n[00:01.00]Hello\n[00:02.00]World\n";
  const std::string plain = std::string(9000, 'x') + "[00:01]";  // the tag lies beyond the window
  std::atomic<bool> stop{false};
  std::atomic<long> wrong{0}, calls{0};
  std::vector<std::thread> detectors;
  for (int t = 0; t < 4; ++t) {
    detectors.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        if (zolrc_detect(lrc.data(), lrc.size()) != 1) ++wrong;
        if (zolrc_detect(plain.data(), plain.size()) != 0) ++wrong;
        ++calls;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
    ASSERT_NE(zolrc_result_json(), nullptr);
    zolrc_tag_parse_title("Song feat. A & B");
    zolrc_tag_clean_title("01 Song (Live)");
  }
  // Keep parsing until every detector has had a fair share of calls.
  while (calls.load() < 1000) zolrc_parse(lrc.data(), lrc.size());
  stop = true;
  for (std::thread &t : detectors) t.join();
  EXPECT_EQ(wrong.load(), 0);
  zolrc_clear();
}

}  // namespace
