/* Helpers that the commands of the zolrc program share. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <iconv.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "cli.h"
#include "zolrc.h"

/* Indexed directly by the status number, so the names must stay in the order of the status values. */
static const char *const kStatusNames[kStatusCount] = {"ZOLRC_OK",       "ZOLRC_ERR_INVALID", "ZOLRC_ERR_EMPTY",
                                                       "ZOLRC_ERR_NULL", "ZOLRC_ERR_IO",      "ZOLRC_ERR_NOMEM"};

/* A number outside the table gets a fixed text instead of an index past its end. */
const char *status_name(int status) {
  return (status >= 0 && status < kStatusCount) ? kStatusNames[status] : "unknown status";
}

/* Reads up to the end of f, or at most limit bytes when limit is not 0. The caller frees the
   buffer, which has no closing NUL; *len is set only on success. */
char *read_stream(FILE *f, size_t limit, size_t *len) {
  size_t cap = 1 << 16, n = 0;
  char *buf = malloc(cap);
  if (!buf) return NULL;
  for (;;) {
    if (n == cap) {
      /* A capacity whose double would overflow size_t counts as a failed allocation. A failed
         realloc leaves buf allocated, so it is freed below. */
      char *grown = cap > ((size_t)-1) / 2 ? NULL : realloc(buf, cap * 2);
      if (!grown) {
        free(buf);
        return NULL;
      }
      buf = grown;
      cap *= 2;
    }
    size_t want = cap - n;
    /* The loop ends once n reaches limit, so limit - n cannot wrap. With a limit of 100000, the
       first read asks for 65536 bytes and the second for at most 34464. */
    if (limit && want > limit - n) want = limit - n;
    size_t got = fread(buf + n, 1, want, f);
    n += got;
    /* fread gives 0 both at the end and on an error; ferror tells them apart after the loop. */
    if (got == 0 || (limit && n >= limit)) break;
  }
  if (ferror(f)) {
    free(buf);
    return NULL;
  }
  *len = n;
  return buf;
}

/* Length of the well-formed UTF-8 sequence at s (of at most n bytes), or 0. */
static size_t utf8_sequence(const unsigned char *s, size_t n) {
  /* Reads s[0] unchecked, so n must be at least 1. C0 and C1 could only begin overlong forms and
     F5 upwards would pass U+10FFFF, so they get length 0. */
  const unsigned char c = s[0];
  const size_t len = c < 0x80                   ? 1
                     : (c >= 0xC2 && c <= 0xDF) ? 2
                     : (c >= 0xE0 && c <= 0xEF) ? 3
                     : (c >= 0xF0 && c <= 0xF4) ? 4
                                                : 0;
  if (len == 0 || len > n) return 0;
  for (size_t k = 1; k < len; k++)
    if ((s[k] & 0xC0) != 0x80) return 0;
  /* No overlong forms, surrogates or code points above U+10FFFF. */
  if (len == 3 && ((c == 0xE0 && s[1] < 0xA0) || (c == 0xED && s[1] > 0x9F))) return 0;
  if (len == 4 && ((c == 0xF0 && s[1] < 0x90) || (c == 0xF4 && s[1] > 0x8F))) return 0;
  return len;
}

int utf8_valid(const char *s) { return utf8_valid_n(s, strlen(s)); }

/* An empty text is valid, and a NUL byte within n passes as ASCII. */
int utf8_valid_n(const char *s, size_t n) {
  const unsigned char *p = (const unsigned char *)s;
  while (n > 0) {
    const size_t len = utf8_sequence(p, n);
    if (len == 0) return 0;
    p += len;
    n -= len;
  }
  return 1;
}

char *utf8_or_replacement(const char *s) {
  const unsigned char *p = (const unsigned char *)s;
  const size_t n = strlen(s);
  /* The worst case is every byte malformed, each growing to the three bytes of U+FFFD, plus the
     closing NUL. */
  char *out = malloc(3 * n + 1);
  if (!out) return NULL;
  size_t w = 0;
  for (size_t i = 0; i < n;) {
    const size_t len = utf8_sequence(p + i, n - i);
    if (len) {
      memcpy(out + w, s + i, len);
      w += len;
      i += len;
    } else {
      memcpy(out + w, "\xEF\xBF\xBD", 3);
      w += 3;
      /* Skips just the one bad byte, since the next may begin a good sequence: E2 41 becomes
         U+FFFD and then "A". */
      i++;
    }
  }
  out[w] = '\0';
  return out;
}

void format_time(char *out, size_t size, int32_t ms) {
  /* Widened first, because negating the lowest int32_t would overflow. Minutes are not folded into
     hours: -61230 gives "-01:01.23", 61234 gives "01:01.234" and 3600000 gives "60:00.00". */
  long long v = ms;
  const char *sign = v < 0 ? "-" : "";
  if (v < 0) v = -v;
  /* As files carry them: hundredths, or milliseconds where the time has them. */
  if (v % 10 == 0)
    snprintf(out, size, "%s%02lld:%02lld.%02lld", sign, v / 60000, v / 1000 % 60, v % 1000 / 10);
  else
    snprintf(out, size, "%s%02lld:%02lld.%03lld", sign, v / 60000, v / 1000 % 60, v % 1000);
}

/* Closes stdout, so nothing may be printed there afterwards. The given status is passed through
   unless a write failed. */
int finish_output(int status) {
  /* fclose flushes; the error flag also remembers writes that failed earlier. */
  const int failed = ferror(stdout) != 0;
  if (fclose(stdout) != 0 || failed) {
    fprintf(stderr, "zolrc: cannot write the output: %s\n", strerror(errno));
    return EXIT_WRITE;
  }
  return status;
}

/* Whether the status is a failure to read or convert the input, which leaves
 * the previous result in place: the error texts of the loader and of the
 * conversions are fixed ("oom", "iconv UTF-16LE failed", "cannot convert
 * from X: ..."); the parse's own are different. */
static int loader_failed(int status) {
  const char *error = zolrc_last_error();
  /* An invalid status can also come from the parse itself, so the message's beginning decides.
     Rewording those messages elsewhere would make a failed conversion count as parsed. */
  return status == ZOLRC_ERR_IO || status == ZOLRC_ERR_NULL || status == ZOLRC_ERR_NOMEM ||
         (status == ZOLRC_ERR_INVALID &&
          (strncmp(error, "iconv ", 6) == 0 || strncmp(error, "cannot convert from ", 20) == 0 ||
           strncmp(error, "unknown encoding ", 17) == 0));
}

int g_loaded_audio;
uint32_t g_loaded_format;

/* A format named in flags wins; otherwise content and name decide, and a text that neither tells
   is taken as LRC. */
uint32_t format_read(const char *text, size_t len, uint32_t flags, const char *name) {
  const uint32_t format = flags & ZOLRC_FORMAT_MASK;
  if (format != ZOLRC_FORMAT_AUTO) return format;
  const int found = zolrc_detect_format_named(text, len, name);
  return found < 0 ? ZOLRC_FORMAT_LRC : (uint32_t)found;
}

int load_lyrics(const char *path, const char *encoding, uint32_t flags, int *parsed) {
  return load_lyrics_payload(path, encoding, flags, -1, parsed);
}

/* Prints its own error message and returns the status. *parsed can be 1 beside an error status:
   the parse then ran on this input and failed by itself, rather than the loading. */
int load_lyrics_payload(const char *path, const char *encoding, uint32_t flags, int payload, int *parsed) {
  Input in;
  const int err = read_input(path, &in);
  *parsed = 0;
  /* Reset before the error check, so that a failed load does not leave the previous file's values
     behind. */
  g_loaded_audio = 0;
  g_loaded_format = ZOLRC_FORMAT_LRC;
  if (err) {
    char why[256];
    const int status = err == ENOMEM ? ZOLRC_ERR_NOMEM : ZOLRC_ERR_IO;
    fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), input_error(&in, err, why, sizeof why));
    return status;
  }
  /* Audio is told by its bytes, not by the file's name, and the encoding plays no part in that
     branch. */
  if (is_audio(in.data, in.len)) {
    g_loaded_audio = 1;
    const int status = load_audio(&in, path, flags, payload, parsed);
    input_free(&in);
    return status;
  }
  if (payload >= 0) {
    input_free(&in);
    fprintf(stderr, "zolrc: %s: %s: --payload is for audio files\n", path, status_name(ZOLRC_ERR_INVALID));
    return ZOLRC_ERR_INVALID;
  }
  const int status = parse_input(&in, encoding, flags);
  *parsed = !loader_failed(status);
  if (*parsed && (flags & ZOLRC_FORMAT_MASK) == ZOLRC_FORMAT_AUTO) {
    size_t len = 0;
    char *text = input_utf8(&in, &len);
    if (text) g_loaded_format = format_read(text, len, flags, in.name);
    free(text);
  } else {
    /* Also reached when loading failed under automatic detection; the value is then
       ZOLRC_FORMAT_AUTO. */
    g_loaded_format = flags & ZOLRC_FORMAT_MASK;
  }
  input_free(&in);
  if (status != ZOLRC_OK) fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), zolrc_last_error());
  return status;
}

/* Whether s[0..n) is a plain decimal number: digits, perhaps one '.' and more
 * digits. strtod alone would also take "nan", "inf", hex and exponents. */
int plain_decimal(const char *s, size_t n) {
  /* Accepts "5." and ".5", but not ".", an empty text, a sign or a second dot. */
  size_t digits = 0, dots = 0;
  for (size_t i = 0; i < n; i++) {
    if (s[i] >= '0' && s[i] <= '9')
      digits++;
    else if (s[i] == '.' && dots++ == 0)
      continue;
    else
      return 0;
  }
  return digits > 0;
}

/* Seconds ("75.5", "75.5s"), milliseconds ("1500ms") or minutes and seconds
 * ("1:15.5") into ms, rounded half up; -1 if none of these. */
long long parse_time_ms(const char *s) {
  const size_t n = strlen(s);
  /* "ms" is tested before "s", since "1500ms" ends in s as well. */
  const size_t unit = n > 2 && strcmp(s + n - 2, "ms") == 0 ? 2 : n > 1 && s[n - 1] == 's' ? 1 : 0;
  if (unit) { /* a number and its unit, no minutes */
    if (!plain_decimal(s, n - unit)) return -1;
    const double ms = strtod(s, NULL) * (unit == 2 ? 1 : 1000) + 0.5;
    /* Checked before the cast, as converting a double that long long cannot hold is undefined.
       "1.5ms" becomes 2.0 with the half added, hence 2. */
    return ms > 2147483647.0 ? -1 : (long long)ms;
  }
  const char *colon = strchr(s, ':');
  double minutes = 0;
  if (colon) {
    /* Minutes must be whole: "1.5:00" is refused. */
    if (!plain_decimal(s, (size_t)(colon - s)) || memchr(s, '.', (size_t)(colon - s))) return -1;
    minutes = strtod(s, NULL);
    s = colon + 1;
  }
  if (!plain_decimal(s, strlen(s))) return -1;
  /* Seconds may pass 59: "1:90" is 150000 ms. "1:15.5" gives 75500.5, cut to 75500. */
  const double ms = (minutes * 60 + strtod(s, NULL)) * 1000 + 0.5;
  return ms > 2147483647.0 ? -1 : (long long)ms;
}

int output_taken(const char *out, int force) {
  struct stat st;
  /* lstat does not follow links, so even a dangling symbolic link counts as existing. */
  if (force || lstat(out, &st) != 0) return 0;
  fprintf(stderr, "zolrc: %s: not written: it exists (--force replaces it)\n", out);
  return 1;
}

int write_output(const char *out, const char *text, int force, int any_owner) {
  Rewrite r;
  const unsigned flags = REWRITE_NEW | (force ? REWRITE_REPLACE : 0) | (any_owner ? REWRITE_ANY_OWNER : 0);
  const char *why = zolrc_rewrite_find(&r, out, flags);
  if (!why) why = zolrc_rewrite_text(&r, text, strlen(text));
  /* Covers a file that is found to exist only at this point, after any earlier output_taken check. */
  if (why && !force && r.err == EEXIST) {
    fprintf(stderr, "zolrc: %s: not written: it exists (--force replaces it)\n", out);
    return 1;
  }
  if (why) {
    char reason[2 * PATH_MAX];
    fprintf(stderr, "zolrc: %s: %s%s\n", out, r.done ? "" : "not written: ", zolrc_rewrite_reason(&r, why, reason, sizeof reason));
    return 1;
  }
  /* These notes report what the replacement changed; the write still counts as a success. */
  if (r.links_broken) fprintf(stderr, "zolrc: %s: note: hard link broken (its other names keep the old text)\n", out);
  if (r.owner_lost) fprintf(stderr, "zolrc: %s: note: owner not kept (it was %ld)\n", out, (long)r.before.st_uid);
  if (r.group_lost) fprintf(stderr, "zolrc: %s: note: group not kept (it was %ld)\n", out, (long)r.before.st_gid);
  return 0;
}

int encoding_is_guess(const char *encoding) {
  /* Takes "auto" alone or followed by a colon, in any case; "automatic" is no guess. */
  return encoding && strncasecmp(encoding, "auto", 4) == 0 && (encoding[4] == '\0' || encoding[4] == ':');
}

int parse_signed_ms(const char *s, long long *ms) {
  const int negative = s[0] == '-';
  /* The sign is taken off first because -1 is parse_time_ms's failure value. A second sign, as in
     "--5", is refused there, and *ms then stays untouched. */
  const long long v = parse_time_ms(s + (s[0] == '-' || s[0] == '+'));
  if (v < 0) return 0;
  *ms = negative ? -v : v;
  return 1;
}

const char *lenient_kind(const char *warning) {
  if (strncmp(warning, "lenient: ", 9) != 0) return NULL;
  if (strstr(warning, "read as hours:minutes:seconds")) return "hours";
  if (strstr(warning, "read as minutes:seconds:hundredths")) return "colon hundredths";
  if (strstr(warning, "offset value")) return "offset blanks";
  /* Any other lenient warning lands here, so a new kind needs its own test above. */
  return "bracketed text";
}

/* Looks only at the last warning. The name lives in a static buffer that the next successful call
   overwrites. */
const char *converted_from(void) {
  static char name[64];
  const int32_t n = zolrc_warning_count();
  const char *last = n > 0 ? zolrc_warning(n - 1) : "";
  if (strncmp(last, "encoding: converted ", 20) != 0) return NULL;
  const char *from = last + 20, *end = strchr(from, ' ');
  const size_t len = end ? (size_t)(end - from) : strlen(from);
  /* A name that does not fit is given up rather than cut short. */
  if (len >= sizeof name) return NULL;
  memcpy(name, from, len);
  name[len] = '\0';
  return name;
}

char *utf8_prefix(const char *encoding, const char *in, size_t len, size_t *out_len) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == (iconv_t)-1) return NULL;
  /* Four output bytes for each input byte and 16 spare; a length that would overflow gives 0 and
     so NULL. One byte is held back from iconv for the NUL: 3 input bytes give 28, of which 27 are
     room. */
  const size_t cap = len > ((size_t)-1 - 16) / 4 ? 0 : 4 * len + 16;
  char *out = cap ? malloc(cap) : NULL;
  if (out) {
    char *src = (char *)in, *dst = out;
    size_t left = len, room = cap - 1;
    iconv(cd, &src, &left, &dst, &room); /* stops at the first byte it cannot take: the prefix is what counts */
    *dst = '\0';
    *out_len = (size_t)(dst - out);
  }
  iconv_close(cd);
  return out;
}
