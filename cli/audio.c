/* Lyrics inside audio files, for the commands that read lyrics: the file's
 * bytes are told apart by their format's mark, and read through the tag
 * reader when this program was built with it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"
#ifdef ZOLRC_HAVE_AUDIO
#include "zolrc_audio.h"
#endif

static int starts(const char *d, size_t len, size_t at, const char *mark) {
  const size_t n = strlen(mark);
  return len >= at + n && memcmp(d + at, mark, n) == 0;
}

int is_audio(const char *d, size_t len) {
  const unsigned char *b = (const unsigned char *)d;
  return starts(d, len, 0, "ID3") || starts(d, len, 0, "fLaC") || starts(d, len, 0, "OggS") ||
         starts(d, len, 4, "ftyp") || (starts(d, len, 0, "RIFF") && starts(d, len, 8, "WAVE")) ||
         (starts(d, len, 0, "FORM") && (starts(d, len, 8, "AIFF") || starts(d, len, 8, "AIFC"))) ||
         starts(d, len, 0, "MAC ") || starts(d, len, 0, "wvpk") || starts(d, len, 0, "\x30\x26\xB2\x75") ||
         /* An MPEG frame with no tag before it; FF FE and FF FF are UTF-16's mark and no frame. */
         (len >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && b[1] < 0xFE);
}

int audio_available(void) {
#ifdef ZOLRC_HAVE_AUDIO
  return 1;
#else
  return 0;
#endif
}

int load_audio(const Input *in, const char *path, uint32_t flags, int payload, int *parsed) {
  *parsed = 0;
#ifdef ZOLRC_HAVE_AUDIO
  int status = zolrc_audio_open_bytes(in->data, in->len);
  if (status != ZOLRC_OK) {
    fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), zolrc_audio_error());
    return status;
  }
  status = payload >= 0 ? zolrc_audio_parse(payload, flags) : zolrc_audio_parse_best(flags);
  /* No payload to parse ("no synced lyrics", "no payload 3") leaves nothing to show. */
  const int own = zolrc_audio_error()[0] != '\0';
  *parsed = !own;
  if (status != ZOLRC_OK) fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), own ? zolrc_audio_error() : zolrc_last_error());
  return status;
#else
  (void)in;
  (void)flags;
  (void)payload;
  fprintf(stderr, "zolrc: %s: %s: an audio file, and this zolrc was built without the tag reader (TagLib)\n", path,
          status_name(ZOLRC_ERR_INVALID));
  return ZOLRC_ERR_INVALID;
#endif
}

const char *payload_kind_name(int32_t kind) {
  static const char *const kNames[] = {"", "SYLT", "USLT", "Vorbis comment", "MP4 item", "other"};
  return kind > 0 && kind < (int32_t)(sizeof kNames / sizeof kNames[0]) ? kNames[kind] : "";
}

int parse_payload(const char *s) {
  if (!s[0] || strlen(s) > 6 || strspn(s, "0123456789") != strlen(s)) return -1;
  return atoi(s);
}
