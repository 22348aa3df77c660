// zolrc_parse_file: reading, UTF-16 conversion, and the loader's own failures,
// which replace only the error text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "helpers.h"
#include "zolrc.h"

namespace {

using ztest::TempFile;

const char kSong[] = "[ti:Caf\xC3\xA9]\n[00:01.00]H\xC3\xA9llo \xE2\x82\xAC\n[00:02]x\n";

std::string file_json(const std::string &bytes, int *status) {
  TempFile f(bytes);
  *status = zolrc_parse_file(f.path());
  return ztest::result_json();
}

TEST(File, Encodings) {
  int status = -1;
  const std::string utf8 = ztest::parse_to_json(kSong);
  ASSERT_EQ(zolrc_last_error(), std::string());

  EXPECT_EQ(file_json(kSong, &status), utf8);
  EXPECT_EQ(status, ZOLRC_OK);
  EXPECT_EQ(file_json("\xEF\xBB\xBF" + std::string(kSong), &status), utf8);  // the parse skips the mark

  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "UTF-16BE" : "UTF-16LE");
    const std::string warning =
        big ? "encoding: converted UTF-16BE BOM to UTF-8" : "encoding: converted UTF-16LE BOM to UTF-8";
    std::string expected = utf8;
    expected.replace(expected.size() - 3, 3, "[\"" + warning + "\"]}");
    EXPECT_EQ(file_json(ztest::utf16(kSong, big), &status), expected);
    EXPECT_EQ(status, ZOLRC_OK);

    // The encoding warning comes last, after the parse's own, and also when the parse fails.
    file_json(ztest::utf16(" x\n[ti:a]", big), &status);
    EXPECT_EQ(status, ZOLRC_ERR_EMPTY);
    EXPECT_EQ(ztest::warnings(), (std::vector<std::string>{"bare: skipped text before '[' at pos 0", warning}));
  }
}

TEST(File, BytesThatAreNoMark) {
  int status = -1;
  const struct {
    std::string bytes;
    int status;
    std::string error;
    std::vector<std::string> warnings;
  } cases[] = {
      {"", ZOLRC_ERR_EMPTY, "empty input", {}},
      {"[", ZOLRC_ERR_INVALID, "Invalid or empty LRC text. Can't find any lyrics.", {"tag: unterminated at pos 1"}},
      {"\xFE",
       ZOLRC_ERR_INVALID,
       "Invalid or empty LRC text. Can't find any lyrics.",
       {"bare: skipped text before '[' at pos 0"}},
      {"\xFE[00:01]x",
       ZOLRC_ERR_INVALID,
       "Invalid or empty LRC text. Can't find any lyrics.",
       {"bare: skipped text before '[' at pos 0"}},
      {"\xFF[00:01]x",
       ZOLRC_ERR_INVALID,
       "Invalid or empty LRC text. Can't find any lyrics.",
       {"bare: skipped text before '[' at pos 0"}},
      {"\xFE\xFF", ZOLRC_ERR_EMPTY, "empty input", {"encoding: converted UTF-16BE BOM to UTF-8"}},
      {"\xFF\xFE", ZOLRC_ERR_EMPTY, "empty input", {"encoding: converted UTF-16LE BOM to UTF-8"}},
      // Only two bytes decide: FF FE 00 00 is UTF-16LE text holding a NUL.
      {std::string("\xFF\xFE\0\0", 4),
       ZOLRC_ERR_INVALID,
       "Invalid or empty LRC text. Can't find any lyrics.",
       {"bare: skipped text before '[' at pos 0", "encoding: converted UTF-16LE BOM to UTF-8"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    file_json(c.bytes, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_STREQ(zolrc_last_error(), c.error.c_str());
    EXPECT_EQ(ztest::warnings(), c.warnings);
  }
}

TEST(File, LoaderFailuresKeepThePreviousResult) {
  // An earlier result with lines, metadata and a warning, all of which must stay.
  const char earlier[] = "[ti:keep]\n x\n[00:01]kept";
  ASSERT_EQ(zolrc_parse(earlier, sizeof earlier - 1), ZOLRC_OK);
  const std::string before = ztest::result_json();
  const char *kept_text = zolrc_line_text(0);

  char dir[] = "/tmp/zolrc-dir-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string odd_le = std::string("\xFF\xFE[\0", 4) + "x";         // an incomplete unit at the end
  const std::string lone_surrogate = std::string("\xFF\xFE\x00\xD8", 4);  // a high surrogate and no pair
  TempFile odd(odd_le), surrogate(lone_surrogate), odd_be(std::string("\xFE\xFF\0[\0", 5));
  const std::string long_path = "/nonexistent/" + std::string(600, 'p');
  // A pipe opens like a file but has no end to seek to.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "[00:01]x", 8), 8);
  close(fds[1]);
  const std::string pipe_path = "/proc/self/fd/" + std::to_string(fds[0]);

  const struct {
    const char *path;
    int status;
    std::string error;
  } cases[] = {
      {nullptr, ZOLRC_ERR_NULL, "null path"},
      {"/nonexistent/a b.lrc", ZOLRC_ERR_IO, "cannot open /nonexistent/a b.lrc"},
      {dir, ZOLRC_ERR_IO, std::string("cannot open ") + dir},
      {long_path.c_str(), ZOLRC_ERR_IO, ("cannot open " + long_path).substr(0, 511)},
      {odd.path(), ZOLRC_ERR_INVALID, "iconv UTF-16LE failed"},
      {odd_be.path(), ZOLRC_ERR_INVALID, "iconv UTF-16BE failed"},
      {surrogate.path(), ZOLRC_ERR_INVALID, "iconv UTF-16LE failed"},
      {pipe_path.c_str(), ZOLRC_ERR_IO, "seek failed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(zolrc_parse_file(c.path), c.status);
    EXPECT_EQ(zolrc_last_error(), c.error);
    std::string expected = before;
    expected.insert(expected.find(",\"lines\""), ",\"error\":\"" + c.error + "\"");
    EXPECT_EQ(ztest::result_json(), expected);  // everything else as it was, status included
    EXPECT_EQ(zolrc_line_text(0), kept_text);   // and the strings handed out stay valid
    EXPECT_EQ(zolrc_warning_count(), 1);
  }
  rmdir(dir);
  close(fds[0]);
}

// A host may hand a string it got from the library straight back to it: the
// path must be read before the error text it lives in is rewritten.
TEST(File, PathThatIsTheLastErrorText) {
  char dir[] = "/tmp/zolrc-dir-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  FILE *f = fopen("cannot open x.lrc", "wb");
  ASSERT_NE(f, nullptr);
  fputs("[00:01]found", f);
  fclose(f);

  const struct {
    std::string first;  // a missing file, whose error text is the second call's path
    int status;
    std::string error;
  } cases[] = {
      {"x.lrc", ZOLRC_OK, ""},  // that text names a file that is there
      {"missing", ZOLRC_ERR_IO, "cannot open cannot open missing"},
      {std::string(495, 'p'), ZOLRC_ERR_IO, "cannot open cannot open " + std::string(487, 'p')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    ASSERT_EQ(zolrc_parse_file(c.first.c_str()), ZOLRC_ERR_IO);
    EXPECT_EQ(zolrc_parse_file(zolrc_last_error()), c.status);
    EXPECT_EQ(zolrc_last_error(), c.error);
  }
  EXPECT_STREQ(zolrc_line_text(0), "found");
  remove("cannot open x.lrc");
  ASSERT_EQ(chdir("/"), 0);
  rmdir(dir);
}

TEST(File, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFile f("[00:01]x");
  chmod(f.path(), 0);
  EXPECT_EQ(zolrc_parse_file(f.path()), ZOLRC_ERR_IO);
  EXPECT_EQ(zolrc_last_error(), std::string("cannot open ") + f.path());
}

}  // namespace
