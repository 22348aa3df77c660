/* Every file that zolrc changes, whether it replaces one or makes a new one,
 * takes this one path, so that no file is ever seen cut short or half written
 * under its own name: the new bytes go to a temporary file beside it, which
 * is given the old file's owner and mode, flushed to the disk, and renamed
 * over the old file (or given the new name) only when all went well and the
 * old file did not change meanwhile. The zolrc program writes lyrics files by
 * it, and libzolrc_audio songs; the engine writes no files.
 *
 *   Rewrite r;
 *   const char *why = zolrc_rewrite_find(&r, path, REWRITE_REPLACE);
 *   ... read r.target if need be, make the new bytes ...
 *   if (!why) why = zolrc_rewrite_begin(&r);   the temporary file r.tmp, open as r.fd
 *   ... fill it: zolrc_rewrite_write(&r, ...), or write the file named r.tmp ...
 *   if (!why) why = zolrc_rewrite_commit(&r);
 *
 * zolrc_rewrite_text does the last three steps for bytes in memory. A step
 * that fails ends the rewrite itself: the temporary file is removed and
 * nothing else is called. A caller whose own filling fails calls
 * zolrc_rewrite_abort. From zolrc_rewrite_begin to the end, the signals that
 * would end the program wait, and going past a file size limit fails a write
 * instead of ending the program; a library, whose process is its host's,
 * passes REWRITE_LEAVE_SIGNALS, and a program that calls it holds them
 * itself around the call (zolrc_rewrite_hold_signals).
 *
 * Each step returns NULL, or what failed as a phrase ("cannot sync the new
 * text"), with r.err its errno (0 for a refusal that has none).
 *
 * The names carry the project's prefix: linked from a static libzolrc_audio,
 * they share the host's namespace. */
#ifndef ZOLRC_REWRITE_H
#define ZOLRC_REWRITE_H

#include <limits.h>
#include <signal.h>
#include <stddef.h>
#include <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  REWRITE_REPLACE = 1,   /* an existing regular file is replaced (a link: the file it leads to) */
  REWRITE_NEW = 2,       /* a new file is made; with REPLACE too, an existing one is replaced */
  REWRITE_ANY_OWNER = 4, /* a replacement that cannot keep the owner or group goes on without */
  /* The signals are left as they are: the caller is a library in another
   * program's process (a JVM), whose signal mask and handlers are not its to
   * change, and where changing the mask of one thread would not hold the
   * others anyway. A size limit then ends the process, unless it ignores
   * or catches SIGXFSZ, as HotSpot does. */
  REWRITE_LEAVE_SIGNALS = 8,
};

/* The signals held, and what they were before. */
typedef struct {
  int holding;
  sigset_t saved_mask;
  struct sigaction saved_xfsz;
} RewriteSignals;

/* Holds every signal that would end the program (faults pass) and ignores
 * SIGXFSZ, so that a write past a size limit fails with EFBIG; the release
 * puts both back, and a signal that came meanwhile is taken then. For a
 * program around a call of a library that writes with REWRITE_LEAVE_SIGNALS.
 * Releasing what is not held does nothing. */
void zolrc_rewrite_hold_signals(RewriteSignals *s);
void zolrc_rewrite_release_signals(RewriteSignals *s);

typedef struct {
  char target[PATH_MAX]; /* the name written: the path, or the file its links lead to */
  char tmp[PATH_MAX];    /* the temporary file beside it, "" when there is none */
  struct stat before;    /* the target as zolrc_rewrite_find found it, when it exists */
  int exists;            /* an existing file is replaced; else a new one is made */
  unsigned flags;
  /* Set by the caller after zolrc_rewrite_find: the bytes it read from the target,
   * which the target must still hold when it is replaced. */
  const char *expect;
  size_t expect_len;
  int fd;     /* the temporary file, open for reading and writing; -1 when there is none */
  int err;    /* the errno of the failure, 0 for none */
  int stray;  /* the temporary file r.tmp could not be removed; stray_err says why */
  int stray_err;
  int done;   /* the target has its new bytes (the folder may not be synced: see the result) */
  int owner_lost, group_lost; /* with REWRITE_ANY_OWNER: the replacement has another owner, group */
  int links_broken;           /* the replaced file had other names: they keep the old bytes */
  int dir_fd;                 /* the folder, synced after the rename */
  RewriteSignals signals;     /* held from zolrc_rewrite_begin on, unless REWRITE_LEAVE_SIGNALS */
} Rewrite;

/* Finds what a write to `path` changes: with REWRITE_REPLACE the existing
 * file (through its links), whose state r.before keeps; with REWRITE_NEW a
 * name that does not exist yet. Nothing is changed. */
const char *zolrc_rewrite_find(Rewrite *r, const char *path, unsigned flags);

/* Makes the temporary file beside the target. */
const char *zolrc_rewrite_begin(Rewrite *r);

/* Writes all of the bytes to the temporary file, again after an interruption
 * or a short write. */
const char *zolrc_rewrite_write(Rewrite *r, const void *data, size_t len);

/* Gives the temporary file the owner, group and mode of the file it replaces
 * (a new file: the mode that the umask gives), flushes it, checks that the
 * target is still the file found, with the bytes expected, and renames it
 * over the target, or gives it the new name, which must still be free; then
 * syncs the folder. A failure to sync the folder is the one failure that
 * comes after the change: r.done is then set. */
const char *zolrc_rewrite_commit(Rewrite *r);

/* Removes the temporary file, if any, and lets the signals through. Safe to
 * call at any point after zolrc_rewrite_find, and again. */
void zolrc_rewrite_abort(Rewrite *r);

/* zolrc_rewrite_begin, zolrc_rewrite_write and zolrc_rewrite_commit. */
const char *zolrc_rewrite_text(Rewrite *r, const char *text, size_t len);

/* The whole reason for a message: "WHY: ERROR", and the temporary file left
 * behind, if any. */
const char *zolrc_rewrite_reason(const Rewrite *r, const char *why, char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
