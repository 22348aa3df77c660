/*
 * zolrc: a small lyrics engine for synchronized lyrics in the LRC format.
 *
 * The library keeps one result in process-wide storage. A parse replaces it;
 * the query functions read it; every string the library hands out is borrowed:
 * the host never frees or writes it, and each stays valid until the call named
 * in its documentation below.
 *
 * Threads: calls must be serialised, one at a time, with the exceptions of
 * zolrc_detect, zolrc_guess_encoding, zolrc_lyrics_rank and
 * zolrc_lyrics_rank_by, which read nothing but their arguments (and the
 * calls on the table of formats, which say so).
 *
 * Text is expected to be UTF-8 but is checked nowhere except by
 * zolrc_result_json, which returns NULL for text that is not well-formed.
 * Times are signed 32-bit milliseconds.
 */
#ifndef ZOLRC_H
#define ZOLRC_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(ZOLRC_BUILDING)
#define ZOLRC_API __declspec(dllexport)
#else
#define ZOLRC_API
#endif
#else
#define ZOLRC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ZOLRC_NOEXCEPT noexcept
extern "C" {
#else
#define ZOLRC_NOEXCEPT
#endif

/*
 * Status codes. Returned by the parse functions and zolrc_tag_parse_title;
 * only zolrc_parse also records its status for zolrc_result_json. The values
 * never change; new codes are added at the end.
 */
enum zolrc_status {
  ZOLRC_OK = 0,          /* the call did its work (a parse found a timed line) */
  ZOLRC_ERR_INVALID = 1, /* no timed line, metadata or offset; or a failed UTF-16 conversion */
  ZOLRC_ERR_EMPTY = 2,   /* input of length 0, or metadata/offset but no timed line */
  ZOLRC_ERR_NULL = 3,    /* a null text, path or title */
  ZOLRC_ERR_IO = 4,      /* a file that cannot be opened, measured or read */
  ZOLRC_ERR_NOMEM = 5    /* an allocation failed */
};

/* ---- Parsing --------------------------------------------------------- */

/*
 * Parses `len` bytes of LRC text at `text` (need not be NUL-terminated; a
 * UTF-8 byte-order mark is skipped) into the result store.
 *
 * Clears the whole store first, title results and JSON text included, so
 * every pointer handed out earlier becomes invalid, even when `text` is NULL.
 * Returns a zolrc_status: ZOLRC_OK when at least one timed line was found;
 * ZOLRC_ERR_NULL ("null text"), ZOLRC_ERR_EMPTY ("empty input", or "LRC has
 * metadata but no lyric lines"), ZOLRC_ERR_INVALID ("Invalid or empty LRC
 * text. Can't find any lyrics.") or ZOLRC_ERR_NOMEM ("out of memory")
 * otherwise, with that text in zolrc_last_error. Defects in the text never
 * fail the parse; they are reported through zolrc_warning. The bytes are only
 * read, and nothing refers to them after the call returns. Since the store is
 * cleared first, `text` must not be a string the library handed out (a line
 * text, the JSON text): copy it before parsing it.
 *
 * Memory: a parse keeps its working memory (a copy of the text, the line
 * table, the table of tags: about twice the input for ordinary LRC) for the
 * next parse, so that song after song costs no fresh pages. The next parse
 * reuses what fits and gives back what is more than twice its own need (up
 * to 64 KiB of each always stays); zolrc_clear gives back all of it.
 */
ZOLRC_API int zolrc_parse(const char *text, size_t len) ZOLRC_NOEXCEPT;

/* Flags of the _ex parses; other bits are reserved and ignored. */
#define ZOLRC_PARSE_LENIENT 1u /* the lenient reading below */
#define ZOLRC_PARSE_ROLES 2u   /* voices, background lines, translations: see "Roles" below */
/* The format field of the flags: what the bytes are read as. */
#define ZOLRC_FORMAT_LRC 0u          /* LRC, as zolrc_parse reads it (the default) */
#define ZOLRC_FORMAT_TTML (1u << 8)  /* Timed Text: see "TTML" below */
#define ZOLRC_FORMAT_SRT (2u << 8)   /* SubRip subtitles: see "SRT" below */
#define ZOLRC_FORMAT_YRC (3u << 8)   /* NetEase's word-timed lyrics: see "Word-timed dialects" below */
#define ZOLRC_FORMAT_QRC (4u << 8)   /* QQ Music's, decrypted */
#define ZOLRC_FORMAT_KRC (5u << 8)   /* Kugou's, decrypted */
#define ZOLRC_FORMAT_LYS (6u << 8)   /* Lyricify Syllable */
#define ZOLRC_FORMAT_LYL (7u << 8)   /* Lyricify Lines */
#define ZOLRC_FORMAT_ESLRC (8u << 8) /* ESLyric's bracket form of word times */
#define ZOLRC_FORMAT_AUTO (15u << 8) /* by zolrc_detect_format, LRC when it finds none */
#define ZOLRC_FORMAT_MASK (15u << 8) /* the field; its values 9 to 14 are reserved and read as LRC */

/*
 * zolrc_parse with flags. 0: exactly zolrc_parse. ZOLRC_PARSE_LENIENT reads
 * the defects players meet as their writers meant them, each reported with a
 * warning of the category "lenient:"; everything else is as zolrc_parse has it:
 * 1. A tag of digits ':' digits ':' digits, perhaps followed by '.' and
 *    digits, is a time tag: with a fraction, hours:minutes:seconds
 *    ([1:02:03.45]); without one, minutes:seconds:hundredths when the last
 *    field has exactly two digits ([00:05:64], also [0:00:01]: 10 ms), else
 *    hours:minutes:seconds. The same rounding and cap as other times. The
 *    first tag read in each of the three ways gives one warning
 *    ("lenient: [00:05:64] read as minutes:seconds:hundredths").
 * 2. Spaces and tabs around an offset value are ignored ([offset: -3000]),
 *    with one warning per parse.
 * 3. Spaces and tabs around ti, ar, al and by values are removed, before the
 *    first tag's value is compared with later ones. No warning.
 * 4. A tag that is neither a time tag (these forms included) nor a key:value
 *    tag (letters, ':', anything), standing after a time tag on the same line,
 *    stays in the text as written, brackets included, escapes resolved:
 *    "[00:10.00] [Drum Solo]" is one line " [Drum Solo]", and
 *    "[00:10.00][Chorus] la la" one line "[Chorus] la la". One warning per
 *    parse. A tag with no time tag before it on its line is dropped as ever.
 */
ZOLRC_API int zolrc_parse_ex(const char *text, size_t len, uint32_t flags) ZOLRC_NOEXCEPT;

/*
 * Reads the file at the NUL-terminated `path` and parses it like zolrc_parse.
 * A file that starts with the UTF-16 byte-order mark FE FF or FF FE is
 * converted to UTF-8 first, and the warning "encoding: converted UTF-16BE BOM
 * to UTF-8" (or LE) is then the last warning.
 *
 * `path` is read before anything changes, so it may be any string the library
 * handed out, zolrc_last_error() included.
 *
 * Returns the parse's status, or a failure of its own, which replaces only
 * the error text and leaves the previous result whole: ZOLRC_ERR_NULL ("null
 * path"), ZOLRC_ERR_IO ("cannot open PATH", "seek failed", "tell failed",
 * "read failed"), ZOLRC_ERR_NOMEM ("oom") or ZOLRC_ERR_INVALID ("iconv
 * UTF-16LE failed" / "iconv UTF-16BE failed").
 */
ZOLRC_API int zolrc_parse_file(const char *path) ZOLRC_NOEXCEPT;

/* ---- Legacy encodings --------------------------------------------------
 * Lyrics written by older tools are often in GB18030/GBK, Big5, Shift-JIS,
 * EUC-KR or Windows-1252. These calls guess and convert, only when asked:
 * zolrc_parse and zolrc_parse_file never do.
 */

/*
 * The encoding `len` bytes at `text` are most likely in: "UTF-8" when they
 * are well-formed UTF-8 after an optional UTF-8 byte-order mark (valid UTF-8
 * is never guessed as anything else); "UTF-16LE" or "UTF-16BE" for those
 * byte-order marks; otherwise a legacy encoding, by a name that iconv and
 * Java's Charset both know ("GB18030", "BIG5", "SHIFT_JIS", "EUC-KR",
 * "WINDOWS-1252", ...). A guess is taken only when the whole text converts
 * from it: first what the build's detector (uchardet) proposes, then the
 * fallbacks GB18030, BIG5, SHIFT_JIS, EUC-KR, WINDOWS-1252 in that order.
 * NULL for a NULL text, or when nothing fits. The name is a constant string.
 * Reads nothing but its arguments and keeps no state: safe at any time, from
 * any thread, also while another call into the library runs. Where iconv
 * converts no legacy encoding (Android), only the Unicode answers come.
 */
ZOLRC_API const char *zolrc_guess_encoding(const char *text, size_t len) ZOLRC_NOEXCEPT;

/*
 * zolrc_parse of the text converted from `encoding`:
 * - NULL or "": exactly zolrc_parse.
 * - A name iconv knows: the text is converted to UTF-8 and parsed; the
 *   warning "encoding: converted NAME to UTF-8" comes last. Bytes that are not
 *   in the encoding ("cannot convert from NAME: bytes not in it at pos N") and
 *   names that iconv does not know ("unknown encoding 'NAME'") give
 *   ZOLRC_ERR_INVALID and replace only the error text: the previous result
 *   stays whole, as for a failed UTF-16 conversion.
 * - "auto", or "auto:NAME,NAME,..." with a host's own fallbacks in place of
 *   the built-in ones: a UTF-16 byte-order mark is converted as the file
 *   loader does; well-formed UTF-8 is parsed as it is, with a result identical
 *   to zolrc_parse; anything else is converted from the guessed encoding
 *   (zolrc_guess_encoding's rule). When nothing fits, the bytes are parsed as
 *   they are, with the warning "encoding: no encoding fits; the bytes were
 *   parsed as they are".
 * A NULL text is zolrc_parse(NULL, len).
 */
ZOLRC_API int zolrc_parse_as(const char *text, size_t len, const char *encoding) ZOLRC_NOEXCEPT;

/*
 * zolrc_parse_file with the bytes read treated as zolrc_parse_as treats
 * them: NULL or "" is exactly zolrc_parse_file; the loader's own failures
 * ("cannot open PATH", ...) are as there.
 */
ZOLRC_API int zolrc_parse_file_as(const char *path, const char *encoding) ZOLRC_NOEXCEPT;

/*
 * zolrc_parse_as and zolrc_parse_file_as with the flags of zolrc_parse_ex
 * (ZOLRC_PARSE_LENIENT, ZOLRC_PARSE_ROLES). With flags 0 they are those calls; with a NULL or ""
 * encoding, zolrc_parse_ex and zolrc_parse_file read leniently.
 */
ZOLRC_API int zolrc_parse_as_ex(const char *text, size_t len, const char *encoding, uint32_t flags) ZOLRC_NOEXCEPT;
ZOLRC_API int zolrc_parse_file_ex(const char *path, const char *encoding, uint32_t flags) ZOLRC_NOEXCEPT;

/*
 * Parses the body of an ID3v2.3/v2.4 SYLT frame (synchronised lyrics; an
 * ID3v2.2 SLT frame's body is laid out the same) into the store, as the
 * word-timed LRC text it stands for. The body: text encoding (1 byte: 0
 * ISO-8859-1, 1 UTF-16 with a byte-order mark in each text, big-endian
 * without one, 2 UTF-16BE, 3 UTF-8), language (3), timestamp format (1 MPEG
 * frames, 2 milliseconds), content type (1), content descriptor (ended by one
 * zero byte, two in UTF-16), then elements to the end: a text ended the same
 * way and a 4-byte big-endian time.
 *
 * Each element is a word starting at its time. An element whose text begins
 * with a line end (LF, CR LF or CR) starts a new line, that line end left
 * out; the first element starts the first line. A line starts with its first
 * element; a line of one element has no words, a line of several has each
 * as a word, in order (times may go backwards), but for an empty last
 * element, which ends the word before it as a closing stamp does. The line's
 * text is its first element's text, then a stamp (<mm:ss.xx>, or
 * <mm:ss.xxx>, as the writer spells them) and the text of each further one,
 * as LRC writes such a line, and every query sees it so (a stamp inside an
 * element's own text reads as one, as in LRC). An empty first element is a
 * word too, from the line's start, and since LRC makes no word of empty text
 * before the first stamp, its text is the stamp of the line's start: ("",
 * 1000 ms), ("a", 2000 ms) give <00:01.00><00:02.00>a, an empty word from
 * 1000 to 2000, then "a". Lines are sorted by start as
 * LRC lines are; times in frames are frames times `frame_us` microseconds,
 * to the nearest millisecond; every time saturates at INT32_MAX; the offset
 * is 0. With ZOLRC_PARSE_ROLES a voice prefix "v1: " at a line's start is
 * read (rule 1 of "Roles"); the other bits of `flags` are ignored.
 *
 * zolrc_meta("sylt_type") gives the content type as a decimal number ("1"
 * for lyrics), zolrc_meta("sylt_lang") the language and
 * zolrc_meta("sylt_desc") the descriptor, both in UTF-8 (the JSON text does
 * not carry them). Returns ZOLRC_OK with lines; ZOLRC_ERR_NULL ("null body")
 * for a NULL body; ZOLRC_ERR_EMPTY for len 0 ("empty input") or a frame
 * without elements ("SYLT frame has no synchronised text"); ZOLRC_ERR_INVALID
 * for a body shorter than its header, an unknown encoding or timestamp
 * format, a text without its terminator or a time cut short, each with the
 * byte position ("SYLT: unterminated text at byte 17"), and for format 1
 * with frame_us <= 0; ZOLRC_ERR_NOMEM. A failure leaves an empty result with
 * that error, as zolrc_parse does. Clears the store first, as zolrc_parse
 * does; the body is only read.
 */
ZOLRC_API int zolrc_parse_sylt(const void *body, size_t len, int32_t frame_us, uint32_t flags) ZOLRC_NOEXCEPT;

/*
 * Releases everything the store holds, the memory that parses keep for the
 * next one included, and returns it to its state at load:
 * no lines, metadata, offset, warnings, JSON text, error text or title
 * results, and a recorded status of ZOLRC_OK. Every pointer handed out by the
 * library becomes invalid, except that of zolrc_last_error. Cannot fail.
 */
ZOLRC_API void zolrc_clear(void) ZOLRC_NOEXCEPT;

/*
 * Tells cheaply whether `len` bytes at `text` look like LRC: 1 when the first
 * 8192 bytes (after a UTF-8 byte-order mark) hold a time tag such as
 * [01:23.45] or a tag [ti:..], [ar:..], [al:..], [by:..] or [offset:..]
 * (names ASCII case-insensitive), else 0. NULL and lengths below 3 give 0.
 * Reads nothing outside that window (the buffer need not be NUL-terminated)
 * and touches no state: safe to call at any time, from any thread, also
 * while another call into the library runs. A 1 does not promise timed lines.
 */
ZOLRC_API int zolrc_detect(const char *text, size_t len) ZOLRC_NOEXCEPT;

/*
 * Tells which format `len` bytes at `text` are in, from their start: after a
 * UTF-8 byte-order mark and blanks (spaces, tabs, CR, LF), asking in this
 * order:
 * - the word-timed dialects (see "Word-timed dialects" below), from their
 *   first lines, blank lines, tag lines ('[', a key not starting with a
 *   digit, ':' before the first ']'), JSON lines ('{') and lines of a line
 *   stamp [INT,INT] without word stamps skipped (YRC, QRC and KRC write such
 *   lines alike): [type:LyricifyLines] is ZOLRC_FORMAT_LYL; [INT,INT], then
 *   text, then a complete (INT,INT,INT) ZOLRC_FORMAT_YRC, (INT,INT)
 *   ZOLRC_FORMAT_QRC, <INT,INT,INT> ZOLRC_FORMAT_KRC, whichever comes first;
 *   [INT] then text and (INT,INT) ZOLRC_FORMAT_LYS; any other line ends the
 *   search. Also "krc1" first is KRC (its encrypted container), and
 *   "<QrcInfos" after an optional "<?xml ...?>" declaration QRC;
 * - "<?xml" is ZOLRC_FORMAT_TTML, and so is, past comments, processing
 *   instructions and blanks, a tt element ("<tt" or "<PREFIX:tt", then a
 *   blank, '/' or '>') or a document type declaration of one ("<!DOCTYPE
 *   tt", "<!DOCTYPE PREFIX:tt"), which the TTML reading refuses; a comment
 *   or instruction that does not end inside the window tells nothing;
 * - a first line of digits (blanks around them allowed) followed by an SRT
 *   timing line, or a timing line first, is ZOLRC_FORMAT_SRT;
 * - ZOLRC_FORMAT_ESLRC when, of the first 20 lines that start with a time
 *   tag (any form LRC's lenient reading takes), at least half (and one) have
 *   text after their leading time tags and another time tag after that text;
 * - otherwise ZOLRC_FORMAT_LRC when zolrc_detect gives 1, else -1 (also for
 *   NULL).
 * Reads only what zolrc_detect reads (the first 8192 bytes after a
 * byte-order mark) and touches no state, as zolrc_detect. ZOLRC_FORMAT_AUTO
 * parses by this answer, and as LRC when it is -1. A file of line stamps
 * without word stamps alone tells no dialect: name its format.
 */
ZOLRC_API int zolrc_detect_format(const char *text, size_t len) ZOLRC_NOEXCEPT;

/* ---- The table of formats ----------------------------------------------
 * Every format the engine reads and writes is a row of one table, which the
 * parses (the format field of the flags), zolrc_detect_format and these calls
 * consult: ZOLRC_FORMAT_LRC "lrc" (.lrc, .elrc, .txt), ZOLRC_FORMAT_TTML
 * "ttml" (.ttml, .xml), ZOLRC_FORMAT_SRT "srt" (.srt), ZOLRC_FORMAT_YRC
 * "yrc" (.yrc), ZOLRC_FORMAT_QRC "qrc" (.qrc), ZOLRC_FORMAT_KRC "krc"
 * (.krc), ZOLRC_FORMAT_LYS "lys" (.lys), ZOLRC_FORMAT_LYL "lyl" (.lyl),
 * ZOLRC_FORMAT_ESLRC "eslrc" (.eslrc).
 */

/*
 * zolrc_detect_format, with a file's name to turn to where the content does
 * not tell: when the content gives ZOLRC_FORMAT_LRC or -1 and the name's
 * extension (zolrc_format_of_name) stands for a word-timed dialect (YRC,
 * QRC, KRC, LYS, LYL, ESLRC), whose content rule cannot see every file of it
 * (ESLRC of mostly line-timed lyrics reads as LRC by content; a tag line
 * longer than the window hides a file's lines), that dialect; else the
 * content's answer. TTML and SRT always carry their marks, and a name never
 * makes a file LRC: "song.xml" holding LRC text is LRC. `file_name` may be
 * NULL (the content's answer); a NULL text gives -1. Reads only what zolrc_detect_format reads,
 * touches no state, any thread.
 */
ZOLRC_API int zolrc_detect_format_named(const char *text, size_t len, const char *file_name) ZOLRC_NOEXCEPT;

/*
 * The name of the format `format` (a ZOLRC_FORMAT_* value; bits outside
 * ZOLRC_FORMAT_MASK are ignored): "lrc", "ttml", "srt", ...; NULL for
 * ZOLRC_FORMAT_AUTO and the reserved values. A constant string; touches no
 * state, any thread.
 */
ZOLRC_API const char *zolrc_format_name(uint32_t format) ZOLRC_NOEXCEPT;

/*
 * The format a file name's extension stands for (the text after the last
 * '.' of the part after the last '/', compared without regard to ASCII
 * case), as a ZOLRC_FORMAT_* value: ".lrc", ".elrc" and ".txt" LRC, ".ttml"
 * and ".xml" TTML, ".srt" SRT, ".yrc", ".qrc", ".krc", ".lys", ".lyl" and
 * ".eslrc" their dialect; -1 for any other name, a name without an
 * extension, and NULL. Touches no state, any thread.
 */
ZOLRC_API int zolrc_format_of_name(const char *file_name) ZOLRC_NOEXCEPT;

/*
 * The current result written in the format `format` (a ZOLRC_FORMAT_*
 * value; bits outside ZOLRC_FORMAT_MASK are ignored), with that format's
 * writer flags: ZOLRC_FORMAT_LRC as
 * zolrc_result_lrc(flags) writes it, ZOLRC_FORMAT_TTML as zolrc_result_ttml,
 * ZOLRC_FORMAT_SRT as zolrc_result_srt, each with its rules, and the
 * word-timed dialects as "Writing the dialects" below says. NULL for
 * ZOLRC_FORMAT_AUTO or a reserved value, and where that writer gives NULL.
 * A format's text is shared with its own writer: each call of either
 * replaces the text of the one before for that format, and it is valid
 * until then, the next parse or zolrc_clear.
 */
ZOLRC_API const char *zolrc_result_format(uint32_t format, uint32_t flags) ZOLRC_NOEXCEPT;

/* ---- A song's lyrics files ---------------------------------------------
 * A player holds a song, not a lyrics file. The ranking tells which of the
 * names a host lists go with a song, best first; it works on names alone, so
 * that a host that lists folders itself (Android's scoped storage) hands
 * them in.
 *
 * A candidate goes with the song when:
 * - it stands beside the song (a bare name) or in a folder "Lyrics/" or
 *   "lyrics/" beside it (exactly these spellings; a name in any other
 *   folder does not go);
 * - its extension (from the last '.' of its name, unless that '.' opens the
 *   name) is a format of the table (zolrc_format_of_name) or ".txt"; with
 *   zolrc_lyrics_rank_by, one of the host's list instead;
 * - its name less the extension, and less a language part when it has one,
 *   equals the song's name less its extension (the part after the last '/'
 *   of song_name, its extension by the same rule), A to Z compared without
 *   regard to case and every other byte as it is (no Unicode folding or
 *   normalisation). A language part is '.' and a tag of 2 or 3 ASCII
 *   letters, optionally followed by '-' and ASCII letters or digits: ".en",
 *   ".zh-Hans". "Song.en.lrc" goes with "Song.mp3" in English, and with
 *   "Song.en.mp3" without a language part.
 * The order, each rule deciding only between candidates the ones before it
 * find equal:
 * 1. the format, richest first: .ttml, .lys, .yrc, .qrc, .krc, .eslrc,
 *    .elrc, .lrc, .lyl, .srt, .txt, then the other extensions of the table
 *    (.xml), extensions compared without regard to ASCII case; with
 *    zolrc_lyrics_rank_by the order of the host's list;
 * 2. a name in `lang` when it is given (its tag is `lang`, or starts with
 *    `lang` and '-': "en" takes "en-GB", as a language range does; compared
 *    without regard to ASCII case), then a name without a language part,
 *    then a name in another language;
 * 3. beside the song before in Lyrics/;
 * 4. the song's name exactly, case included, before it in another case;
 * 5. the listing's order.
 * The dialects (.lys, .yrc, .qrc, .krc, .eslrc, .lyl) have their place in
 * the order already; by default they go with a song when the table has
 * their rows.
 */

/*
 * Ranks the `count` candidate names at `names` (each NUL-terminated; a NULL
 * entry goes with nothing), relative to the song's folder, for the song
 * named `song_name` (a path or a bare name: its folder part is ignored),
 * with `lang` the language the host prefers ("en"; NULL or "" for none).
 * Writes to `order` (room for `count` entries) the indexes of the
 * candidates that go with the song, best first, and returns how many: 0 for
 * none (also for a song whose name less its extension is empty), -1 for a
 * NULL song_name, names or order, or a count below 0 (order then
 * untouched). Reads nothing but its arguments, allocates nothing and
 * touches no state: any thread may call it at any time.
 */
ZOLRC_API int32_t zolrc_lyrics_rank(const char *song_name, const char *const *names, int32_t count, int32_t *order,
                                    const char *lang) ZOLRC_NOEXCEPT;

/*
 * zolrc_lyrics_rank with the host's order of formats: `extensions` is a
 * comma-separated list (".lrc,.ttml"; blanks around an entry and its '.'
 * optional, ASCII case ignored) that replaces the order of rule 1 and alone
 * decides which extensions go with the song: one the list does not name
 * does not go, and one it names goes whether or not the engine reads it (a
 * host may read a format of its own). "" lets nothing go; NULL is
 * zolrc_lyrics_rank. The same arguments, results and threads otherwise.
 */
ZOLRC_API int32_t zolrc_lyrics_rank_by(const char *song_name, const char *const *names, int32_t count,
                                       int32_t *order, const char *lang, const char *extensions) ZOLRC_NOEXCEPT;

/*
 * The best lyrics file of the song at `song_path`, for a host that may list
 * folders: the names in the song's folder (the part of song_path up to its
 * last '/', else the current folder) and in its folders "Lyrics" and
 * "lyrics", ranked by zolrc_lyrics_rank without a language, ties in the
 * byte order of the names rather than the order the file system lists them
 * in; the first that is a regular file (or a link to one) wins, but for the
 * song's own name (a lyrics file given as the song is not its own lyrics).
 * The song itself need not exist. Writes its path (the folder part of song_path as
 * given, then the name: "music/Lyrics/Song.lrc") to `out` with its NUL when
 * it fits in `size` bytes, and returns its length; a length of `size` or
 * more means that it did not fit, and `out` then holds "" (call again with
 * more room). Returns 0 with "" for none. -1, with the reason in
 * zolrc_last_error, when the song's folder cannot be read ("cannot read the
 * folder music/: Permission denied") or a name ranked before the one found
 * cannot be looked at ("cannot look at Lyrics/Song.lrc: Input/output
 * error"; a name that is missing or leads nowhere is passed over), memory
 * runs out ("out of memory"),
 * song_path is NULL ("null path"), or out is NULL with a size above 0
 * ("null buffer"); a Lyrics folder that is missing or cannot be read is
 * passed over. A failure replaces only the error text, as a failed
 * zolrc_parse_file does; success changes nothing in the store. `out` may be
 * NULL with size 0, to measure. Calls must be serialised, as for every call
 * that touches the store.
 */
ZOLRC_API int32_t zolrc_lyrics_find(const char *song_path, char *out, size_t size) ZOLRC_NOEXCEPT;

/* ---- Result queries ------------------------------------------------------
 * Constant time, no allocation, never fail. An index is valid when
 * 0 <= index < count; an invalid index gives the neutral value shown.
 * Strings are valid until the next zolrc_parse (also through
 * zolrc_parse_file once it parses) or zolrc_clear.
 */

/*
 * Number of timed lines, sorted by start time (0 when nothing was parsed);
 * after ZOLRC_PARSE_ROLES, main lines are, each followed by the lines that go
 * with it (see "Roles").
 */
ZOLRC_API int32_t zolrc_line_count(void) ZOLRC_NOEXCEPT;

/* Start of line `index` in ms, the offset already applied (may be negative); 0 if invalid. */
ZOLRC_API int32_t zolrc_line_start_ms(int32_t index) ZOLRC_NOEXCEPT;

/*
 * End of line `index` in ms: the start of the next line when that is later,
 * otherwise the line's own start plus 3000, at most INT32_MAX. 0 if invalid.
 * (After ZOLRC_PARSE_ROLES by the rule over main lines in "Roles".)
 */
ZOLRC_API int32_t zolrc_line_end_ms(int32_t index) ZOLRC_NOEXCEPT;

/* Text of line `index` (possibly ""), or NULL if invalid. */
ZOLRC_API const char *zolrc_line_text(int32_t index) ZOLRC_NOEXCEPT;

/*
 * Metadata value for the key "ti" (title), "ar" (artist), "al" (album) or
 * "by" (author of the lyrics file), ASCII case-insensitive. NULL for a NULL
 * key, any other key, or a tag the text did not have; an empty tag gives "".
 * After zolrc_parse_sylt also "sylt_type", "sylt_lang" and "sylt_desc".
 */
ZOLRC_API const char *zolrc_meta(const char *key) ZOLRC_NOEXCEPT;

/* The accepted offset in ms (already subtracted from every start), or 0. */
ZOLRC_API int32_t zolrc_offset_ms(void) ZOLRC_NOEXCEPT;

/*
 * The last error text, "" when there is none. Never NULL; the pointer stays
 * valid for the life of the library, its contents change with each error.
 */
ZOLRC_API const char *zolrc_last_error(void) ZOLRC_NOEXCEPT;

/* Number of warnings about tolerated defects, in the order they were met. */
ZOLRC_API int32_t zolrc_warning_count(void) ZOLRC_NOEXCEPT;

/*
 * Warning `index`, or NULL if invalid. Each begins with a category word and a
 * colon: "tag:", "bare:", "escape:", "enhanced:", "meta:", "encoding:" or, for
 * the lenient reading of zolrc_parse_ex, "lenient:"; for the readings of
 * other formats their name ("srt:", "ttml:", "yrc:", "qrc:", "krc:", "lys:",
 * "lyl:", "eslrc:").
 * Positions in warnings are 0-based byte offsets after a UTF-8 byte-order mark.
 */
ZOLRC_API const char *zolrc_warning(int32_t index) ZOLRC_NOEXCEPT;

/*
 * Other tags: every tag that is neither a time tag nor one of the five known
 * keys (ti, ar, al, by, offset, in any case), in input order, with its inner
 * text as read, escapes resolved: "length:03:20", "re:tool", "#:note",
 * "Chorus", and "" for []. No other export and no JSON member shows them.
 * Strings are valid as long as metadata values; an invalid index gives NULL.
 */
ZOLRC_API int32_t zolrc_other_tag_count(void) ZOLRC_NOEXCEPT;
ZOLRC_API const char *zolrc_other_tag(int32_t index) ZOLRC_NOEXCEPT;

/*
 * Number of texts that no line holds: the text after a group of tags none of
 * which is a time tag ("[ti:x]words", "[Chorus] la la"), which is dropped
 * without a warning. Rewriting the file would lose them.
 */
ZOLRC_API int32_t zolrc_dropped_text_count(void) ZOLRC_NOEXCEPT;

/* ---- Word timings and lookup by time ------------------------------------
 * Karaoke files time the words of a line with inline stamps:
 * [00:12.00]<00:12.00>Hold <00:12.70>on. The line text keeps them as written
 * (with the "enhanced:" warning); these functions read them as words.
 *
 * A stamp is '<', an inner text, '>', where the inner text is a time by the
 * rule and arithmetic of a line's time tag (mm:ss, mm:ss.f, capped at
 * INT32_MAX). The text is scanned left to right: at each '<' the candidate
 * ends at the first '>' after it; if another '<' comes first, scanning starts
 * again at that '<'; after a stamp it goes on after its '>'; a candidate whose
 * inner text is no time is ordinary text, and scanning goes on after its '<'.
 * Escapes are resolved before this, so "\<" is a '<' like any other.
 *
 * A line without stamps has no words, and its plain text is its text.
 * Otherwise the text is cut at its stamps: text before the first stamp, if
 * not empty, is word 0 and starts at the line's start; each stamp starts a
 * word whose text runs to the next stamp or to the end, except a last stamp
 * with nothing after it, which only ends the word before it. A word's start
 * is its stamp's time minus the offset, saturating as line starts do; its end
 * is the start of what follows it (the next word or the closing stamp), or
 * the line's end for the last word, and never earlier than its start. The
 * plain text is the words' texts joined: the text without its stamps.
 *
 * Word data is built by the parse, only for files whose texts hold both '<'
 * and '>'; when memory for it runs out, the parse returns ZOLRC_ERR_NOMEM.
 * The queries are constant time (zolrc_line_at logarithmic, zolrc_word_at
 * linear in the line's words), allocate nothing and never fail. Strings are
 * valid as long as line texts. Invalid indices give 0, or NULL for strings.
 */

/* Number of words of line `line`; 0 for a line without stamps or an invalid line. */
ZOLRC_API int32_t zolrc_line_word_count(int32_t line) ZOLRC_NOEXCEPT;

/* Start of word `word` of line `line` in ms, the offset applied; 0 if invalid. */
ZOLRC_API int32_t zolrc_line_word_start_ms(int32_t line, int32_t word) ZOLRC_NOEXCEPT;

/* End of word `word` of line `line` in ms (at least its start); 0 if invalid. */
ZOLRC_API int32_t zolrc_line_word_end_ms(int32_t line, int32_t word) ZOLRC_NOEXCEPT;

/* Text of word `word` of line `line` (possibly ""), or NULL if invalid. */
ZOLRC_API const char *zolrc_line_word_text(int32_t line, int32_t word) ZOLRC_NOEXCEPT;

/* The text of line `line` without its stamps (its text when it has none), or NULL if invalid. */
ZOLRC_API const char *zolrc_line_plain_text(int32_t line) ZOLRC_NOEXCEPT;

/*
 * The line to show at playback time `ms`: of the lines whose start is at or
 * before ms, those with the latest start, and of these the first (so a
 * translation sharing the original's time comes after it). -1 when no line
 * starts at or before ms. After ZOLRC_PARSE_ROLES only main lines count.
 */
ZOLRC_API int32_t zolrc_line_at(int32_t ms) ZOLRC_NOEXCEPT;

/*
 * The word of line `line` being sung at `ms`, by the same rule over the
 * line's words in word order (stamps may go backwards). -1 for an invalid
 * line, a line without words, or a time before every word.
 */
ZOLRC_API int32_t zolrc_word_at(int32_t line, int32_t ms) ZOLRC_NOEXCEPT;

/* ---- Roles: who sings a line, and what goes with it ---------------------
 * Every line has a role, a parent, a voice and a language. Without
 * ZOLRC_PARSE_ROLES every line is a main line without parent, voice or
 * language, and nothing else below applies.
 *
 * With ZOLRC_PARSE_ROLES (combinable with ZOLRC_PARSE_LENIENT) the parse
 * reads the conventions lyric files use for duets, background vocals and
 * translations; everything else reads as without it:
 * 1. Voice prefix. A line text that begins with 'v' or 'V', 1 to 4 ASCII
 *    digits and ':' is sung by the voice 'v' and those digits as written
 *    ("V12:" is "v12", "v007" stays "v007"). The prefix and one space or
 *    tab after it leave the text; words and plain text are cut from the rest.
 * 2. Background line. A tag [bg:VALUE] (key in any case) is a line of role
 *    background whose text is VALUE, spaces and tabs around it removed, then
 *    rule 1 applied. Its parent comes from the nearest tag group with a time
 *    tag before it in the input (not its own group): of that group's lines,
 *    the one with the latest start at or before the line's first stamp, a
 *    translation of rule 4 with the start it takes there (ties: the earlier
 *    start as written, then the earlier tag), or the group's first time tag
 *    when there is none such or VALUE has no stamps; a translation stands
 *    for its main line. It starts at its first stamp (text before that stamp
 *    too), else with its parent; it ends at its closing stamp, else with its
 *    parent, never before its start. With no such group before it, the tag
 *    stays an other tag, with the warning "roles: [bg:..] has no timed line
 *    before it; kept as a tag".
 * 3. Translation by time. Of the lines of time tags (those of rule 4 and 2
 *    aside), in sorted order, a line that starts with the nearest main line
 *    before it is a translation of that line, when it has no voice or the
 *    voice of the line right before it, and when that main line's plain text
 *    is not empty. By the bracket rule such a line is a background line of
 *    that main line instead when its plain text, blanks at its ends aside,
 *    starts with '(' or U+FF08 and ends with ')' or U+FF09, and neither the
 *    tag group with a time tag before it in the input nor the one after it
 *    (groups of rule 4 aside) has such a text: a run of bracketed lines
 *    reads as without the rule (a file may hold its translations in
 *    brackets). Such a line is then not the line right before the next one
 *    for the voices, stands for its main line in rule 2, and is timed as
 *    rule 2 times a background line: from its first stamp (else its parent's
 *    start) to its closing stamp (else with its parent).
 * 4. Translation by tag. The lines of a tag group that also holds [tr:LANG]
 *    (key in any case; the group's first such tag; blanks around LANG
 *    removed; "" gives no language) are translations into LANG. Each goes
 *    with the nearest main line of rule 3 with its start before it in sorted
 *    order, else the first after it, else the nearest that starts earlier,
 *    and takes that line's start; with none, it is a main line without a
 *    language. The tr tag is then no other tag. (A group without a time tag
 *    keeps it as one.)
 * 5. Order and ends. Main lines are sorted by start; each is followed by its
 *    translations, then its background lines, each in input order. A main
 *    line ends at the start of the first main line after it that starts
 *    later, else 3000 ms after its start. A translation ends with its parent,
 *    never before its start. zolrc_line_at looks at main lines only.
 * LRC tells no romanization from a translation, so this reading gives none.
 *
 * The queries are constant time and never fail; strings are valid as long
 * as line texts.
 */
#define ZOLRC_ROLE_MAIN 0
#define ZOLRC_ROLE_BACKGROUND 1
#define ZOLRC_ROLE_TRANSLATION 2
#define ZOLRC_ROLE_ROMANIZATION 3

/* The role of line `line` (ZOLRC_ROLE_*), or -1 for an invalid line. */
ZOLRC_API int32_t zolrc_line_role(int32_t line) ZOLRC_NOEXCEPT;

/*
 * For a line that is not main, the index (always lower) of the line it goes
 * with; -1 for main lines and invalid lines.
 */
ZOLRC_API int32_t zolrc_line_parent(int32_t line) ZOLRC_NOEXCEPT;

/* The voice id the file gives line `line` ("v1"), or NULL. */
ZOLRC_API const char *zolrc_line_voice(int32_t line) ZOLRC_NOEXCEPT;

/* The language the file gives line `line` ("de"), or NULL. */
ZOLRC_API const char *zolrc_line_lang(int32_t line) ZOLRC_NOEXCEPT;

/*
 * The voices of the result, in order of first use in the input: id, and
 * the name and type a format that declares its singers gives (LRC gives
 * neither: NULL). NULL for an invalid index.
 */
ZOLRC_API int32_t zolrc_voice_count(void) ZOLRC_NOEXCEPT;
ZOLRC_API const char *zolrc_voice_id(int32_t index) ZOLRC_NOEXCEPT;
ZOLRC_API const char *zolrc_voice_name(int32_t index) ZOLRC_NOEXCEPT;
ZOLRC_API const char *zolrc_voice_type(int32_t index) ZOLRC_NOEXCEPT;

/* ---- SRT: subtitles as lyrics -------------------------------------------
 * With ZOLRC_FORMAT_SRT in the flags of an _ex parse (encodings apply
 * first; a UTF-8 byte-order mark is skipped; the other flags are ignored),
 * the bytes are read as SubRip cues: an optional line of digits, a timing
 * line HH:MM:SS,mmm --> HH:MM:SS,mmm ('.' for ','; hours of one or more
 * digits, minutes and seconds of two, milliseconds of three, capped at
 * INT32_MAX; anything after the end time ignored), then text lines up to a
 * line that is empty or only spaces and tabs, or the end. Spaces and tabs
 * may stand around the digits, before the timing line and around its arrow,
 * as zolrc_detect_format allows them. CR LF, LF and CR end lines. Each cue
 * is one main line with the start and end it gives (an end before its start
 * is its start), its text lines joined with LF, kept as written (tags like
 * <i> included; no words; a NUL byte ends its line's text, and a line it
 * leaves with only blanks is dropped). Cues are sorted by start. A cue
 * whose timing line does not parse is skipped with the warning "srt: cue
 * skipped, no timing at line N" (N counts lines from 1); a cue
 * number with nothing after it gives "srt: no timing line after the cue
 * number at line N". No cue at all is ZOLRC_ERR_INVALID, "no SRT cue
 * found"; no bytes is ZOLRC_ERR_EMPTY, "empty input", as for every parse.
 */

/*
 * The current result as SRT, UTF-8, LF line ends: each main line a cue,
 * numbered from 1, with its start and end (HH:MM:SS,mmm) and its plain text;
 * a translation or romanization of it adds its text lines to its cue;
 * background lines and word times are not written; text lines that hold
 * only blanks are left out, since they would end the cue. Reading it back
 * with ZOLRC_FORMAT_SRT gives the same main lines (start, end, text) for a
 * result read from SRT. SRT has no time before 0, nor an offset to carry
 * one: a start or end below 0 is written as 00:00:00,000. (Earlier releases
 * returned NULL for a start below 0.) NULL when memory runs out. The same
 * lifetime as zolrc_result_lrc; flags are reserved.
 */
ZOLRC_API const char *zolrc_result_srt(uint32_t flags) ZOLRC_NOEXCEPT;

/* ---- Word-timed dialects: YRC, QRC, KRC, LYS, LYL, ESLRC -----------------
 * With ZOLRC_FORMAT_YRC, _QRC, _KRC, _LYS, _LYL or _ESLRC in the flags of an
 * _ex parse (encodings apply first, as for LRC: a UTF-16 file through the
 * file loader reads as its UTF-8 form, and a text that is not UTF-8 after
 * them keeps its bytes; a byte-order mark is skipped), the bytes are read
 * line by line (LF, CR LF and CR end lines) into the one line model.
 *
 * Every dialect:
 * - INT is one or more ASCII digits: integer milliseconds, absolute unless
 *   a rule says otherwise, at most INT32_MAX; a start plus a duration stops
 *   at INT32_MAX. A line with a number past that is skipped.
 * - A word stamp makes a word from its start to its start + duration. The
 *   words go into the line's text as LRC stamps (zolrc_line_text, <mm:ss.xx>
 *   or <mm:ss.xxx>), so that the words, lookup, JSON and the writers see a
 *   word-timed LRC line, and zolrc_line_plain_text is the words joined: a
 *   gap before the next word's start is an empty word; a word of no length
 *   keeps its end; a word whose end passes the next word's start ends there
 *   (the cuts counted in one warning per parse: "yrc: word ends cut at the
 *   next word: N"); the last word's end is a closing stamp. Texts are
 *   kept as written, blanks included; a NUL byte ends a text; a text that
 *   holds an LRC stamp has it read as one, as in LRC.
 * - A line starts at its line stamp (LYS: at its first word) and ends at the
 *   end its stamp gives or its last word's end, whichever is later, kept as
 *   given (an end before its start is its start). Lines are sorted by start.
 * - A line that fits none of the format's shapes, nor is a tag line, is
 *   skipped with the warning "yrc: line skipped at line N" (lines counted
 *   from 1, in the file); blank lines are skipped silently.
 * - Tag lines: a line of one or more [KEY:VALUE] tags (KEY a byte or more
 *   before the first ':'; no time tag; LRC's backslash escapes, so that a
 *   tag ends at the first unescaped ']'; blanks after the last), anywhere in
 *   the file, each read as LRC reads it: ti, ar, al, by and offset (which
 *   moves every time, ends and words included, as in LRC), every other as an
 *   other tag. ZOLRC_PARSE_LENIENT trims their values as in LRC.
 * - Zero-time separators: a word stamp at 0 of no length whose text is
 *   blanks alone, in a line that starts later, makes no word: its blanks join
 *   the text of the word before it (of the word after it at the line's start).
 * - No line at all: ZOLRC_ERR_EMPTY with metadata or an offset ("YRC has
 *   metadata but no lyric lines"), else ZOLRC_ERR_INVALID ("no YRC line
 *   found"); out of memory ZOLRC_ERR_NOMEM. ZOLRC_ERR_EMPTY keeps the
 *   metadata, offset and other tags, as LRC and TTML do; any other failure
 *   leaves an empty result (no lines, metadata, offset or other tags). The
 *   warnings are kept.
 * - Roles: without ZOLRC_PARSE_ROLES every line is a main line (with its own
 *   end). With it, in every dialect but KRC, the bracket rule: a line whose
 *   plain text, blanks at its ends aside, starts with '(' or U+FF08 and ends
 *   with ')' or U+FF09, when neither the line before nor the line after it in
 *   the file does, is a background line of the nearest main line before it
 *   in the file (the brackets stay in its text); with no main line before
 *   it, a main line. (LRC reads the same rule into its rule 3 of "Roles".)
 *
 * YRC (NetEase): [START,DURATION], then words (START,DURATION,FLAG)TEXT,
 * each text after its stamp and running to the next complete stamp (so a
 * text may hold '('); FLAG is any digits and means nothing. Text before the
 * first stamp is a word of its own that starts with the line; a line without
 * word stamps has no words. A line that is one JSON object
 * {"t":12000,"c":[{"tx":"Lyrics: "},{"tx":"Someone"}]}, t an integer, is a
 * main line at t without words or an end of its own, its text the tx strings
 * joined (a credit line, as players show it); JSON that does not parse, or
 * of another shape, makes a skipped line.
 *
 * QRC (QQ Music, as it is once decrypted): [START,DURATION], then pairs
 * TEXT(START,DURATION), each text before its stamp: everything after the
 * stamp before, up to the next complete (INT,INT), so "((2740,274)" is the
 * word "(". Text after the last stamp is a word from the last word's end to
 * the line's end; a line without stamps has no words. A line of LYS's shape
 * ([P]...) is read as LYS reads it. Bytes that begin (after blanks and an
 * <?xml ...?> declaration) with <QrcInfos are the service's container: the
 * lyrics are the value of the first LyricContent attribute of a Lyric_1
 * element, from LyricContent=" to the next "/>, with &amp; &lt; &gt; &quot;
 * &apos; and character references (&#N; &#xH;) decoded, any other reference
 * kept as written. This is no XML parse: the service does not escape quotes
 * and ampersands reliably. Without one: ZOLRC_ERR_INVALID, "QRC: no
 * LyricContent in the QrcInfos container".
 *
 * KRC (Kugou, as it is once decrypted): [START,DURATION], then words
 * <OFFSET,DURATION,X>TEXT, OFFSET from the line's start, X any digits; text
 * before the first stamp as in YRC. Bytes that begin with "krc1", the
 * encrypted container, are ZOLRC_ERR_INVALID, "KRC: encrypted; decrypt it
 * first": zolrc carries no service's keys. The bracket rule does not apply.
 * With ZOLRC_PARSE_ROLES, the first [language:BASE64] tag (key in any case)
 * holds JSON, {"content":[{"type":1,"lyricContent":[["line 0"],["line 1"]]},
 * {"type":0,"lyricContent":[["syl","la","bles"],...]}]}: entry i of an item
 * of type 1 gives the i-th line the file has (that was not skipped) a
 * translation line, its strings joined (an entry whose strings join to ""
 * or "//" gives none); entry i of type 0 a romanization line whose words are
 * its strings at the times of line i's words (the text before its first
 * stamp counting as one); when the counts differ, its strings joined are its
 * text, without words, with the warning "krc: the romanization of the line at
 * line N has S strings for W words; joined". They start and end with their
 * line, after it in the order of the items, without a language. A tag that
 * gives no line stays an other tag in its place; one that does not decode
 * too, with the warning "krc: [language:] does not decode; kept as a tag".
 * Without the flag it is an other tag.
 *
 * LYS (Lyricify Syllable): [P], then at least one pair TEXT(START,DURATION)
 * as in QRC; a line starts at its first word that is no zero-time separator
 * and ends at its last word's end; text after the last stamp is a word of no
 * length there. A line of QRC's shape is read as QRC reads it. With
 * ZOLRC_PARSE_ROLES, P = 3 x background + side: background 0 unset (the
 * bracket rule decides), 1 no, 2 yes (a background line of the nearest main
 * line before it); side 1 is voice "v1", side 2 voice "v2", 0 none (voices
 * in order of first use). A P past 8 reads as 0, with the warning
 * "lys: property [P] read as 0 at line N".
 *
 * LYL (Lyricify Lines): a [type:LyricifyLines] line (in any case: the
 * format's mark, no other tag), then [START,END]TEXT lines, END an end, not a
 * duration; lines may overlap; no words.
 *
 * ESLRC (ESLyric's bracket form): [mm:ss.xx]TEXT[mm:ss.xx]TEXT...[mm:ss.xx],
 * its time tags in every form LRC's lenient reading takes, whatever the
 * flags (without its warnings). The first starts the line and its first
 * word; each later one ends the word before it and starts the next; the last
 * ends the last word and the line. Text after the last is a word that ends
 * with the line, which then ends by the rule over main lines. A line of one
 * time tag is a line without words. A time tag that goes back in time right
 * after blanks (or nothing) is a zero-time separator: its blanks join a word
 * as above, and the next word starts where they did. A '[' that opens no
 * time tag is text.
 */

/* ---- Writing the dialects ------------------------------------------------
 * zolrc_result_format(ZOLRC_FORMAT_YRC, 0) (and _QRC, _KRC, _LYS, _LYL,
 * _ESLRC; flags are reserved) writes any result in the dialect, UTF-8, LF
 * line ends: the metadata tags that are set (ti, ar, al, by) and the other
 * tags of the form KEY:VALUE, escaped as LRC escapes tags, one a line (LYL
 * after its [type:LyricifyLines] line); then each main line in order,
 * followed by its background lines (but in KRC). KRC writes the metadata,
 * the lines, then its own [language:] tag and the other tags: a language tag
 * is often longer than the window detection reads, which then sees the
 * lines first. Times have the offset folded in; no offset is written.
 *   YRC:   [START,DURATION](START,DURATION,0)TEXT...
 *   QRC:   [START,DURATION]TEXT(START,DURATION)...
 *   KRC:   [START,DURATION]<OFFSET,DURATION,0>TEXT... (a word before its line
 *          from the line's start), translations and romanizations in
 *          [language:] (an item per layer of them, in the order the lines
 *          first show them; a romanization's words when it has one per word
 *          of its line, else its text)
 *   LYS:   [P]TEXT(START,DURATION)..., P 3 x (2 for a background line, else
 *          1) + the side of voice v1 (1) or v2 (2), else 0
 *   LYL:   [START,END]TEXT
 *   ESLRC: [mm:ss.xx]TEXT[mm:ss.xx]...[mm:ss.xx], the last its last word's end
 * Each word of the model is written with its start and its length, but for
 * an empty word that the gap after the word before it gives back (ESLRC
 * writes it, as a stamp of its own). A line without words is its stamp and
 * text (LYS: one word of the whole line). Reading that back (with
 * ZOLRC_PARSE_ROLES) gives the same main lines, words and metadata, and the
 * roles the format carries: LYS's background lines and the sides of voices
 * v1 and v2, KRC's translations and romanizations, the background lines of
 * YRC, QRC, LYL and ESLRC, written in brackets (YRC: U+FF08 and U+FF09) when
 * their text has none; writing that again gives the same bytes.
 * What a format cannot hold is left out: a line with a time below 0 (with
 * its background lines); translations (but in KRC); voices (but v1 and v2 in
 * LYS), languages, voice names; KRC's background lines; LYL's words; a line's
 * own start and end in LYS and ESLRC, which take their words'; a text that
 * would read back as holding a stamp, the format's or an LRC stamp (words
 * joined can make one), left out whole; other tags without "KEY:", or that
 * would read as a time or as metadata, and metadata with a line break. YRC
 * has no escape: '(' and ')' are written as U+FF08 and U+FF09. Line breaks in
 * texts are written as spaces. A background line written next to another
 * bracketed line reads back as a main line, by the bracket rule. NULL only
 * when memory runs out.
 */

/* ---- TTML: Timed Text, as Apple's syllable-timed lyrics have it --------
 * With ZOLRC_FORMAT_TTML in the flags of an _ex parse (encodings apply
 * first, and then the bytes are UTF-8 whatever an XML declaration says; a
 * byte-order mark is skipped; the other flags are ignored), the bytes are read
 * with expat, with namespaces. Elements and attributes are told by namespace
 * URI, never by prefix: TTML's http://www.w3.org/ns/ttml or none at all (files
 * put xmlns="" on inner elements), its #metadata (ttm) and #parameter (ttp),
 * http://itunes.apple.com/lyric-ttml-extensions,
 * http://music.apple.com/lyric-ttml-internal and http://music.apple.com/lyrics
 * (itunes; iTunesMetadata's elements are also taken in TTML's), and
 * http://www.example.com/ns/amll (amll). Elements and attributes of other
 * namespaces, comments and processing instructions are ignored; text outside
 * a line is ignored. The result has roles whatever the flags: the file states
 * them (every p is a main line, also at equal starts).
 *
 * Times: clock times h:m:s, h:m:s.fraction, h:m:s:frames[.subframes] (rates
 * from ttp:frameRate, ttp:frameRateMultiplier "N D", ttp:subFrameRate on tt;
 * TTML's defaults 30, 1 1, 1); offset times N[.N] with h, m, s, ms, f or t
 * (ttp:tickRate; without one, sub-frames when tt gives a frame rate, else 1 a
 * second); and what lyric files write though TTML does not allow it: m:ss.fff,
 * ss.fff, h:mm:ss.fff, fields of any width, the fraction optional. Blanks
 * around a value are ignored; a value that does not parse counts as absent.
 * The nearest millisecond, halves up, capped at INT32_MAX, computed exactly in
 * whole numbers, the rates included (12f at 24 x 1000/1001 frames a second is
 * 500.5 ms, so 501), of the value with its fraction read to the ninth digit;
 * a rate is a whole number of one to nine digits, else absent. begin, end and
 * dur on body, div, p and span; end wins over dur; an element without begin
 * starts with its parent. Times are absolute, as lyric producers write them, not
 * relative to the parent as TTML's own timing model has them: every lyric file
 * is written so, and reading it TTML's way would move every line.
 *
 * Lines: each p in body is one main line (a p inside a line is not): start its
 * own begin, else its first word's start, else the begin it inherits (0 when
 * none); end its own end, or its start and dur. An end is not inherited from
 * div or body, nor taken from the last word: a p without one ends by the rule
 * over main lines. br ends one line and starts the next at its first word,
 * else at the start of the one before; the part before a br ends where the
 * next starts when that is later, else with the p. ttm:agent on the p, or on a
 * div or body around it, is its voice.
 *
 * Words: each span with a begin inside a line, outside the role spans below,
 * is a word, its end its own end (or begin + dur) when not before its begin:
 * an end at the begin is a word of no length, so <span begin="1s" end="1s">a
 * </span> and a span at 3s read as a at 1000-1000 and an empty word up to
 * 3000, as <00:01.00>a<00:01.00><00:03.00> does in LRC.
 * Text before the first word is a word of its own, as in LRC. Text between
 * spans belongs to the word before it, kept as written, except text that is
 * only blanks (space, tab, CR, LF) and holds a line feed: that is indentation
 * (TTML would collapse every run of blanks; lyric files put the spaces between
 * words in the text between spans, so only indentation goes). Text inside a
 * word is kept as written. Blanks at either end of a line are dropped. A gap
 * after a word's end before the next word is an empty word, as
 * <00:01.50><00:02.00> is in LRC; an end past the next word's start is cut
 * there, as the model has one time for each word boundary, and the warning
 * "ttml: word ends cut at the next word: N" (one a parse) counts those; the
 * last word's own end ends it as a closing stamp does. The
 * line's text is its words in LRC form with their stamps (zolrc_line_text),
 * so the words, lookup, JSON and LRC writer see what they see for a
 * word-timed LRC line; the plain text is the words joined.
 *
 * Roles: a span with ttm:role="x-bg" in a p is a background line of the line
 * it stands in, with words of its own; start its own begin, else its first
 * word's, else its parent's; end its own end, else its last word's own end,
 * else its parent's; voice only its own ttm:agent. x-translation and x-roman
 * spans (in a p or in an x-bg span) are translation and romanization lines of
 * the line they stand in, with the xml:lang they inherit. In head/metadata,
 * iTunesMetadata's translations/translation (xml:lang) and
 * transliterations/transliteration hold text elements, for="KEY", for the
 * first p whose itunes:key is KEY: a translation (romanization) line of it,
 * and the k-th x-bg span inside the text one of that p's k-th background
 * line; their timed spans are words. Translations and romanizations take their
 * parent's start and end, have a voice only from an inline span's own
 * ttm:agent, and come in document order, the head's first; one with no text
 * and no words makes no line (an empty span alone, without an end, is a
 * closing stamp and no word). Voices: the ttm:agent elements of head/metadata
 * (xml:id, type, a ttm:name child), in the order declared, unused ones too;
 * then the ids lines use without a declaration, in order of first use.
 *
 * Metadata: every value of the file is kept. ti is the first title in
 * document order (a ttm:title in head, or an amll:meta key="musicName"), al
 * the first amll:meta key="album", ar every amll:meta key="artists" joined
 * with '/' in document order ("Ann/Bo"; one artist alone is ar as it is).
 * The others are other tags "key:value", in document order: each later title
 * as "musicName:TITLE", each later album as "album:NAME", with two or more
 * artists each of them as "artists:NAME" as well (so that a name holding a
 * '/' is not lost in ar), every other amll:meta entry, and each
 * iTunesMetadata songwriter as "songwriter:NAME". Empty values are none.
 *
 * Refused, with status ZOLRC_ERR_INVALID and the result left empty, as every
 * failed parse leaves it: a document type declaration ("TTML: DTD not
 * accepted"), so that no entity is ever declared or expanded and nothing
 * outside the bytes is read; nesting deeper than 1024 elements ("TTML nested
 * deeper than 1024 elements"); an attribute over 1 MiB ("TTML attribute longer
 * than 1 MiB"); XML that is not well-formed ("TTML: " expat's message " at
 * LINE:COLUMN", both from 1); a root other than TTML's tt ("TTML has no tt
 * root element"); no p ("TTML has no p element"). No p but ti, ar or al is
 * ZOLRC_ERR_EMPTY, "TTML has metadata but no lyric lines", which keeps the
 * metadata and other tags, as LRC does. No memory is
 * ZOLRC_ERR_NOMEM, "out of memory", with an empty result. A UTF-16 file read
 * through the file loader reads as its UTF-8 form.
 */

/*
 * The current result as TTML, UTF-8 without a byte-order mark, in the form
 * Apple's files, karaoke renderers and players read: the namespaces,
 * itunes:timing "Word" (when a line has words) or "Line"; head/metadata with
 * ttm:title, a ttm:agent (type, which TTML requires: "person" for a voice
 * without one; xml:id, ttm:name) per voice, amll:meta for ar, al and other
 * tags of the form key:value (each value once: with other tags "artists:NAME"
 * that '/' joins to ar, those and not ar; "musicName:" and "album:" ones only
 * after a ti or al they follow), and iTunesMetadata with the
 * translations and transliterations keyed by itunes:key; body/div with a p per
 * main line (begin, end, itunes:key "L1", "L2", ..., ttm:agent), background
 * lines as x-bg spans with their times, voice and words. A span for each word
 * of the result and no other, each with its begin and its end: a last word
 * without an end of its own ends with its line, as readers drop a span
 * without an end; an empty word up to the next one is the end of the span
 * before it; the text before a line's first stamp goes as text, or as a span
 * when it is the line's only word; a closing stamp that ends no word is not
 * written; the spaces after a word stand outside its span. A group whose
 * translations have voices (which the head cannot carry) has them inline, as
 * x-translation and x-roman spans. Times as HH:MM:SS.mmm; & < > and, in
 * attributes, " tab LF escaped; CR as &#13;. Reading it back gives the same
 * lines, starts, ends, plain texts, roles, parents, voices (one without a
 * type as a person), languages, words (start, end, text) and metadata for a
 * result read from TTML (one of metadata without lines too, with status 2),
 * and writing that again gives the same bytes. The
 * line texts differ only in their stamps: a last word that ended with its
 * line has a closing stamp there, one that ends no word is gone, and a stamp
 * that stood in the file's own text is spelled as the writer spells stamps
 * (<1:00> comes back as <01:00.00>). LRC read with roles reads back with its
 * ends made explicit.
 * What TTML cannot hold is not written: by, an offset (the times have it
 * applied), an empty ti, ar or al (which TTML reads back as none), other tags
 * without "key:" and the "artists:", "musicName:" and "album:" ones above
 * that would read back otherwise, and blanks at either end of a text.
 * NULL when memory runs out, a time is below 0, or a string is not UTF-8
 * that XML can carry (a control character, U+FFFE, U+FFFF). The same
 * lifetime as zolrc_result_lrc.
 *
 * Flags (the same for zolrc_result_format with ZOLRC_FORMAT_TTML; other bits
 * are reserved and ignored): ZOLRC_TTML_INLINE writes every translation and
 * romanization inline, as an x-translation or x-roman span in its p (or in
 * its background line's x-bg span) with its xml:lang, and none in the head,
 * for the readers that know only that form. Reading either form back gives
 * the same result.
 */
#define ZOLRC_TTML_INLINE 1u
ZOLRC_API const char *zolrc_result_ttml(uint32_t flags) ZOLRC_NOEXCEPT;

/* ---- JSON result ------------------------------------------------------ */

/*
 * The whole current result as one compact JSON text:
 * {"status":..,"line_count":..,"offset_ms":..,["ti","ar","al","by",]["error",]
 *  "lines":[{"start_ms":..,"end_ms":..,"text":..},..],"warnings":[..]}
 * where the optional members appear only when set.
 *
 * Returns NULL when the text cannot be produced: a string in the result that
 * is not well-formed UTF-8, or lack of memory. The text is owned by the
 * library and valid until the next zolrc_result_json (also one that fails),
 * zolrc_parse or zolrc_clear. Changes nothing else in the store.
 */
ZOLRC_API const char *zolrc_result_json(void) ZOLRC_NOEXCEPT;

/* Flags of zolrc_result_json_ex; other bits are reserved and ignored. */
#define ZOLRC_JSON_WORDS 1u /* each line also gets "plain" and "words" */
#define ZOLRC_JSON_ROLES 2u /* each line also gets "role" and "parent" ("voice", "lang"); the text "voices" */

/*
 * The result as JSON, with more members as `flags` ask. With 0, exactly the
 * text of zolrc_result_json. With ZOLRC_JSON_WORDS each line object gets,
 * after "text", "plain" (its plain text) and "words": an array of
 * {"start_ms":..,"end_ms":..,"text":..}, empty for a line without words.
 * With ZOLRC_JSON_ROLES each line object gets, after those, "role" ("main",
 * "background", "translation" or "romanization") and "parent" (-1 for a
 * main line), then "voice" and "lang" when set; and the document gets,
 * before "lines", "voices": [{"id":..[,"name":..][,"type":..]},..] when the
 * result has voices. The same NULL rule and lifetime as zolrc_result_json, whose text it
 * replaces (and which replaces it).
 */
ZOLRC_API const char *zolrc_result_json_ex(uint32_t flags) ZOLRC_NOEXCEPT;

/* ---- Title tagging ---------------------------------------------------
 * These work on one NUL-terminated title (UTF-8 expected, not checked) and
 * touch nothing of the lyrics result; each replaces only its own result.
 */

/*
 * Splits the artist names that follow a featuring or joining separator out of
 * `title`: "ft." "FT." "Ft." "ft" "Ft" "FT" "feat" "Feat" "FEAT" "featuring"
 * "Featuring" "FEATURING" "feat." "Feat." "FEAT." "/" "," "&", exact case,
 * standing as a space-separated word (brackets left out when telling the
 * words apart); the first of that list found decides. The names are the
 * words after the separator, past any bracket characters right after it and
 * up to the next bracket character: "Song (feat. Bob & Alice)" gives "Bob",
 * "Alice"; "Song (feat. A) (Live)" and "Song feat. A (Live)" give "A". (An
 * earlier release read on through the brackets, giving "A Live": a bracket
 * now closes the names.)
 *
 * Returns ZOLRC_OK (also when there are no names), ZOLRC_ERR_NULL for a NULL
 * title, or ZOLRC_ERR_NOMEM (names found before the failure stay readable).
 * Releases the previous names first; passing one of them as `title` is fine.
 */
ZOLRC_API int zolrc_tag_parse_title(const char *title) ZOLRC_NOEXCEPT;

/* Number of names found by the last zolrc_tag_parse_title (0 after a parse or zolrc_clear). */
ZOLRC_API int32_t zolrc_tag_artist_count(void) ZOLRC_NOEXCEPT;

/*
 * Name `index` (possibly ""), or NULL when the index is out of range. Valid
 * until the next zolrc_tag_parse_title, zolrc_parse or zolrc_clear.
 */
ZOLRC_API const char *zolrc_tag_artist(int32_t index) ZOLRC_NOEXCEPT;

/*
 * A cleaned copy of `title`: a leading track number ("01 ", "1. ", "3 - ")
 * removed; everything from the first "(", "[", ":", " & ", featuring word
 * ("feat", "feat.", "ft", "featuring" in any case, as a whole word) or web
 * address ("http://", "https://", "www.") on cut off; spaces and tabs trimmed
 * at both ends. Never longer than `title`.
 *
 * Returns NULL for a NULL title or when memory runs out, else the cleaned
 * title (possibly ""), owned by the library and valid until the next
 * zolrc_tag_clean_title, zolrc_parse or zolrc_clear. Passing the previous
 * result back in is fine.
 */
ZOLRC_API const char *zolrc_tag_clean_title(const char *title) ZOLRC_NOEXCEPT;

/* ---- Writing LRC ------------------------------------------------------ */

/* Flags of zolrc_result_lrc; other bits are reserved and ignored. */
#define ZOLRC_LRC_MERGE 1u /* lines with equal text share one line: [00:10.00][01:20.00]chorus */
#define ZOLRC_LRC_ROLES 2u /* voices, background lines and translations: see below */

/*
 * The current result as LRC text, UTF-8 without a byte-order mark, LF line
 * ends: the metadata tags that are set, in the order ti, ar, al, by; the
 * other tags, one a line, in their order; [offset:N] only when needed; then
 * one line per timed line in sorted order: its time as [mm:ss.xx] when its
 * milliseconds are a multiple of 10, else [mm:ss.xxx] (minutes in two digits
 * or more), then its text.
 *
 * Backslash escapes keep every text and value as it is: in texts '\', '[',
 * CR and LF are escaped, in tags '\', ']', CR and LF. Times are written with
 * the offset folded in, word stamps included: a text with stamps is written
 * from its words, each stamp from the word's start in the form of line times
 * (<mm:ss.xx> or <mm:ss.xxx>), so every word keeps its time whatever offset
 * the input had. When some written time is below 0, the smallest [offset:N]
 * that makes every written time, stamps included, 0 or more is added.
 * Parsing the text gives the same lines (start, end and plain text, in
 * order), the same words (start, end, text), metadata, other tags and
 * status, and no warning but "enhanced:"; a line's text differs from the
 * original only in how its stamps are spelled. Writing that result gives the
 * same text again.
 *
 * With ZOLRC_LRC_ROLES, a result with roles or voices is written in the
 * conventions ZOLRC_PARSE_ROLES reads: a voice as the prefix "v1: " of its
 * line's text; a background line as [bg:TEXT] (escaped as tags are) right
 * after its parent's line, before the translations, so that it goes with
 * its parent also where a translation reads back otherwise (below); a
 * translation as a line at its
 * parent's time, with [tr:LANG] after the time when it has a language (a
 * romanization too: LRC has no form of its own for one), and [tr:] when it
 * has none and its plain text is in brackets, which rule 3 would read as a
 * background line. A background line that the bracket rule of rule 3 made
 * is written as the file had it, a line at its parent's time right after
 * its parent's line, where that reads back as it: when it is its parent's
 * first background line, has its parent's voice or none, its parent's
 * plain text is not empty and not in brackets, and neither is the next
 * line written with a time (the first of the parent's translations written
 * without [tr:], else the next main line); else as [bg:TEXT]. So a file in
 * that form is written as it was.
 * Parsing that with ZOLRC_PARSE_ROLES gives the same lines, roles, parents,
 * voices, languages and words (the voice table in order of first use in the
 * written text), and writing it again the same text, except
 * where a plain line at its parent's time reads back otherwise: a
 * translation without a language whose parent's plain text is empty or
 * whose voice is not that of the line before it, and main lines sharing a
 * start that rule 4 made, or that rule 3 made one for the voice of a
 * translation in brackets right before it (which [tr:] takes out of rule
 * 3); and a background line written as [bg:TEXT] whose text has blanks at
 * an end, which rule 2 removes. ZOLRC_LRC_MERGE then
 * merges nothing. A result without roles and voices is written as without
 * the flag.
 *
 * Returns NULL when memory runs out or when the result cannot be written
 * exactly: a time at INT32_MIN (which may have been cut there) or times,
 * stamps included, further apart than INT32_MAX. The text is owned by the library and valid
 * until the next zolrc_result_lrc, zolrc_parse or zolrc_clear. A result
 * without lines, metadata or other tags gives "".
 */
ZOLRC_API const char *zolrc_result_lrc(uint32_t flags) ZOLRC_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZOLRC_H */
