/* A song's lyrics, wherever they are: the files that go with it, ranked by
 * the engine (zolrc_lyrics_rank) over the program's own listing of the
 * song's folder and its Lyrics folders, and what its tags hold. find, check,
 * play and embed take their songs' lyrics from here. */
#define _XOPEN_SOURCE 700
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "cli.h"
#include "zolrc.h"
#ifdef ZOLRC_HAVE_AUDIO
#include "zolrc_audio.h"
#endif

/* The lyrics files of one folder: its names, then those of its Lyrics and
 * lyrics folders after "Lyrics/" and "lyrics/", in byte order, so that
 * names the ranking finds equal come in an order that does not hang on the
 * file system's (as zolrc_lyrics_find has it). Kept for the next song: a
 * walk meets the songs of a folder one after another, and each would list
 * the folder again. */
static struct {
  char *dir; /* the song's folder part as given ("" for none); NULL when nothing is kept */
  char **names;
  size_t count;
  int err;
} g_listing;

static void listing_free(void) {
  for (size_t k = 0; k < g_listing.count; k++) free(g_listing.names[k]);
  free(g_listing.names);
  free(g_listing.dir);
  memset(&g_listing, 0, sizeof g_listing);
}

static int by_bytes(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

/* Adds the names of folder `dir` that are lyrics by their extension, after
 * `prefix`; the rest (songs, covers) could never go with a song. 0, or the
 * errno of the failure. */
static int list_into(const char *dir, const char *prefix, size_t *cap) {
  DIR *d = opendir(dir);
  if (!d) return errno ? errno : EIO;
  int err = 0;
  for (;;) {
    errno = 0;
    const struct dirent *e = readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    if (zolrc_format_of_name(e->d_name) < 0) continue;
    if (g_listing.count == *cap) {
      const size_t grown_cap = *cap ? *cap * 2 : 64;
      char **grown = realloc(g_listing.names, grown_cap * sizeof *grown);
      if (!grown) {
        err = ENOMEM;
        break;
      }
      g_listing.names = grown;
      *cap = grown_cap;
    }
    const size_t p = strlen(prefix), n = strlen(e->d_name);
    char *name = malloc(p + n + 1);
    if (!name) {
      err = ENOMEM;
      break;
    }
    memcpy(name, prefix, p);
    memcpy(name + p, e->d_name, n + 1);
    g_listing.names[g_listing.count++] = name;
  }
  closedir(d);
  return err;
}

/* Lists the folder whose part of a path is `dir` (with its '/', or ""),
 * unless it is the one kept. */
static int list_folder(const char *dir) {
  if (g_listing.dir && strcmp(g_listing.dir, dir) == 0) return g_listing.err;
  listing_free();
  g_listing.dir = strdup(dir);
  if (!g_listing.dir) return ENOMEM; /* nothing kept: the next song tries again */
  const size_t n = strlen(dir);
  char *path = malloc(n + sizeof "lyrics");
  if (!path) {
    listing_free();
    return ENOMEM;
  }
  size_t cap = 0;
  snprintf(path, n + sizeof "lyrics", "%s", n ? dir : ".");
  int err = list_into(path, "", &cap);
  /* A Lyrics folder may be missing or unreadable: only the song's own folder
   * decides whether its files can be found. */
  for (int k = 0; k < 2 && !err; k++) {
    snprintf(path, n + sizeof "lyrics", "%s%s", dir, k ? "lyrics" : "Lyrics");
    const int sub = list_into(path, k ? "lyrics/" : "Lyrics/", &cap);
    if (sub == ENOMEM) err = ENOMEM;
  }
  free(path);
  if (err == ENOMEM) { /* not kept: the next song tries again */
    listing_free();
    return err;
  }
  if (!err && g_listing.count > 1) qsort(g_listing.names, g_listing.count, sizeof *g_listing.names, by_bytes);
  return g_listing.err = err;
}

int song_files(const char *song, SongFiles *out) {
  *out = (SongFiles){0};
  const char *slash = strrchr(song, '/');
  const size_t dir_n = slash ? (size_t)(slash - song + 1) : 0;
  char *dir = strndup(song, dir_n);
  if (!dir) return ENOMEM;
  int err = list_folder(dir);
  free(dir);
  if (err || g_listing.count == 0) return err; /* (ranking nothing would be a NULL listing) */
  if (g_listing.count > INT32_MAX) return EOVERFLOW;
  int32_t *order = malloc((g_listing.count ? g_listing.count : 1) * sizeof *order);
  out->paths = malloc((g_listing.count ? g_listing.count : 1) * sizeof *out->paths);
  out->names = malloc((g_listing.count ? g_listing.count : 1) * sizeof *out->names);
  if (!order || !out->paths || !out->names) {
    free(order);
    song_files_free(out);
    return ENOMEM;
  }
  const int32_t found = zolrc_lyrics_rank(song + dir_n, (const char *const *)g_listing.names, (int32_t)g_listing.count,
                                          order, NULL);
  for (int32_t i = 0; i < found; i++) {
    const char *name = g_listing.names[order[i]];
    if (strcmp(name, song + dir_n) == 0) continue; /* a lyrics file named as a song is not its own lyrics */
    const size_t n = strlen(name);
    char *path = malloc(dir_n + n + 1);
    if (!path) {
      err = ENOMEM;
      break;
    }
    memcpy(path, song, dir_n);
    memcpy(path + dir_n, name, n + 1);
    /* A folder or a link to nothing that happens to be named so is passed
     * over; a name that cannot be looked at fails the search, which could
     * not tell what goes with the song. */
    struct stat st;
    const int looked = stat(path, &st) == 0;
    if (!looked && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
      err = errno;
      free(path);
      break;
    }
    if (!looked || !S_ISREG(st.st_mode)) {
      free(path);
      continue;
    }
    out->paths[out->count] = path;
    out->names[out->count++] = path + dir_n;
  }
  free(order);
  if (err) song_files_free(out);
  return err;
}

void song_files_free(SongFiles *f) {
  for (size_t k = 0; k < f->count; k++) free(f->paths[k]);
  free(f->paths);
  free(f->names);
  *f = (SongFiles){0};
}

void song_files_forget(void) { listing_free(); }

void payload_label(int32_t k, char *out, size_t size) {
#ifdef ZOLRC_HAVE_AUDIO
  const char *lang = zolrc_audio_lang(k), *key = zolrc_audio_key(k);
  const int32_t kind = zolrc_audio_kind(k);
  const int says_kind = kind == ZOLRC_AUDIO_SYLT || kind == ZOLRC_AUDIO_USLT;
  char *clean = key ? utf8_or_replacement(key) : NULL;
  snprintf(out, size, "%s%s%s%s%s%s", clean ? clean : "?", lang && lang[0] ? " " : "", lang ? lang : "",
           says_kind ? "" : " (", says_kind ? "" : payload_kind_name(kind), says_kind ? "" : ")");
  free(clean);
#else
  snprintf(out, size, "payload %d", (int)k);
#endif
}

int32_t song_best_payload(void) {
#ifdef ZOLRC_HAVE_AUDIO
  return zolrc_audio_best();
#else
  return -1;
#endif
}

int song_without_synced_tags(const char *path) {
#ifdef ZOLRC_HAVE_AUDIO
  Input in;
  if (strcmp(path, "-") == 0 || read_input(path, &in) != 0) return 0;
  const int song = is_audio(in.data, in.len) && zolrc_audio_open_bytes(in.data, in.len) == ZOLRC_OK;
  input_free(&in);
  return song && zolrc_audio_best() < 0;
#else
  (void)path;
  return 0;
#endif
}
