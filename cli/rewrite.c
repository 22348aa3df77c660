/* Rewriting a file in place without ever losing it: the new bytes go to a
 * temporary file beside the old one, are synced, and are renamed over it only
 * when all went well and the file did not change meanwhile. fmt -w and play's
 * offset writes take this one path; the new files of extract and convert are
 * made whole the same way before they get their name. */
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

static int same_file_state(const struct stat *a, const struct stat *b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_size == b->st_size &&
         a->st_mtim.tv_sec == b->st_mtim.tv_sec && a->st_mtim.tv_nsec == b->st_mtim.tv_nsec;
}

int temp_beside(const char *target, char *tmp, size_t size) {
  const char *slash = strrchr(target, '/');
  const int dir_len = slash ? (int)(slash - target + 1) : 0;
  if (snprintf(tmp, size, "%.*s.%s.zolrc-XXXXXX", dir_len, target, slash ? slash + 1 : target) >= (int)size) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return mkstemp(tmp);
}

int write_all(int fd, const char *text, size_t len) {
  size_t done = 0;
  while (done < len) {
    const ssize_t w = write(fd, text + done, len - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return 0;
    done += (size_t)w;
  }
  return 1;
}

const char *replace_file(const char *target, const struct stat *before, const char *text, size_t len, int *err) {
  char tmp[PATH_MAX];
  /* Signals that end the program wait until the temporary file is renamed or removed. */
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  sigprocmask(SIG_BLOCK, &block, &old);
  const char *why = NULL;
  const int fd = temp_beside(target, tmp, sizeof tmp);
  if (fd < 0) {
    why = errno == ENAMETOOLONG ? "cannot name a temporary file" : "cannot create a temporary file beside it";
  } else {
    struct stat now;
    if (!write_all(fd, text, len))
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

const char *write_new(const char *out, const char *text, int force, int *err) {
  char tmp[PATH_MAX];
  *err = 0;
  const int fd = temp_beside(out, tmp, sizeof tmp);
  if (fd < 0) {
    *err = errno;
    return "cannot create a file beside it";
  }
  const mode_t mask = umask(0);
  umask(mask);
  const char *why = !write_all(fd, text, strlen(text)) ? "cannot write it" : fsync(fd) != 0 ? "cannot sync it" : NULL;
  if (!why && fchmod(fd, 0666 & ~mask) != 0) why = "cannot set its permission bits";
  if (close(fd) != 0 && !why) why = "cannot write it";
  if (!why && !force && link(tmp, out) != 0) why = errno == EEXIST ? "it exists (--force replaces it)" : "cannot make it";
  if (!why && force && rename(tmp, out) != 0) why = "cannot replace it";
  if (why) *err = errno == EEXIST ? 0 : errno;
  unlink(tmp); /* after link, the new name stays; after rename, there is nothing left */
  return why;
}
