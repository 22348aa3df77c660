/* One change written into a lyrics file: its [offset:N], which play's keys
 * nudge. The value of the first offset tag is replaced, or a tag added before
 * everything else; every other byte stays as it was, and the file is replaced
 * by the one write path of fmt -w. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "cli.h"

typedef struct {
  size_t at, end; /* the first offset tag's bytes, or at == end == 0 */
  int found;
} FirstOffset;

static void on_tag(void *ctx, const char *tag, size_t n, int timed, size_t group, size_t at, size_t end) {
  FirstOffset *o = ctx;
  (void)group;
  if (o->found || timed || n < 7 || strncasecmp(tag, "offset:", 7) != 0) return;
  o->at = at;
  o->end = end;
  o->found = 1;
}

/* Only UTF-8 is written into: the offset tag of a file in another encoding
 * would be the one UTF-8 line in it (zolrc fmt -w --encoding NAME converts it). */
static const char *bytes_refusal(const Input *in) {
  return utf16_marked(in->data, in->len) || !utf8_valid_n(in->data, in->len) ? "it is not UTF-8" : NULL;
}

const char *offset_refusal(const char *path) {
  Input in;
  if (read_input(path, &in) != 0) return NULL; /* write_offset says what fails, if it still does */
  const char *why = bytes_refusal(&in);
  input_free(&in);
  return why;
}

const char *write_offset(const char *path, long long offset) {
  static char message[2 * PATH_MAX];
  Rewrite r;
  const char *why = zolrc_rewrite_find(&r, path, REWRITE_REPLACE);
  if (why) return zolrc_rewrite_reason(&r, why, message, sizeof message);
  Input in;
  if (read_input(r.target, &in) != 0) return "cannot read the file";
  const unsigned char *b = (const unsigned char *)in.data;
  const size_t bom = in.len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
  const char *refused = bytes_refusal(&in);
  if (refused) {
    input_free(&in);
    return refused;
  }
  FirstOffset o = {0};
  const ScanHooks hooks = {on_tag, NULL, &o};
  lrc_scan(in.data + bom, in.len - bom, 1, &hooks);
  char tag[40];
  size_t at, end;
  if (o.found) {
    /* Within the tag, only the value changes: the key keeps its spelling. */
    const char *colon = memchr(in.data + bom + o.at, ':', o.end - o.at);
    at = (size_t)(colon + 1 - in.data);
    end = bom + o.end - 1;
    snprintf(tag, sizeof tag, "%lld", offset);
  } else {
    const char *lf = memchr(in.data, '\n', in.len);
    const int crlf = lf && lf > in.data && lf[-1] == '\r';
    at = end = bom;
    snprintf(tag, sizeof tag, "[offset:%lld]%s", offset, crlf ? "\r\n" : "\n");
  }
  const size_t tag_len = strlen(tag), len = in.len - (end - at) + tag_len;
  char *text = malloc(len + 1);
  if (!text) {
    why = "out of memory";
  } else {
    memcpy(text, in.data, at);
    memcpy(text + at, tag, tag_len);
    memcpy(text + at + tag_len, in.data + end, in.len - end);
    text[len] = '\0';
    /* The file must still hold the bytes the change was made to. */
    r.expect = in.data;
    r.expect_len = in.len;
    why = zolrc_rewrite_text(&r, text, len);
    if (why) why = zolrc_rewrite_reason(&r, why, message, sizeof message);
  }
  free(text);
  input_free(&in);
  return why;
}
