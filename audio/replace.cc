// The steps of a safe replacement (replace.h).
#include "replace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace zolrc_audio {

namespace {

// Swaps a new file in for an old one by rename, so the target's name leads to the old bytes or the
// new, not a mix. The steps share one Replacement and run as find, begin, the caller's writes
// through fd, then commit. The stat taken by find is what commit compares against, ctime included,
// so even a chmod in between refuses the swap. An empty tmp and a negative fd mean there is
// nothing left to clean up.
bool same_state(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads errno before the cleanup; a caller that refuses without a system error sets it to 0 first.
const char *fail(Replacement &r, const char *why) {
  r.err = errno;
  replacement_abort(r);
  return why;
}

}  // namespace

const char *replacement_find(Replacement &r, const char *path) {
  r.tmp[0] = '\0';
  r.err = 0;
  // A link to a file: the file it leads to is replaced, and the link stays.
  struct stat link;
  if (lstat(path, &link) != 0) return r.err = errno, "cannot open it";
  if (S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(path, resolved)) return r.err = errno, "cannot follow the link";
    snprintf(r.target, sizeof r.target, "%s", resolved);
  } else if (snprintf(r.target, sizeof r.target, "%s", path) >= static_cast<int>(sizeof r.target)) {
    return r.err = ENAMETOOLONG, "cannot name it";
  }
  if (stat(r.target, &r.before) != 0) return r.err = errno, "cannot open it";
  if (!S_ISREG(r.before.st_mode)) return "not a regular file";
  // The rename moves one name only, so other hard links stay on the old inode.
  r.links_broken = r.before.st_nlink > 1;
  return nullptr;
}

const char *replacement_begin(Replacement &r) {
  const char *slash = strrchr(r.target, '/');
  // The length counts the slash: "/m/a.mp3" gives 3 and the template "/m/.a.mp3.zolrc-XXXXXX".
  // Staying in the same folder lets rename work, as it cannot cross file systems.
  const int dir_n = slash ? static_cast<int>(slash - r.target + 1) : 0;
  if (snprintf(r.tmp, sizeof r.tmp, "%.*s.%s.zolrc-XXXXXX", dir_n, r.target, r.target + dir_n) >=
      static_cast<int>(sizeof r.tmp)) {
    // A cut-off name must not reach the unlink in replacement_abort.
    r.tmp[0] = '\0';
    return r.err = ENAMETOOLONG, "cannot name a file beside it";
  }
  r.fd = mkostemp(r.tmp, O_CLOEXEC);
  if (r.fd < 0) {
    r.err = errno;
    r.tmp[0] = '\0';
    return "cannot make a file beside it";
  }
  return nullptr;
}

const char *replacement_commit(Replacement &r) {
  // The owner first: changing it clears the set-user-ID and set-group-ID bits.
  if (fchown(r.fd, r.before.st_uid, r.before.st_gid) != 0) return fail(r, "cannot keep its owner and group");
  if (fchmod(r.fd, r.before.st_mode & 07777) != 0) return fail(r, "cannot keep its permission bits");
  if (fsync(r.fd) != 0) return fail(r, "cannot flush the new file");
  const int fd = r.fd;
  // Cleared before close, so that fail does not close the same descriptor twice.
  r.fd = -1;
  if (close(fd) != 0) return fail(r, "cannot write the new file");
  struct stat now;
  if (stat(r.target, &now) != 0 || !same_state(r.before, now)) {
    errno = 0;
    return fail(r, "it changed while it was written");
  }
  if (rename(r.tmp, r.target) != 0) return fail(r, "cannot replace it");
  r.tmp[0] = '\0';
  char dir[PATH_MAX];
  const char *slash = strrchr(r.target, '/');
  // Without a slash, one character of "." is printed: the current folder.
  snprintf(dir, sizeof dir, "%.*s", slash ? static_cast<int>(slash - r.target + 1) : 1, slash ? r.target : ".");
  const int d = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  r.folder_unsynced = d < 0 || fsync(d) != 0;
  if (d >= 0) close(d);
  return nullptr;
}

void replacement_abort(Replacement &r) {
  const int saved = errno;
  if (r.fd >= 0) close(r.fd);
  r.fd = -1;
  if (r.tmp[0]) unlink(r.tmp);
  r.tmp[0] = '\0';
  errno = saved;
}

}  // namespace zolrc_audio
