/* What the commands of the zolrc program share. */
#ifndef ZOLRC_CLI_H
#define ZOLRC_CLI_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "rewrite.h"

/* Exit statuses beyond a command's own: a parse that succeeded but has no JSON
 * form, a usage error, output that could not be written (as in sysexits.h). */
enum { EXIT_NO_JSON = 6, EXIT_USAGE = 64, EXIT_WRITE = 74 };

/* The commands: each takes the arguments after its name and returns the exit status. */
int cmd_parse(int argc, char **argv);
int cmd_detect(int argc, char **argv);
int cmd_title(int argc, char **argv);
int cmd_check(int argc, char **argv);
int cmd_play(int argc, char **argv);
int cmd_fmt(int argc, char **argv);
int cmd_extract(int argc, char **argv);
int cmd_convert(int argc, char **argv);
int cmd_find(int argc, char **argv);
int cmd_embed(int argc, char **argv);

/* The help texts: the program's, and each command's (cli/help.c; the manual page is made from them). */
extern const char kHelp[], kParseHelp[], kDetectHelp[], kTitleHelp[], kCheckHelp[], kPlayHelp[], kFmtHelp[],
    kExtractHelp[], kConvertHelp[], kFindHelp[], kEmbedHelp[];

/* The help text of a command, or NULL for an unknown name. */
const char *command_help(const char *cmd);

/* "ZOLRC_OK", "ZOLRC_ERR_INVALID", ... for a status; "unknown status" otherwise. */
const char *status_name(int status);
enum { kStatusCount = 6 };

/* The arguments of a command, walked one at a time:
 *   Args a = args_start("parse", argc, argv);
 *   while (args_next(&a)) {
 *     if (a.operand) ...;                        an operand
 *     else if (arg_flag(&a, "--text")) ...;       an option without value
 *     else if (arg_value(&a, "--from")) a.value;  --from X or --from=X
 *     else return arg_unknown(&a);
 *   }
 *   if (a.failed) return EXIT_USAGE;
 * A malformed option (a value missing or not wanted) is reported once, ends
 * the walk and sets `failed`. */
typedef struct {
  const char *cmd;
  int argc;
  char **argv;
  int i;
  int options_ended, failed;
  const char *operand;      /* the current argument when it is an operand, else NULL */
  size_t name_len;          /* of the current option's name */
  const char *inline_value; /* what followed '=' */
  const char *value;        /* set by arg_value */
} Args;

Args args_start(const char *cmd, int argc, char **argv);
int args_next(Args *a);
int arg_flag(Args *a, const char *name);
int arg_value(Args *a, const char *name);
int arg_help(Args *a); /* --help or -h */
/* --encoding auto|NAME|none: *encoding is the name, or NULL for none. */
int arg_encoding(Args *a, const char **encoding);
/* --format auto or a name of the engine's table of formats: sets the format field of *flags. */
int arg_format(Args *a, uint32_t *flags);
/* ZOLRC_FORMAT_* by its name in the engine's table ("lrc", "ttml", ...), any case, or -1. */
int format_by_name(const char *name);
/* The name of a ZOLRC_FORMAT_* value ("lrc" for one that is no format), and
 * the same in capitals ("TTML", in a buffer of its own that the next call
 * replaces). */
const char *format_name(uint32_t format);
const char *format_label(uint32_t format);
/* `before`, then every format's name ("lrc, ttml or srt"; with `last`, that
 * after them), into out. */
void format_names(char *out, size_t size, const char *before, const char *last);
/* Reports the current option as unknown (unless already reported); returns EXIT_USAGE. */
int arg_unknown(Args *a);

/* One line on stderr with the hint to the command's help; returns EXIT_USAGE. */
int usage_error(const char *cmd, const char *what);

/* Reads a whole stream into a new buffer; NULL on failure. At most `limit`
 * bytes when limit > 0. */
char *read_stream(FILE *f, size_t limit, size_t *len);

/* A copy of s in which every byte that is not part of well-formed UTF-8 is
 * replaced by U+FFFD, so that any path can be written as JSON. NULL when
 * memory runs out. */
char *utf8_or_replacement(const char *s);

/* Parses FILE (a regular file), or standard input for "-": UTF-16 with a
 * byte-order mark and well-formed UTF-8 as they are, anything else from
 * `encoding` ("auto", a name, or NULL for the bytes as they are), with
 * ZOLRC_PARSE_* flags. Returns the status, after printing any failure on stderr;
 * *parsed tells whether the store holds this input's result (a file that
 * cannot be read or converted leaves none). */
int load_lyrics(const char *path, const char *encoding, uint32_t flags, int *parsed);

/* load_lyrics, where an audio file (told by its format's mark) is read
 * through the tag reader: its payload `payload`, or with -1 its best synced
 * one. g_loaded_audio tells whether the last file loaded was audio. */
int load_lyrics_payload(const char *path, const char *encoding, uint32_t flags, int payload, int *parsed);
extern int g_loaded_audio;
/* The format the last file loaded was read as (ZOLRC_FORMAT_LRC, _TTML or _SRT). */
extern uint32_t g_loaded_format;

/* The format that `flags` read the UTF-8 text in: its format field, or
 * with ZOLRC_FORMAT_AUTO the one the text is detected as, with the name it
 * was read from (NULL for none) where the content does not tell. */
uint32_t format_read(const char *text, size_t len, uint32_t flags, const char *name);

/* Whether the bytes start as an audio file does (ID3, FLAC, Ogg, MP4, RIFF
 * WAVE, AIFF, APE, WavPack, ASF, an MPEG frame). */
int is_audio(const char *data, size_t len);

/* "SYLT", "USLT", "Vorbis comment", "MP4 item" or "other" for a zolrc_audio_kind; "" for none. */
const char *payload_kind_name(int32_t kind);

/* A --payload number, or -1 for anything else. */
int parse_payload(const char *s);

/* Whether this program was built with the tag reader. */
int audio_available(void);


/* The kind of lenient reading a warning reports ("hours", "colon hundredths",
 * "offset blanks", "bracketed text"), or NULL for another warning. */
const char *lenient_kind(const char *warning);

/* Whether an --encoding asks for a guess: "auto", or "auto:" and a list, in
 * any case, as the engine reads it. */
int encoding_is_guess(const char *encoding);

/* The encoding the last parse converted from ("GB18030", "UTF-16LE"), or NULL. */
const char *converted_from(void);

/* The UTF-8 form of as much of the text as converts from `encoding`, in a
 * new buffer; NULL when iconv does not know the name or memory runs out. */
char *utf8_prefix(const char *encoding, const char *in, size_t len, size_t *out_len);

/* mm:ss.cc, or mm:ss.mmm when the time has milliseconds, with a sign for negative times. */
void format_time(char *out, size_t size, int32_t ms);

/* Whether s is well-formed UTF-8 throughout; utf8_valid_n over n bytes, NULs included. */
int utf8_valid(const char *s);
int utf8_valid_n(const char *s, size_t n);

/* Flushes and closes stdout. Returns `status`, or EXIT_WRITE with a message
 * on stderr when anything written to stdout was lost (a full disk, a closed
 * pipe). */
int finish_output(int status);

/* The bytes of a lyrics file, or of standard input for "-". */
typedef struct {
  char *data;
  size_t len;
  const char *why; /* what failed: "cannot open", "not a regular file", ... */
  const char *name; /* the path it was read from (borrowed), NULL for standard input */
} Input;

/* An audio file's payload (or, with -1, its best synced one) parsed into the
 * store, failures printed as load_lyrics prints them. */
int load_audio(const Input *in, const char *path, uint32_t flags, int payload, int *parsed);

/* Reads a regular file whole (anything else is refused, so a FIFO cannot
 * block). Returns 0, an errno value, or -1 for a refusal with no errno.
 * read_input_limited reads at most `limit` bytes. */
int read_input(const char *path, Input *in);
int read_input_limited(const char *path, size_t limit, Input *in);

/* "cannot open: No such file or directory", in buf. */
const char *input_error(const Input *in, int err, char *buf, size_t size);

void input_free(Input *in);

/* Whether the bytes open with a UTF-16 byte-order mark. */
int utf16_marked(const char *data, size_t len);

/* The encoding to parse the bytes in: "auto" for a UTF-16 mark, NULL for
 * well-formed UTF-8, else `requested` ("auto", a name, or NULL for the bytes
 * as they are). *unicode tells whether the bytes decided it. */
const char *input_encoding(const Input *in, const char *requested, int *unicode);

/* zolrc_parse_as_ex over the bytes, in the encoding input_encoding picks.
 * With ZOLRC_FORMAT_AUTO the format is told by the content, and by the
 * file's name where the content does not tell (zolrc_detect_format_named:
 * a .eslrc file of mostly line-timed lyrics is ESLRC). */
int parse_input(const Input *in, const char *requested, uint32_t flags);

/* After a parse of `in`, the UTF-8 text that was parsed (converted again
 * when the parse converted), without a byte-order mark; NULL when memory runs out. */
char *input_utf8(const Input *in, size_t *len);

/* What a rewrite would lose, each with its place (line 0: not known). */
typedef struct {
  size_t line, column;
  char *text;
} Loss;

typedef struct {
  Loss *items;
  size_t count, capacity;
  int incomplete; /* memory ran out: not all are listed */
} Losses;

/* Which losses to look for: the engine's warnings of defects, texts that no
 * line holds, NUL bytes and backslashes before what needs no escape; and,
 * as problems rather than losses, the lenient readings and the roles
 * warnings (a [bg:] kept as a tag). */
enum { LOSS_WARNINGS = 1, LOSS_DROPPED = 2, LOSS_BYTES = 4, LOSS_ALL = 7, LOSS_LENIENT = 8, LOSS_ROLES = 16 };

/* The losses of the current result, whose UTF-8 text is given, in file order. */
void losses_collect(Losses *l, const char *text, size_t len, uint32_t flags, unsigned kinds);
void losses_print(const Losses *l, FILE *to, const char *path, const char *prefix);
/* Adds one, at line 0 when its place is not known. */
void losses_add(Losses *l, size_t line, size_t column, const char *text);
void losses_free(Losses *l);

/* The tags and texts of LRC text as the engine's tokenizer groups them: each
 * tag (escapes resolved; `timed` when it is a time tag; `group` numbers the
 * groups of tags that share a text; its bytes from the '[' at `at` to `end`,
 * past the ']'), and each group's text. */
typedef struct {
  void (*tag)(void *ctx, const char *tag, size_t n, int timed, size_t group, size_t at, size_t end);
  void (*text)(void *ctx, const char *text, size_t n, int timed);
  void *ctx;
} ScanHooks;
void lrc_scan(const char *text, size_t len, int lenient, const ScanHooks *hooks);

/* What a rewrite of the file just parsed (bytes `in`, UTF-8 text `utf8`)
 * into `lrc` changes, as a list from "time form", "tag order", "blanks in
 * tags", "line ends", "byte-order mark", "encoding", "offset folded into
 * times", "merged lines"; "" when none of these. */
void describe_changes(const Input *in, const char *utf8, size_t len, const char *lrc, uint32_t flags, int merge,
                      char *out, size_t size);

/* The normal form `lrc` with every time t (lines and words, the offset
 * folded in) written as round(t * stretch) + shift, in a new buffer; NULL with
 * *why when a time would leave 0 .. INT32_MAX or memory runs out. */
char *retime(const char *lrc, double stretch, long long shift, const char **why);

/* A unified diff from old to new, as diff -u writes it, both named `name`.
 * 0 when memory runs out. */
int unified_diff(FILE *to, const char *name, const char *old, size_t old_len, const char *new_text, size_t new_len);

/* Whether s[0..n) is digits with at most one '.': strtod alone would also
 * take "nan", "inf", hex and exponents. */
int plain_decimal(const char *s, size_t n);

/* Seconds ("75.5", "75.5s"), milliseconds ("1500ms") or minutes and seconds
 * ("1:15.5") into ms; -1 if none of these. */
long long parse_time_ms(const char *s);

/* A signed time in any of those forms (-1.5, -250ms, +1:02.5), into ms. */
int parse_signed_ms(const char *s, long long *ms);

/* Writes text to OUT by the one write path (rewrite.h): a new file, or with
 * force the existing one replaced through its links, keeping its owner,
 * group and mode (any_owner: going on when the owner or group cannot be
 * kept). Failures and what was not kept are said on stderr; 0, or 1 when
 * it was not written. */
int write_output(const char *out, const char *text, int force, int any_owner);

/* Whether OUT already names something (a link to nothing too) and force is
 * not given, said on stderr as the write path says it: a command that writes
 * a new file asks first, so that it stops before any other report. The write
 * path still refuses a name that appears meanwhile. */
int output_taken(const char *out, int force);

/* The playback clock that play follows: its own, or mpv's over its JSON IPC. */
typedef struct {
  int fd, mpv;       /* the socket, -1 for the clock of its own; whether it follows mpv */
  int gone, known;   /* mpv closed the socket; mpv has said a position */
  int playing;
  double pos, at;    /* ms, and when (seconds of the monotonic clock) it was so */
  double speed;
  double duration;   /* ms of the song mpv plays, -1 when not known (and for the clock of its own) */
  char buf[8192];    /* a part of a line from mpv */
  size_t len;
} Clock;

void clock_start(Clock *c, double pos, double speed);
/* Connects to mpv's --input-ipc-server socket; 0 with *why when it cannot. */
int clock_follow_mpv(Clock *c, const char *socket_path, double speed, const char **why);
double clock_now(const Clock *c);
/* Waits up to timeout_ms for other_fd (-1 for none) or mpv, taking what mpv
 * says; 1 when other_fd can be read. */
int clock_wait(Clock *c, int other_fd, int timeout_ms);
void clock_seek(Clock *c, double ms);
void clock_set_playing(Clock *c, int playing);
void clock_set_speed(Clock *c, double speed);
void clock_close(Clock *c);

/* Writes `offset` as the file's [offset:N]: the value of its first offset tag
 * replaced, or a tag added before everything else, every other byte as it
 * was, by the one write path (rewrite.h). NULL, or what went wrong, with the
 * system's reason. UTF-8 files only. */
const char *write_offset(const char *path, long long offset);
/* Why write_offset would refuse the file as its bytes are now, or NULL. */
const char *offset_refusal(const char *path);

/* The lyrics files that go with a song, best first: the names of its folder
 * and of its Lyrics and lyrics folders (the folder part of its path as
 * given), ranked by zolrc_lyrics_rank without a language, ties in byte
 * order, regular files only (a link to one too); the rank's choice of the
 * first is zolrc_lyrics_find's. */
typedef struct {
  char **paths;       /* the song's folder part as given, then the name: "m/Lyrics/a.ttml" */
  const char **names; /* each relative to the song's folder, "Lyrics/a.ttml" (in paths) */
  size_t count;
} SongFiles;

/* 0, or the errno of the song's folder that cannot be listed or of a name
 * in it that cannot be looked at (ENOMEM when memory runs out), said as
 * "cannot look for its lyrics files: ..."; a missing or unreadable Lyrics
 * folder is none. The
 * listing of the last folder is kept for the songs after it:
 * song_files_forget drops it (a folder that changed, the end). */
int song_files(const char *song, SongFiles *out);
void song_files_free(SongFiles *f);
void song_files_forget(void);

/* "SYLT eng", or where the key does not say its kind, "LYRICS (Vorbis
 * comment)": payload k of the tag reader's list. */
void payload_label(int32_t k, char *out, size_t size);

/* zolrc_audio_best of the tag reader's list, -1 without the tag reader. */
int32_t song_best_payload(void);

/* Whether `path` is a song whose tags the tag reader reads and which hold
 * no synced lyrics: play then takes the best file that goes with it. The
 * reader's list is then the song's. */
int song_without_synced_tags(const char *path);

/* A file to work on, or an entry that could not be examined, kept as a
 * failure with the reason (err, an errno value) and `what` failed. */
typedef struct {
  char *path;
  int err;
  const char *what;
} Entry;

typedef struct {
  Entry *items;
  size_t count, capacity;
  size_t unreadable_dirs, lost; /* directories not read; entries lost for lack of memory */
  int audio;                    /* audio files below a directory are taken too (check) */
  int other_formats;            /* and .ttml and .srt files (check) */
} Walk;

/* Whether a file name ends as an audio file's does (.mp3, .flac, .ogg, .opus, .m4a, ...). */
int has_audio_extension(const char *name);

/* Adds `path` if it is no directory, else every .lrc file below it (and,
 * with `audio`, every audio file), in name order. */
void walk_path(Walk *w, const char *path);

/* The lines of the summary about what the walk missed, if anything. */
void walk_summary(const Walk *w);

void walk_free(Walk *w);

#endif
