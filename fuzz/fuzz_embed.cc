// The tag writer on any bytes as a song's: zolrc_audio_embed into a file of
// them (TagLib underneath), with flags and lyrics chosen by a digest of the
// bytes, so that the fixtures of the tests are seeds as they are.
//
// Whatever the bytes: the status is one the writer gives, with its reason;
// no file is left beside the song; a song that was not written is byte for
// byte as it was; one that was written reads back (zolrc_audio_open) to the
// payloads the writer reported, and is then a file with lyrics.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "check.h"
#include "zolrc_audio.h"

namespace {

const char *const kLyrics[] = {
    "[ti:x]\n[00:01.00]<00:01.00>Hello <00:01.50>world\n[00:03.00]v1: Bye\n",
    "1\n00:00:01,000 --> 00:00:02,000\nHello\nthere\n",
    "[offset:5000]\n[00:01.00]before the song\n",
    "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p begin=\"1s\" end=\"2s\">Hi</p></div></body></tt>",
};

// A folder of the process's own, on a memory file system when there is one:
// the writer flushes every file it makes.
const std::string &folder() {
  static const std::string dir = [] {
    char name[64];
    snprintf(name, sizeof name, "%s/zolrc-fuzz-embed-XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(name)) abort();
    static std::string made = name;
    atexit([] { rmdir(made.c_str()); });
    return std::string(name);
  }();
  return dir;
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  DIR *d = opendir(folder().c_str());
  FUZZ_CHECK(d);
  while (const struct dirent *e = readdir(d)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) out.emplace_back(e->d_name);
  }
  closedir(d);
  return out;
}

std::string read_all(const std::string &path) {
  std::string out;
  FILE *f = fopen(path.c_str(), "rb");
  FUZZ_CHECK(f);
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

std::vector<std::string> listed() {
  std::vector<std::string> out;
  for (int32_t k = 0; k < zolrc_audio_count(); ++k) {
    out.push_back(std::to_string(zolrc_audio_kind(k)) + "|" + zolrc_audio_key(k) + "|" + zolrc_audio_lang(k) + "|" +
                  zolrc_audio_desc(k) + "|" + zolrc_audio_text(k));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  uint64_t digest = 0xcbf29ce484222325u;
  for (size_t i = 0; i < size; ++i) digest = (digest ^ data[i]) * 0x100000001b3u;
  const uint32_t flags = digest & 7;
  const char *lyrics = kLyrics[(digest >> 3) % (sizeof kLyrics / sizeof kLyrics[0])];
  const std::string path = folder() + "/song";
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  FILE *f = fopen(path.c_str(), "wb");
  FUZZ_CHECK(f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && fclose(f) == 0);

  const int status = zolrc_audio_embed_ex(path.c_str(), lyrics, strlen(lyrics), flags, "eng", "d");
  const std::string error = zolrc_audio_error();
  FUZZ_CHECK(status == ZOLRC_OK || status == ZOLRC_AUDIO_HAS_LYRICS || status == ZOLRC_ERR_INVALID ||
             status == ZOLRC_ERR_IO || status == ZOLRC_ERR_NOMEM);
  // The text is the failure's, or after a write whose folder could not be
  // flushed, that reason; the song here has one name and a folder that syncs.
  FUZZ_CHECK((status == ZOLRC_OK) == error.empty());
  FUZZ_CHECK(zolrc_audio_embed_notes() == 0);
  FUZZ_CHECK(status != ZOLRC_AUDIO_HAS_LYRICS || (error == "has lyrics" && zolrc_audio_count() > 0));
  FUZZ_CHECK(status == ZOLRC_OK || status == ZOLRC_AUDIO_HAS_LYRICS || zolrc_audio_count() == 0);
  FUZZ_CHECK(names() == std::vector<std::string>{"song"});  // never a file left behind
  const bool written = status == ZOLRC_OK && !(flags & ZOLRC_EMBED_DRY_RUN);
  if (!written) FUZZ_CHECK(read_all(path) == bytes);
  if (status == ZOLRC_OK) {
    FUZZ_CHECK(zolrc_audio_count() > 0);
    for (int32_t k = 0; k < zolrc_audio_count(); ++k) {
      // Only the unsynced form with ZOLRC_EMBED_PLAIN.
      const bool synced_kind = zolrc_audio_kind(k) == ZOLRC_AUDIO_SYLT || strcmp(zolrc_audio_key(k), "LYRICS") == 0;
      FUZZ_CHECK(!(flags & ZOLRC_EMBED_PLAIN) || !synced_kind);
    }
  }
  if (written) {
    const std::vector<std::string> reported = listed();
    FUZZ_CHECK(zolrc_audio_open(path.c_str()) == ZOLRC_OK);
    FUZZ_CHECK(listed() == reported);
    // Written once, it has lyrics: a second write without REPLACE leaves it alone.
    const std::string now = read_all(path);
    FUZZ_CHECK(zolrc_audio_embed(path.c_str(), lyrics, strlen(lyrics), 0) == ZOLRC_AUDIO_HAS_LYRICS);
    FUZZ_CHECK(read_all(path) == now);
  }
  if (status == ZOLRC_AUDIO_HAS_LYRICS) {
    const std::vector<std::string> reported = listed();
    FUZZ_CHECK(zolrc_audio_open(path.c_str()) == ZOLRC_OK && listed() == reported);
  }
  unlink(path.c_str());
  return 0;
}
