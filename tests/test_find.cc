// Which lyrics files go with a song: the ranking over a host's listing, by
// tables of listings, and the search of a real folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zolrc.h"

namespace {

namespace fs = std::filesystem;

// The names ranked, best first; {"-1"} for a refusal.
std::vector<std::string> ranked(const char *song, const std::vector<const char *> &names, const char *lang,
                                const char *extensions, bool by) {
  // Four slots more than there are names, each holding -7, which can't be an index. After the
  // call, a slot that still holds -7 was not written, so the loop further down can catch a write
  // past the returned count.
  std::vector<int32_t> order(names.size() + 4, -7);
  const int32_t n = by ? zolrc_lyrics_rank_by(song, names.data(), static_cast<int32_t>(names.size()), order.data(),
                                              lang, extensions)
                       : zolrc_lyrics_rank(song, names.data(), static_cast<int32_t>(names.size()), order.data(), lang);
  if (n < 0) return {"-1"};
  std::vector<std::string> out;
  // The result holds positions in the caller's listing, so they are turned back into names here.
  // Two entries with the same text can't be told apart after this step.
  for (int32_t i = 0; i < n; ++i) out.emplace_back(names[order[i]]);
  // Nothing past the result is written.
  for (size_t i = static_cast<size_t>(n); i < order.size(); ++i) EXPECT_EQ(order[i], -7) << song;
  return out;
}

// One row of a ranking table. best_first also says what is refused: a name in names that is
// missing from it must not be ranked. The names are plain pointers, so their text must outlive the
// row; the tables here use string literals.
struct Case {
  const char *what;
  const char *song;
  const char *lang;
  std::vector<const char *> names;
  std::vector<std::string> best_first;
};

// Ranks the listing twice, as given and then reversed. The first pass checks the exact order, the
// second only that the same names are chosen.
void run(const Case &c, const char *extensions, bool by) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(ranked(c.song, c.names, c.lang, extensions, by), c.best_first);
  // The same listing in reverse: only ties between equal ranks change places.
  const std::vector<const char *> reversed(c.names.rbegin(), c.names.rend());
  std::vector<std::string> got = ranked(c.song, reversed, c.lang, extensions, by);
  std::vector<std::string> want = c.best_first;
  // Sorting both sides drops the order, which may differ after the reversal. With "song.lrc" and
  // "SONG.LRC" behind an exact match, the two tie and follow the listing, so reversing it swaps
  // them.
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

// Taken together the rows fix the order of the rules: format, language, folder, exact case of the
// name, then place in the listing. For "en", Song.ttml comes before Song.EN.lrc because format
// outweighs language. The case of the extension doesn't count: Song.LRC ranks as an exact name,
// ahead of song.lrc.
TEST(Find, RankByTheBuiltInOrder) {
  const Case cases[] = {
      {"case: the song's name exactly first, then the listing's order",
       "Song.mp3",
       nullptr,
       {"song.lrc", "Song.lrc", "SONG.LRC", "Song.LRC"},
       {"Song.lrc", "Song.LRC", "song.lrc", "SONG.LRC"}},
      {"the richest format first, then the table's other extensions",
       "Song.mp3",
       nullptr,
       {"Song.txt", "Song.xml", "Song.srt", "Song.lrc", "Song.elrc", "Song.TTML"},
       {"Song.TTML", "Song.elrc", "Song.lrc", "Song.srt", "Song.txt", "Song.xml"}},
      {"the host's language first, a tag that narrows it too, then none, then others",
       "Song.mp3",
       "en",
       {"Song.de.lrc", "Song.lrc", "Song.EN.lrc", "Song.en-GB.lrc", "Song.zh-Hans.lrc", "Song.ttml", "Song.eng.lrc"},
       {"Song.ttml", "Song.EN.lrc", "Song.en-GB.lrc", "Song.lrc", "Song.de.lrc", "Song.zh-Hans.lrc", "Song.eng.lrc"}},
      {"without a language: no language part first",
       "Song.mp3",
       nullptr,
       {"Song.de.lrc", "Song.EN.lrc", "Song.lrc", "Song.zh-Hans.lrc"},
       {"Song.lrc", "Song.de.lrc", "Song.EN.lrc", "Song.zh-Hans.lrc"}},
      {"an empty language is none", "Song.mp3", "", {"Song.en.lrc", "Song.lrc"}, {"Song.lrc", "Song.en.lrc"}},
      {"a host's tag that is narrower than the name's does not take it",
       "Song.mp3",
       "en-US",
       {"Song.en.lrc", "Song.lrc", "Song.en-us.lrc"},
       {"Song.en-us.lrc", "Song.lrc", "Song.en.lrc"}},
      {"what is no language part",
       "Song.mp3",
       "en",
       {"Song.e.lrc", "Song.engl.lrc", "Song.en-.lrc", "Song.en-G_B.lrc", "Song.e1.lrc", "Song.en-GB-x.lrc",
        "Song.en.de.lrc", "Song..lrc", "Song.-en.lrc", "Song.\xC3\xA9n.lrc"},
       {}},
      {"Lyrics/ and lyrics/ are beside the song, after it; other folders are not",
       "Song.mp3",
       nullptr,
       {"Lyrics/Song.lrc", "LYRICS/Song.lrc", "lyrics/Song.lrc", "Song.lrc", "other/Song.lrc", "Lyrics/sub/Song.lrc",
        "/Song.lrc", "./Song.lrc", "Lyrics/", "Lyrics//Song.lrc", "Song.lrc/x"},
       {"Song.lrc", "Lyrics/Song.lrc", "lyrics/Song.lrc"}},
      {"the format before the folder", "Song.mp3", nullptr, {"Song.lrc", "Lyrics/Song.ttml"},
       {"Lyrics/Song.ttml", "Song.lrc"}},
      {"the language before the folder", "Song.mp3", "en", {"Song.de.lrc", "Lyrics/Song.en.lrc", "Song.lrc"},
       {"Lyrics/Song.en.lrc", "Song.lrc", "Song.de.lrc"}},
      {"the folder before the case", "Song.mp3", nullptr, {"Lyrics/Song.lrc", "song.lrc"},
       {"song.lrc", "Lyrics/Song.lrc"}},
      {"names that only start like the song's",
       "Song.mp3",
       nullptr,
       {"Song 2.lrc", "Songs.lrc", "Song.mp3.lrc", "Song.lrc.bak", "Son.lrc", "Song", "Song.", "Song.mp3", "XSong.lrc",
        "Song.lrcx", "Song-en.lrc", ".lrc", "Song.flac"},
       {}},
      {"the song's own folder part is ignored", "/music/a.b/Song.flac", nullptr, {"Song.lrc"}, {"Song.lrc"}},
      {"a song without an extension", "music/Song", nullptr, {"Song.lrc", "Song.mp3.lrc"}, {"Song.lrc"}},
      {"a language part in the song's own name",
       "Song.en.mp3",
       "de",
       {"Song.lrc", "Song.en.de.lrc", "Song.en.lrc", "song.EN.fr.lrc"},
       {"Song.en.de.lrc", "Song.en.lrc", "song.EN.fr.lrc"}},
      {"a name of dots", "..mp3", nullptr, {"..lrc", "...lrc", ".lrc"}, {"..lrc"}},
      {"a song whose name less its extension is empty", "music/", nullptr, {".lrc", "lrc", "Song.lrc"}, {}},
      {"an empty song name", "", nullptr, {".lrc"}, {}},
      {"a dot file as the song", "music/.mp3", nullptr, {".mp3.lrc", ".lrc"}, {".mp3.lrc"}},
      {"equal names keep the listing's order", "Song.mp3", nullptr, {"Song.lrc", "Song.lrc", "Song.lrc"},
       {"Song.lrc", "Song.lrc", "Song.lrc"}},
      {"Unicode names: only A to Z fold, nothing is normalised",
       "Caf\xC3\xA9 Del Mar.mp3",
       nullptr,
       {"CAF\xC3\xA9 del mar.lrc", "Caf\xC3\x89 Del Mar.lrc", "Cafe\xCC\x81 Del Mar.lrc", "Caf\xC3\xA9 Del Mar.lrc"},
       {"Caf\xC3\xA9 Del Mar.lrc", "CAF\xC3\xA9 del mar.lrc"}},
      {"CJK names, a language part after them",
       "\xE6\x9C\x88\xE4\xBA\xAE.m4a",
       "zh-Hant",
       {"\xE6\x9C\x88\xE4\xBA\xAE.zh-Hans.lrc", "\xE6\x9C\x88\xE4\xBA\xAE.ZH-HANT.lrc", "\xE6\x9C\x88.lrc"},
       {"\xE6\x9C\x88\xE4\xBA\xAE.ZH-HANT.lrc", "\xE6\x9C\x88\xE4\xBA\xAE.zh-Hans.lrc"}},
      {"bytes that are not UTF-8, and control bytes",
       "Song\xFF\x80.mp3",
       nullptr,
       {"Song\xFF\x80.lrc", "song\xFF\x80.LRC", "Song\xFE\x80.lrc", "Song\xFF\x80\r\n.lrc", "Song\xFF.lrc"},
       {"Song\xFF\x80.lrc", "song\xFF\x80.LRC"}},
  };
  for (const Case &c : cases) {
    run(c, nullptr, false);
    run(c, nullptr, true);  // no list of the host's: the same
  }
}

TEST(Find, NullEntriesAndRefusals) {
  const std::vector<const char *> names = {nullptr, "Song.lrc", nullptr};
  // The one usable name sits at index 1, so the index given back must count the null entry before
  // it. An index of 0 would lead ranked to build a string from a null pointer.
  EXPECT_EQ(ranked("Song.mp3", names, nullptr, nullptr, false), std::vector<std::string>{"Song.lrc"});
  int32_t order[2] = {-7, -7};
  const char *one[] = {"Song.lrc"};
  // Each refused call has one bad argument and is otherwise valid, so the -1 can have just that
  // cause. The same array is passed wherever order isn't null, and its first slot must still hold
  // -7 afterwards.
  EXPECT_EQ(zolrc_lyrics_rank(nullptr, one, 1, order, nullptr), -1);
  EXPECT_EQ(zolrc_lyrics_rank("Song.mp3", nullptr, 1, order, nullptr), -1);
  EXPECT_EQ(zolrc_lyrics_rank("Song.mp3", one, 1, nullptr, nullptr), -1);
  EXPECT_EQ(zolrc_lyrics_rank("Song.mp3", one, -1, order, nullptr), -1);
  EXPECT_EQ(zolrc_lyrics_rank_by("Song.mp3", one, -1, order, nullptr, ".lrc"), -1);
  EXPECT_EQ(zolrc_lyrics_rank_by(nullptr, one, 1, order, nullptr, ".lrc"), -1);
  EXPECT_EQ(order[0], -7);
  // A count of zero is a valid, empty listing: the answer is 0 names, not the -1 of a refusal.
  EXPECT_EQ(zolrc_lyrics_rank("Song.mp3", one, 0, order, nullptr), 0);
  EXPECT_EQ(order[0], -7);
}

TEST(Find, TheDialectsTakeTheirPlacesOnceTheTableHasThem) {
  // The built-in order names them already; whether they go with a song by
  // default is the table's to say, row by row.
  const char *const order[] = {".ttml", ".lys", ".yrc", ".qrc", ".krc", ".eslrc",
                               ".elrc", ".lrc",  ".lyl", ".srt", ".txt"};
  std::vector<std::string> listed;
  for (const char *e : order) listed.push_back(std::string("Song") + e);
  // The listing is handed over in the opposite of the expected order, so a ranking that merely
  // kept the listing's order would fail.
  const std::vector<std::string> listing(listed.rbegin(), listed.rend());
  // These pointers borrow the text of listing, which therefore must not change or go away before
  // the last ranking below.
  std::vector<const char *> names;
  for (const std::string &n : listing) names.push_back(n.c_str());
  std::vector<std::string> want;
  for (const std::string &n : listed) {
    // The expectation is worked out from the library's own table: an extension is wanted when its
    // format lookup isn't negative. Song.txt is let in by name, whatever that lookup returns. A
    // new row in the table thus needs no change here, as long as its place in order is right.
    if (zolrc_format_of_name(n.c_str()) >= 0 || n == "Song.txt") want.push_back(n);
  }
  EXPECT_GE(want.size(), 5u);  // .ttml, .elrc, .lrc, .srt, .txt at the least
  EXPECT_EQ(ranked("Song.flac", names, nullptr, nullptr, false), want);
  // A host that names them has them in its order, whatever the table says.
  EXPECT_EQ(ranked("Song.flac", names, nullptr, ".lys,.yrc,.qrc,.krc,.eslrc,.lyl,.txt", true),
            (std::vector<std::string>{"Song.lys", "Song.yrc", "Song.qrc", "Song.krc", "Song.eslrc", "Song.lyl",
                                      "Song.txt"}));
}

TEST(Find, RankByAHostsOrder) {
  const struct {
    const char *what;
    const char *extensions;
    std::vector<std::string> best_first;
  } cases[] = {
      {"the list's order", ".lrc,.ttml", {"Song.lrc", "Song.ttml"}},
      {"blanks, no dots, any case", " LRC , ttml ", {"Song.lrc", "Song.ttml"}},
      {"empty entries and repeats", ",.srt,,.srt,", {"Song.srt"}},
      {"a format the engine does not read", ".mp3,.lrc", {"Song.mp3", "Song.lrc"}},
      {"a dialect whatever the table says", ".lys", {"Song.lys"}},
      {"an empty list lets nothing go", "", {}},
      {"a list of nothing but commas and blanks", " , ,", {}},
      {"an entry of a dot alone", ".", {}},
  };
  // Every row ranks this same listing. No row names .txt, so Song.txt must never come back. The
  // row with "" expects nothing at all, unlike a null list, which means the built-in order.
  const std::vector<const char *> names = {"Song.ttml", "Song.srt", "Song.lrc", "Song.mp3", "Song.lys", "Song.txt"};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ranked("Song.flac", names, nullptr, c.extensions, true), c.best_first);
  }
  // The rules after the format hold within the host's order.
  const Case within = {"language, folder and case within the host's order",
                       "Song.flac",
                       "ja",
                       {"Lyrics/Song.lrc", "song.lrc", "Song.ja.lrc", "Song.ttml", "Song.lrc", "Song.ko.lrc"},
                       {"Song.ja.lrc", "Song.lrc", "song.lrc", "Lyrics/Song.lrc", "Song.ko.lrc", "Song.ttml"}};
  // Format comes first, so Song.ttml drops to the end. Among the .lrc names, "ja" leads and "ko"
  // trails. The three without a language go by folder and then case: Song.lrc, song.lrc,
  // Lyrics/Song.lrc.
  run(within, ".lrc,.ttml", true);
}

// A folder of files made for a test, removed with it.
class Folder {
 public:
  Folder() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/zolrc-find-XXXXXX";
    // A fatal gtest assertion returns from its function and can't be used in a constructor, hence
    // abort.
    if (!mkdtemp(name)) abort();
    path_ = name;
  }
  // Removes the whole tree. Symbolic links in it are deleted themselves and not followed.
  ~Folder() { fs::remove_all(path_); }
  // Makes missing parent folders too, so a name such as "Lyrics/Song.ttml" is enough to create
  // both.
  void file(const std::string &name) const {
    fs::create_directories(fs::path(path_ + "/" + name).parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next search.
    std::ofstream(path_ + "/" + name) << "[00:01.00]x\n";
  }
  // Without a name the result ends in a slash, which as a song path means a folder and no song
  // name.
  std::string path(const std::string &name = "") const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Folds the three outcomes into one string: the path found, "" when nothing goes with the song, or
// "-1 " and the error text. A caller that must check the number itself passes length, which is set
// on failure too.
std::string found(const std::string &song, int32_t *length = nullptr) {
  char out[4096];
  const int32_t n = zolrc_lyrics_find(song.c_str(), out, sizeof out);
  if (length) *length = n;
  if (n < 0) return "-1 " + std::string(zolrc_last_error());
  // The returned length leaves out the closing NUL. A path too long for the buffer would fail
  // here, since out would then be empty.
  EXPECT_EQ(strlen(out), static_cast<size_t>(n));
  return out;
}

// The steps build on one another: files are added and none is taken away, so each new answer has
// to outrank or survive all that came before. Their order matters.
TEST(Find, FindInAFolder) {
  Folder f;
  f.file("Song.mp3");
  f.file("Song.lrc");
  f.file("Other.ttml");
  // Other.ttml is the richer format, but its name is not the song's, so it doesn't count.
  EXPECT_EQ(found(f.path("Song.mp3")), f.path("Song.lrc"));
  // The richer format in Lyrics/ wins; of two equal ones, byte order decides.
  f.file("lyrics/Song.ttml");
  // Both folders rank the same, and "L" (0x4C) sorts before "l" (0x6C), so Lyrics/ is expected
  // although lyrics/ was made first.
  f.file("Lyrics/Song.ttml");
  EXPECT_EQ(found(f.path("Song.mp3")), f.path("Lyrics/Song.ttml"));
  // A folder, and a link to nothing, named like lyrics are passed over; a link to a file is taken.
  fs::create_directories(f.path("Song.ttml"));
  fs::create_symlink(f.path("missing"), f.path("Song.TTML"));
  // Either of the two new entries would win if taken, being .ttml beside the song with its exact
  // name. The unchanged answer shows that both were skipped.
  EXPECT_EQ(found(f.path("Song.mp3")), f.path("Lyrics/Song.ttml"));
  fs::create_symlink(f.path("Other.ttml"), f.path("song.ttml"));
  // The name differs in case, yet it beats Lyrics/Song.ttml because the folder is weighed before
  // the case.
  EXPECT_EQ(found(f.path("Song.mp3")), f.path("song.ttml"));
  // The song need not exist; a song with nothing that goes with it has none.
  EXPECT_EQ(found(f.path("Song.wav")), f.path("song.ttml"));
  int32_t n = -7;
  EXPECT_EQ(found(f.path("Nothing.mp3"), &n), "");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(found(f.path("")), "");
  // A lyrics file given as the song is not its own lyrics: the next one is.
  Folder g;
  g.file("Song.ttml");
  g.file("Song.lrc");
  // Asked both ways round: Song.ttml would otherwise be the best match for itself.
  EXPECT_EQ(found(g.path("Song.ttml")), g.path("Song.lrc"));
  EXPECT_EQ(found(g.path("Song.lrc")), g.path("Song.ttml"));
}

TEST(Find, FindWithoutAFolderPartAndWithAMissingLyricsFolder) {
  Folder f;
  f.file("Song.srt");
  // Looking inside Lyrics must fail here, and the search has to carry on with the song's own
  // folder instead of reporting an error.
  std::ofstream(f.path("Lyrics")) << "a file, not a folder";
  char here[4096];
  // The working directory belongs to the whole process. It is saved here and restored before the
  // result is checked, so later tests don't start in a folder that has been removed.
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(f.path().c_str()), 0);
  const std::string got = found("Song.mp3");
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(got, "Song.srt");
}

TEST(Find, FindIntoBuffersOfEverySize) {
  Folder f;
  f.file("Song.lrc");
  const std::string want = f.path("Song.lrc");
  const std::string song = f.path("Song.mp3");
  const int32_t len = static_cast<int32_t>(want.size());
  // A null buffer of size 0 asks for the length alone.
  EXPECT_EQ(zolrc_lyrics_find(song.c_str(), nullptr, 0), len);
  // The sizes lie around the limit, where the NUL needs one byte more than the path. A path of 31
  // characters gives "" in 31 bytes and fits in 32.
  for (size_t size : {size_t{1}, want.size() - 1, want.size(), want.size() + 1, want.size() + 100}) {
    SCOPED_TRACE(size);
    std::string out(size + 8, '#');
    // The full length comes back even when the path doesn't fit, so a host can allocate that much
    // plus one and call again.
    EXPECT_EQ(zolrc_lyrics_find(song.c_str(), out.data(), size), len);
    if (size > want.size())
      EXPECT_EQ(std::string(out.c_str()), want);
    else
      EXPECT_EQ(out[0], '\0');  // never a path cut short
    EXPECT_EQ(out.substr(size), std::string(8, '#'));  // nothing past the buffer
  }
}

TEST(Find, FailuresReplaceOnlyTheErrorText) {
  Folder f;
  f.file("plain");
  // "plain" is a file used as a folder, which brings out a different system error from a path that
  // doesn't exist.
  const std::string not_a_folder = f.path("plain/Song.mp3");
  const std::string not_a_folder_error = "cannot read the folder " + f.path("plain/") + ": Not a directory";
  const char song[] = "[ti:kept]\n[00:01.00]kept";
  ASSERT_EQ(zolrc_parse(song, sizeof song - 1), ZOLRC_OK);
  char out[64] = "#";
  const struct {
    const char *path;
    char *out;
    size_t size;
    std::string error;
  } cases[] = {
      {"/nonexistent-zolrc/Song.mp3", out, sizeof out,
       "cannot read the folder /nonexistent-zolrc/: No such file or directory"},
      {not_a_folder.c_str(), out, sizeof out, not_a_folder_error},
      {nullptr, out, sizeof out, "null path"},
      {"Song.mp3", nullptr, 4, "null buffer"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    // The null buffer in the last row comes with size 4, because null with size 0 is a valid
    // question about the length.
    EXPECT_EQ(zolrc_lyrics_find(c.path, c.out, c.size), -1);
    EXPECT_EQ(zolrc_last_error(), c.error);
    // The song parsed before the loop must still be readable after each failure, both its line and
    // its metadata.
    EXPECT_EQ(zolrc_line_count(), 1);
    EXPECT_STREQ(zolrc_meta("ti"), "kept");
  }
}

}  // namespace
