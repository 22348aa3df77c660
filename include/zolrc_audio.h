/*
 * zolrc_audio: the lyrics inside audio files, read with TagLib and parsed by
 * the zolrc engine (libzolrc_audio, beside libzolrc_engine; the engine
 * itself needs neither TagLib nor the C++ runtime).
 *
 * One process-wide list of payloads, replaced by each zolrc_audio_open;
 * like the engine, call it from one thread at a time. Files are only read,
 * never written.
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
 * zolrc_audio_open that failed, a payload that is not there, no synced
 * lyrics ("" after a call that did not fail so). A parse's own error is the
 * engine's, in zolrc_last_error.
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

#ifdef __cplusplus
}
#endif

#endif /* ZOLRC_AUDIO_H */
