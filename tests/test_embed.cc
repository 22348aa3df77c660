// Lyrics written into audio files: every container of tests/audio with and
// without lyrics and each flag, each file written read again by TagLib, by
// mutagen (tests/audio/read_tags.py) and by ffmpeg's decoder; and every
// failure, each of which must leave the song byte for byte as it was.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yyjson.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "zolrc_audio.h"

// The tests' hook into the writer's steps: fsync is the last call before
// the writer looks whether the song changed, so another program acting on
// the song here is one that acts while it is written.
static std::function<void()> g_before_fsync;
// An errno that the flush of a folder fails with, 0 for none.
static int g_folder_fsync_errno;

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  using Fn = int (*)(int);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
  struct stat st;
  if (g_folder_fsync_errno && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = g_folder_fsync_errno;
    return -1;
  }
  if (g_before_fsync) {
    auto act = std::move(g_before_fsync);
    g_before_fsync = nullptr;
    act();
  }
  return real(fd);
}

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string &name) { return std::string(ZOLRC_SOURCE_DIR) + "/tests/audio/" + name; }

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a command prints on standard output.
std::string output_of(const std::string &command) {
  FILE *p = popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string quoted(const std::string &path) { return "'" + path + "'"; }

// The audio as ffmpeg decodes it.
std::string decoded_md5(const std::string &path) {
  return output_of("ffmpeg -nostdin -loglevel error -i " + quoted(path) + " -map 0:a -f md5 - 2>&1");
}

// A folder of its own for each test, removed with it.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/zolrc-embed-XXXXXX";
    if (!mkdtemp(name)) abort();
    path_ = name;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path(const std::string &name = "") const { return path_ + "/" + name; }
  std::string copy(const std::string &name) const {
    fs::copy_file(fixture(name), path(name), fs::copy_options::overwrite_existing);
    return path(name);
  }
  // The names in it: a failed write leaves no temporary file.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

// A line as the engine shows it: start, plain text, and each word.
std::vector<std::string> lines() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    std::string l = std::to_string(zolrc_line_start_ms(i)) + " " + zolrc_line_plain_text(i);
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w)
      l += " |" + std::to_string(zolrc_line_word_start_ms(i, w)) + "-" + std::to_string(zolrc_line_word_end_ms(i, w)) +
           " " + zolrc_line_word_text(i, w);
    out.push_back(l);
  }
  return out;
}

// Word-timed lines, a line without words, a voice and text beyond ASCII, a
// line whose first word starts after it, and a closing stamp.
const std::string kLrc =
    "[ti:Night Train]\n[00:01.00]<00:01.00>Hello <00:01.50>world\n[00:03.00]Plain line\n"
    "[00:04.00]v1: Caf\xC3\xA9 \xE6\x9C\x88\n[00:05.20]<00:05.40>Late <00:06.00>start<00:06.80>\n";
// What is written of it: the LRC text (voices kept), and the plain text.
const std::string kWrittenLrc = kLrc;
const std::string kPlain = "Hello world\nPlain line\nCaf\xC3\xA9 \xE6\x9C\x88\nLate start\n";
// The lines the engine reads of every synced form written.
const std::vector<std::string> kLines = {
    "1000 Hello world |1000-1500 Hello  |1500-3000 world",
    "3000 Plain line",
    "4000 Caf\xC3\xA9 \xE6\x9C\x88",
    "5200 Late start |5400-6000 Late  |6000-6800 start",
};
// The same of a SYLT frame, in which the element at the start of a line
// whose first word starts later is an empty word.
const std::vector<std::string> kSyltLines = {
    kLines[0], kLines[1], kLines[2],
    "5200 Late start |5200-5400  |5400-6000 Late  |6000-6800 start",
};

// mutagen's reading of a file (read_tags.py), as yyjson's document.
struct Mutagen {
  explicit Mutagen(const std::string &path) {
    text = output_of("/usr/bin/python3 " + quoted(fixture("read_tags.py")) + " " + quoted(path));
    doc = yyjson_read(text.data(), text.size(), 0);
  }
  ~Mutagen() { yyjson_doc_free(doc); }
  yyjson_val *get(const char *key) const { return doc ? yyjson_obj_get(yyjson_doc_get_root(doc), key) : nullptr; }
  std::string others() const {
    char *s = yyjson_val_write(get("others"), YYJSON_WRITE_NOFLAG, nullptr);
    std::string out = s ? s : "";
    free(s);
    return out;
  }
  std::string id3() const {
    char *s = yyjson_val_write(get("id3"), YYJSON_WRITE_NOFLAG, nullptr);
    std::string out = s ? s : "";
    free(s);
    return out;
  }
  std::string text;
  yyjson_doc *doc;
};

std::string str_of(yyjson_val *v) { return yyjson_is_str(v) ? std::string(yyjson_get_str(v), yyjson_get_len(v)) : "<none>"; }

// A SYLT frame's elements as mutagen read them, parsed by the engine: the
// lines another reader finds.
std::vector<std::string> sylt_lines(yyjson_val *elements) {
  std::string body("\x03XXX\x02\x01", 6);
  body.push_back('\0');
  size_t i, n;
  yyjson_val *e;
  yyjson_arr_foreach(elements, i, n, e) {
    body += str_of(yyjson_arr_get(e, 0));
    body.push_back('\0');
    const uint32_t ms = static_cast<uint32_t>(yyjson_get_uint(yyjson_arr_get(e, 1)));
    for (int s = 24; s >= 0; s -= 8) body.push_back(static_cast<char>((ms >> s) & 0xFF));
  }
  if (zolrc_parse_sylt(body.data(), body.size(), 0, 0) != ZOLRC_OK) return {"<no lines>"};
  return lines();
}

// Each payload as "kind key lang desc".
std::vector<std::string> payloads() {
  std::vector<std::string> out;
  for (int32_t k = 0; k < zolrc_audio_count(); ++k)
    out.push_back(std::to_string(zolrc_audio_kind(k)) + " " + zolrc_audio_key(k) + " " + zolrc_audio_lang(k) + " " +
                  zolrc_audio_desc(k));
  std::sort(out.begin(), out.end());
  return out;
}

enum Kind { kId3, kVorbis, kMp4 };

struct Song {
  const char *file;
  Kind kind;
  bool has_lyrics;
};

const Song kSongs[] = {
    {"sylt-uslt.mp3", kId3, true},   {"sylt-frames.mp3", kId3, true}, {"uslt-plain.mp3", kId3, true},
    {"none.mp3", kId3, false},       {"uslt.wav", kId3, true},        {"none.wav", kId3, false},
    {"sylt.aiff", kId3, true},       {"none.aiff", kId3, false},      {"lyrics.flac", kVorbis, true},
    {"none.flac", kVorbis, false},   {"lyrics.ogg", kVorbis, true},   {"none.ogg", kVorbis, false},
    {"synced.opus", kVorbis, true},  {"none.opus", kVorbis, false},   {"lyrics.m4a", kMp4, true},
    {"none.m4a", kMp4, false},
};

TEST(Embed, EveryContainerWithAndWithoutLyricsAndEachFlag) {
  const uint32_t kFlags[] = {0, ZOLRC_EMBED_PLAIN, ZOLRC_EMBED_REPLACE, ZOLRC_EMBED_REPLACE | ZOLRC_EMBED_PLAIN};
  for (const Song &song : kSongs) {
    const std::string md5 = decoded_md5(fixture(song.file));
    ASSERT_NE(md5.find("MD5="), std::string::npos) << song.file << ": " << md5;
    const Mutagen original(fixture(song.file));
    for (uint32_t flags : kFlags) {
      SCOPED_TRACE(std::string(song.file) + " flags " + std::to_string(flags));
      Folder dir;
      const std::string path = dir.copy(song.file);
      const std::string bytes = read_all(path);
      const bool plain = flags & ZOLRC_EMBED_PLAIN;
      const int status = zolrc_audio_embed_ex(path.c_str(), kLrc.data(), kLrc.size(), flags, "eng", "notes");
      if (song.has_lyrics && !(flags & ZOLRC_EMBED_REPLACE)) {
        EXPECT_EQ(status, ZOLRC_AUDIO_HAS_LYRICS);
        EXPECT_STREQ(zolrc_audio_error(), "has lyrics");
        EXPECT_GT(zolrc_audio_count(), 0);  // the file's own
        EXPECT_EQ(read_all(path), bytes);
        EXPECT_EQ(dir.names(), std::vector<std::string>{song.file});
        continue;
      }
      ASSERT_EQ(status, ZOLRC_OK) << zolrc_audio_error();
      EXPECT_STREQ(zolrc_audio_error(), "");
      EXPECT_EQ(zolrc_audio_embed_notes(), 0u);
      EXPECT_EQ(dir.names(), std::vector<std::string>{song.file});
      const std::vector<std::string> written = payloads();
      // TagLib reads what was written: the payloads, their texts, the lines.
      ASSERT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_OK);
      EXPECT_EQ(payloads(), written);
      std::vector<std::string> want;
      if (song.kind == kId3) {
        if (!plain) want.push_back("1 SYLT eng notes");
        want.push_back("2 USLT eng notes");
      } else if (song.kind == kVorbis) {
        if (!plain) want.push_back("3 LYRICS  ");
        want.push_back("3 UNSYNCEDLYRICS  ");
      } else {
        want.push_back("4 \xC2\xA9lyr  ");
      }
      EXPECT_EQ(payloads(), want);
      for (int32_t k = 0; k < zolrc_audio_count(); ++k) {
        const int32_t kind = zolrc_audio_kind(k);
        const bool unsynced = kind == ZOLRC_AUDIO_USLT || strcmp(zolrc_audio_key(k), "UNSYNCEDLYRICS") == 0 ||
                              (kind == ZOLRC_AUDIO_MP4 && plain);
        if (unsynced) {
          EXPECT_EQ(zolrc_audio_text(k), kPlain);
        } else if (kind != ZOLRC_AUDIO_SYLT) {
          EXPECT_EQ(zolrc_audio_text(k), kWrittenLrc);
        }
      }
      if (plain) {
        EXPECT_EQ(zolrc_audio_parse_best(0), ZOLRC_ERR_EMPTY);
      } else {
        // With roles, as the program reads: the LRC text's voice is no text.
        ASSERT_EQ(zolrc_audio_parse_best(ZOLRC_PARSE_ROLES), ZOLRC_OK);
        EXPECT_EQ(lines(), song.kind == kId3 ? kSyltLines : kLines);
      }
      // mutagen reads the same lyrics, and every other tag as it was.
      const Mutagen m(path);
      ASSERT_NE(m.doc, nullptr) << m.text;
      EXPECT_EQ(m.others(), original.others());
      if (song.kind == kId3) {
        EXPECT_EQ(m.id3(), original.id3() == "null" ? "[2,4,0]" : original.id3());
      }
      yyjson_val *ly = m.get("lyrics");
      ASSERT_EQ(yyjson_arr_size(ly), want.size()) << m.text;
      size_t i, n;
      yyjson_val *p;
      yyjson_arr_foreach(ly, i, n, p) {
        const std::string key = str_of(yyjson_obj_get(p, "key"));
        yyjson_val *text = yyjson_obj_get(p, "text");
        if (yyjson_is_arr(text)) text = yyjson_arr_size(text) == 1 ? yyjson_arr_get(text, 0) : nullptr;
        if (key == "SYLT") {
          EXPECT_EQ(str_of(yyjson_obj_get(p, "lang")), "eng");
          EXPECT_EQ(str_of(yyjson_obj_get(p, "desc")), "notes");
          EXPECT_EQ(yyjson_get_int(yyjson_obj_get(p, "format")), 2);  // milliseconds
          EXPECT_EQ(yyjson_get_int(yyjson_obj_get(p, "type")), 1);    // lyrics
          EXPECT_EQ(sylt_lines(yyjson_obj_get(p, "elements")), kSyltLines);
        } else if (key == "USLT" || key == "UNSYNCEDLYRICS" || plain) {
          EXPECT_EQ(str_of(text), kPlain) << key;
        } else {
          EXPECT_EQ(str_of(text), kWrittenLrc) << key;
        }
      }
      // The sound as ffmpeg decodes it.
      EXPECT_EQ(decoded_md5(path), md5);
    }
  }
}

// QuickTime's form of the tag's meta atom has no version and flags before
// its children; TagLib reads and writes it, and so must the check of what the
// write kept.
TEST(Embed, AnMp4WhoseMetaHasNoVersionAndFlags) {
  std::string bytes = read_all(fixture("none.m4a"));
  ASSERT_EQ(bytes.compare(1158, 4, "meta"), 0);
  bytes.erase(1162, 4);
  for (size_t at : {473u, 1146u, 1154u}) {  // moov, udta, meta: 4 bytes shorter
    const uint32_t size = (uint32_t{static_cast<unsigned char>(bytes[at])} << 24 |
                           uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
                           uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8 |
                           static_cast<unsigned char>(bytes[at + 3])) - 4;
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(size >> (24 - 8 * k));
  }
  Folder dir;
  const std::string path = dir.path("quicktime.m4a");
  write_all(path, bytes);
  const std::string md5 = decoded_md5(path);
  ASSERT_NE(md5.find("MD5="), std::string::npos) << md5;
  ASSERT_EQ(zolrc_audio_embed_ex(path.c_str(), kLrc.data(), kLrc.size(), 0, "eng", "notes"), ZOLRC_OK)
      << zolrc_audio_error();
  ASSERT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_OK);
  EXPECT_EQ(payloads(), std::vector<std::string>{"4 \xC2\xA9lyr  "});
  EXPECT_EQ(zolrc_audio_text(0), kWrittenLrc);
  EXPECT_EQ(decoded_md5(path), md5);
}

TEST(Embed, TheSyltFrameAsWritten) {
  Folder dir;
  const std::string path = dir.copy("none.mp3");
  ASSERT_EQ(zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), 0), ZOLRC_OK) << zolrc_audio_error();
  const Mutagen m(path);
  yyjson_val *sylt = yyjson_arr_get(m.get("lyrics"), 0);
  char *elements = yyjson_val_write(yyjson_obj_get(sylt, "elements"), YYJSON_WRITE_NOFLAG, nullptr);
  ASSERT_NE(elements, nullptr);
  // A line a line; words as elements; an empty element where a line's words
  // end, and at a line's start before a word that starts later.
  EXPECT_STREQ(elements,
               "[[\"Hello \",1000],[\"world\",1500],[\"\",3000],[\"\\nPlain line\",3000],[\"\\nCaf\xC3\xA9 "
               "\xE6\x9C\x88\",4000],[\"\\n\",5200],[\"Late \",5400],[\"start\",6000],[\"\",6800]]");
  free(elements);
  EXPECT_EQ(str_of(yyjson_obj_get(sylt, "lang")), "XXX");  // no language given
  EXPECT_EQ(str_of(yyjson_obj_get(sylt, "desc")), "");
}

TEST(Embed, LyricsInEveryFormatTheEngineReads) {
  const struct {
    const char *what;
    std::string lyrics;
    const char *song;
    std::vector<std::string> lines;  // of the best payload written
  } cases[] = {
      {"SRT into MP3", "1\n00:00:01,000 --> 00:00:02,500\nHello\nworld\n\n2\n00:00:03,000 --> 00:00:04,000\nBye\n",
       "none.mp3", {"1000 Hello\nworld", "3000 Bye"}},
      {"TTML with words and a background line into MP3",
       "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\"><body><div>"
       "<p begin=\"00:01.000\" end=\"00:03.000\"><span begin=\"00:01.000\" end=\"00:02.000\">Hi </span>"
       "<span begin=\"00:02.000\" end=\"00:02.500\">there</span>"
       "<span ttm:role=\"x-bg\"><span begin=\"00:02.200\" end=\"00:02.800\">(oh)</span></span></p>"
       "</div></body></tt>",
       "none.mp3", {"1000 Hi there |1000-2000 Hi  |2000-2500 there", "2200 (oh) |2200-2800 (oh)"}},
      {"TTML into FLAC: the LRC text keeps the background line",
       "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\"><body><div>"
       "<p begin=\"00:01.000\" end=\"00:03.000\">Hi<span ttm:role=\"x-bg\">(oh)</span></p></div></body></tt>",
       "none.flac", {"1000 Hi"}},
      {"LRC in UTF-16 with its byte-order mark", std::string("\xFF\xFE[\x00" "0\x00" "0\x00:\x00" "0\x00" "1\x00]\x00h\x00i\x00", 20),
       "none.ogg", {"1000 hi"}},
      {"an offset before 0 into FLAC", "[offset:3000]\n[00:01.00]early\n[00:05.00]later\n", "none.flac",
       {"-2000 early", "2000 later"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    const std::string path = dir.copy(c.song);
    ASSERT_EQ(zolrc_audio_embed(path.c_str(), c.lyrics.data(), c.lyrics.size(), 0), ZOLRC_OK) << zolrc_audio_error();
    ASSERT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_OK);
    ASSERT_EQ(zolrc_audio_parse_best(0), ZOLRC_OK);
    EXPECT_EQ(lines(), c.lines);
    if (std::string(c.song) == "none.flac" && c.lines.size() == 1) {
      const int32_t k = zolrc_audio_best();
      EXPECT_NE(std::string(zolrc_audio_text(k)).find("[bg:(oh)]"), std::string::npos) << zolrc_audio_text(k);
    }
  }
}

TEST(Embed, RefusalsLeaveTheSongAsItWas) {
  Folder dir;
  const std::string fifo = dir.path("song.mp3");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(dir.path("folder.mp3"));
  const std::string text = dir.copy("make_fixtures.py");
  const std::string mp3 = dir.copy("none.mp3"), flac = dir.copy("none.flac");
  // An MP4 of a header and no track: TagLib takes it as valid and writes
  // into it, and then its reader finds no audio there.
  const std::string trackless = dir.path("trackless.m4a");
  write_all(trackless, std::string("\0\0\0\x14" "ftypM4A \0\0\0\0M4A " "\0\0\0\x74moov\0\0\0\x6cmvhd", 36) +
                           std::string(100, '\0'));
  // An MP4 whose padding after its tag's items claims 1.5 GiB of a 2 KiB file.
  std::string padded = read_all(fixture("none.m4a"));
  padded.replace(1367, 4, "\x60\0\0\0", 4);
  const std::string overpadded = dir.path("overpadded.m4a");
  write_all(overpadded, padded);
  const std::string early = "[offset:3000]\n[00:01.00]early\n";
  const struct {
    std::string what, path, lyrics;
    const char *lang;
    uint32_t flags;
    int status;
    std::string error;
  } cases[] = {
      {"a FIFO, without waiting for a writer", fifo, kLrc, nullptr, 0, ZOLRC_ERR_IO, "not a regular file"},
      {"a folder", dir.path("folder.mp3"), kLrc, nullptr, 0, ZOLRC_ERR_IO, "not a regular file: Is a directory"},
      {"a device", "/dev/null", kLrc, nullptr, 0, ZOLRC_ERR_IO, "not a regular file"},
      {"no file", dir.path("missing.mp3"), kLrc, nullptr, 0, ZOLRC_ERR_IO, "cannot stat: No such file or directory"},
      {"no audio", text, kLrc, nullptr, 0, ZOLRC_ERR_INVALID, "not an audio file TagLib reads"},
      {"padding that runs past the end", overpadded, kLrc, nullptr, ZOLRC_EMBED_REPLACE, ZOLRC_ERR_INVALID,
       "cut short or damaged: cut short in its MP4 atom 'free'"},
      {"a container without audio", trackless, kLrc, nullptr, 0, ZOLRC_ERR_INVALID, "not an audio file TagLib reads"},
      {"lyrics that do not parse", mp3, "just words", nullptr, 0, ZOLRC_ERR_INVALID,
       "the lyrics do not parse: Invalid or empty LRC text. Can't find any lyrics."},
      {"lyrics with no line", mp3, "[ti:x]\n", nullptr, 0, ZOLRC_ERR_INVALID,
       "the lyrics do not parse: LRC has metadata but no lyric lines"},
      {"no lyrics at all", mp3, "", nullptr, 0, ZOLRC_ERR_INVALID, "the lyrics do not parse: empty input"},
      {"a time before 0 in a SYLT frame", mp3, early, nullptr, 0, ZOLRC_ERR_INVALID,
       "the lyrics have a time before 0 ms, which a SYLT frame cannot hold (ZOLRC_EMBED_PLAIN writes the text alone)"},
      {"a language of two letters", mp3, kLrc, "en", 0, ZOLRC_ERR_INVALID,
       "a language is three letters (ISO 639-2: eng, deu, jpn)"},
      {"a language of other bytes", flac, kLrc, "e1g", 0, ZOLRC_ERR_INVALID,
       "a language is three letters (ISO 639-2: eng, deu, jpn)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string before;
    struct stat st;
    const bool regular = stat(c.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (regular) before = read_all(c.path);
    const std::vector<std::string> names = dir.names();
    EXPECT_EQ(zolrc_audio_embed_ex(c.path.c_str(), c.lyrics.data(), c.lyrics.size(), c.flags, c.lang, nullptr),
              c.status);
    EXPECT_EQ(zolrc_audio_error(), c.error);
    EXPECT_EQ(zolrc_audio_count(), 0);
    EXPECT_EQ(zolrc_audio_embed_notes(), 0u);
    if (regular) {
      EXPECT_EQ(read_all(c.path), before);
    }
    EXPECT_EQ(dir.names(), names);
  }
  // What SYLT cannot hold, the text alone can; and so can the LRC of Vorbis comments.
  EXPECT_EQ(zolrc_audio_embed(mp3.c_str(), early.data(), early.size(), ZOLRC_EMBED_PLAIN), ZOLRC_OK);
  EXPECT_EQ(zolrc_audio_embed(flac.c_str(), early.data(), early.size(), 0), ZOLRC_OK);
  EXPECT_EQ(zolrc_audio_embed(nullptr, "x", 1, 0), ZOLRC_ERR_NULL);
  EXPECT_STREQ(zolrc_audio_error(), "null path");
  EXPECT_EQ(zolrc_audio_embed(mp3.c_str(), nullptr, 1, 0), ZOLRC_ERR_NULL);
  EXPECT_STREQ(zolrc_audio_error(), "null lyrics");
}

TEST(Embed, ASongCutShortIsNotWritten) {
  for (const Song &song : kSongs) {
    const std::string whole = read_all(fixture(song.file));
    // Cut in its audio (one byte off, and at three quarters), and in its tag.
    for (size_t size : {whole.size() - 1, whole.size() * 3 / 4, size_t{40}}) {
      SCOPED_TRACE(std::string(song.file) + " cut to " + std::to_string(size));
      Folder dir;
      const std::string path = dir.path(song.file);
      write_all(path, whole.substr(0, size));
      EXPECT_EQ(zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), ZOLRC_EMBED_REPLACE), ZOLRC_ERR_INVALID);
      const std::string why = zolrc_audio_error();
      EXPECT_TRUE(why.rfind("cut short or damaged: ", 0) == 0 || why == "not an audio file TagLib reads") << why;
      EXPECT_EQ(read_all(path), whole.substr(0, size));
      EXPECT_EQ(dir.names(), std::vector<std::string>{song.file});
    }
  }
}

// Whether this process may mount file systems (root, as CI runs).
bool may_mount() { return geteuid() == 0; }

TEST(Embed, AReadOnlyFolder) {
  Folder dir;
  const std::string ro = dir.path("ro");
  fs::create_directory(ro);
  const bool mounted = may_mount() && mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=1m") == 0;
  if (may_mount() && !mounted) GTEST_SKIP() << "root that may not mount: no folder refuses it";
  const std::string path = ro + "/none.flac";
  fs::copy_file(fixture("none.flac"), path);
  // Root writes in any folder whatever its mode: a file system mounted
  // read-only refuses it too. Anyone else: the folder's mode.
  if (mounted)
    ASSERT_EQ(mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
  else
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  const std::string before = read_all(path);
  EXPECT_EQ(zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), 0), ZOLRC_ERR_IO);
  EXPECT_EQ(zolrc_audio_error(), std::string("cannot create a temporary file beside it: ") +
                                     (mounted ? "Read-only file system" : "Permission denied"));
  EXPECT_EQ(read_all(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(ro), fs::directory_iterator()), 1);
  if (mounted)
    umount(ro.c_str());
  else
    chmod(ro.c_str(), 0755);
}

// Every song, with room for only so many bytes of new file: each run writes
// the lyrics whole or leaves the song as it was, and never a file behind.
TEST(Embed, AFullDisk) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Past the limit a write fails (EFBIG) instead of ending the process.
  signal(SIGXFSZ, SIG_IGN);
  for (const char *name : {"none.mp3", "none.flac", "none.ogg", "none.opus", "none.m4a", "none.wav", "none.aiff"}) {
    SCOPED_TRACE(name);
    Folder dir;
    const std::string path = dir.copy(name);
    const std::string before = read_all(path);
    std::string written;
    for (rlim_t room = 0;; room += 61) {
      SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
      struct rlimit limit = saved;
      limit.rlim_cur = room;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
      const int status = zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), 0);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
      EXPECT_EQ(dir.names(), std::vector<std::string>{name});
      if (status == ZOLRC_OK) {
        EXPECT_GE(room, read_all(path).size());
        break;
      }
      EXPECT_EQ(status, ZOLRC_ERR_IO) << zolrc_audio_error();
      EXPECT_EQ(read_all(path), before);
      if (room > 64 * 1024) {
        ADD_FAILURE() << "never written: " << zolrc_audio_error();
        break;
      }
    }
  }
  signal(SIGXFSZ, SIG_DFL);
  // A file system that is full: a small tmpfs, filled up to what is left.
  if (!may_mount()) return;
  Folder dir;
  const std::string small = dir.path("small");
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "root that may not mount";
  const std::string path = small + "/none.flac";
  fs::copy_file(fixture("none.flac"), path);
  const std::string before = read_all(path);
  for (int left = 0; left <= 16; left += 4) {
    SCOPED_TRACE(std::to_string(left) + " KiB left");
    fs::remove(small + "/filler");
    const auto free_bytes = [&small] { return fs::space(small).available; };
    if (free_bytes() > static_cast<uintmax_t>(left) * 1024) write_all(small + "/filler", std::string(free_bytes() - left * 1024, 'x'));
    const int status = zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), ZOLRC_EMBED_DRY_RUN);
    if (status != ZOLRC_OK) {
      EXPECT_EQ(status, ZOLRC_ERR_IO);
      EXPECT_NE(std::string(zolrc_audio_error()).find("No space left on device"), std::string::npos) << zolrc_audio_error();
    }
    EXPECT_EQ(read_all(path), before);
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(small)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "none.flac"}));
  }
  umount(small.c_str());
}

TEST(Embed, ASongThatChangesWhileItIsWritten) {
  const struct {
    const char *what;
    std::function<void(const std::string &)> act;
  } cases[] = {
      {"bytes added", [](const std::string &p) { std::ofstream(p, std::ios::app | std::ios::binary) << "x"; }},
      {"the same bytes written again, its time put back",
       [](const std::string &p) {
         struct stat st;
         stat(p.c_str(), &st);
         write_all(p, read_all(p));
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         utimensat(AT_FDCWD, p.c_str(), times, 0);
       }},
      {"another file renamed over it",
       [](const std::string &p) {
         write_all(p + ".new", read_all(p));
         rename((p + ".new").c_str(), p.c_str());
       }},
      {"cut short", [](const std::string &p) { truncate(p.c_str(), 100); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    const std::string path = dir.copy("none.mp3");
    std::string left;
    g_before_fsync = [&] {
      c.act(path);
      left = read_all(path);
    };
    EXPECT_EQ(zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), 0), ZOLRC_ERR_IO);
    EXPECT_STREQ(zolrc_audio_error(), "the file changed while the new text was made");
    EXPECT_EQ(read_all(path), left);  // as the other program left it
    EXPECT_EQ(dir.names(), std::vector<std::string>{"none.mp3"});
  }
  g_before_fsync = nullptr;
}

TEST(Embed, LinksModeAndOwner) {
  Folder dir;
  const std::string path = dir.copy("none.ogg");
  // A link to the song: the song is written, the link stays a link.
  fs::create_symlink(path, dir.path("link.ogg"));
  ASSERT_EQ(zolrc_audio_embed(dir.path("link.ogg").c_str(), kLrc.data(), kLrc.size(), 0), ZOLRC_OK) << zolrc_audio_error();
  EXPECT_TRUE(fs::is_symlink(dir.path("link.ogg")));
  ASSERT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_OK);
  EXPECT_EQ(zolrc_audio_count(), 2);
  // Another name of the song keeps the old bytes, and the writer says so.
  const std::string mp3 = dir.copy("none.mp3");
  ASSERT_EQ(link(mp3.c_str(), dir.path("other.mp3").c_str()), 0);
  const std::string old = read_all(mp3);
  ASSERT_EQ(chmod(mp3.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(mp3.c_str(), 1234, 5678), 0);
  }
  ASSERT_EQ(zolrc_audio_embed(mp3.c_str(), kLrc.data(), kLrc.size(), 0), ZOLRC_OK) << zolrc_audio_error();
  EXPECT_EQ(zolrc_audio_embed_notes(), ZOLRC_EMBED_LINKS_BROKEN);
  EXPECT_EQ(read_all(dir.path("other.mp3")), old);
  EXPECT_NE(read_all(mp3), old);
  struct stat st;
  ASSERT_EQ(stat(mp3.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 1u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
}

// The one failure after the rename: the song has its lyrics, and the note
// and the reason say that its folder may not be on the disk yet. A file
// system that syncs no folders (EINVAL) is no failure.
TEST(Embed, AFolderThatCannotBeSynced) {
  for (int err : {EIO, EINVAL}) {
    SCOPED_TRACE(strerror(err));
    Folder dir;
    const std::string path = dir.copy("none.flac");
    g_folder_fsync_errno = err;
    const int status = zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), 0);
    g_folder_fsync_errno = 0;
    ASSERT_EQ(status, ZOLRC_OK) << zolrc_audio_error();
    EXPECT_EQ(zolrc_audio_embed_notes(), err == EIO ? ZOLRC_EMBED_FOLDER_UNSYNCED : 0u);
    EXPECT_EQ(zolrc_audio_error(),
              std::string(err == EIO ? "rewritten, but its folder cannot be synced: Input/output error" : ""));
    ASSERT_EQ(zolrc_audio_open(path.c_str()), ZOLRC_OK);
    EXPECT_EQ(zolrc_audio_count(), 2);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"none.flac"});
  }
}

TEST(Embed, ADryRunWritesNothing) {
  Folder dir;
  const std::string path = dir.copy("sylt-uslt.mp3");
  const std::string before = read_all(path);
  ASSERT_EQ(zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), ZOLRC_EMBED_DRY_RUN | ZOLRC_EMBED_REPLACE),
            ZOLRC_OK)
      << zolrc_audio_error();
  // What would be written, as the copy read back.
  EXPECT_EQ(payloads(), (std::vector<std::string>{"1 SYLT XXX ", "2 USLT XXX "}));
  EXPECT_EQ(read_all(path), before);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sylt-uslt.mp3"});
  // Without REPLACE the dry run says what the write would: it has lyrics.
  EXPECT_EQ(zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), ZOLRC_EMBED_DRY_RUN), ZOLRC_AUDIO_HAS_LYRICS);
  // And that the write would break a hard link, which the song still has.
  ASSERT_EQ(link(path.c_str(), dir.path("other.mp3").c_str()), 0);
  ASSERT_EQ(zolrc_audio_embed(path.c_str(), kLrc.data(), kLrc.size(), ZOLRC_EMBED_DRY_RUN | ZOLRC_EMBED_REPLACE),
            ZOLRC_OK);
  EXPECT_EQ(zolrc_audio_embed_notes(), ZOLRC_EMBED_LINKS_BROKEN);
  EXPECT_EQ(read_all(path), before);
  EXPECT_EQ(read_all(dir.path("other.mp3")), before);
}

}  // namespace
