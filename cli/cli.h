/* What the commands of the zolrc program share. */
#ifndef ZOLRC_CLI_H
#define ZOLRC_CLI_H

#include <stddef.h>
#include <stdio.h>

enum { EXIT_USAGE = 64 };

/* The commands: each takes the arguments after its name and returns the exit status. */
int cmd_parse(int argc, char **argv);
int cmd_detect(int argc, char **argv);
int cmd_title(int argc, char **argv);
int cmd_check(int argc, char **argv);

/* "ZOLRC_OK", "ZOLRC_ERR_INVALID", ... for a status; "unknown status" otherwise. */
const char *status_name(int status);
enum { kStatusCount = 6 };

/* Whether --help or -h is among the arguments. */
int wants_help(int argc, char **argv);

/* Prints the complaint and the command's help on stderr; returns EXIT_USAGE. */
int usage_error(const char *help, const char *what);

/* Reads a whole stream into a new buffer; NULL on failure. At most `limit`
 * bytes when limit > 0. */
char *read_stream(FILE *f, size_t limit, size_t *len);

/* A copy of s in which every byte that is not part of well-formed UTF-8 is
 * replaced by U+FFFD, so that any path can be written as JSON. NULL when
 * memory runs out. */
char *utf8_or_replacement(const char *s);

#endif
