/* Options as every command takes them: "--opt value" and "--opt=value", "--"
 * ends the options, "-" alone is an operand (standard input), and anything
 * else that starts with '-' is an option the command must know. */
#define _XOPEN_SOURCE 700
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "cli.h"
#include "zolrc.h"

/* Steps through a command's arguments in place, with operands and values pointing into argv. The
   command loops on args_next and, at each option, tries the matchers in turn; one that takes a
   value may move i past it. A usage error found by a matcher is printed once and sets failed,
   after which the matchers return 0 and the loop ends. The index starts at -1 because args_next
   increments before it reads. The format helpers map names to the engine's format values and back. */
Args args_start(const char *cmd, int argc, char **argv) { return (Args){.cmd = cmd, .argc = argc, .argv = argv, .i = -1}; }

int args_next(Args *a) {
  if (a->failed) return 0;
  for (;;) {
    if (++a->i >= a->argc) return 0;
    const char *arg = a->argv[a->i];
    a->operand = NULL;
    a->value = NULL;
    if (a->options_ended || arg[0] != '-' || arg[1] == '\0') {
      a->operand = arg;
      return 1;
    }
    if (strcmp(arg, "--") == 0) {
      a->options_ended = 1;
      continue;
    }
    /* Only a double-dash option is split: "--format=lrc" gives name_len 8 and the value "lrc",
       while "-q=1" stays one whole name. */
    const char *eq = arg[1] == '-' ? strchr(arg, '=') : NULL;
    a->name_len = eq ? (size_t)(eq - arg) : strlen(arg);
    a->inline_value = eq ? eq + 1 : NULL;
    return 1;
  }
}

static int is_named(const Args *a, const char *name) {
  /* The argv string may still hold "=value", so only name_len bytes are compared; equal lengths
     keep a prefix such as "--form" from matching "--format". */
  return !a->operand && strlen(name) == a->name_len && strncmp(a->argv[a->i], name, a->name_len) == 0;
}

int arg_flag(Args *a, const char *name) {
  if (a->failed || !is_named(a, name)) return 0;
  if (a->inline_value) {
    fprintf(stderr, "zolrc %s: %s takes no value (see 'zolrc %s --help')\n", a->cmd, name, a->cmd);
    a->failed = 1;
    return 0;
  }
  return 1;
}

int arg_value(Args *a, const char *name) {
  if (a->failed || !is_named(a, name)) return 0;
  if (a->inline_value) {
    a->value = a->inline_value;
  } else if (a->i + 1 < a->argc) {
    /* Moving i here keeps args_next from returning the value as an operand. The next argument is
       taken even when it starts with '-'. */
    a->value = a->argv[++a->i];
  } else {
    fprintf(stderr, "zolrc %s: %s needs a value (see 'zolrc %s --help')\n", a->cmd, name, a->cmd);
    a->failed = 1;
    return 0;
  }
  return 1;
}

int arg_help(Args *a) { return arg_flag(a, "--help") || arg_flag(a, "-h"); }

int arg_encoding(Args *a, const char **encoding) {
  if (!arg_value(a, "--encoding")) return 0;
  if (!a->value[0]) {
    usage_error(a->cmd, "--encoding needs auto, none or a name");
    a->failed = 1;
    return 0;
  }
  *encoding = strcmp(a->value, "none") == 0 ? NULL : a->value;
  return 1;
}

/* Replaces only the format bits, so parse flags set by other options survive; a bad name leaves
   flags unchanged. */
int arg_format(Args *a, uint32_t *flags) {
  if (!arg_value(a, "--format")) return 0;
  const int format = strcmp(a->value, "auto") == 0 ? (int)ZOLRC_FORMAT_AUTO : format_by_name(a->value);
  if (format < 0) {
    char what[256];
    format_names(what, sizeof what, "--format takes auto, ", NULL);
    usage_error(a->cmd, what);
    a->failed = 1;
    return 0;
  }
  *flags = (*flags & ~(uint32_t)ZOLRC_FORMAT_MASK) | (uint32_t)format;
  return 1;
}

/* The engine's table of formats is the one list: its values are N << 8. */
enum { kFormatValues = 15 };

int format_by_name(const char *name) {
  for (uint32_t n = 0; n < kFormatValues; n++) {
    /* Values without a name are skipped; index 2, for example, stands for 512. */
    const char *known = zolrc_format_name(n << 8);
    if (known && strcasecmp(name, known) == 0) return (int)(n << 8);
  }
  return -1;
}

const char *format_name(uint32_t format) {
  const char *name = zolrc_format_name(format);
  return name ? name : "lrc";
}

const char *format_label(uint32_t format) {
  /* Each call overwrites the label returned before. */
  static char label[16];
  const char *name = format_name(format);
  size_t i = 0;
  for (; name[i] && i + 1 < sizeof label; i++) label[i] = (char)toupper((unsigned char)name[i]);
  label[i] = '\0';
  return label;
}

void format_names(char *out, size_t size, const char *before, const char *last) {
  const char *names[kFormatValues];
  size_t count = 0;
  for (uint32_t n = 0; n < kFormatValues; n++)
    if ((names[count] = zolrc_format_name(n << 8)) != NULL) count++;
  if (last) names[count++] = last;
  size_t at = (size_t)snprintf(out, size, "%s", before);
  /* snprintf returns the untruncated length, so a cut moves at to size or beyond and ends the loop
     before size - at can wrap. */
  for (size_t k = 0; k < count && at < size; k++)
    at += (size_t)snprintf(out + at, size - at, "%s%s", k == 0 ? "" : k + 1 == count ? " or " : ", ", names[k]);
}

int arg_unknown(Args *a) {
  /* A matcher that failed has already printed its reason. */
  if (!a->failed) {
    fprintf(stderr, "zolrc %s: unknown option '%.*s' (see 'zolrc %s --help')\n", a->cmd, (int)a->name_len,
            a->argv[a->i], a->cmd);
  }
  return EXIT_USAGE;
}

int usage_error(const char *cmd, const char *what) {
  fprintf(stderr, "zolrc %s: %s (see 'zolrc %s --help')\n", cmd, what, cmd);
  return EXIT_USAGE;
}
