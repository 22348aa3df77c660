/* The one path by which zolrc writes files: see rewrite.h. */
#define _GNU_SOURCE /* renameat2 and RENAME_NOREPLACE, where the system has them */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rewrite.h"

static int same_time(const struct timespec *a, const struct timespec *b) {
  return a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

/* Whether the file is still as it was found. The change time is the one
 * stamp no program can set back, so a write, a chmod or a new link shows even
 * when the modification time was restored. */
static int unchanged(const struct stat *a, const struct stat *b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_size == b->st_size && a->st_mode == b->st_mode &&
         a->st_nlink == b->st_nlink && a->st_uid == b->st_uid && a->st_gid == b->st_gid &&
         same_time(&a->st_mtim, &b->st_mtim) && same_time(&a->st_ctim, &b->st_ctim);
}

/* Ends the rewrite with a failure. */
static const char *failed(Rewrite *r, const char *why, int err) {
  zolrc_rewrite_abort(r);
  r->err = err;
  return why;
}

static int copy_path(char *to, const char *from) {
  const size_t n = strlen(from);
  if (n >= PATH_MAX) return 0;
  memcpy(to, from, n + 1);
  return 1;
}

const char *zolrc_rewrite_find(Rewrite *r, const char *path, unsigned flags) {
  memset(r, 0, sizeof *r);
  r->fd = r->dir_fd = -1;
  r->flags = flags;
  struct stat st;
  if (lstat(path, &st) != 0) {
    r->err = errno;
    /* Not knowing what the name is, nothing is written: a link must never become a file. */
    if (r->err != ENOENT || !(flags & REWRITE_NEW)) return "cannot stat";
    r->err = 0;
    return copy_path(r->target, path) ? NULL : (r->err = ENAMETOOLONG, "cannot stat");
  }
  if (!(flags & REWRITE_REPLACE)) return r->err = EEXIST, "it exists";
  if (S_ISLNK(st.st_mode)) {
    /* The file the link leads to is replaced, and the link stays. */
    if (!realpath(path, r->target)) return r->err = errno, "cannot follow the link";
    if (lstat(r->target, &st) != 0) return r->err = errno, "cannot stat";
  } else if (!copy_path(r->target, path)) {
    return r->err = ENAMETOOLONG, "cannot stat";
  }
  if (!S_ISREG(st.st_mode)) return r->err = S_ISDIR(st.st_mode) ? EISDIR : 0, "not a regular file";
  r->before = st;
  r->exists = 1;
  return NULL;
}

/* ".NAME.zolrc-XXXXXX" beside the target, NAME cut at the start of a
 * character where the whole would be longer than a folder's entries may be. */
static int temp_name(const char *target, char *tmp, size_t size) {
  const char *slash = strrchr(target, '/');
  const char *name = slash ? slash + 1 : target;
  const size_t dir_len = (size_t)(name - target);
  size_t name_len = strlen(name);
  enum { kAround = sizeof "..zolrc-XXXXXX" - 1 };
  if (name_len + kAround > NAME_MAX) {
    name_len = NAME_MAX - kAround;
    while (name_len > 0 && ((unsigned char)name[name_len] & 0xC0) == 0x80) name_len--;
  }
  if (dir_len + name_len + kAround >= size) return 0;
  snprintf(tmp, size, "%.*s.%.*s.zolrc-XXXXXX", (int)dir_len, target, (int)name_len, name);
  return 1;
}

/* Holds every signal that would end the program, so that it cannot end with
 * a temporary file left or a file half replaced. Faults are let through
 * (holding them is undefined), and so is the signal of a file size limit,
 * which is ignored instead: held, it would end the program once let through,
 * where ignored it makes the write fail with EFBIG. */
void zolrc_rewrite_hold_signals(RewriteSignals *s) {
  static const int kLetThrough[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS, SIGXFSZ};
  sigset_t hold;
  sigfillset(&hold);
  for (size_t k = 0; k < sizeof kLetThrough / sizeof kLetThrough[0]; k++) sigdelset(&hold, kLetThrough[k]);
  sigprocmask(SIG_BLOCK, &hold, &s->saved_mask);
  struct sigaction ignore;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &s->saved_xfsz);
  s->holding = 1;
}

void zolrc_rewrite_release_signals(RewriteSignals *s) {
  if (!s->holding) return;
  sigaction(SIGXFSZ, &s->saved_xfsz, NULL);
  sigprocmask(SIG_SETMASK, &s->saved_mask, NULL);
  s->holding = 0;
}

const char *zolrc_rewrite_begin(Rewrite *r) {
  if (!temp_name(r->target, r->tmp, sizeof r->tmp)) {
    r->tmp[0] = '\0';
    return failed(r, "cannot name a temporary file", ENAMETOOLONG);
  }
  if (!(r->flags & REWRITE_LEAVE_SIGNALS)) zolrc_rewrite_hold_signals(&r->signals);
  /* The folder is opened first, so that a folder that cannot be synced is
   * known before anything changes. */
  char dir[PATH_MAX];
  const char *slash = strrchr(r->target, '/');
  if (slash)
    snprintf(dir, sizeof dir, "%.*s", (int)(slash == r->target ? 1 : slash - r->target), r->target);
  else
    snprintf(dir, sizeof dir, ".");
  r->dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (r->dir_fd < 0) {
    const int err = errno;
    r->tmp[0] = '\0';
    return failed(r, "cannot open its folder", err);
  }
  r->fd = mkostemp(r->tmp, O_CLOEXEC);
  if (r->fd < 0) {
    const int err = errno;
    r->tmp[0] = '\0';
    return failed(r, "cannot create a temporary file beside it", err);
  }
  return NULL;
}

const char *zolrc_rewrite_write(Rewrite *r, const void *data, size_t len) {
  const char *p = data;
  while (len > 0) {
    const ssize_t w = write(r->fd, p, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return failed(r, "cannot write the new text", w < 0 ? errno : EIO);
    p += w;
    len -= (size_t)w;
  }
  return NULL;
}

/* The owner, group and mode of the file replaced, or of a new file, on the
 * temporary file: the owner first, since a change of owner clears the
 * set-user-ID and set-group-ID bits. */
static const char *take_owner_and_mode(Rewrite *r) {
  struct stat t;
  if (fstat(r->fd, &t) != 0) return r->err = errno, "cannot stat the temporary file";
  if (!r->exists) {
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(r->fd, 0666 & ~mask) != 0) return r->err = errno, "cannot set its permission bits";
    return NULL;
  }
  const uid_t uid = r->before.st_uid;
  const gid_t gid = r->before.st_gid;
  int uid_kept = t.st_uid == uid, gid_kept = t.st_gid == gid, uid_err = 0, gid_err = 0;
  if (!uid_kept || !gid_kept) {
    if (fchown(r->fd, uid, gid) == 0) {
      uid_kept = gid_kept = 1;
    } else {
      uid_err = gid_err = errno;
      /* A member of the file's group who is not its owner can still keep the group. */
      if (!gid_kept && (uid_err == EPERM || uid_err == EINVAL)) {
        if (fchown(r->fd, (uid_t)-1, gid) == 0) gid_kept = 1;
        else gid_err = errno;
      }
    }
  }
  /* Not allowed (EPERM; EINVAL for an owner this system cannot name) is what
   * REWRITE_ANY_OWNER lets pass; any other failure fails. */
  const int any = (r->flags & REWRITE_ANY_OWNER) != 0;
  if (!uid_kept && (!any || (uid_err != EPERM && uid_err != EINVAL))) return r->err = uid_err, "cannot keep the owner";
  if (!gid_kept && (!any || (gid_err != EPERM && gid_err != EINVAL))) return r->err = gid_err, "cannot keep the group";
  r->owner_lost = !uid_kept;
  r->group_lost = !gid_kept;
  mode_t mode = r->before.st_mode & 07777;
  /* Set-ID bits that would now stand for someone else are not carried over. */
  if (r->owner_lost) mode &= (mode_t)~S_ISUID;
  if (r->group_lost) mode &= (mode_t)~S_ISGID;
  if (fchmod(r->fd, mode) != 0) return r->err = errno, "cannot keep the permission bits";
  /* The system may drop bits without a word (set-group-ID for a group one is
   * not in, a file system that keeps no modes). */
  if (fstat(r->fd, &t) != 0) return r->err = errno, "cannot stat the temporary file";
  if ((t.st_mode & 07777) != mode) return r->err = 0, "cannot keep the permission bits";
  return NULL;
}

/* 1 when fd reads exactly the n bytes; 0 when it reads others; -1 with errno. */
static int reads_as(int fd, const char *bytes, size_t n) {
  char buf[65536];
  for (;;) {
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) return n == 0;
    if ((size_t)got > n || memcmp(buf, bytes, (size_t)got) != 0) return 0;
    bytes += got;
    n -= (size_t)got;
  }
}

/* Whether the target is still the file found, with the bytes expected: done
 * after the new text is flushed and right before the rename, so that the
 * window in which another program's change is lost is the rename alone. */
static const char *check_target(Rewrite *r) {
  static const char kChanged[] = "the file changed while the new text was made";
  static const char kRemoved[] = "the file was removed while the new text was made";
  struct stat now;
  if (r->expect) {
    const int fd = open(r->target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? kRemoved : errno == ELOOP ? kChanged : (r->err = errno, "cannot read it again");
    int same = fstat(fd, &now) == 0 ? unchanged(&r->before, &now) : -1;
    if (same == 1) same = reads_as(fd, r->expect, r->expect_len);
    const int err = errno;
    close(fd);
    if (same < 0) return r->err = err, "cannot read it again";
    if (!same) return kChanged;
  }
  if (lstat(r->target, &now) != 0) return errno == ENOENT ? kRemoved : (r->err = errno, "cannot stat");
  return unchanged(&r->before, &now) ? NULL : kChanged;
}

/* Gives the temporary file the new name, which must still be free. */
static const char *name_new(Rewrite *r) {
  static const char kTaken[] = "a file of that name was made while the new text was written";
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, r->tmp, AT_FDCWD, r->target, RENAME_NOREPLACE) == 0) {
    r->tmp[0] = '\0';
    return NULL;
  }
  if (errno == EEXIST) return r->err = EEXIST, kTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return r->err = errno, "cannot make it";
#endif
  /* Where renaming cannot refuse to replace: a link, which can, and then
   * the temporary name goes. */
  if (link(r->tmp, r->target) != 0) return r->err = errno, errno == EEXIST ? kTaken : "cannot make it";
  r->done = 1;
  if (unlink(r->tmp) != 0) {
    r->stray = 1;
    r->stray_err = errno;
    return r->err = 0, "written, but its temporary file cannot be removed";
  }
  r->tmp[0] = '\0';
  return NULL;
}

const char *zolrc_rewrite_commit(Rewrite *r) {
  /* Filled by its name, the temporary file must still be the one made. */
  struct stat made, named;
  if (fstat(r->fd, &made) != 0) return failed(r, "cannot stat the temporary file", errno);
  const int still_named = lstat(r->tmp, &named) == 0;
  if (!still_named && errno != ENOENT) return failed(r, "cannot stat the temporary file", errno);
  if (!still_named || named.st_dev != made.st_dev || named.st_ino != made.st_ino)
    return failed(r, "the temporary file was replaced while it was written", 0);
  const char *why = take_owner_and_mode(r);
  if (why) return failed(r, why, r->err);
  if (fsync(r->fd) != 0) return failed(r, "cannot sync the new text", errno);
  const int fd = r->fd;
  r->fd = -1;
  if (close(fd) != 0) return failed(r, "cannot write the new text", errno);
  if (r->exists) {
    if ((why = check_target(r)) != NULL) return failed(r, why, r->err);
    if (rename(r->tmp, r->target) != 0) return failed(r, "cannot replace it", errno);
    r->tmp[0] = '\0';
    r->done = 1;
    r->links_broken = r->before.st_nlink > 1;
  } else {
    why = name_new(r);
    if (why && !r->done) return failed(r, why, r->err);
    r->done = 1;
  }
  /* The rename is on the disk once the folder is; a file system that syncs
   * no folders (EINVAL) has nothing more to do. */
  if (fsync(r->dir_fd) != 0 && errno != EINVAL) {
    r->err = errno;
    why = r->exists ? "rewritten, but its folder cannot be synced" : "written, but its folder cannot be synced";
  }
  const int err = r->err;
  zolrc_rewrite_abort(r);
  r->err = err;
  return why;
}

void zolrc_rewrite_abort(Rewrite *r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
  if (r->tmp[0] && !r->stray) {
    if (unlink(r->tmp) == 0 || errno == ENOENT) {
      r->tmp[0] = '\0';
    } else {
      r->stray = 1;
      r->stray_err = errno;
    }
  }
  if (r->dir_fd >= 0) close(r->dir_fd);
  r->dir_fd = -1;
  zolrc_rewrite_release_signals(&r->signals);
}

const char *zolrc_rewrite_text(Rewrite *r, const char *text, size_t len) {
  const char *why = zolrc_rewrite_begin(r);
  if (!why) why = zolrc_rewrite_write(r, text, len);
  if (!why) why = zolrc_rewrite_commit(r);
  return why;
}

const char *zolrc_rewrite_reason(const Rewrite *r, const char *why, char *buf, size_t size) {
  int n = snprintf(buf, size, "%s%s%s", why, r->err ? ": " : "", r->err ? strerror(r->err) : "");
  if (r->stray && n >= 0 && (size_t)n < size)
    snprintf(buf + n, size - (size_t)n, "; %s is left behind (%s)", r->tmp, strerror(r->stray_err));
  return buf;
}
