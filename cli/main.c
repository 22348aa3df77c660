/* zolrc: the command line of the lyrics engine, linked like any host. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"

#ifndef ZOLRC_VERSION
/* A build that defines ZOLRC_VERSION itself wins; without that, --version prints "zolrc unknown". */
#define ZOLRC_VERSION "unknown"
#endif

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
  if (strcmp(cmd, "find") == 0) return cmd_find(argc - 2, argv + 2);
  if (strcmp(cmd, "embed") == 0) return cmd_embed(argc - 2, argv + 2);
  fprintf(stderr, "zolrc: unknown command '%s' (see 'zolrc --help')\n", cmd);
  return EXIT_USAGE;
}

/* Reports go to stdout line by line and refusals and summaries to stderr,
 * which has no buffer. Where both reach one log (2>&1 | tee, a CI's capture
 * of two pipes), a buffered stdout would come out after every message sent
 * meanwhile; written a line at a time, the log keeps the order they were
 * made in. A file or a terminal of its own keeps the faster buffer. */
static void keep_order(void) {
  struct stat out, err;
  if (fstat(STDOUT_FILENO, &out) != 0) return;
  const int shared = fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
  if (shared || S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode)) setvbuf(stdout, NULL, _IOLBF, 0);
}

int main(int argc, char **argv) {
  keep_order();
  return finish_output(run(argc, argv));
}
