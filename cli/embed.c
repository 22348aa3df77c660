/* zolrc embed: lyrics written into songs' tags, by the tag writer
 * (zolrc_audio_embed), which never writes in place. The writer leaves the
 * signals to its caller; the program holds them around each song, as its
 * own write path does, so that Ctrl-C waits for the rename or the removal. */
#define _XOPEN_SOURCE 700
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

typedef struct {
  int plain, replace, dry_run;
  uint32_t flags; /* the same as ZOLRC_EMBED_* */
  const char *lang;
  size_t songs, written, has_lyrics, no_file, failed;
} Embed;

#ifdef ZOLRC_HAVE_AUDIO
/* What the song now holds, as read back: "SYLT eng (2 lines, 4 words), USLT
 * eng (2 lines)", "LYRICS (Vorbis comment, 2 lines, 4 words)". */
static void describe_written(char *out, size_t size) {
  size_t n = 0;
  out[0] = '\0';
  for (int32_t k = 0; k < zolrc_audio_count() && n < size; k++) {
    const int32_t kind = zolrc_audio_kind(k);
    const char *lang = zolrc_audio_lang(k);
    long lines = 0, words = 0;
    if (zolrc_audio_synced(k) && zolrc_audio_parse(k, 0) == ZOLRC_OK) {
      lines = zolrc_line_count();
      for (int32_t i = 0; i < lines; i++) words += zolrc_line_word_count(i);
    } else {
      for (const char *t = zolrc_audio_text(k); *t; t++) lines += *t == '\n';
    }
    char counts[64];
    int c = snprintf(counts, sizeof counts, "%ld line%s", lines, lines == 1 ? "" : "s");
    if (words) snprintf(counts + c, sizeof counts - (size_t)c, ", %ld word%s", words, words == 1 ? "" : "s");
    /* The key says SYLT and USLT; a comment or an item is named so. */
    const int says_kind = kind == ZOLRC_AUDIO_SYLT || kind == ZOLRC_AUDIO_USLT;
    n += (size_t)snprintf(out + n, size - n, "%s%s%s%s (%s%s%s)", k ? ", " : "", zolrc_audio_key(k), lang[0] ? " " : "",
                          lang, says_kind ? "" : payload_kind_name(kind), says_kind ? "" : ", ", counts);
  }
  zolrc_clear();
}

/* The tags' payloads, for a refusal: "SYLT eng, USLT eng". */
static void describe_tags(char *out, size_t size) {
  size_t n = 0;
  out[0] = '\0';
  for (int32_t k = 0; k < zolrc_audio_count() && n < size; k++) {
    char label[256];
    payload_label(k, label, sizeof label);
    n += (size_t)snprintf(out + n, size - n, "%s%s", k ? ", " : "", label);
  }
}

/* Writes the lyrics file `lyrics` into `song`: 0, 1 when it failed, 2 when
 * the song has lyrics (and no --replace). */
static int embed_one(Embed *e, const char *song, const char *lyrics) {
  Input in;
  const int err = read_input(lyrics, &in);
  if (err) {
    char why[256];
    fprintf(stderr, "zolrc: %s: not written: %s: %s\n", song, lyrics, input_error(&in, err, why, sizeof why));
    e->failed++;
    return 1;
  }
  /* The file's name tells its format where the content does not (a .eslrc
   * of mostly line-timed lyrics), as it does for every command that reads it. */
  uint32_t flags = e->flags;
  const int named = zolrc_detect_format_named(in.data, in.len, lyrics);
  if (named >= 0 && named != zolrc_detect_format(in.data, in.len)) flags |= (uint32_t)named;
  RewriteSignals held;
  zolrc_rewrite_hold_signals(&held);
  const int status = zolrc_audio_embed_ex(song, in.data, in.len, flags, e->lang, NULL);
  zolrc_rewrite_release_signals(&held);
  input_free(&in);
  const int dry = e->dry_run;
  if (status == ZOLRC_AUDIO_HAS_LYRICS) {
    char tags[1024];
    describe_tags(tags, sizeof tags);
    fprintf(stderr, "zolrc: %s: not written: it has lyrics (%s; --replace replaces them)\n", song, tags);
    e->has_lyrics++;
    return 2;
  }
  if (status != ZOLRC_OK) {
    fprintf(stderr, "zolrc: %s: not written: %s\n", song, zolrc_audio_error());
    e->failed++;
    return 1;
  }
  const uint32_t notes = zolrc_audio_embed_notes();
  char unsynced[512];
  snprintf(unsynced, sizeof unsynced, "%s", zolrc_audio_error());
  char what[2048];
  describe_written(what, sizeof what);
  printf("%s: %s from %s: %s", song, dry ? "would write" : "written", lyrics, what);
  if (notes & ZOLRC_EMBED_LINKS_BROKEN)
    printf(", hard link %s (its other names keep the old bytes)", dry ? "would break" : "broken");
  printf("\n");
  e->written++;
  if (notes & ZOLRC_EMBED_FOLDER_UNSYNCED) {
    /* The song has its lyrics, but not for sure on the disk: said, and a failure. */
    fflush(stdout);
    fprintf(stderr, "zolrc: %s: %s\n", song, unsynced);
    e->failed++;
    return 1;
  }
  return 0;
}

/* One song of a folder: written when a lyrics file goes with it and its
 * tags hold none (or --replace). */
static void embed_in_folder(Embed *e, const Entry *entry) {
  e->songs++;
  if (entry->err) {
    fprintf(stderr, "zolrc: %s: not written: %s: %s\n", entry->path, entry->what, strerror(entry->err));
    e->failed++;
    return;
  }
  if (zolrc_audio_open(entry->path) != ZOLRC_OK) {
    fprintf(stderr, "zolrc: %s: not written: %s\n", entry->path, zolrc_audio_error());
    e->failed++;
    return;
  }
  if (zolrc_audio_count() > 0 && !e->replace) {
    e->has_lyrics++;
    return;
  }
  SongFiles files;
  const int err = song_files(entry->path, &files);
  if (err) {
    fprintf(stderr, "zolrc: %s: not written: cannot look for its lyrics files: %s\n", entry->path, strerror(err));
    e->failed++;
    return;
  }
  if (files.count == 0)
    e->no_file++;
  else
    embed_one(e, entry->path, files.paths[0]);
  song_files_free(&files);
}
#endif

int cmd_embed(int argc, char **argv) {
  Embed e = {0};
  const char *song = NULL, *lyrics = NULL;
  Args a = args_start("embed", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (lyrics) return usage_error("embed", "embed takes a SONG and its LYRICS, or a FOLDER");
      if (song)
        lyrics = a.operand;
      else
        song = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kEmbedHelp, stdout), 0;
    } else if (arg_flag(&a, "--plain")) {
      e.plain = 1;
    } else if (arg_flag(&a, "--replace")) {
      e.replace = 1;
    } else if (arg_flag(&a, "--dry-run")) {
      e.dry_run = 1;
    } else if (arg_value(&a, "--lang")) {
      const char *v = a.value;
      const int letters = strlen(v) == 3 && strspn(v, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") == 3;
      if (!letters) return usage_error("embed", "--lang takes three letters (ISO 639-2: eng, deu, jpn)");
      e.lang = v;
    } else {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (!song) return usage_error("embed", "embed needs a SONG, or a FOLDER of songs");
  struct stat st;
  const int folder = stat(song, &st) == 0 && S_ISDIR(st.st_mode);
  if (folder && lyrics) return usage_error("embed", "a FOLDER takes no LYRICS: each song takes the file that goes with it");
#ifdef ZOLRC_HAVE_AUDIO
  e.flags = (e.plain ? ZOLRC_EMBED_PLAIN : 0u) | (e.replace ? ZOLRC_EMBED_REPLACE : 0u) |
            (e.dry_run ? ZOLRC_EMBED_DRY_RUN : 0u);
  if (!folder) {
    char *best = NULL;
    if (!lyrics) {
      SongFiles files;
      const int err = song_files(song, &files);
      if (err) {
        fprintf(stderr, "zolrc: %s: not written: cannot look for its lyrics files: %s\n", song, strerror(err));
        return 1;
      }
      if (files.count) best = strdup(files.paths[0]);
      song_files_free(&files);
      if (files.count && !best) return fprintf(stderr, "zolrc: %s: out of memory\n", song), 1;
      if (!best) {
        fprintf(stderr, "zolrc: %s: not written: no lyrics file goes with it (name one: zolrc embed SONG LYRICS)\n",
                song);
        return 1;
      }
      lyrics = best;
    }
    const int result = embed_one(&e, song, lyrics);
    free(best);
    song_files_forget();
    return result;
  }
  Walk w = {.audio = 1};
  walk_path(&w, song);
  for (size_t k = 0; k < w.count && !ferror(stdout); k++) {
    if (has_audio_extension(w.items[k].path)) embed_in_folder(&e, &w.items[k]);
  }
  song_files_forget();
  fflush(stdout);
  fprintf(stderr, "songs %zu, %s %zu, with lyrics %zu, without a lyrics file %zu, failed %zu\n", e.songs,
          e.dry_run ? "would write" : "written", e.written, e.has_lyrics, e.no_file, e.failed);
  if (w.unreadable_dirs) fprintf(stderr, "directories that could not be read: %zu\n", w.unreadable_dirs);
  if (w.lost) fprintf(stderr, "entries lost for lack of memory: %zu\n", w.lost);
  const int failed = e.failed || w.unreadable_dirs || w.lost;
  walk_free(&w);
  return failed ? 1 : 0;
#else
  (void)folder, (void)e;
  fprintf(stderr, "zolrc: %s: not written: this zolrc was built without the tag reader (TagLib)\n", song);
  return 1;
#endif
}
