// The tag writer with each of its allocations before TagLib failing in
// turn, once and from then on: the parse of the lyrics, the SYLT frame made
// and checked, the song found. Each run gives "out of memory" (or writes the
// song whole, where the failure was one the code does without), leaves the
// song byte for byte as it was and no file beside it, and leaks nothing.
//
// TagLib's steps are not swept: TagLib 1.13 is not safe against a failed
// allocation (an exception through its ID3v2 renderer leaves its lists, and
// the heap, damaged), as zolrc_audio.h says. The song is kept whole all the
// same, since nothing replaces it before the copy is read back and checked.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fault_malloc.h"
#include "zolrc_audio.h"

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t entries(const std::string &dir) {
  size_t n = 0;
  DIR *d = opendir(dir.c_str());
  while (const struct dirent *e = d ? readdir(d) : nullptr) n += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
  if (d) closedir(d);
  return n;
}

// What the libraries keep for the next call (the engine's working memory,
// the list and its error text) is no leak: let it go before counting.
void forget() {
  zolrc_audio_clear();
  zolrc_clear();
}

const fault::Mode kModes[] = {fault::Mode::kOnce, fault::Mode::kFromThenOn};

TEST(AllocFailAudio, EmbedBeforeTagLib) {
  const std::string lyrics = "[ti:x]\n[00:01.00]<00:01.00>Hello <00:01.50>world\n[00:03.00]v1: Bye\n[00:04.00]<00:04.20>Late\n";
  char made[] = "/tmp/zolrc-alloc-embed-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  // How many allocations come before TagLib: those of a write into a song
  // that is not there, every one of which fails in turn until none does.
  const std::string missing = dir + "/missing.mp3";
  // What is made once for the process (the C library's error texts) is made first.
  zolrc_audio_embed(missing.c_str(), lyrics.data(), lyrics.size(), 0);
  long before_taglib = 0;
  for (fault::Mode mode : kModes) {
    for (long n = 1;; ++n) {
      fault::arm(n, mode);
      const int status = zolrc_audio_embed(missing.c_str(), lyrics.data(), lyrics.size(), 0);
      const bool failed = fault::disarm();
      SCOPED_TRACE("allocation " + std::to_string(n) + ": " + zolrc_audio_error());
      forget();
      EXPECT_EQ(fault::live(), 0u);
      if (!failed) {
        EXPECT_EQ(status, ZOLRC_ERR_IO);
        before_taglib = std::max(before_taglib, n - 1);
        break;
      }
      EXPECT_TRUE(status == ZOLRC_ERR_NOMEM || status == ZOLRC_ERR_INVALID || status == ZOLRC_ERR_IO) << status;
    }
  }
  ASSERT_GT(before_taglib, 10);
  for (const char *name : {"none.mp3", "none.flac", "none.ogg", "none.m4a", "none.wav", "none.aiff"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    const std::string original = read_all(std::string(ZOLRC_SOURCE_DIR) + "/tests/audio/" + name);
    for (fault::Mode mode : kModes) {
      for (long n = 1; n <= before_taglib; ++n) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
        fault::arm(n, mode);
        const int status = zolrc_audio_embed(path.c_str(), lyrics.data(), lyrics.size(), 0);
        fault::disarm();
        SCOPED_TRACE("allocation " + std::to_string(n) + ": " + zolrc_audio_error());
        EXPECT_EQ(entries(dir), 1u);
        if (status == ZOLRC_OK) {
          EXPECT_NE(read_all(path), original);
          ASSERT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_OK);
          ASSERT_EQ(zolrc_audio_parse_best(0), ZOLRC_OK);
          EXPECT_EQ(zolrc_line_count(), 3);
        } else {
          EXPECT_TRUE(status == ZOLRC_ERR_NOMEM || status == ZOLRC_ERR_INVALID) << status;
          EXPECT_EQ(read_all(path), original);
          forget();
          EXPECT_EQ(fault::live(), 0u);
        }
      }
    }
    unlink(path.c_str());
  }
  rmdir(dir.c_str());
}

}  // namespace
