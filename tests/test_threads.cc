// zolrc_detect, zolrc_detect_format, zolrc_guess_encoding and the lyrics ranking may run at any
// time: several threads detect, guess and rank while another parses (converting too), serialises,
// tags titles and finds lyrics files. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>
#include <string.h>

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
  // Big5 bytes of 床前明月光，疑是地上霜, a few times over.
  std::string big5 = "[ti:x]\n";
  for (int i = 0; i < 6; ++i)
    big5 += "[00:0" + std::to_string(i) +
            "]\xA7\xC9\xAB\x65\xA9\xFA\xA4\xEB\xA5\xFA\xA1\x41\xBA\xC3\xAC\x4F\xA6\x61\xA4\x57\xC1\xF7\n";
  const char *big5_guess = zolrc_guess_encoding(big5.data(), big5.size());
  ASSERT_NE(big5_guess, nullptr);
  const std::string expected_guess = big5_guess;
  static const char ttml[] = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><p begin=\"1s\">x</p></body></tt>";
  static const char *const names[] = {"Song.lrc", "Lyrics/Song.ttml", "song.en.srt", "Other.lrc"};
  std::vector<std::thread> detectors;
  for (int t = 0; t < 4; ++t) {
    detectors.emplace_back([&, t] {
      while (!stop.load(std::memory_order_relaxed)) {
        if (zolrc_detect(lrc.data(), lrc.size()) != 1) ++wrong;
        if (zolrc_detect(plain.data(), plain.size()) != 0) ++wrong;
        if (zolrc_detect_format(lrc.data(), lrc.size()) != static_cast<int>(ZOLRC_FORMAT_LRC)) ++wrong;
        if (zolrc_detect_format(ttml, sizeof ttml - 1) != static_cast<int>(ZOLRC_FORMAT_TTML)) ++wrong;
        int32_t order[4];
        if (zolrc_lyrics_rank("Song.mp3", names, 4, order, "en") != 3 || order[0] != 1 || order[2] != 2) ++wrong;
        if (t % 2 == 1) {
          const char *g = zolrc_guess_encoding(big5.data(), big5.size());
          if (!g || expected_guess != g) ++wrong;
          if (strcmp(zolrc_guess_encoding(lrc.data(), lrc.size()), "UTF-8") != 0) ++wrong;
        }
        ++calls;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(zolrc_parse_as(big5.data(), big5.size(), "auto"), ZOLRC_OK);
    ASSERT_EQ(zolrc_parse(lrc.data(), lrc.size()), ZOLRC_OK);
    ASSERT_NE(zolrc_result_json(), nullptr);
    zolrc_tag_parse_title("Song feat. A & B");
    zolrc_tag_clean_title("01 Song (Live)");
    char found[64];
    zolrc_lyrics_find("/nonexistent-zolrc/Song.mp3", found, sizeof found);
  }
  // Keep parsing until every detector has had a fair share of calls.
  while (calls.load() < 1000) zolrc_parse(lrc.data(), lrc.size());
  stop = true;
  for (std::thread &t : detectors) t.join();
  EXPECT_EQ(wrong.load(), 0);
  zolrc_clear();
}

}  // namespace
