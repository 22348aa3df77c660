/*
 * zolrc_audio: the lyrics inside audio files, read with TagLib and parsed by
 * the zolrc engine (libzolrc_audio, beside libzolrc_engine; the engine
 * itself needs neither TagLib nor the C++ runtime).
 *
 * One process-wide list of payloads, replaced by each zolrc_audio_open and
 * zolrc_audio_embed; like the engine, call it from one thread at a time.
 * zolrc_audio_open only reads files; zolrc_audio_embed writes lyrics into
 * them, never in place (see "Writing lyrics" below).
 *
 * Memory: the exception TagLib's allocations throw when memory runs out is
 * caught, and the call returns ZOLRC_ERR_NOMEM; but TagLib 1.13 itself is
 * not safe against it (it leaks what it had made, and its MP4 reader can
 * damage the heap), so a host that must survive running out of memory
 * reads its tags itself and hands a SYLT body to zolrc_parse_sylt.
 */
#ifndef ZOLRC_AUDIO_H
#define ZOLRC_AUDIO_H

#include <stddef.h>
#include <stdint.h>

#include "zolrc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where a payload was found. */
enum zolrc_audio_kind {
  ZOLRC_AUDIO_SYLT = 1,   /* ID3v2 SYLT (ID3v2.2 SLT): synchronised lyrics */
  ZOLRC_AUDIO_USLT = 2,   /* ID3v2 USLT (ID3v2.2 ULT): unsynchronised lyrics, often LRC text */
  ZOLRC_AUDIO_VORBIS = 3, /* a Vorbis comment (FLAC, Ogg Vorbis, Opus): LYRICS, UNSYNCEDLYRICS, ... */
  ZOLRC_AUDIO_MP4 = 4,    /* an MP4 item: ©lyr */
  ZOLRC_AUDIO_OTHER = 5   /* what TagLib gives as lyrics for another format (APE, ASF, ...) */
};

/*
 * Reads every lyrics payload of the file at `path` into the list, replacing
 * the previous one: ID3v2 SYLT and USLT frames (in MP3 and every other file
 * with an ID3v2 tag: WAV, AIFF, FLAC), the Vorbis comments LYRICS,
 * UNSYNCEDLYRICS, UNSYNCED LYRICS and SYNCEDLYRICS (any case) of FLAC, Ogg
 * Vorbis and Opus, MP4's ©lyr, and TagLib's LYRICS property of the other
 * formats it reads; in the order of the tag.
 *
 * Returns ZOLRC_OK (also for a file without lyrics), ZOLRC_ERR_NULL for a
 * NULL path, ZOLRC_ERR_IO for a file that cannot be opened or is no regular
 * file, ZOLRC_ERR_INVALID for one that is no audio file TagLib reads (one
 * in which TagLib finds no audio stream, with neither a sample rate nor a
 * length, is none: a zero-byte or text file named .mp3, an ID3 tag with no
 * frame after it), ZOLRC_ERR_NOMEM; the text of a failure is in zolrc_audio_error. The list
 * is then empty. A SYLT frame's text is rendered through the engine, so the
 * engine's result is replaced by an empty one.
 */
ZOLRC_API int zolrc_audio_open(const char *path) ZOLRC_NOEXCEPT;

/* The same from the bytes of a file in memory (`len` bytes at `data`, only read). */
ZOLRC_API int zolrc_audio_open_bytes(const void *data, size_t len) ZOLRC_NOEXCEPT;

/*
 * The error text of the last failure of this library's own: a
 * zolrc_audio_open or zolrc_audio_embed that failed, a payload that is not
 * there, no synced lyrics, the folder of a song written that could not be
 * flushed (ZOLRC_EMBED_FOLDER_UNSYNCED); "" after a call that did not fail
 * so. A parse's own error is the engine's, in zolrc_last_error.
 */
ZOLRC_API const char *zolrc_audio_error(void) ZOLRC_NOEXCEPT;

/* Number of payloads in the list. */
ZOLRC_API int32_t zolrc_audio_count(void) ZOLRC_NOEXCEPT;

/* The kind of payload k (enum zolrc_audio_kind), or 0 for an invalid index. */
ZOLRC_API int32_t zolrc_audio_kind(int32_t k) ZOLRC_NOEXCEPT;

/*
 * The key of payload k: the frame id as the tag writes it ("SYLT", "USLT";
 * "SLT", "ULT" in ID3v2.2), the comment name as TagLib gives it (upper
 * case), "\xC2\xA9lyr", or the property name. NULL for an invalid index.
 */
ZOLRC_API const char *zolrc_audio_key(int32_t k) ZOLRC_NOEXCEPT;

/* The language (ID3: three letters) and description of payload k; "" when it has none, NULL for an invalid index. */
ZOLRC_API const char *zolrc_audio_lang(int32_t k) ZOLRC_NOEXCEPT;
ZOLRC_API const char *zolrc_audio_desc(int32_t k) ZOLRC_NOEXCEPT;

/*
 * The text of payload k in UTF-8: a USLT frame or a comment as written,
 * converted from its encoding; a SYLT frame as the LRC that
 * zolrc_result_lrc writes of it (word stamps and all). NULL for an invalid
 * index.
 */
ZOLRC_API const char *zolrc_audio_text(int32_t k) ZOLRC_NOEXCEPT;

/* 1 when payload k is a SYLT frame or its text holds time tags (by zolrc_detect); 0 otherwise or invalid. */
ZOLRC_API int32_t zolrc_audio_synced(int32_t k) ZOLRC_NOEXCEPT;

/*
 * The body of payload k when it is a SYLT frame (`*len` bytes), for a host
 * that parses with its own copy of the engine (zolrc_parse_sylt); NULL
 * otherwise. Valid until the next zolrc_audio_open or zolrc_audio_clear.
 */
ZOLRC_API const void *zolrc_audio_sylt(int32_t k, size_t *len) ZOLRC_NOEXCEPT;

/* The duration of one MPEG frame of the last file opened in microseconds, for a SYLT timed in frames; 0 when it has none. */
ZOLRC_API int32_t zolrc_audio_frame_us(void) ZOLRC_NOEXCEPT;

/* The length of the last file opened, from TagLib's audio properties; -1 when unknown. */
ZOLRC_API int32_t zolrc_audio_duration_ms(void) ZOLRC_NOEXCEPT;

/*
 * Parses payload k into the engine's store: a SYLT frame by exactly the
 * reading of zolrc_parse_sylt (frames timed in MPEG frames with the frame
 * duration of the file's stream), any other payload by zolrc_parse_ex, with
 * `flags`. Returns the parse's status; ZOLRC_ERR_INVALID ("no payload K" in
 * zolrc_audio_error) for an invalid index, the engine's result then empty.
 */
ZOLRC_API int zolrc_audio_parse(int32_t k, uint32_t flags) ZOLRC_NOEXCEPT;

/*
 * Parses the best payload: synced before unsynced, word-timed before
 * line-timed, then the order of the file. ZOLRC_ERR_EMPTY with "no synced
 * lyrics" in zolrc_audio_error when there are only unsynced ones (show
 * zolrc_audio_text then), and with "no lyrics" when there are none; the
 * engine's result is then empty.
 */
ZOLRC_API int zolrc_audio_parse_best(uint32_t flags) ZOLRC_NOEXCEPT;

/* The index of the payload zolrc_audio_parse_best parses, or -1 when none is synced. */
ZOLRC_API int32_t zolrc_audio_best(void) ZOLRC_NOEXCEPT;

/* Releases the list and what it holds. */
ZOLRC_API void zolrc_audio_clear(void) ZOLRC_NOEXCEPT;

/* ---- Writing lyrics into audio files ------------------------------------
 * What is written, by container (the kind TagLib reads the file as):
 * - MP3, WAV, AIFF (ID3v2; its version kept: 2.3 stays 2.3 with UTF-16
 *   texts, 2.4 and a new tag are 2.4 with UTF-8, 2.2 becomes 2.4): a SYLT
 *   frame (content type lyrics, times in milliseconds) and a USLT frame with
 *   the plain text, each with the language and descriptor given. The SYLT
 *   frame holds every line of the result in order of start, each line's
 *   elements as the engine reads a SYLT frame (zolrc_parse_sylt): a line
 *   without words one element, its text; a line with words an element per
 *   word, an empty element at the line's start when its first word starts
 *   later (which readers see as an empty word), and an empty element where
 *   its last word ends; every line but the first starts with a line feed.
 *   Voices are not written (SYLT has none).
 * - FLAC, Ogg Vorbis, Opus: the Vorbis comments LYRICS, holding the LRC text
 *   (the convention players read), and UNSYNCEDLYRICS, the plain text.
 * - MP4: the item \xC2\xA9lyr, holding the LRC text.
 * The LRC text is zolrc_result_lrc(ZOLRC_LRC_ROLES) of the lyrics; the plain
 * text is every line's plain text, in the result's order, each ended by a
 * line feed. No other file is written to (APE, ASF, WavPack, ...: refused).
 *
 * The steps: the lyrics are parsed first (zolrc_parse_as_ex with "auto" and
 * ZOLRC_FORMAT_AUTO | ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES, as the zolrc
 * program reads a file: any format the engine reads, told by its content;
 * UTF-16 and legacy encodings converted); a text that does not parse writes
 * nothing. The song (a link: the file it leads to) must be a regular file.
 * Its folder is opened (it is flushed at the end, and one that cannot be
 * opened is refused before anything is made), and the song is copied
 * beside itself (".NAME.zolrc-XXXXXX" in its folder); TagLib
 * must read the copy (the song's bytes) as one of the containers above, and
 * the song must be whole: its structure is walked (ID3v2 tag and MPEG
 * frames, FLAC metadata blocks and its last frame's CRC, every Ogg page and
 * its checksum, MP4 atoms and the chunk tables, RIFF and AIFF chunks), and a
 * file cut short or damaged is refused. TagLib writes the tags of the copy,
 * in the same open that read them, and the copy is read again and checked:
 * its lyrics payloads, as zolrc_audio_open lists them, are
 * exactly those written (the SYLT frame read back to the lines written);
 * every other tag is as it was (ID3v2 frames byte for byte, Vorbis comments,
 * pictures, MP4 items); the audio is unchanged (for MP3 every byte after the
 * ID3v2 tag, for FLAC every byte after the metadata blocks and every block
 * but the comments, pictures and padding, for Ogg every packet but the
 * comment header and every granule position, for MP4 the media data and
 * where each chunk of samples lies in it, for WAV and AIFF every chunk but
 * the ID3v2 one); and TagLib reads the stream as before (length,
 * sample rate, channels). Only then is the copy given the song's owner,
 * group and permission bits (the owner first, as a change of owner clears
 * the set-ID bits; an owner or group that cannot be kept refuses the
 * write), flushed to disk, and renamed over the song, when the song is
 * still the file it was (device, inode, size, mode, owner, group, number of
 * links, modification and change times: the change time cannot be set
 * back, so a write whose modification time was restored shows); then the
 * folder is flushed. Any failure removes the copy and leaves the song as it
 * was, byte for byte, with the reason in zolrc_audio_error. A song with other
 * names (hard links) is replaced under this name only: the others keep the
 * old bytes, which zolrc_audio_embed_notes reports.
 *
 * These last steps are the zolrc program's own write path, which every file
 * it writes takes (docs/program.md, "How files are written"), and its
 * reasons are that path's. Called in a host's process, the writer leaves its
 * signals alone: it neither holds the signals that would end the process
 * nor ignores SIGXFSZ, so a host whose process may be ended mid-write (a
 * program and its Ctrl-C) holds them itself around the call, and one that
 * must survive a file size limit ignores or catches SIGXFSZ (HotSpot catches
 * it and goes on), which then fails the write instead. A process ended
 * meanwhile leaves the song whole (the rename is the one change) and may
 * leave the copy.
 */

/* Flags of zolrc_audio_embed; other bits are reserved and ignored. */
#define ZOLRC_EMBED_PLAIN 1u   /* only the unsynced form: USLT, UNSYNCEDLYRICS, or the plain text as \xC2\xA9lyr */
#define ZOLRC_EMBED_REPLACE 2u /* the lyrics payloads the file has are removed first */
#define ZOLRC_EMBED_DRY_RUN 4u /* every step but the last: the copy is written, checked and removed */
/*
 * The format field of the flags (ZOLRC_FORMAT_MASK, zolrc.h) says what the
 * lyrics are: a format of the table other than LRC (ZOLRC_FORMAT_ESLRC, ...)
 * reads them as that format, as a host does that knows their file's name
 * (zolrc_detect_format_named); 0 and ZOLRC_FORMAT_AUTO read them by their
 * content, any format, LRC when none other claims them.
 */

/* The status of zolrc_audio_embed for a file that has lyrics already (without ZOLRC_EMBED_REPLACE). */
#define ZOLRC_AUDIO_HAS_LYRICS 2

/*
 * Writes `len` bytes of lyrics at `lyrics` into the audio file at
 * `song_path`, by the steps above; zolrc_audio_embed_ex with no language
 * ("XXX", ID3's unknown language) and no descriptor.
 *
 * Without ZOLRC_EMBED_REPLACE a file that already has lyrics (any payload
 * zolrc_audio_open lists, synced or not) is left alone: status
 * ZOLRC_AUDIO_HAS_LYRICS (2), "has lyrics", with its payloads in the list.
 *
 * Returns ZOLRC_OK when the song holds the lyrics (with ZOLRC_EMBED_DRY_RUN:
 * would hold them); the list then holds the payloads of the file written, as
 * read back, and zolrc_audio_duration_ms its length. Otherwise the list is
 * empty and zolrc_audio_error says why: ZOLRC_ERR_NULL ("null path", "null
 * lyrics"); ZOLRC_ERR_INVALID for lyrics that do not parse ("the lyrics do
 * not parse: " and the engine's reason), a language that is not three ASCII
 * letters, a descriptor that is not UTF-8, a file that is no audio file
 * TagLib reads, one of another kind, one cut short or damaged ("cut short or
 * damaged: cut short in its last MPEG frame"), and lines that a SYLT frame
 * cannot hold exactly (a time before 0, a word whose text starts with a line
 * end; ZOLRC_EMBED_PLAIN writes such lyrics); ZOLRC_ERR_IO for a song that
 * cannot be found or opened, or is no regular file ("cannot stat: No such
 * file or directory"; "not a regular file": a FIFO, a device; "not a regular
 * file: Is a directory"), and for every failure of the writing ("cannot
 * create a temporary file beside it: Read-only file system", "cannot copy it
 * beside itself: No space left on device", "the written copy does not read
 * back as meant: ...", "the file changed while the new text was made", "the
 * file was removed while the new text was made", "cannot keep the owner:
 * Operation not permitted", "cannot sync the new text: Input/output
 * error"); ZOLRC_ERR_NOMEM. The engine's result is replaced by an
 * empty one. Not safe against allocation failure inside TagLib (see above);
 * the song is left whole all the same, as every failure leaves it.
 */
ZOLRC_API int zolrc_audio_embed(const char *song_path, const char *lyrics, size_t len, uint32_t flags) ZOLRC_NOEXCEPT;

/*
 * zolrc_audio_embed with the language of the ID3v2 frames (`lang`: three
 * ASCII letters, ISO 639-2, "eng"; NULL or "" for "XXX") and their content
 * descriptor (`desc`, UTF-8; NULL for ""). Vorbis comments and MP4 items
 * have neither, and take none.
 */
ZOLRC_API int zolrc_audio_embed_ex(const char *song_path, const char *lyrics, size_t len, uint32_t flags,
                                   const char *lang, const char *desc) ZOLRC_NOEXCEPT;

/*
 * What the last zolrc_audio_embed found beside its work, as bits; 0 when it
 * did not return ZOLRC_OK. With ZOLRC_EMBED_DRY_RUN, what the write would
 * find (a hard link it would break). With ZOLRC_EMBED_FOLDER_UNSYNCED,
 * zolrc_audio_error holds the reason ("rewritten, but its folder cannot be
 * synced: Input/output error"): the song has its lyrics, but after a crash
 * of the system it may be the old song again; otherwise it is "".
 */
#define ZOLRC_EMBED_LINKS_BROKEN 1u    /* the song had other names (hard links): they keep the old bytes */
#define ZOLRC_EMBED_FOLDER_UNSYNCED 2u /* the song was replaced, but its folder could not be flushed to disk */
ZOLRC_API uint32_t zolrc_audio_embed_notes(void) ZOLRC_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZOLRC_AUDIO_H */
