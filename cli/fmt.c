/* zolrc fmt: LRC files written back in one normal form, printed, checked or
 * rewritten in place. A rewrite never loses a file, or anything in it,
 * without saying so: the new text goes to a temporary file beside the old
 * one, is synced, and is renamed over it only when all went well and the
 * file did not change meanwhile. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "zolrc.h"

static const char kFmtHelp[] =
    "usage: zolrc fmt [-w | --check] [--lossy] [--merge] [--strict] [--encoding E] FILE|DIR...\n"
    "  Writes each file (every .lrc file below a DIR) in normal form: metadata\n"
    "  (ti, ar, al, by), the other tags, then one line per timed line in time order,\n"
    "  [mm:ss.xx] times with the offset folded in, UTF-8, LF line ends. Prints the\n"
    "  result; with -w rewrites the files that change, in place; with --check\n"
    "  writes nothing and lists the files that would change.\n"
    "  A file that does not parse is left alone, and so is one whose rewrite would\n"
    "  lose something (a defect the parse tolerated, a conflicting or unreadable\n"
    "  metadata tag, text after a tag that is no time tag), unless --lossy is\n"
    "  given. --merge writes lines with equal text on one line with several times.\n"
    "  --encoding auto|NAME|none as for parse (default auto): a file in UTF-16 or a\n"
    "  legacy encoding is written as UTF-8, and the report says so; one whose\n"
    "  encoding cannot be told is left alone. The reading is lenient as for parse\n"
    "  (--strict for the rules alone): what it reads leniently ([00:05:64],\n"
    "  [offset: 500], [Chorus] after a time) is written in standard form, and the\n"
    "  report names it.\n"
    "  A link to a file has its target rewritten; links to directories are not\n"
    "  followed.\n"
    "  Exit status 0; 1 when a file could not be formatted, or with --check when\n"
    "  any would change.\n";

enum Mode { PRINT, WRITE, CHECK };

typedef struct {
  enum Mode mode;
  int lossy, merge;
  const char *encoding;
  uint32_t flags;
  size_t changed, failed;
} Fmt;

/* Reports a file that could not be formatted; returns 0. */
static int fail(Fmt *f, const char *path, const char *why, const char *detail) {
  fprintf(stderr, "zolrc: %s: %s%s%s\n", path, why, detail ? ": " : "", detail ? detail : "");
  f->failed++;
  return 0;
}

/* What a rewrite would lose, or NULL: the first warning that is neither about
 * inline stamps nor about the encoding, or text that no line holds. */
static const char *loss(void) {
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    const char *w = zolrc_warning(i);
    if (strncmp(w, "enhanced:", 9) != 0 && strncmp(w, "encoding:", 9) != 0 && !lenient_kind(w)) return w;
  }
  return zolrc_dropped_text_count() > 0 ? "text after a tag that is no time tag" : NULL;
}

static int same_file_state(const struct stat *a, const struct stat *b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_size == b->st_size &&
         a->st_mtim.tv_sec == b->st_mtim.tv_sec && a->st_mtim.tv_nsec == b->st_mtim.tv_nsec;
}

/* Writes text over `target` by way of a temporary file in its directory.
 * Returns NULL, or what went wrong; on failure the original is untouched and
 * the temporary file gone. */
static const char *replace_file(const char *target, const struct stat *before, const char *text, int *err) {
  char tmp[PATH_MAX];
  const char *slash = strrchr(target, '/');
  const int dir_len = slash ? (int)(slash - target + 1) : 0;
  if (snprintf(tmp, sizeof tmp, "%.*s.%s.zolrc-XXXXXX", dir_len, target, slash ? slash + 1 : target) >=
      (int)sizeof tmp) {
    *err = ENAMETOOLONG;
    return "cannot name a temporary file";
  }
  /* Signals that end the program wait until the temporary file is renamed or removed. */
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  sigprocmask(SIG_BLOCK, &block, &old);
  const char *why = NULL;
  const int fd = mkstemp(tmp);
  if (fd < 0) {
    why = "cannot create a temporary file beside it";
  } else {
    const size_t len = strlen(text);
    size_t done = 0;
    while (done < len) {
      const ssize_t w = write(fd, text + done, len - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += (size_t)w;
    }
    struct stat now;
    if (done < len)
      why = "cannot write the new text";
    else if (fsync(fd) != 0)
      why = "cannot sync the new text";
    else if (fchmod(fd, before->st_mode & 07777) != 0)
      why = "cannot keep the permission bits";
    if (!why && fchown(fd, before->st_uid, before->st_gid) != 0 && errno != EPERM) why = "cannot keep the owner";
    *err = errno;
    if (close(fd) != 0 && !why) {
      why = "cannot write the new text";
      *err = errno;
    }
    if (!why && (stat(target, &now) != 0 || !same_file_state(before, &now))) {
      why = "the file changed while it was formatted";
      *err = 0;
    }
    if (!why && rename(tmp, target) != 0) {
      why = "cannot replace it";
      *err = errno;
    }
    if (why) unlink(tmp);
  }
  if (fd < 0) *err = errno;
  sigprocmask(SIG_SETMASK, &old, NULL);
  return why;
}

static int read_bytes(const char *path, char **data, size_t *len) {
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  *data = read_stream(f, 0, len);
  fclose(f);
  return *data != NULL;
}

/* Formats one file; returns 1, or 0 when it could not be formatted. */
static int format_file(Fmt *f, const Entry *e) {
  if (e->err) {
    char why[128];
    snprintf(why, sizeof why, "%s", e->what);
    return fail(f, e->path, why, strerror(e->err));
  }
  const char *path = e->path;
  /* A link to a file: the file it names is rewritten, and the link stays. */
  char resolved[PATH_MAX];
  struct stat link_st;
  const char *target = path;
  if (f->mode == WRITE && lstat(path, &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    if (!realpath(path, resolved)) return fail(f, path, "cannot follow the link", strerror(errno));
    target = resolved;
  }
  struct stat before;
  if (stat(target, &before) != 0) return fail(f, path, "cannot stat", strerror(errno));

  zolrc_clear();
  const int status = zolrc_parse_file_ex(target, f->encoding, f->flags);
  if (status != ZOLRC_OK) {
    char why[64];
    snprintf(why, sizeof why, "not formatted: %s", status_name(status));
    return fail(f, path, why, zolrc_last_error());
  }
  const int32_t n_warnings = zolrc_warning_count();
  if (n_warnings > 0 && strncmp(zolrc_warning(n_warnings - 1), "encoding: no encoding fits", 26) == 0)
    return fail(f, path, "not formatted: its encoding cannot be told", "name it with --encoding");
  const char *lost = loss();
  if (lost && !f->lossy) return fail(f, path, "not formatted, it would lose something (--lossy to go on)", lost);
  const char *from = converted_from();
  const char *lrc = zolrc_result_lrc(f->merge ? ZOLRC_LRC_MERGE : 0);
  if (!lrc) return fail(f, path, "not formatted", "the result cannot be written as LRC");

  if (f->mode == PRINT) {
    fputs(lrc, stdout);
    if (lost) fprintf(stderr, "zolrc: %s: lost: %s\n", path, lost);
    return 1;
  }
  char *old = NULL;
  size_t old_len = 0;
  if (!read_bytes(target, &old, &old_len)) return fail(f, path, "cannot read", strerror(errno));
  const int changed = old_len != strlen(lrc) || memcmp(old, lrc, old_len) != 0;
  free(old);
  if (!changed) return 1;
  f->changed++;
  if (f->mode == CHECK) {
    printf("%s\n", path);
    return 1;
  }
  int err = 0;
  const char *why = replace_file(target, &before, lrc, &err);
  if (why) return fail(f, path, why, err ? strerror(err) : NULL);
  printf("%s: rewritten%s%s%s%s%s", path, from ? ", from " : "", from ? from : "", from ? " to UTF-8" : "",
         lost ? ", lost: " : "", lost ? lost : "");
  /* What the lenient reading folded into standard LRC. */
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    if (lenient_kind(zolrc_warning(i))) printf("; %s", zolrc_warning(i));
  }
  printf("\n");
  return 1;
}

int cmd_fmt(int argc, char **argv) {
  if (wants_help(argc, argv)) return fputs(kFmtHelp, stdout), 0;
  Fmt f = {PRINT, 0, 0, "auto", ZOLRC_PARSE_LENIENT, 0, 0};
  Walk files = {0};
  int paths = 0;
  for (int i = 0; i < argc; i++) {
    const int e = encoding_option(argc, argv, &i, &f.encoding);
    if (e < 0) {
      walk_free(&files);
      return usage_error(kFmtHelp, "--encoding needs auto, none or a name");
    }
    if (e > 0) continue;
    if (strcmp(argv[i], "-w") == 0 || strcmp(argv[i], "--write") == 0) {
      if (f.mode == CHECK) return usage_error(kFmtHelp, "-w and --check exclude each other");
      f.mode = WRITE;
    } else if (strcmp(argv[i], "--check") == 0) {
      if (f.mode == WRITE) return usage_error(kFmtHelp, "-w and --check exclude each other");
      f.mode = CHECK;
    } else if (strcmp(argv[i], "--lossy") == 0) {
      f.lossy = 1;
    } else if (strcmp(argv[i], "--strict") == 0) {
      f.flags = 0;
    } else if (strcmp(argv[i], "--merge") == 0) {
      f.merge = 1;
    } else {
      paths++;
      walk_path(&files, argv[i]);
    }
  }
  if (paths == 0) {
    walk_free(&files);
    return usage_error(kFmtHelp, "fmt needs at least one FILE or DIR");
  }
  /* Past a size limit, a write fails (and the temporary file is removed)
   * instead of the program being killed with the file half written. */
  signal(SIGXFSZ, SIG_IGN);
  for (size_t i = 0; i < files.count && !ferror(stdout); i++) format_file(&f, &files.items[i]);
  zolrc_clear();
  if (f.mode != PRINT) walk_summary(&files);
  const int failed = f.failed || files.unreadable_dirs || files.lost || (f.mode == CHECK && f.changed);
  walk_free(&files);
  return failed ? 1 : 0;
}
