/* zolrc: the command line of the lyrics engine, linked like any host. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <string.h>

#include "cli.h"

#ifndef ZOLRC_VERSION
#define ZOLRC_VERSION "unknown"
#endif

static const char kHelp[] =
    "usage: zolrc COMMAND [ARGS]\n"
    "\n"
    "Commands (each takes --help):\n"
    "  parse [--text | --words] FILE|-\n"
    "                          parse LRC lyrics; print the result as JSON, or as a table\n"
    "  detect FILE|-           print \"lrc\" or \"not lrc\": does the text look like LRC?\n"
    "  title TEXT              print the cleaned title and featured artists as JSON\n"
    "  check [--quiet | --summary] [--json] PATH...\n"
    "                          parse every .lrc file below the paths and report problems\n"
    "  play [--from TIME] [--speed X] [--mpv SOCKET] [--no-wait] [--json] FILE|-\n"
    "                          play the timing: karaoke in a terminal, else timed events\n"
    "  fmt [-w | --check] [--diff] [--lossy] [--merge] [--shift=T] [--stretch=F] FILE|DIR|-...\n"
    "                          write LRC files in normal form: print, rewrite or check\n"
    "  extract [--list] [--payload K] [-o OUT.lrc] [--force] SONG\n"
    "                          write the lyrics inside an audio file as LRC\n"
    "  convert [--to FORMAT|json] [-o OUT] [--force] IN\n"
    "                          write lyrics in another format, saying what it cannot hold\n"
    "  (parse, play, check and convert read LRC, TTML and SRT by content, --format\n"
    "  to force one; parse, play and detect read an audio file's best synced lyrics too)\n"
    "\n"
    "Options: --help, --version; zolrc help COMMAND shows a command's help\n"
    "\n"
    "Exit status:\n"
    "  parse   the parse status: 0 ZOLRC_OK, 1 ZOLRC_ERR_INVALID, 2 ZOLRC_ERR_EMPTY,\n"
    "          3 ZOLRC_ERR_NULL, 4 ZOLRC_ERR_IO, 5 ZOLRC_ERR_NOMEM; 6 when the lyrics\n"
    "          parsed but have no JSON form (text that is not UTF-8; try --text)\n"
    "  detect  0 lrc, 1 not lrc, 4 unreadable input\n"
    "  title   0, or 1 when the text is not UTF-8\n"
    "  check   0 when every file parsed, 1 when any failed or could not be read\n"
    "  play    the parse status; 128 + N when ended by signal N\n"
    "  fmt     0; 1 when a file could not be formatted; with --check 1 when a file\n"
    "          would change, 2 when one cannot be formatted\n"
    "  extract 0; 1 when the file has no lyrics or OUT exists; 4 unreadable input\n"
    "  convert 0; 1 when the target cannot hold the result or OUT exists; else as parse\n"
    "  64      a usage error\n"
    "  74      the output could not be written\n"
    "Results go to stdout, errors to stderr.\n";

static int run(int argc, char **argv) {
  if (argc < 2) return fprintf(stderr, "zolrc: no command given\n%s", kHelp), EXIT_USAGE;
  const char *cmd = argv[1];
  if (strcmp(cmd, "help") == 0 && argc > 2) {
    const char *help = command_help(argv[2]);
    if (!help) return fprintf(stderr, "zolrc: unknown command '%s' (see 'zolrc --help')\n", argv[2]), EXIT_USAGE;
    return fputs(help, stdout), 0;
  }
  if (strcmp(cmd, "--help") == 0 || strcmp(cmd, "-h") == 0 || strcmp(cmd, "help") == 0) return fputs(kHelp, stdout), 0;
  if (strcmp(cmd, "--version") == 0) return printf("zolrc %s\n", ZOLRC_VERSION), 0;
  if (strcmp(cmd, "parse") == 0) return cmd_parse(argc - 2, argv + 2);
  if (strcmp(cmd, "detect") == 0) return cmd_detect(argc - 2, argv + 2);
  if (strcmp(cmd, "title") == 0) return cmd_title(argc - 2, argv + 2);
  if (strcmp(cmd, "check") == 0) return cmd_check(argc - 2, argv + 2);
  if (strcmp(cmd, "play") == 0) return cmd_play(argc - 2, argv + 2);
  if (strcmp(cmd, "fmt") == 0) return cmd_fmt(argc - 2, argv + 2);
  if (strcmp(cmd, "extract") == 0) return cmd_extract(argc - 2, argv + 2);
  if (strcmp(cmd, "convert") == 0) return cmd_convert(argc - 2, argv + 2);
  fprintf(stderr, "zolrc: unknown command '%s' (see 'zolrc --help')\n", cmd);
  return EXIT_USAGE;
}

const char *command_help(const char *cmd) {
  static const struct {
    const char *name, *help;
  } helps[] = {{"parse", kParseHelp}, {"detect", kDetectHelp}, {"title", kTitleHelp},
               {"check", kCheckHelp}, {"play", kPlayHelp},     {"fmt", kFmtHelp},
               {"extract", kExtractHelp}, {"convert", kConvertHelp}};
  for (size_t i = 0; i < sizeof helps / sizeof helps[0]; i++)
    if (strcmp(helps[i].name, cmd) == 0) return helps[i].help;
  return NULL;
}

int main(int argc, char **argv) { return finish_output(run(argc, argv)); }
