/* The steps of the write path as a caller that fills the temporary file
 * itself takes them (as the tag writer does, by the file's name): what it
 * keeps, what it refuses, and the signals it holds meanwhile, or leaves to
 * its caller (a library's use, which a program holds around its call). The
 * system calls failing in turn are test_rewrite.sh's. */
#define _XOPEN_SOURCE 700
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rewrite.h"

static int failures;
#define CHECK(cond)                                                     \
  do {                                                                  \
    if (!(cond)) {                                                      \
      fprintf(stderr, "%s:%d: %s: failed: %s\n", __FILE__, __LINE__, label, #cond); \
      failures++;                                                       \
    }                                                                   \
  } while (0)

static char dir[] = "/tmp/zolrc-rewrite-XXXXXX";

static void put(const char *path, const char *text) {
  FILE *f = fopen(path, "wb");
  if (!f) exit(2);
  fputs(text, f);
  fclose(f);
}

static int holds(const char *path, const char *text) {
  char buf[256] = "";
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = '\0';
  return strcmp(buf, text) == 0;
}

/* The entries of the folder other than `keep`: a temporary file left, or the file lost. */
static int others(const char *keep) {
  DIR *d = opendir(dir);
  int n = 0;
  for (struct dirent *e; d && (e = readdir(d)) != NULL;)
    n += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 && strcmp(e->d_name, keep) != 0;
  if (d) closedir(d);
  return n;
}

static volatile sig_atomic_t terms;
static void on_term(int sig) {
  (void)sig;
  terms++;
}

static int blocked(int sig) {
  sigset_t now;
  sigprocmask(SIG_BLOCK, NULL, &now);
  return sigismember(&now, sig);
}

static int ignored(int sig) {
  struct sigaction now;
  sigaction(sig, NULL, &now);
  return now.sa_handler == SIG_IGN;
}

/* The temporary file filled by its name, as a library that opens files itself would. */
static void fill_by_name(Rewrite *r, const char *text) {
  FILE *f = fopen(r->tmp, "r+b");
  if (f) fputs(text, f), fclose(f);
}

/* The temporary file removed by its filler. */
static void remove_temporary(Rewrite *r, const char *text) {
  (void)text;
  unlink(r->tmp);
}

/* Another file given the temporary file's name: what commit must not take. */
static void swap_temporary(Rewrite *r, const char *text) {
  char other[4200];
  snprintf(other, sizeof other, "%s.swap", r->tmp);
  put(other, text);
  rename(other, r->tmp);
}

int main(void) {
  if (!mkdtemp(dir)) return 2;
  char path[4200];
  snprintf(path, sizeof path, "%s/song.lrc", dir);
  const int root = geteuid() == 0;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_term;
  sigaction(SIGTERM, &sa, NULL);

  /* Filled by name; filled and then swapped for another file; abandoned. */
  static const struct {
    const char *label;
    void (*fill)(Rewrite *, const char *);
    int abort;
    const char *why; /* NULL: replaced */
  } kFills[] = {
      {"filled by its name", fill_by_name, 0, NULL},
      {"swapped for another file", swap_temporary, 0, "the temporary file was replaced while it was written"},
      {"removed by its filler", remove_temporary, 0, "the temporary file was replaced while it was written"},
      {"abandoned by its caller", fill_by_name, 1, NULL},
  };
  /* Each fill as the program takes the path (the signals held from begin to
   * the end), as a library does (REWRITE_LEAVE_SIGNALS: the signals as they
   * were, a signal taken at once), and as a program around a library's call
   * (its own hold, which the path must not let go of). */
  enum { kHeldByPath, kLeft, kHeldByCaller };
  static const char *const kSignalUses[] = {"held by the path", "left alone", "held by the caller"};
  for (size_t k = 0; k < sizeof kFills / sizeof kFills[0] * 3; k++) {
    const int use = (int)(k % 3);
    char label[160];
    snprintf(label, sizeof label, "%s, signals %s", kFills[k / 3].label, kSignalUses[use]);
    put(path, "old bytes\n");
    chmod(path, 0640);
    if (root && chown(path, 1234, 5678) != 0) failures++;
    struct stat before, after;
    stat(path, &before);
    RewriteSignals caller = {0};
    if (use == kHeldByCaller) zolrc_rewrite_hold_signals(&caller);
    Rewrite r;
    CHECK(zolrc_rewrite_find(&r, path, REWRITE_REPLACE | (use == kHeldByPath ? 0 : REWRITE_LEAVE_SIGNALS)) == NULL);
    CHECK(r.exists && blocked(SIGTERM) == (use == kHeldByCaller));
    CHECK(zolrc_rewrite_begin(&r) == NULL);
    /* Meanwhile, held, a signal that would end the program waits, and the
     * size limit's signal is ignored; left alone, both are as they were. */
    const int held = use != kLeft;
    CHECK(blocked(SIGTERM) == held && blocked(SIGINT) == held && blocked(SIGHUP) == held &&
          ignored(SIGXFSZ) == held && !blocked(SIGSEGV));
    raise(SIGTERM);
    CHECK(terms == (held ? 0 : 1));
    kFills[k / 3].fill(&r, "new bytes\n");
    const char *why = NULL;
    if (kFills[k / 3].abort)
      zolrc_rewrite_abort(&r);
    else
      why = zolrc_rewrite_commit(&r);
    /* The path lets go of its own hold only; the caller's lasts until it lets go. */
    CHECK(terms == (use == kHeldByCaller ? 0 : 1));
    CHECK(blocked(SIGTERM) == (use == kHeldByCaller) && ignored(SIGXFSZ) == (use == kHeldByCaller));
    zolrc_rewrite_release_signals(&caller);
    CHECK(terms == 1);
    terms = 0;
    CHECK(!blocked(SIGTERM) && !ignored(SIGXFSZ));
    CHECK((why == NULL) == (kFills[k / 3].why == NULL));
    if (why && kFills[k / 3].why) CHECK(strcmp(why, kFills[k / 3].why) == 0);
    const int replaced = !kFills[k / 3].abort && !kFills[k / 3].why;
    CHECK(holds(path, replaced ? "new bytes\n" : "old bytes\n"));
    CHECK(r.done == replaced);
    stat(path, &after);
    CHECK(after.st_mode == before.st_mode && after.st_uid == before.st_uid && after.st_gid == before.st_gid);
    CHECK(others("song.lrc") == 0 && r.tmp[0] == '\0' && !r.stray);
    zolrc_rewrite_abort(&r); /* again: nothing more happens */
    zolrc_rewrite_release_signals(&caller);
    CHECK(holds(path, replaced ? "new bytes\n" : "old bytes\n") && !blocked(SIGTERM) && terms == 0);
  }

  /* What is found, and what is refused before anything is written. */
  char sub[4200], missing[4200];
  snprintf(sub, sizeof sub, "%s/sub", dir);
  snprintf(missing, sizeof missing, "%s/new.lrc", dir);
  mkdir(sub, 0755);
  static const struct {
    const char *label;
    int which; /* 0: the file, 1: a folder, 2: a name not taken */
    unsigned flags;
    const char *why;
    int err;
  } kFinds[] = {
      {"a new file where one exists", 0, REWRITE_NEW, "it exists", EEXIST},
      {"a folder replaced", 1, REWRITE_REPLACE | REWRITE_NEW, "not a regular file", EISDIR},
      {"a missing file replaced", 2, REWRITE_REPLACE, "cannot stat", ENOENT},
      {"a missing file, made new", 2, REWRITE_REPLACE | REWRITE_NEW, NULL, 0},
  };
  for (size_t k = 0; k < sizeof kFinds / sizeof kFinds[0]; k++) {
    const char *label = kFinds[k].label;
    Rewrite r;
    const char *target = kFinds[k].which == 0 ? path : kFinds[k].which == 1 ? sub : missing;
    const char *why = zolrc_rewrite_find(&r, target, kFinds[k].flags);
    CHECK((why == NULL) == (kFinds[k].why == NULL));
    if (why && kFinds[k].why) CHECK(strcmp(why, kFinds[k].why) == 0 && r.err == kFinds[k].err);
  }

  /* A new file gets the mode the umask gives, as a file the program opened would. */
  {
    const char *label = "a new file's mode";
    const mode_t old_mask = umask(027);
    Rewrite r;
    CHECK(zolrc_rewrite_find(&r, missing, REWRITE_NEW) == NULL && !r.exists);
    CHECK(zolrc_rewrite_text(&r, "made\n", 5) == NULL);
    struct stat st;
    CHECK(stat(missing, &st) == 0 && (st.st_mode & 07777) == 0640 && holds(missing, "made\n"));
    umask(old_mask);
    unlink(missing);
  }

  /* The bytes the caller read must still be the file's when it is replaced. */
  {
    const char *label = "bytes that are no longer the file's";
    put(path, "the file now\n");
    Rewrite r;
    CHECK(zolrc_rewrite_find(&r, path, REWRITE_REPLACE) == NULL);
    r.expect = "the file as read\n";
    r.expect_len = strlen(r.expect);
    const char *why = zolrc_rewrite_text(&r, "new\n", 4);
    CHECK(why && strcmp(why, "the file changed while the new text was made") == 0 && !r.done);
    CHECK(holds(path, "the file now\n") && others("song.lrc") == 1); /* and sub/ */
    char reason[256];
    CHECK(strcmp(zolrc_rewrite_reason(&r, why, reason, sizeof reason), "the file changed while the new text was made") == 0);
  }

  rmdir(sub);
  unlink(path);
  rmdir(dir);
  return failures ? 1 : 0;
}
