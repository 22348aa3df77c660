/* zolrc check: every lyrics file and song below some paths, parsed and reported. */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE /* struct winsize and TIOCGWINSZ */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yyjson.h>

#include "cli.h"
#include "zolrc.h"
#ifdef ZOLRC_HAVE_AUDIO
#include "zolrc_audio.h"
#endif

enum { kMaxEncodings = 16 };

enum Show { SHOW_ALL, SHOW_FAILED, SHOW_SUMMARY };

typedef struct {
  int json;
  enum Show show;
  int strict_notes; /* --strict: a conversion is a problem, not a note */
  int songs_only;   /* --songs: the songs alone, each where its lyrics come from */
  const char *encoding;
  size_t files, ok, warned, failed;
  size_t by_status[kStatusCount];
  struct {
    char name[32];
    size_t files;
  } converted[kMaxEncodings]; /* the files read from each encoding, in order of first meeting */
  size_t encodings;
  uint32_t flags;
  /* files that needed each kind of lenient reading, in the order of kLenientKinds */
  size_t lenient[4];
  /* songs, by where their lyrics come from and whether those are synced; with
   * a lyrics file; whose lyrics run past their end */
  size_t songs, synced_tags, synced_files, unsynced, no_lyrics, unreadable_songs, with_files, late;
} CheckReport;

static const char *const kLenientKinds[] = {"hours", "colon hundredths", "offset blanks", "bracketed text"};

static void count_encoding(CheckReport *report, const char *name) {
  size_t k = 0;
  while (k < report->encodings && strcmp(report->converted[k].name, name) != 0) k++;
  if (k == report->encodings) {
    if (k == kMaxEncodings)
      k--; /* past that many, the last row gathers the rest */
    else
      report->encodings++;
    snprintf(report->converted[k].name, sizeof report->converted[k].name, "%s",
             k == kMaxEncodings - 1 ? "other" : name);
  }
  report->converted[k].files++;
}

static void add_problems(yyjson_mut_doc *doc, yyjson_mut_val *list, const Losses *problems, int32_t payload) {
  for (size_t i = 0; list && i < problems->count; i++) {
    yyjson_mut_val *d = yyjson_mut_arr_add_obj(doc, list);
    if (!d) continue;
    if (payload >= 0) yyjson_mut_obj_add_int(doc, d, "payload", payload);
    if (problems->items[i].line) yyjson_mut_obj_add_uint(doc, d, "line", problems->items[i].line);
    if (problems->items[i].column) yyjson_mut_obj_add_uint(doc, d, "column", problems->items[i].column);
    yyjson_mut_obj_add_strcpy(doc, d, "text", problems->items[i].text);
  }
  if (list && problems->incomplete) {
    yyjson_mut_val *d = yyjson_mut_arr_add_obj(doc, list);
    if (d && payload >= 0) yyjson_mut_obj_add_int(doc, d, "payload", payload);
    if (d) yyjson_mut_obj_add_str(doc, d, "text", "and more (out of memory to list them)");
  }
}

/* Adds a string that may not be UTF-8 (a tag's text as the tag reader gives it, a path). */
static void add_clean(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *key, const char *text) {
  char *clean = utf8_or_replacement(text);
  if (clean) yyjson_mut_obj_add_strcpy(doc, obj, key, clean);
  free(clean);
}

/* One JSON object for a file; `error` is the failure's text, or NULL;
 * `encoding` what it was converted from, or NULL. */
static void print_json_record(const char *path, int status, const char *error, const char *encoding,
                              const Losses *problems, const char *note) {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  char *clean_path = utf8_or_replacement(path);
  char *json = NULL;
  if (root && clean_path) {
    yyjson_mut_doc_set_root(doc, root);
    yyjson_mut_obj_add_strcpy(doc, root, "path", clean_path);
    yyjson_mut_obj_add_int(doc, root, "status", status);
    yyjson_mut_obj_add_str(doc, root, "status_name", status_name(status));
    if (error && error[0]) {
      char *clean_error = utf8_or_replacement(error);
      if (clean_error) yyjson_mut_obj_add_strcpy(doc, root, "error", clean_error);
      free(clean_error);
    }
    if (encoding) yyjson_mut_obj_add_strcpy(doc, root, "encoding", encoding);
    yyjson_mut_obj_add_int(doc, root, "line_count", zolrc_line_count());
    yyjson_mut_val *warnings = yyjson_mut_obj_add_arr(doc, root, "warnings");
    for (int32_t i = 0; warnings && i < zolrc_warning_count(); i++) {
      char *w = utf8_or_replacement(zolrc_warning(i));
      if (w) yyjson_mut_arr_add_strcpy(doc, warnings, w);
      free(w);
    }
    add_problems(doc, yyjson_mut_obj_add_arr(doc, root, "problems"), problems, -1);
    if (note && note[0]) yyjson_mut_obj_add_strcpy(doc, root, "note", note);
    json = yyjson_mut_write(doc, 0, NULL);
  }
  if (json)
    puts(json);
  else
    fprintf(stderr, "zolrc: %s: out of memory\n", path);
  free(json);
  free(clean_path);
  yyjson_mut_doc_free(doc);
}

/* The progress bar on stderr, when that is a terminal. It is drawn within the
 * terminal's width, so it never wraps, and erased before any line is printed,
 * so no line is glued to it. */
typedef struct {
  int on;
  size_t shown; /* columns the bar now takes, 0 when it is not on screen */
  size_t done, total;
} Progress;

static void progress_erase(Progress *p) {
  if (!p->shown) return;
  fprintf(stderr, "\r%*s\r", (int)p->shown, "");
  p->shown = 0;
}

static void progress_draw(Progress *p) {
  if (!p->on) return;
  struct winsize ws;
  const int cols = ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
  /* The last column stays free: filling it makes a terminal wrap the cursor. */
  const size_t room = (size_t)cols - 1;
  char count[64], line[128];
  const size_t count_len = (size_t)snprintf(count, sizeof count, "%zu/%zu files", p->done, p->total);
  size_t bar = room > count_len + 3 ? room - count_len - 3 : 0;
  if (bar > 30) bar = 30;
  size_t len = 0;
  if (bar >= 5) {
    const size_t filled = p->total ? p->done * bar / p->total : bar;
    line[len++] = '[';
    for (size_t i = 0; i < bar; i++) line[len++] = i < filled ? '#' : '.';
    line[len++] = ']';
    line[len++] = ' ';
  }
  progress_erase(p);
  if (len + count_len > room) return; /* too narrow for even the count */
  memcpy(line + len, count, count_len + 1);
  len += count_len;
  fprintf(stderr, "%s", line);
  p->shown = len;
}

static void count_result(CheckReport *report, int status, size_t problems) {
  report->files++;
  if (status >= 0 && status < kStatusCount) report->by_status[status]++;
  if (status != ZOLRC_OK)
    report->failed++;
  else if (problems > 0)
    report->warned++;
  else
    report->ok++;
}

/* The problems of UTF-8 text just parsed: every warning that is a defect
 * (by its place in the text), every text no line holds. */
static void text_problems(const char *text, size_t len, uint32_t flags, const char *name, Losses *problems) {
  /* Other formats have no LRC tags to look at: their problems are the warnings. */
  const unsigned kinds = format_read(text, len, flags, name) == ZOLRC_FORMAT_LRC
                             ? LOSS_WARNINGS | LOSS_DROPPED | LOSS_LENIENT | LOSS_ROLES
                             : LOSS_WARNINGS;
  losses_collect(problems, text, len, flags, kinds);
}

/* The problems of the file just parsed, and its notes: what it was
 * converted from, or that its bytes are shown as they are. */
static void gather(const Input *in, const CheckReport *report, Losses *problems, char *note, size_t note_size) {
  size_t len = 0;
  char *text = input_utf8(in, &len);
  if (text)
    text_problems(text, len, report->flags, in->name, problems);
  else
    problems->incomplete = 1;
  free(text);
  const char *from = converted_from();
  int unicode;
  input_encoding(in, report->encoding, &unicode);
  note[0] = '\0';
  if (from)
    snprintf(note, note_size, "converted from %s to UTF-8", from);
  else if (!unicode && !report->encoding)
    snprintf(note, note_size, "not UTF-8; its text is shown as bytes");
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    if (strncmp(zolrc_warning(i), "encoding: no encoding fits", 26) == 0) losses_add(problems, 0, 0, zolrc_warning(i));
  }
  /* Read strictly, a conversion is a problem too: the file is not in the encoding players expect. */
  if (report->strict_notes && note[0]) {
    losses_add(problems, 0, 0, note);
    note[0] = '\0';
  }
}

static size_t problem_count(const Losses *l) { return l->count + (l->incomplete != 0); }

/* ---- songs ---------------------------------------------------------------
 * A song is read through its tags, never as text. What check finds of one is
 * gathered first into a Song, from which both the text report and the JSON
 * record are made, so that the two say the same. */

/* A synced payload, parsed as a lyrics file is and with the same problems,
 * placed in the payload's own text. */
typedef struct {
  int32_t index;
  int status;
  char *error; /* the parse's error text, when it failed */
  Losses problems;
} SongLyrics;

/* Where a song's lyrics come from, as a player takes them: its tags' synced
 * lyrics, else the best lyrics file that goes with it, else its tags'
 * unsynced text. */
enum Source { SOURCE_NONE, SOURCE_TAGS, SOURCE_FILE };

typedef struct {
  const char *path;
  int status;         /* of reading the tags: ZOLRC_OK, or why they could not be read */
  char error[256];
  SongFiles files;    /* the lyrics files that go with it, best first */
  int files_err;      /* its folder could not be listed: the errno */
  int32_t payloads;   /* the tag reader's list; its keys and texts are valid until the next song is read */
  int synced;         /* some payload is synced */
  SongLyrics *lyrics; /* the synced payloads */
  int32_t lyrics_count;
  int32_t duration;   /* ms, -1 when unknown */
  enum Source source;
  int source_synced;
  int file_status;    /* of the file it comes from, read as a lyrics file */
  int file_plain;     /* that file is plain text: unsynced lyrics, not a failed file */
  char file_error[256];
  int32_t last_start; /* of the lyrics it comes from, compared with the duration; -1 without */
} Song;

static const char *song_lyrics_kind(const Song *s) {
  return s->status != ZOLRC_OK ? "unreadable" : s->synced ? "synced" : s->payloads ? "unsynced" : "none";
}

/* The lyrics' last line starts after the song's end: lyrics of another version of it. */
static int song_late(const Song *s) { return s->duration > 0 && s->last_start > s->duration; }

/* The lyrics file a player would take does not read: no lyrics come from it. */
static int song_source_broken(const Song *s) {
  return s->source == SOURCE_FILE && s->file_status != ZOLRC_OK && !s->file_plain;
}

static size_t song_problems(const Song *s) {
  size_t n = (size_t)song_late(s) + (size_t)song_source_broken(s);
  for (int32_t k = 0; k < s->lyrics_count; k++)
    n += problem_count(&s->lyrics[k].problems) + (s->lyrics[k].status != ZOLRC_OK);
  return n;
}

static void song_free(Song *s) {
  song_files_free(&s->files);
  for (int32_t k = 0; k < s->lyrics_count; k++) {
    free(s->lyrics[k].error);
    losses_free(&s->lyrics[k].problems);
  }
  free(s->lyrics);
  s->lyrics = NULL;
  s->lyrics_count = 0;
}

#ifdef ZOLRC_HAVE_AUDIO
/* The start of the last line of the lyrics in the store, or -1 without lines. */
static int32_t last_start(void) {
  int32_t last = -1;
  for (int32_t i = 0; i < zolrc_line_count(); i++)
    if (zolrc_line_start_ms(i) > last) last = zolrc_line_start_ms(i);
  return last;
}
#endif

/* Reads what check reports of a song: `in` its bytes, or NULL with `reason`
 * when they could not be read (status `status`). */
static void song_read(Song *s, const char *path, const Input *in, int status, const char *reason,
                      const CheckReport *report) {
  *s = (Song){.path = path, .status = status, .duration = -1, .last_start = -1};
  if (strcmp(path, "-") != 0) s->files_err = song_files(path, &s->files);
  if (!in) {
    snprintf(s->error, sizeof s->error, "%s", reason);
    return;
  }
#ifdef ZOLRC_HAVE_AUDIO
  s->status = zolrc_audio_open_bytes(in->data, in->len);
  if (s->status != ZOLRC_OK) {
    snprintf(s->error, sizeof s->error, "%s", zolrc_audio_error());
    return;
  }
  s->duration = zolrc_audio_duration_ms();
  s->payloads = zolrc_audio_count();
  for (int32_t k = 0; k < s->payloads; k++) s->synced |= zolrc_audio_synced(k) != 0;
  s->lyrics = s->synced ? calloc((size_t)s->payloads, sizeof *s->lyrics) : NULL;
  if (s->synced && !s->lyrics) {
    s->status = ZOLRC_ERR_NOMEM;
    snprintf(s->error, sizeof s->error, "out of memory");
    return;
  }
  for (int32_t k = 0; s->lyrics && k < s->payloads; k++) {
    if (!zolrc_audio_synced(k)) continue;
    SongLyrics *l = &s->lyrics[s->lyrics_count++];
    l->index = k;
    l->status = zolrc_audio_parse(k, report->flags);
    if (l->status != ZOLRC_OK) {
      l->error = strdup(zolrc_last_error());
      if (!l->error) l->problems.incomplete = 1;
    }
    const char *text = zolrc_audio_text(k);
    if (zolrc_audio_kind(k) == ZOLRC_AUDIO_SYLT) /* no text of its own to place its warnings in */
      losses_collect(&l->problems, text, strlen(text), report->flags, LOSS_WARNINGS);
    else
      text_problems(text, strlen(text), report->flags, NULL, &l->problems);
  }
  if (s->synced) {
    s->source = SOURCE_TAGS;
    s->source_synced = 1;
    if (zolrc_audio_parse_best(report->flags) == ZOLRC_OK) s->last_start = last_start();
  } else if (s->files.count) {
    /* Read as check reads a lyrics file; one that does not parse holds no
     * timed lines, and its own report (where it is walked) says why. */
    s->source = SOURCE_FILE;
    Input side;
    const int err = read_input(s->files.paths[0], &side);
    if (err) {
      s->file_status = err == ENOMEM ? ZOLRC_ERR_NOMEM : ZOLRC_ERR_IO;
      input_error(&side, err, s->file_error, sizeof s->file_error);
    } else {
      s->file_status = parse_input(&side, report->encoding, report->flags);
      snprintf(s->file_error, sizeof s->file_error, "%s", zolrc_last_error());
      input_free(&side);
    }
    s->source_synced = s->file_status == ZOLRC_OK;
    /* A .txt of words without time tags is lyrics all the same, unsynced;
     * any other file that does not parse holds none. */
    const char *dot = strrchr(s->files.names[0], '.');
    s->file_plain = s->file_status == ZOLRC_ERR_INVALID && dot && strcasecmp(dot, ".txt") == 0;
    if (s->source_synced) s->last_start = last_start();
  } else if (s->payloads) {
    s->source = SOURCE_TAGS;
  }
#else
  (void)report;
  s->status = ZOLRC_ERR_INVALID;
  snprintf(s->error, sizeof s->error, "an audio file, and this zolrc was built without the tag reader (TagLib)");
#endif
}

static void count_song(CheckReport *report, const Song *s) {
  count_result(report, s->status, song_problems(s));
  report->songs++;
  if (s->status != ZOLRC_OK)
    report->unreadable_songs++;
  else if (s->source_synced && s->source == SOURCE_TAGS)
    report->synced_tags++;
  else if (s->source_synced)
    report->synced_files++;
  else if (s->source != SOURCE_NONE && !song_source_broken(s))
    report->unsynced++;
  else
    report->no_lyrics++;
  report->with_files += s->files.count > 0;
  report->late += (size_t)song_late(s);
}

#ifdef ZOLRC_HAVE_AUDIO
/* "[payload 1, USLT eng]": which of the song's payloads a problem is in, as extract --payload numbers them. */
static void payload_name(char *out, size_t size, int32_t k) {
  const char *lang = zolrc_audio_lang(k);
  snprintf(out, size, "[payload %d, %s%s%s]", (int)k, zolrc_audio_key(k), lang[0] ? " " : "", lang);
}
#endif

/* "; lyrics file a.lrc; source: a.lrc (synced)": the files that go with
 * the song, best first, and where its lyrics come from. */
static void print_files_and_source(const Song *s) {
  if (s->files_err) {
    printf("; cannot look for its lyrics files: %s", strerror(s->files_err));
  } else if (s->files.count == 0) {
    printf("; no lyrics file");
  } else {
    printf("; lyrics file%s", s->files.count > 1 ? "s" : "");
    for (size_t k = 0; k < s->files.count; k++) printf("%s %s", k ? "," : "", s->files.names[k]);
  }
  if (s->source == SOURCE_NONE) {
    printf("; source: none\n");
    return;
  }
  printf("; source: %s", s->source == SOURCE_TAGS ? "tags" : s->files.names[0]);
  if (s->source == SOURCE_TAGS || s->source_synced || s->file_plain)
    printf(" (%s)\n", s->source_synced ? "synced" : "unsynced");
  else
    printf(" (does not read: %s: %s)\n", status_name(s->file_status), s->file_error);
}

/* The song's line: what its tags hold, its lyrics files and where its lyrics
 * come from; then, unless only the songs are shown, the problems of each
 * synced payload; then lyrics that run past its end. */
static void song_print(const Song *s, int songs_only) {
  if (s->status != ZOLRC_OK) {
    printf("%s: audio: %s (%s)\n", s->path, status_name(s->status), s->error);
    return;
  }
  printf("%s: audio: %s", s->path, s->synced ? "synced lyrics" : s->payloads ? "unsynced lyrics" : "no lyrics");
#ifdef ZOLRC_HAVE_AUDIO
  for (int32_t k = 0; k < s->payloads; k++) {
    const char *lang = zolrc_audio_lang(k);
    printf("%s%s%s%s", k ? ", " : " (", zolrc_audio_key(k), lang[0] ? " " : "", lang);
  }
  printf("%s", s->payloads ? ")" : "");
  print_files_and_source(s);
  for (int32_t k = 0; k < s->lyrics_count && !songs_only; k++) {
    const SongLyrics *l = &s->lyrics[k];
    const size_t count = problem_count(&l->problems);
    if (l->status == ZOLRC_OK && count == 0) continue;
    char payload[96], name[PATH_MAX + sizeof payload]; /* the song was read, so its path fits */
    payload_name(payload, sizeof payload, l->index);
    snprintf(name, sizeof name, "%s %s", s->path, payload);
    printf("%s: %s", name, status_name(l->status));
    if (l->status != ZOLRC_OK) printf(" (%s)", l->error ? l->error : "");
    if (count) printf(", %zu problem%s", count, count == 1 ? "" : "s");
    printf("\n");
    losses_print(&l->problems, stdout, name, "  ");
  }
#else
  (void)songs_only;
  print_files_and_source(s);
#endif
  if (song_late(s)) {
    char at[24], end[24];
    format_time(at, sizeof at, s->last_start);
    format_time(end, sizeof end, s->duration);
    printf("%s: warning: the lyrics' last line starts at %s, after the song's end at %s (lyrics of another version?)\n",
           s->path, at, end);
  }
}

/* One JSON object for a song, with what the text report says of it: the
 * payloads, the sidecar, the problems of each synced payload (with its
 * number), and lyrics that run past the song's end. */
static void song_print_json(const Song *s) {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  char *json = NULL;
  if (root) {
    yyjson_mut_doc_set_root(doc, root);
    add_clean(doc, root, "path", s->path);
    yyjson_mut_obj_add_int(doc, root, "status", s->status);
    yyjson_mut_obj_add_str(doc, root, "status_name", status_name(s->status));
    if (s->status != ZOLRC_OK) add_clean(doc, root, "error", s->error);
    yyjson_mut_val *song = yyjson_mut_obj_add_obj(doc, root, "song");
    if (song) {
      yyjson_mut_obj_add_str(doc, song, "lyrics", song_lyrics_kind(s));
      yyjson_mut_val *list = yyjson_mut_obj_add_arr(doc, song, "payloads");
#ifdef ZOLRC_HAVE_AUDIO
      for (int32_t k = 0; list && k < s->payloads; k++) {
        yyjson_mut_val *p = yyjson_mut_arr_add_obj(doc, list);
        if (!p) continue;
        yyjson_mut_obj_add_int(doc, p, "payload", k);
        yyjson_mut_obj_add_str(doc, p, "kind", payload_kind_name(zolrc_audio_kind(k)));
        add_clean(doc, p, "key", zolrc_audio_key(k));
        add_clean(doc, p, "lang", zolrc_audio_lang(k));
        add_clean(doc, p, "desc", zolrc_audio_desc(k));
        yyjson_mut_obj_add_bool(doc, p, "synced", zolrc_audio_synced(k) != 0);
        for (int32_t m = 0; m < s->lyrics_count; m++) {
          if (s->lyrics[m].index != k) continue;
          yyjson_mut_obj_add_int(doc, p, "status", s->lyrics[m].status);
          yyjson_mut_obj_add_str(doc, p, "status_name", status_name(s->lyrics[m].status));
          if (s->lyrics[m].error) add_clean(doc, p, "error", s->lyrics[m].error);
        }
      }
#else
      (void)list;
#endif
      yyjson_mut_obj_add_bool(doc, song, "sidecar", s->files.count > 0);
      yyjson_mut_val *files = yyjson_mut_obj_add_arr(doc, song, "files");
      for (size_t k = 0; files && k < s->files.count; k++) {
        char *clean = utf8_or_replacement(s->files.names[k]);
        if (clean) yyjson_mut_arr_add_strcpy(doc, files, clean);
        free(clean);
      }
      if (s->files_err) yyjson_mut_obj_add_strcpy(doc, song, "files_error", strerror(s->files_err));
      yyjson_mut_val *source = s->status == ZOLRC_OK ? yyjson_mut_obj_add_obj(doc, song, "source") : NULL;
      if (source) {
        yyjson_mut_obj_add_str(doc, source, "from", s->source == SOURCE_TAGS ? "tags" : s->source == SOURCE_FILE ? "file" : "none");
        if (s->source == SOURCE_FILE) add_clean(doc, source, "file", s->files.names[0]);
        yyjson_mut_obj_add_bool(doc, source, "synced", s->source_synced != 0);
        if (s->source == SOURCE_FILE && !s->source_synced) {
          yyjson_mut_obj_add_int(doc, source, "status", s->file_status);
          add_clean(doc, source, "error", s->file_error);
        }
      }
      if (s->duration >= 0) yyjson_mut_obj_add_int(doc, song, "duration_ms", s->duration);
      if (s->last_start >= 0) yyjson_mut_obj_add_int(doc, song, "last_line_ms", s->last_start);
      yyjson_mut_obj_add_bool(doc, song, "past_end", song_late(s) != 0);
    }
    yyjson_mut_val *problems = yyjson_mut_obj_add_arr(doc, root, "problems");
    for (int32_t k = 0; k < s->lyrics_count; k++) {
      const SongLyrics *l = &s->lyrics[k];
      if (problems && l->status != ZOLRC_OK) {
        char what[320];
        snprintf(what, sizeof what, "%s (%s)", status_name(l->status), l->error ? l->error : "");
        yyjson_mut_val *d = yyjson_mut_arr_add_obj(doc, problems);
        if (d) yyjson_mut_obj_add_int(doc, d, "payload", l->index);
        if (d) add_clean(doc, d, "text", what);
      }
      add_problems(doc, problems, &l->problems, l->index);
    }
    if (problems && song_late(s)) {
      char at[24], end[24], what[160];
      format_time(at, sizeof at, s->last_start);
      format_time(end, sizeof end, s->duration);
      snprintf(what, sizeof what,
               "the lyrics' last line starts at %s, after the song's end at %s (lyrics of another version?)", at, end);
      yyjson_mut_val *d = yyjson_mut_arr_add_obj(doc, problems);
      if (d) yyjson_mut_obj_add_strcpy(doc, d, "text", what);
    }
    json = yyjson_mut_write(doc, 0, NULL);
  }
  if (json)
    puts(json);
  else
    fprintf(stderr, "zolrc: %s: out of memory\n", s->path);
  free(json);
  yyjson_mut_doc_free(doc);
}

/* A song: read through its tags, counted, reported. `in` is NULL when its
 * bytes could not be read, with the reason. */
static void check_song(const char *path, const Input *in, int status, const char *reason, CheckReport *report,
                       Progress *progress) {
  Song s;
  song_read(&s, path, in, status, reason, report);
  count_song(report, &s);
  const int shown = report->json || report->show == SHOW_ALL || (report->show == SHOW_FAILED && s.status != ZOLRC_OK);
  if (shown) {
    progress_erase(progress);
    if (report->json)
      song_print_json(&s);
    else
      song_print(&s, report->songs_only);
  }
  song_free(&s);
}

static void check_entry(const Entry *e, CheckReport *report, Progress *progress) {
  zolrc_clear(); /* a file that cannot be read must not show the previous file's result */
  char reason[256] = "", note[96] = "";
  int status;
  Losses problems = {0};
  /* A name that says audio is a song whatever its bytes are: read through
   * its tags, or a failure with the reason, never text. */
  const int named_audio = has_audio_extension(e->path);
  if (e->err) {
    snprintf(reason, sizeof reason, "%s: %s", e->what, strerror(e->err));
    status = ZOLRC_ERR_IO;
    if (named_audio) {
      check_song(e->path, NULL, status, reason, report, progress);
      return;
    }
    if (report->songs_only) return;
  } else {
    Input in;
    const int err = read_input(e->path, &in);
    if (err) {
      input_error(&in, err, reason, sizeof reason);
      status = err == ENOMEM ? ZOLRC_ERR_NOMEM : ZOLRC_ERR_IO;
      if (named_audio) {
        check_song(e->path, NULL, status, reason, report, progress);
        return;
      }
      if (report->songs_only) return;
    } else {
      if (named_audio || is_audio(in.data, in.len)) {
        check_song(e->path, &in, ZOLRC_OK, NULL, report, progress);
        input_free(&in);
        return;
      }
      if (report->songs_only) { /* a lyrics file: --songs shows the songs alone */
        input_free(&in);
        return;
      }
      status = parse_input(&in, report->encoding, report->flags);
      snprintf(reason, sizeof reason, "%s", zolrc_last_error());
      gather(&in, report, &problems, note, sizeof note);
      input_free(&in);
    }
  }
  const char *from = e->err ? NULL : converted_from();
  if (from) count_encoding(report, from);
  int kinds[4] = {0};
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    const char *kind = lenient_kind(zolrc_warning(i));
    for (int k = 0; kind && k < 4; k++) kinds[k] |= strcmp(kind, kLenientKinds[k]) == 0;
  }
  for (int k = 0; k < 4; k++) report->lenient[k] += (size_t)kinds[k];
  const size_t count = problem_count(&problems);
  count_result(report, status, count);
  if (report->json) {
    progress_erase(progress);
    print_json_record(e->path, status, reason, from, &problems, note);
    losses_free(&problems);
    return;
  }
  const int shown = report->show == SHOW_ALL ? status != ZOLRC_OK || count > 0 || note[0]
                    : report->show == SHOW_FAILED ? status != ZOLRC_OK
                                                  : 0;
  if (!shown) {
    losses_free(&problems);
    return;
  }
  progress_erase(progress);
  if (status != ZOLRC_OK || count > 0) {
    printf("%s: %s", e->path, status_name(status));
    if (status != ZOLRC_OK) printf(" (%s)", reason);
    if (count) printf(", %zu problem%s", count, count == 1 ? "" : "s");
    printf("\n");
    losses_print(&problems, stdout, e->path, "  ");
  }
  if (note[0] && report->show == SHOW_ALL) printf("%s: note: %s\n", e->path, note);
  losses_free(&problems);
}

/* The songs by where their lyrics come from, those with lyrics files, and
 * those whose lyrics run past their end. */
static void songs_summary(const CheckReport *r) {
  if (!r->songs) return;
  printf("songs %zu: synced lyrics %zu (tags %zu, files %zu), unsynced %zu, none %zu, unreadable %zu; with lyrics "
         "files %zu; lyrics past the song's end %zu\n",
         r->songs, r->synced_tags + r->synced_files, r->synced_tags, r->synced_files, r->unsynced, r->no_lyrics,
         r->unreadable_songs, r->with_files, r->late);
}

int cmd_check(int argc, char **argv) {
  CheckReport report = {0};
  report.encoding = "auto";
  report.flags = ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES | ZOLRC_FORMAT_AUTO;
  Walk files = {0};
  int paths = 0;
  /* Options first, all of them: a bad one must stop the command before any walk. */
  Args a = args_start("check", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      paths++;
    } else if (arg_help(&a)) {
      return fputs(kCheckHelp, stdout), 0;
    } else if (arg_flag(&a, "--strict")) {
      report.flags &= ~(uint32_t)ZOLRC_PARSE_LENIENT;
      report.strict_notes = 1;
    } else if (arg_flag(&a, "--no-roles")) {
      report.flags &= ~(uint32_t)ZOLRC_PARSE_ROLES;
    } else if (arg_format(&a, &report.flags)) {
      continue;
    } else if (arg_flag(&a, "--quiet") || arg_flag(&a, "-q")) {
      report.show = SHOW_FAILED;
    } else if (arg_flag(&a, "--summary")) {
      report.show = SHOW_SUMMARY;
    } else if (arg_flag(&a, "--json")) {
      report.json = 1;
    } else if (arg_flag(&a, "--songs")) {
      report.songs_only = 1;
    } else if (!arg_encoding(&a, &report.encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (paths == 0) return usage_error("check", "check needs at least one PATH");
  files.audio = audio_available();
  files.other_formats = 1;
  a = args_start("check", argc, argv);
  while (args_next(&a)) {
    if (a.operand) walk_path(&files, a.operand);
    else if (arg_value(&a, "--encoding") || arg_value(&a, "--format")) continue; /* past its value */
  }

  Progress progress = {isatty(STDERR_FILENO), 0, 0, files.count};
  size_t i = 0;
  /* A failed write to stdout ends the walk: nothing more could be reported. */
  for (; i < files.count && !ferror(stdout); i++) {
    check_entry(&files.items[i], &report, &progress);
    progress.done = i + 1;
    if (progress.shown == 0 || i % 64 == 63) progress_draw(&progress);
  }
  progress_erase(&progress);
  zolrc_clear();
  song_files_forget();

  if (!report.json && !report.songs_only) {
    printf("files %zu, ok %zu, with warnings %zu, failed %zu", report.files, report.ok, report.warned, report.failed);
    const char *sep = " (";
    for (int s = 1; s < kStatusCount; s++) {
      if (!report.by_status[s]) continue;
      printf("%s%s %zu", sep, status_name(s), report.by_status[s]);
      sep = ", ";
    }
    printf("%s\n", sep[0] == ',' ? ")" : "");
    const char *sep_l = "lenient readings:";
    for (int k = 0; k < 4; k++) {
      if (!report.lenient[k]) continue;
      printf("%s %s %zu", sep_l, kLenientKinds[k], report.lenient[k]);
      sep_l = ",";
    }
    if (sep_l[0] == ',') printf("\n");
    songs_summary(&report);
    if (report.encodings) {
      printf("converted to UTF-8:");
      for (size_t k = 0; k < report.encodings; k++)
        printf("%s %s %zu", k ? "," : "", report.converted[k].name, report.converted[k].files);
      printf("\n");
    }
  }
  if (!report.json && report.songs_only) songs_summary(&report);
  if (!report.json) walk_summary(&files);
  const int failed = report.failed || files.unreadable_dirs || files.lost;
  walk_free(&files);
  return failed ? 1 : 0;
}
