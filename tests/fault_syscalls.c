/* Loaded into the program with LD_PRELOAD, this makes the system calls of
 * its write path fail, or lets another program act on the file, at a chosen
 * call. Only calls on paths below ZOLRC_FAULT_DIR (or on descriptors of files
 * there) count; the program's own output, its libraries and everything else
 * go through untouched.
 *
 *   ZOLRC_FAULT_LOG=FILE        each counted call's name, one a line
 *   ZOLRC_FAULT=NAME:N:WHAT,... at the Nth counted call of NAME, WHAT:
 *     an errno name (EIO, ENOSPC, ...)  the call fails with it
 *     short                            write writes half of what it is given
 *     term                             SIGTERM is raised, then the call goes on
 *     append, same-size, touch, chmod, swap, remove, frozen, create
 *                                      another program acts on ZOLRC_FAULT_VICTIM
 *                                      first (see act), then the call goes on
 */
#define _GNU_SOURCE
/* Both the plain and the 64-bit names are caught below, whichever the
 * program was built to call. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define REAL(name) (__extension__(__typeof__(&name))dlsym(RTLD_NEXT, #name))

typedef struct {
  char name[32];
  long nth;
  char what[32];
} Fault;

static Fault faults[8];
static int fault_count = -1;
static long counts[64];
static const char *names[64];
static int name_count;

/* The stat results of the victim that "frozen" keeps showing: a clock too
 * coarse to see a change. */
static int frozen;
static struct stat frozen_st;

static void load(void) {
  if (fault_count >= 0) return;
  fault_count = 0;
  const char *plan = getenv("ZOLRC_FAULT");
  while (plan && *plan && fault_count < 8) {
    Fault *f = &faults[fault_count];
    int used = 0;
    if (sscanf(plan, "%31[^:]:%ld:%31[^,]%n", f->name, &f->nth, f->what, &used) != 3) break;
    fault_count++;
    plan += used;
    if (*plan == ',') plan++;
  }
}

static int under_dir(const char *path) {
  const char *dir = getenv("ZOLRC_FAULT_DIR");
  return dir && path && strncmp(path, dir, strlen(dir)) == 0;
}

static int fd_under_dir(int fd) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return under_dir(target);
}

static void log_call(const char *name) {
  const char *log = getenv("ZOLRC_FAULT_LOG");
  if (!log) return;
  const int fd = REAL(open)(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[64];
  const int n = snprintf(line, sizeof line, "%s\n", name);
  if (REAL(write)(fd, line, (size_t)n) < 0) (void)0;
  REAL(close)(fd);
}

static int errno_by_name(const char *s) {
  static const struct {
    const char *name;
    int value;
  } kErrnos[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EPERM", EPERM},   {"EINTR", EINTR},
                 {"EINVAL", EINVAL}, {"EXDEV", EXDEV},   {"EROFS", EROFS},   {"EDQUOT", EDQUOT}, {"EEXIST", EEXIST},
                 {"ELOOP", ELOOP},   {"ENOENT", ENOENT}, {"EBUSY", EBUSY},   {"EFBIG", EFBIG}};
  for (size_t k = 0; k < sizeof kErrnos / sizeof kErrnos[0]; k++)
    if (strcmp(s, kErrnos[k].name) == 0) return kErrnos[k].value;
  return 0;
}

/* Writes the victim's bytes anew with one byte changed ('a' to 'q' at its
 * first 'a'), keeping its size; with new_inode, as a new file renamed over it. */
static void rewrite_victim(const char *victim, int new_inode) {
  char buf[65536];
  int fd = REAL(open)(victim, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t n = REAL(read)(fd, buf, sizeof buf);
  REAL(close)(fd);
  if (n <= 0) return;
  char *a = memchr(buf, 'a', (size_t)n);
  if (a) *a = 'q';
  char other[PATH_MAX];
  snprintf(other, sizeof other, "%s.other", victim);
  fd = REAL(open)(new_inode ? other : victim, O_WRONLY | O_CLOEXEC | (new_inode ? O_CREAT | O_TRUNC : 0), 0644);
  if (fd < 0) return;
  if (REAL(write)(fd, buf, (size_t)n) != n) (void)0;
  REAL(close)(fd);
  if (new_inode) REAL(rename)(other, victim);
}

/* Another program's change to the victim, made just before the call. */
static void act(const char *what) {
  const char *victim = getenv("ZOLRC_FAULT_VICTIM");
  if (!victim) return;
  if (strcmp(what, "create") == 0) {
    /* A file of the name being made, made by someone else first. */
    const int fd = REAL(open)(victim, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 && REAL(write)(fd, "made by another program\n", 24) < 0) (void)0;
    if (fd >= 0) REAL(close)(fd);
    return;
  }
  struct stat st;
  if (REAL(lstat)(victim, &st) != 0) return;
  if (strcmp(what, "append") == 0) {
    const int fd = REAL(open)(victim, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 && REAL(write)(fd, "\n[00:09.00]appended\n", 20) < 0) (void)0;
    if (fd >= 0) REAL(close)(fd);
  } else if (strcmp(what, "same-size") == 0) {
    rewrite_victim(victim, 0);
  } else if (strcmp(what, "touch") == 0) {
    /* The same size and, set back, the same modification time: only the
     * change time tells. */
    rewrite_victim(victim, 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, victim, times, AT_SYMLINK_NOFOLLOW);
  } else if (strcmp(what, "chmod") == 0) {
    chmod(victim, 0600);
  } else if (strcmp(what, "swap") == 0) {
    rewrite_victim(victim, 1);
  } else if (strcmp(what, "remove") == 0) {
    REAL(unlink)(victim);
  } else if (strcmp(what, "frozen") == 0) {
    /* A change the file's times cannot show: from now on, every stat of the
     * victim says what it said before. */
    rewrite_victim(victim, 0);
    frozen_st = st;
    frozen = 1;
  }
}

/* Whether this call fails, with errno set; acts first where the fault says so. */
static int fault(const char *name, int counted, int *half) {
  if (!counted) return 0;
  load();
  int k = 0;
  while (k < name_count && strcmp(names[k], name) != 0) k++;
  if (k == name_count && name_count < 64) names[name_count++] = name;
  const long nth = ++counts[k];
  log_call(name);
  for (int i = 0; i < fault_count; i++) {
    if (strcmp(faults[i].name, name) != 0 || faults[i].nth != nth) continue;
    const char *what = faults[i].what;
    if (strcmp(what, "short") == 0) {
      if (half) *half = 1;
      return 0;
    }
    if (strcmp(what, "term") == 0) {
      raise(SIGTERM);
      return 0;
    }
    const int err = errno_by_name(what);
    if (err) {
      errno = err;
      return 1;
    }
    act(what);
  }
  return 0;
}

static void unfreeze(struct stat *st) {
  if (frozen && st->st_dev == frozen_st.st_dev && st->st_ino == frozen_st.st_ino) *st = frozen_st;
}

static mode_t mode_argument(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0; }

int open(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_argument(flags, ap);
  va_end(ap);
  if (fault("open", under_dir(path), NULL)) return -1;
  return REAL(open)(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_argument(flags, ap);
  va_end(ap);
  if (fault("open", under_dir(path), NULL)) return -1;
  return REAL(open64)(path, flags, mode);
}

int mkostemp(char *tmpl, int flags) {
  if (fault("mkostemp", under_dir(tmpl), NULL)) return -1;
  return REAL(mkostemp)(tmpl, flags);
}

int mkostemp64(char *tmpl, int flags) {
  if (fault("mkostemp", under_dir(tmpl), NULL)) return -1;
  return REAL(mkostemp64)(tmpl, flags);
}

int mkstemp(char *tmpl) {
  if (fault("mkstemp", under_dir(tmpl), NULL)) return -1;
  return REAL(mkstemp)(tmpl);
}

int mkstemp64(char *tmpl) {
  if (fault("mkstemp", under_dir(tmpl), NULL)) return -1;
  return REAL(mkstemp64)(tmpl);
}

ssize_t write(int fd, const void *buf, size_t n) {
  int half = 0;
  if (fault("write", fd_under_dir(fd), &half)) return -1;
  return REAL(write)(fd, buf, half && n > 1 ? n / 2 : n);
}

ssize_t read(int fd, void *buf, size_t n) {
  if (fault("read", fd_under_dir(fd), NULL)) return -1;
  return REAL(read)(fd, buf, n);
}

int fsync(int fd) {
  if (fault("fsync", fd_under_dir(fd), NULL)) return -1;
  return REAL(fsync)(fd);
}

int fchown(int fd, uid_t uid, gid_t gid) {
  if (fault("fchown", fd_under_dir(fd), NULL)) return -1;
  return REAL(fchown)(fd, uid, gid);
}

int fchmod(int fd, mode_t mode) {
  if (fault("fchmod", fd_under_dir(fd), NULL)) return -1;
  return REAL(fchmod)(fd, mode);
}

int close(int fd) {
  if (fault("close", fd_under_dir(fd), NULL)) {
    /* As Linux does: the descriptor is gone even when close fails. */
    const int err = errno;
    REAL(close)(fd);
    errno = err;
    return -1;
  }
  return REAL(close)(fd);
}

int rename(const char *from, const char *to) {
  if (fault("rename", under_dir(to), NULL)) return -1;
  return REAL(rename)(from, to);
}

int renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned flags) {
  if (fault("renameat2", under_dir(to), NULL)) return -1;
  return REAL(renameat2)(from_dir, from, to_dir, to, flags);
}

int link(const char *from, const char *to) {
  if (fault("link", under_dir(to), NULL)) return -1;
  return REAL(link)(from, to);
}

int unlink(const char *path) {
  if (fault("unlink", under_dir(path), NULL)) return -1;
  return REAL(unlink)(path);
}

/* The stat calls, each under its plain and its 64-bit name (one layout on
 * the 64-bit systems this runs on). */
#define STAT_CALL(name, label, stat_type, arg_type, counted) \
  int name(arg_type arg, struct stat_type *st) {            \
    if (fault(label, counted, NULL)) return -1;             \
    const int r = REAL(name)(arg, st);                      \
    if (r == 0) unfreeze((struct stat *)(void *)st);        \
    return r;                                               \
  }
STAT_CALL(lstat, "lstat", stat, const char *, under_dir(arg))
STAT_CALL(lstat64, "lstat", stat64, const char *, under_dir(arg))
STAT_CALL(stat, "stat", stat, const char *, under_dir(arg))
STAT_CALL(stat64, "stat", stat64, const char *, under_dir(arg))
STAT_CALL(fstat, "fstat", stat, int, fd_under_dir(arg))
STAT_CALL(fstat64, "fstat", stat64, int, fd_under_dir(arg))

char *realpath(const char *path, char *resolved) {
  if (fault("realpath", under_dir(path), NULL)) return NULL;
  return REAL(realpath)(path, resolved);
}
