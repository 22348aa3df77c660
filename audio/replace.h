// Replacing a song without ever losing it, in steps: find the file (through
// its links), make a temporary file beside it, let the caller fill and check
// it, then commit (flushed, the old file's mode and owner, renamed over it
// when the old file did not change meanwhile) or abort (removed).
//
// The program's own rewrite path is meant to serve here too, once it takes
// steps; until then this is the writer's, kept to what the embed needs.
#ifndef ZOLRC_AUDIO_REPLACE_H
#define ZOLRC_AUDIO_REPLACE_H

#include <limits.h>
#include <sys/stat.h>

namespace zolrc_audio {

struct Replacement {
  char target[PATH_MAX];  // the file replaced: the path, or the file its links lead to
  char tmp[PATH_MAX];     // the temporary file beside it, "" when there is none
  struct stat before;     // the target when it was found
  int fd = -1;            // the temporary file, open for reading and writing
  int err = 0;            // the errno of the last failure, 0 for a refusal without one
  bool links_broken = false;    // the target had other names, which keep the old bytes
  bool folder_unsynced = false;  // renamed, but the folder could not be flushed
};

// Each step returns null, or what failed ("cannot make a file beside it"),
// with r.err its errno. A failed step has removed what it made.

// Finds the regular file at `path` (its links followed) and notes its state.
const char *replacement_find(Replacement &r, const char *path);
// Makes the temporary file beside the target, empty, as r.tmp and r.fd.
const char *replacement_begin(Replacement &r);
// Gives the temporary file the target's owner, group and mode, flushes it,
// checks that the target is the file found and unchanged (its size, times,
// inode), and renames it over the target; then flushes the folder. Only a
// failure to flush the folder comes after the change: it sets
// r.folder_unsynced and is no failure.
const char *replacement_commit(Replacement &r);
// Removes the temporary file, if any. Safe after any step, and again.
void replacement_abort(Replacement &r);

}  // namespace zolrc_audio

#endif
