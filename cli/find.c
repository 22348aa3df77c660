/* zolrc find: each song's lyrics in the order a player takes them. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <yyjson.h>

#include "cli.h"
#include "zolrc.h"
#ifdef ZOLRC_HAVE_AUDIO
#include "zolrc_audio.h"
#endif

/* What a song's tags hold, read into the tag reader's list: 0, or the
 * status of the failure with its reason in `why`. */
static int read_tags(const char *path, char *why, size_t size) {
  /* Emptied first, so the caller can print the reason even when nothing fills it. */
  why[0] = '\0';
#ifdef ZOLRC_HAVE_AUDIO
  Input in;
  const int err = read_input(path, &in);
  if (err) {
    input_error(&in, err, why, size);
    /* Memory running out keeps its own status. The other read errors, including the -1 read_input
       gives for something that is not a regular file, become ZOLRC_ERR_IO. */
    return err == ENOMEM ? ZOLRC_ERR_NOMEM : ZOLRC_ERR_IO;
  }
  const int status = zolrc_audio_open_bytes(in.data, in.len);
  input_free(&in);
  if (status != ZOLRC_OK) snprintf(why, size, "%s", zolrc_audio_error());
  return status;
#else
  (void)path;
  /* In such a build each song gets this status, so find_song returns 0 even when lyrics files lie
     beside the song, though they are still listed. */
  snprintf(why, size, "this zolrc was built without the tag reader (TagLib)");
  return ZOLRC_ERR_INVALID;
#endif
}

/* The order a player takes the tags' payloads in: the synced ones, word-timed
 * first, each group in the order of the tag (as zolrc_audio_parse_best picks
 * the first); then the files; then the unsynced ones. *synced is how many
 * of `order` come before the files. */
static int32_t tags_order(int32_t *order, int32_t *synced, int32_t *word_timed) {
  int32_t n = 0;
  *synced = 0;
#ifdef ZOLRC_HAVE_AUDIO
  const int32_t count = zolrc_audio_count();
  for (int32_t k = 0; k < count; k++) {
    word_timed[k] = 0;
    if (!zolrc_audio_synced(k)) continue;
    /* Each parse replaces the result that the zolrc_line calls read, so a payload's words must be
       counted before the next one is parsed. A synced payload that does not parse keeps 0 and
       falls into the second group. */
    if (zolrc_audio_parse(k, 0) == ZOLRC_OK) {
      for (int32_t i = 0; i < zolrc_line_count() && !word_timed[k]; i++) word_timed[k] = zolrc_line_word_count(i) > 0;
    }
  }
  /* Three passes over the same list keep the tag's order within each group. If payload 0 is
     unsynced, 1 synced by line and 2 synced by word, order becomes 2, 1, 0 and *synced is 2. */
  for (int pass = 0; pass < 3; pass++) {
    for (int32_t k = 0; k < count; k++) {
      const int s = zolrc_audio_synced(k) != 0;
      if ((pass == 0 && s && word_timed[k]) || (pass == 1 && s && !word_timed[k]) || (pass == 2 && !s)) order[n++] = k;
    }
    if (pass == 1) *synced = n;
  }
  /* Drops the last payload's parse result. The tag reader's list is still needed: the printing
     reads kinds, keys and languages from it. */
  zolrc_clear();
#else
  (void)order, (void)word_timed;
#endif
  return n;
}

/* Failures are lines of the report and do not end it: a song with unreadable tags still shows its
   files. The files are printed between order[0..synced) and order[synced..tags), which gives the
   player's order. */
static void print_text(const char *path, int status, const char *why, int32_t tags, const int32_t *order,
                       int32_t synced, const int32_t *word_timed, const SongFiles *files, int files_err) {
  printf("%s\n", path);
  if (status != ZOLRC_OK) printf("  tags: %s (%s)\n", status_name(status), why);
  if (files_err) printf("  file: cannot look for its lyrics files: %s\n", strerror(files_err));
#ifdef ZOLRC_HAVE_AUDIO
  char label[256];
  for (int32_t i = 0; i < synced; i++) {
    payload_label(order[i], label, sizeof label);
    /* word_timed is indexed by payload number, not by position in order, hence the double lookup. */
    printf("  tags: payload %d, %s, synced%s\n", (int)order[i], label, word_timed[order[i]] ? ", word-timed" : "");
  }
#else
  (void)order, (void)word_timed, (void)synced;
#endif
  for (size_t k = 0; k < files->count; k++) printf("  file: %s\n", files->paths[k]);
#ifdef ZOLRC_HAVE_AUDIO
  for (int32_t i = synced; i < tags; i++) {
    payload_label(order[i], label, sizeof label);
    printf("  tags: payload %d, %s, unsynced\n", (int)order[i], label);
  }
#endif
  /* Said only when both searches succeeded and found nothing; a failed one has already printed its
     own line. */
  if (tags == 0 && files->count == 0 && status == ZOLRC_OK && !files_err) printf("  none\n");
}

/* Tags and paths may hold bytes that are not UTF-8, which yyjson refuses to write by default, so
   text goes through utf8_or_replacement first. yyjson copies the string, so clean can be freed
   here. When clean is NULL the key is left out. */
static void add_clean(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *key, const char *text) {
  char *clean = utf8_or_replacement(text);
  if (clean) yyjson_mut_obj_add_strcpy(doc, obj, key, clean);
  free(clean);
}

#ifdef ZOLRC_HAVE_AUDIO
/* yyjson_mut_obj_add_str keeps only the pointer, which suits constant strings; the tag's own
   strings go through add_clean and are copied. */
static void add_payload(yyjson_mut_doc *doc, yyjson_mut_val *list, int32_t k, int word_timed) {
  yyjson_mut_val *p = yyjson_mut_arr_add_obj(doc, list);
  if (!p) return;
  yyjson_mut_obj_add_str(doc, p, "from", "tags");
  yyjson_mut_obj_add_int(doc, p, "payload", k);
  yyjson_mut_obj_add_str(doc, p, "kind", payload_kind_name(zolrc_audio_kind(k)));
  add_clean(doc, p, "key", zolrc_audio_key(k));
  add_clean(doc, p, "lang", zolrc_audio_lang(k));
  add_clean(doc, p, "desc", zolrc_audio_desc(k));
  yyjson_mut_obj_add_bool(doc, p, "synced", zolrc_audio_synced(k) != 0);
  yyjson_mut_obj_add_bool(doc, p, "word_timed", word_timed != 0);
}
#endif

/* One JSON object: the song, the reading of its tags, its lyrics in order. */
static int print_json(const char *path, int status, const char *why, int32_t tags, const int32_t *order, int32_t synced,
                      const int32_t *word_timed, const SongFiles *files, int files_err) {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  char *json = NULL;
  if (root) {
    yyjson_mut_doc_set_root(doc, root);
    add_clean(doc, root, "song", path);
    yyjson_mut_obj_add_int(doc, root, "status", status);
    yyjson_mut_obj_add_str(doc, root, "status_name", status_name(status));
    if (status != ZOLRC_OK) add_clean(doc, root, "error", why);
    /* Copied, because a later strerror call may overwrite the buffer. */
    if (files_err) yyjson_mut_obj_add_strcpy(doc, root, "files_error", strerror(files_err));
    yyjson_mut_val *list = yyjson_mut_obj_add_arr(doc, root, "lyrics");
#ifdef ZOLRC_HAVE_AUDIO
    for (int32_t i = 0; list && i < synced; i++) add_payload(doc, list, order[i], word_timed[order[i]]);
#else
    (void)order, (void)synced, (void)word_timed, (void)tags;
#endif
    for (size_t k = 0; list && k < files->count; k++) {
      yyjson_mut_val *f = yyjson_mut_arr_add_obj(doc, list);
      if (!f) continue;
      yyjson_mut_obj_add_str(doc, f, "from", "file");
      add_clean(doc, f, "path", files->paths[k]);
      add_clean(doc, f, "name", files->names[k]);
      /* zolrc_format_of_name can be negative, which the cast turns into a large number. Whenever
         zolrc_format_name gives NULL, the format is written as lrc. */
      const char *format = zolrc_format_name((uint32_t)zolrc_format_of_name(files->names[k]));
      yyjson_mut_obj_add_str(doc, f, "format", format ? format : "lrc");
    }
#ifdef ZOLRC_HAVE_AUDIO
    /* Unsynced payloads are never parsed by tags_order, so their word_timed is 0. */
    for (int32_t i = synced; list && i < tags; i++) add_payload(doc, list, order[i], 0);
#endif
    /* Without flags yyjson writes compact JSON, and puts adds the newline: several songs give one
       object per line. The document was made with the default allocator, so the string is released
       with free. */
    json = yyjson_mut_write(doc, 0, NULL);
  }
  if (json) puts(json);
  free(json);
  yyjson_mut_doc_free(doc);
  return json != NULL;
}

/* One song: 1 when it has some lyrics and all could be looked at. */
static int find_song(const char *path, int json) {
  struct stat st;
  /* Only a folder is turned away here. When stat fails, read_tags meets the path again and its
     reason lands in the report. */
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
    fprintf(stderr, "zolrc: %s: a folder: find takes songs (check SONGS_FOLDER reports each)\n", path);
    return 0;
  }
  char why[512];
  const int status = read_tags(path, why, sizeof why);
#ifdef ZOLRC_HAVE_AUDIO
  const int32_t count = status == ZOLRC_OK ? zolrc_audio_count() : 0;
#else
  const int32_t count = 0;
#endif
  /* One element more than needed, because malloc(0) may return NULL, which would pass for memory
     running out in a song without payloads. */
  int32_t *order = malloc(((size_t)count + 1) * sizeof *order);
  int32_t *word_timed = malloc(((size_t)count + 1) * sizeof *word_timed);
  SongFiles files = {0};
  /* A failed allocation above and ENOMEM from song_files share one exit. Any other error is
     carried into the report, so the tags are still shown. */
  const int files_err = order && word_timed ? song_files(path, &files) : ENOMEM;
  if (files_err == ENOMEM) {
    fprintf(stderr, "zolrc: %s: out of memory\n", path);
    free(order);
    free(word_timed);
    return 0;
  }
  int32_t synced = 0;
  /* Must run before either printer, which depend on order, synced and word_timed being filled. */
  const int32_t tags = tags_order(order, &synced, word_timed);
  int printed = 1;
  if (json)
    printed = print_json(path, status, why, tags, order, synced, word_timed, &files, files_err);
  else
    print_text(path, status, why, tags, order, synced, word_timed, &files, files_err);
  if (!printed) fprintf(stderr, "zolrc: %s: out of memory\n", path);
  /* Stricter than having printed something: a song whose tags failed counts as not found even if a
     lyrics file was listed. */
  const int found = printed && status == ZOLRC_OK && !files_err && (tags > 0 || files.count > 0);
  song_files_free(&files);
  free(order);
  free(word_timed);
  return found;
}

/* Walks the arguments twice. The first pass checks options and counts songs, so a bad option stops
   the command before any report, and --json applies to songs named before it too. The second pass
   handles the songs. */
int cmd_find(int argc, char **argv) {
  int json = 0, songs = 0;
  Args a = args_start("find", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      songs++;
    } else if (arg_help(&a)) {
      return fputs(kFindHelp, stdout), 0;
    } else if (arg_flag(&a, "--json")) {
      json = 1;
    } else {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (songs == 0) return usage_error("find", "find needs at least one SONG");
  int all = 1;
  a = args_start("find", argc, argv);
  /* Stops once stdout has failed, as further reports could not be delivered. */
  while (args_next(&a) && !ferror(stdout)) {
    /* The &= still calls find_song after an earlier song gave 0, so one song without lyrics does
       not hide the rest; it only makes the exit status 1. */
    if (a.operand) all &= find_song(a.operand, json);
  }
  song_files_forget();
  return all ? 0 : 1;
}
