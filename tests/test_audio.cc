// The tag reader over small tagged files of every format and payload kind
// (tests/audio, made by make_fixtures.py): what it finds, which payload is
// best, how each parses, and how it fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zolrc_audio.h"

namespace {

std::string fixture(const std::string &name) { return std::string(ZOLRC_SOURCE_DIR) + "/tests/audio/" + name; }

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each payload as "kind key lang desc synced".
std::vector<std::string> payloads() {
  std::vector<std::string> out;
  for (int32_t k = 0; k < zolrc_audio_count(); ++k) {
    out.push_back(std::to_string(zolrc_audio_kind(k)) + " " + zolrc_audio_key(k) + " " + zolrc_audio_lang(k) + " " +
                  zolrc_audio_desc(k) + " " + std::to_string(zolrc_audio_synced(k)));
  }
  return out;
}

TEST(Audio, PayloadsOfEachFormat) {
  const struct {
    const char *file;
    std::vector<std::string> payloads;
    int32_t best;
    const char *first_line;  // plain text of the best payload's first line, or null when none is synced
    int32_t first_start;
  } cases[] = {
      {"sylt-uslt.mp3", {"1 SYLT eng words 1", "2 USLT eng lrc 1"}, 0, "Paper moons", 10000},
      {"sylt-frames.mp3", {"1 SYLT deu  1"}, 0, "Eins", 720},  // 10 frames of 576 samples at 8 kHz
      {"uslt-plain.mp3", {"2 USLT eng  0"}, -1, nullptr, 0},
      {"lyrics.flac", {"3 LYRICS   1", "3 UNSYNCEDLYRICS   0"}, 0, "Paper moons", 10000},
      {"lyrics.ogg", {"3 LYRICS   1"}, 0, "Paper moons", 10000},
      {"synced.opus", {"3 SYNCEDLYRICS   1"}, 0, "Paper moons", 10000},
      {"lyrics.m4a", {"4 \xC2\xA9lyr   1"}, 0, "Paper moons", 10000},
      {"uslt.wav", {"2 USLT eng  1"}, 0, "Paper moons", 10000},
      {"sylt.aiff", {"1 SYLT eng  1"}, 0, "Paper moons", 10000},
      {"none.mp3", {}, -1, nullptr, 0},
      {"none.flac", {}, -1, nullptr, 0},
      {"none.ogg", {}, -1, nullptr, 0},
      {"none.opus", {}, -1, nullptr, 0},
      {"none.m4a", {}, -1, nullptr, 0},
      {"none.wav", {}, -1, nullptr, 0},
      {"none.aiff", {}, -1, nullptr, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(zolrc_audio_open(fixture(c.file).c_str()), ZOLRC_OK) << zolrc_audio_error();
    EXPECT_STREQ(zolrc_audio_error(), "");
    EXPECT_EQ(payloads(), c.payloads);
    EXPECT_EQ(zolrc_audio_best(), c.best);
    EXPECT_GT(zolrc_audio_duration_ms(), 0);
    const int status = zolrc_audio_parse_best(0);
    if (c.first_line) {
      ASSERT_EQ(status, ZOLRC_OK) << zolrc_last_error();
      EXPECT_STREQ(zolrc_line_plain_text(0), c.first_line);
      EXPECT_EQ(zolrc_line_start_ms(0), c.first_start);
    } else {
      EXPECT_EQ(status, ZOLRC_ERR_EMPTY);
      EXPECT_STREQ(zolrc_audio_error(), c.payloads.empty() ? "no lyrics" : "no synced lyrics");
      EXPECT_EQ(zolrc_line_count(), 0);
    }
    // The same from the file's bytes.
    const std::vector<std::string> by_path = payloads();
    const std::string bytes = read_all(fixture(c.file));
    ASSERT_EQ(zolrc_audio_open_bytes(bytes.data(), bytes.size()), ZOLRC_OK);
    EXPECT_EQ(payloads(), by_path);
  }
}

TEST(Audio, TextsAndParses) {
  ASSERT_EQ(zolrc_audio_open(fixture("sylt-uslt.mp3").c_str()), ZOLRC_OK);
  // A SYLT frame's text is the LRC the writer makes of it; a USLT's is as written.
  EXPECT_STREQ(zolrc_audio_text(0), "[00:10.00]Paper <00:10.50>moons\n[00:12.00]Glass <00:12.40>stars\n");
  EXPECT_STREQ(zolrc_audio_text(1),
               "[ti:Paper Moons]\n[00:10.00]<00:10.00>Paper <00:10.50>moons\n[00:12.00]Glass stars\n");
  // Payload 0 parses as zolrc_parse_sylt reads it: words and all.
  ASSERT_EQ(zolrc_audio_parse(0, 0), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_word_count(0), 2);
  EXPECT_EQ(zolrc_line_word_start_ms(0, 1), 10500);
  EXPECT_STREQ(zolrc_meta("sylt_desc"), "words");
  ASSERT_EQ(zolrc_audio_parse(1, 0), ZOLRC_OK);
  EXPECT_STREQ(zolrc_meta("ti"), "Paper Moons");
  // The body, for a host with an engine of its own, reads the same.
  size_t len = 0;
  const void *body = zolrc_audio_sylt(0, &len);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(zolrc_parse_sylt(body, len, zolrc_audio_frame_us(), 0), ZOLRC_OK);
  EXPECT_EQ(zolrc_line_word_start_ms(0, 1), 10500);
  EXPECT_EQ(zolrc_audio_sylt(1, &len), nullptr);
  EXPECT_EQ(len, 0u);
  ASSERT_EQ(zolrc_audio_open(fixture("sylt-frames.mp3").c_str()), ZOLRC_OK);
  EXPECT_EQ(zolrc_audio_frame_us(), 72000);  // 576 samples at 8 kHz
  ASSERT_EQ(zolrc_audio_open(fixture("sylt-uslt.mp3").c_str()), ZOLRC_OK);
  EXPECT_EQ(zolrc_audio_parse(2, 0), ZOLRC_ERR_INVALID);
  EXPECT_STREQ(zolrc_audio_error(), "no payload 2");
  EXPECT_EQ(zolrc_line_count(), 0);
  for (int32_t k : {-1, 2}) {
    EXPECT_EQ(zolrc_audio_kind(k), 0);
    EXPECT_EQ(zolrc_audio_key(k), nullptr);
    EXPECT_EQ(zolrc_audio_text(k), nullptr);
    EXPECT_EQ(zolrc_audio_synced(k), 0);
  }
}

// ID3v2.4 sizes: 28 bits in four bytes of seven.
std::string syncsafe(size_t n) {
  return {static_cast<char>(n >> 21 & 0x7F), static_cast<char>(n >> 14 & 0x7F), static_cast<char>(n >> 7 & 0x7F),
          static_cast<char>(n & 0x7F)};
}

// A SYLT frame's LRC text is what the engine reads of its body, an empty
// first element included: the song is none.mp3's audio under a tag of one
// SYLT frame (UTF-8, milliseconds) with the elements ("", 1000), ("a", 2000),
// ("\nb", 3000).
TEST(Audio, SyltTextAsTheEngineReadsIt) {
  const std::string none = read_all(fixture("none.mp3"));
  ASSERT_GT(none.size(), 10u);
  ASSERT_EQ(none.compare(0, 3, "ID3"), 0);
  const size_t old_tag = 10 + ((none[6] & 0x7F) << 21 | (none[7] & 0x7F) << 14 | (none[8] & 0x7F) << 7 | (none[9] & 0x7F));
  const std::string body = std::string("\x03" "eng\x02\x01" "\0", 7) + std::string("\0\0\0\x03\xE8", 5) +
                           std::string("a\0\0\0\x07\xD0", 6) + std::string("\nb\0\0\0\x0B\xB8", 7);
  const std::string frame = "SYLT" + syncsafe(body.size()) + std::string(2, '\0') + body;
  const std::string song = std::string("ID3\x04\0\0", 6) + syncsafe(frame.size()) + frame + none.substr(old_tag);
  ASSERT_EQ(zolrc_audio_open_bytes(song.data(), song.size()), ZOLRC_OK) << zolrc_audio_error();
  ASSERT_EQ(zolrc_audio_count(), 1);
  EXPECT_STREQ(zolrc_audio_text(0), "[00:01.00]<00:01.00><00:02.00>a\n[00:03.00]b\n");
  ASSERT_EQ(zolrc_audio_parse(0, 0), ZOLRC_OK);
  EXPECT_STREQ(zolrc_line_text(0), "<00:01.00><00:02.00>a");
  ASSERT_EQ(zolrc_line_word_count(0), 2);
  EXPECT_STREQ(zolrc_line_word_text(0, 0), "");
  EXPECT_EQ(zolrc_line_word_end_ms(0, 0), 2000);
}

// Bytes that are no audio, under a name that says audio: TagLib takes its
// reader from the name, and that reader accepts them. Read by path or from
// memory, each is refused alike, the tag before the stream included.
TEST(Audio, NotAudioWhateverItsName) {
  const std::string song = read_all(fixture("sylt-uslt.mp3"));
  // The ID3v2 tag's size (10 + its syncsafe length); an MPEG frame follows.
  const size_t tag_end = 10 + ((song[6] & 0x7F) << 21 | (song[7] & 0x7F) << 14 | (song[8] & 0x7F) << 7 | (song[9] & 0x7F));
  ASSERT_EQ(song.substr(tag_end, 2), "\xFF\xE3");
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"empty.mp3", ""},
      {"text.mp3", "[00:01.00]Paper moons\n"},
      {"zeros.mp3", std::string(4096, '\0')},
      {"text.wav", "RIFF but no WAVE"},
      {"text.flac", "fLaC"},
      {"text.ogg", "OggS"},
      {"text.m4a", "....ftypM4A "},
      {"tag-alone.mp3", song.substr(0, tag_end)},
      {"tag-and-a-byte.mp3", song.substr(0, tag_end + 1)},
  };
  char dir[] = "/tmp/zolrc-audio-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(dir) + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    ASSERT_EQ(zolrc_audio_open(fixture("lyrics.flac").c_str()), ZOLRC_OK);
    EXPECT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_ERR_INVALID);
    EXPECT_STREQ(zolrc_audio_error(), "not an audio file TagLib reads");
    EXPECT_EQ(zolrc_audio_count(), 0);
    EXPECT_EQ(zolrc_audio_duration_ms(), -1);
    EXPECT_EQ(zolrc_audio_open_bytes(c.bytes.data(), c.bytes.size()), ZOLRC_ERR_INVALID);
    EXPECT_STREQ(zolrc_audio_error(), "not an audio file TagLib reads");
    EXPECT_EQ(zolrc_audio_count(), 0);
    remove(path.c_str());
  }
  rmdir(dir);
  // Cut short inside its stream, the song is still a song.
  const std::string framed = song.substr(0, song.size() - 64);
  EXPECT_EQ(zolrc_audio_open_bytes(framed.data(), framed.size()), ZOLRC_OK);
  EXPECT_EQ(zolrc_audio_count(), 2);
}

TEST(Audio, FailuresAndTheFileLeftAlone) {
  const struct {
    std::string path;
    int status;
    std::string error;
  } cases[] = {
      {fixture("missing.mp3"), ZOLRC_ERR_IO, "cannot open " + fixture("missing.mp3")},
      {fixture(""), ZOLRC_ERR_IO, "not a regular file: " + fixture("")},
      {fixture("make_fixtures.py"), ZOLRC_ERR_INVALID, "not an audio file TagLib reads"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(zolrc_audio_open(fixture("lyrics.flac").c_str()), ZOLRC_OK);
    EXPECT_EQ(zolrc_audio_open(c.path.c_str()), c.status);
    EXPECT_EQ(zolrc_audio_error(), c.error);
    EXPECT_EQ(zolrc_audio_count(), 0);
    EXPECT_EQ(zolrc_audio_duration_ms(), -1);
  }
  EXPECT_EQ(zolrc_audio_open(nullptr), ZOLRC_ERR_NULL);
  EXPECT_EQ(zolrc_audio_open_bytes(nullptr, 1), ZOLRC_ERR_NULL);
  EXPECT_EQ(zolrc_audio_open_bytes("", 0), ZOLRC_ERR_INVALID);
  // A file is only read: its bytes and time stay.
  const std::string path = fixture("sylt-uslt.mp3");
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const std::string bytes = read_all(path);
  ASSERT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_OK);
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(read_all(path), bytes);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  zolrc_audio_clear();
  EXPECT_EQ(zolrc_audio_count(), 0);
}

}  // namespace
