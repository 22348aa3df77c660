/* Options as every command takes them: "--opt value" and "--opt=value", "--"
 * ends the options, "-" alone is an operand (standard input), and anything
 * else that starts with '-' is an option the command must know. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

/* Steps through argv for a command's option loop: args_next stops at an operand or option, the
   caller tries the matchers in turn, and arg_unknown closes the chain. They share the Args cursor,
   whose i starts at -1 because args_next steps before it reads. An error sets failed, after which
   args_next returns 0, so callers check failed once the loop ends. */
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
    /* Only long options split at '=': "--format=srt" gives name_len 8 and the value "srt", while
       "-q=x" stays one name. */
    const char *eq = arg[1] == '-' ? strchr(arg, '=') : NULL;
    a->name_len = eq ? (size_t)(eq - arg) : strlen(arg);
    a->inline_value = eq ? eq + 1 : NULL;
    return 1;
  }
}

/* Lengths are compared too, since the argument may run on into "=value". */
static int is_named(const Args *a, const char *name) {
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
    /* Takes the next argument whatever it looks like, even "--". Now i is on the value, so no
       other matcher may be tried for this option. */
    a->value = a->argv[++a->i];
  } else {
    fprintf(stderr, "zolrc %s: %s needs a value (see 'zolrc %s --help')\n", a->cmd, name, a->cmd);
    a->failed = 1;
    return 0;
  }
  return 1;
}

int arg_help(Args *a) { return arg_flag(a, "--help") || arg_flag(a, "-h"); }

/* "none" is stored as NULL; any other name points into argv and is not copied. */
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

/* Replaces the format bits alone, so flags set by other options survive. */
int arg_format(Args *a, uint32_t *flags) {
  if (!arg_value(a, "--format")) return 0;
  const int format = format_by_name(a->value);
  if (format < 0) {
    usage_error(a->cmd, "--format takes auto, lrc, ttml or srt");
    a->failed = 1;
    return 0;
  }
  *flags = (*flags & ~(uint32_t)ZOLRC_FORMAT_MASK) | (uint32_t)format;
  return 1;
}

int format_by_name(const char *name) {
  static const struct {
    const char *name;
    uint32_t format;
  } kFormats[] = {{"auto", ZOLRC_FORMAT_AUTO}, {"lrc", ZOLRC_FORMAT_LRC}, {"ttml", ZOLRC_FORMAT_TTML}, {"srt", ZOLRC_FORMAT_SRT}};
  for (size_t i = 0; i < sizeof kFormats / sizeof kFormats[0]; i++)
    if (strcmp(name, kFormats[i].name) == 0) return (int)kFormats[i].format;
  return -1;
}

const char *format_name(uint32_t format) {
  return format == ZOLRC_FORMAT_TTML ? "ttml" : format == ZOLRC_FORMAT_SRT ? "srt" : "lrc";
}

/* After a failed matcher the message is already out, so only the status is returned. */
int arg_unknown(Args *a) {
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
