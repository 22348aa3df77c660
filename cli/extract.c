/* zolrc extract: the lyrics inside an audio file, written as an LRC file. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "zolrc.h"
#ifdef ZOLRC_HAVE_AUDIO
#include "zolrc_audio.h"
#endif

#ifdef ZOLRC_HAVE_AUDIO
/* Prints one tab-separated row per payload of the song last opened in the tag reader. The first
   column is the number --payload takes. */
static void list_payloads(void) {
  for (int32_t k = 0; k < zolrc_audio_count(); k++) {
    printf("%d\t%s\t%s\t%s\t%s\t%s\n", (int)k, payload_kind_name(zolrc_audio_kind(k)), zolrc_audio_key(k),
           zolrc_audio_lang(k), zolrc_audio_desc(k), zolrc_audio_synced(k) ? "synced" : "unsynced");
  }
}

#endif

int cmd_extract(int argc, char **argv) {
  const char *path = NULL, *out = NULL;
  int list = 0, force = 0, any_owner = 0, payload = -1;
  /* Both readings are on unless an option clears its own bit, so --strict and --no-roles combine
     in either order. */
  uint32_t flags = ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES;
  Args a = args_start("extract", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (path) return usage_error("extract", "extract takes one SONG");
      path = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kExtractHelp, stdout), 0;
    } else if (arg_flag(&a, "--list")) {
      list = 1;
    } else if (arg_flag(&a, "--force")) {
      force = 1;
    } else if (arg_flag(&a, "--any-owner")) {
      any_owner = 1;
    } else if (arg_value(&a, "-o") || arg_value(&a, "--output")) {
      out = a.value;
    } else if (arg_value(&a, "--payload")) {
      /* A negative result is refused here, so past the loop payload is -1 only when the option was
         not given. The payload >= 0 tests below rely on that. */
      if ((payload = parse_payload(a.value)) < 0) return usage_error("extract", "--payload takes a payload's number (0, 1, ...)");
    } else if (arg_flag(&a, "--strict")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_LENIENT;
    } else if (arg_flag(&a, "--no-roles")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_ROLES;
    } else {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (!path) return usage_error("extract", "extract needs a SONG");
  /* Asked before the song is read, so a refused output ends the command early. --list writes no
     file, so -o has no effect beside it. */
  if (out && !list && output_taken(out, force)) return 1;
#ifdef ZOLRC_HAVE_AUDIO
  Input in;
  const int read_err = read_input(path, &in);
  if (read_err) {
    char why[256];
    fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(ZOLRC_ERR_IO), input_error(&in, read_err, why, sizeof why));
    return ZOLRC_ERR_IO;
  }
  const int status = zolrc_audio_open_bytes(in.data, in.len);
  /* The bytes can go at once, whatever the status: everything below asks the tag reader, not the
     input. */
  input_free(&in);
  if (status != ZOLRC_OK) {
    fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), zolrc_audio_error());
    return status;
  }
  if (list) {
    if (zolrc_audio_count() == 0) return fprintf(stderr, "zolrc: %s: no lyrics\n", path), 1;
    list_payloads();
    return 0;
  }
  const char *text = NULL;
  /* Unsynced text, chosen or all there is, is written as it is: it is no LRC to read. */
  const int unsynced = payload >= 0 ? payload < zolrc_audio_count() && !zolrc_audio_synced(payload)
                                    : zolrc_audio_count() > 0 && zolrc_audio_best() < 0;
  /* With two payloads, both unsynced, and no --payload, zolrc_audio_best() is negative and payload
     0 is written. A number past the last payload makes unsynced 0, so it goes on to
     zolrc_audio_parse. */
  if (unsynced) {
    const int32_t k = payload >= 0 ? payload : 0;
    const char *lang = zolrc_audio_lang(k);
    text = zolrc_audio_text(k);
    /* The note goes to stderr, so stdout carries the lyrics alone and can be piped. */
    fprintf(stderr, "zolrc: %s: note: %s; the unsynced text of payload %d (%s%s%s) as it is\n", path,
            payload >= 0 ? "no time tags" : "no synced lyrics", (int)k, zolrc_audio_key(k), lang[0] ? " " : "", lang);
  } else if ((payload >= 0 ? zolrc_audio_parse(payload, flags) : zolrc_audio_parse_best(flags)) == ZOLRC_OK) {
    /* The roles flag is passed on to the writer, so --no-roles governs both reading and writing. */
    text = zolrc_result_lrc((flags & ZOLRC_PARSE_ROLES) ? ZOLRC_LRC_ROLES : 0);
    if (!text) {
      fprintf(stderr, "zolrc: %s: the lyrics cannot be written as LRC\n", path);
      return 1;
    }
  } else {
    /* The tag reader's reason comes first; the parser's is used only when that one is empty. */
    const char *why = zolrc_audio_error()[0] ? zolrc_audio_error() : zolrc_last_error();
    fprintf(stderr, "zolrc: %s: %s\n", path, why);
    return 1;
  }
  if (!out) {
    fputs(text, stdout);
    return 0;
  }
  return write_output(out, text, force, any_owner);
#else
  (void)list, (void)force, (void)any_owner, (void)payload, (void)out, (void)flags;
  fprintf(stderr, "zolrc: %s: this zolrc was built without the tag reader (TagLib)\n", path);
  return 1;
#endif
}
