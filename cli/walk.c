/* The files that check and fmt work on: each path named, and every .lrc
 * file below the directories named, in name order. */
#define _XOPEN_SOURCE 700
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "cli.h"
#include "zolrc.h"

static void add(Walk *w, const char *path, int err, const char *what) {
  if (w->count == w->capacity) {
    size_t cap = w->capacity ? w->capacity * 2 : 256;
    Entry *grown = realloc(w->items, cap * sizeof *grown);
    if (!grown) goto lost;
    w->items = grown;
    w->capacity = cap;
  }
  char *copy = strdup(path);
  if (!copy) goto lost;
  w->items[w->count++] = (Entry){copy, err, what};
  return;
lost:
  fprintf(stderr, "zolrc: %s: out of memory\n", path);
  w->lost++;
}

static int has_lrc_extension(const char *name) {
  size_t n = strlen(name);
  if (n < 4) return 0;
  const char *e = name + n - 4;
  return e[0] == '.' && (e[1] | 32) == 'l' && (e[2] | 32) == 'r' && (e[3] | 32) == 'c';
}

/* The files of the engine's other formats, which check reads too: every
 * extension of its table but the ones most files of that name are not
 * lyrics (.txt, .xml). */
static int has_other_format_extension(const char *name) {
  const char *dot = strrchr(name, '.');
  if (!dot || strcasecmp(dot, ".txt") == 0 || strcasecmp(dot, ".xml") == 0) return 0;
  return zolrc_format_of_name(name) >= 0;
}

int has_audio_extension(const char *name) {
  static const char *const kExtensions[] = {".mp3", ".flac", ".ogg", ".oga", ".opus", ".m4a", ".mp4",
                                            ".aac", ".wav", ".aif", ".aiff", ".ape", ".wv", ".wma"};
  const char *dot = strrchr(name, '.');
  for (size_t k = 0; dot && k < sizeof kExtensions / sizeof kExtensions[0]; k++)
    if (strcasecmp(dot, kExtensions[k]) == 0) return 1;
  return 0;
}

/* Symbolic links to directories are not followed, so a link loop cannot trap
 * the walk. An entry that cannot be examined (too long a path, a link to
 * nothing) is kept as a failure: it may be lyrics, or a directory of them. */
static void walk_dir(Walk *w, const char *dir) {
  struct dirent **names = NULL;
  int n = scandir(dir, &names, NULL, alphasort);
  if (n < 0) {
    fprintf(stderr, "zolrc: %s: cannot read directory: %s\n", dir, strerror(errno));
    w->unreadable_dirs++;
    return;
  }
  const size_t dir_len = strlen(dir);
  for (int i = 0; i < n; i++) {
    const char *name = names[i]->d_name;
    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
      size_t len = dir_len + strlen(name) + 2;
      char *path = malloc(len);
      struct stat st;
      if (!path) {
        fprintf(stderr, "zolrc: %s/%s: out of memory\n", dir, name);
        w->lost++;
      } else if (snprintf(path, len, "%s%s%s", dir, dir[dir_len - 1] == '/' ? "" : "/", name), lstat(path, &st) != 0) {
        add(w, path, errno, "cannot stat");
      } else if (S_ISDIR(st.st_mode)) {
        walk_dir(w, path);
      } else if (has_lrc_extension(name) || (w->audio && has_audio_extension(name)) ||
                 (w->other_formats && has_other_format_extension(name))) {
        if (stat(path, &st) != 0)
          add(w, path, errno, "broken link");
        else if (S_ISREG(st.st_mode))
          add(w, path, 0, NULL);
      }
      free(path);
    }
    free(names[i]);
  }
  free(names);
}

void walk_path(Walk *w, const char *path) {
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
    walk_dir(w, path);
  else
    add(w, path, 0, NULL); /* a file named is taken as it is; reading it says what is wrong */
}

void walk_summary(const Walk *w) {
  if (w->unreadable_dirs) printf("directories that could not be read: %zu\n", w->unreadable_dirs);
  if (w->lost) printf("entries lost for lack of memory: %zu\n", w->lost);
}

void walk_free(Walk *w) {
  for (size_t k = 0; k < w->count; k++) free(w->items[k].path);
  free(w->items);
  *w = (Walk){0};
}
