/* zolrc parse: the result of one file or of standard input. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli.h"
#include "zolrc.h"

/* "main", or what a line is and the line it goes with: "bg of 3". */
static void role_column(char *out, size_t size, int32_t i) {
  /* Indexed by the role number itself, so the order here must match the ZOLRC_ROLE_ values; a role
     added to the engine needs an entry too, or the lookup runs past the end. */
  static const char *const names[] = {"main", "bg", "tr", "rom"};
  const int32_t role = zolrc_line_role(i);
  if (role == ZOLRC_ROLE_MAIN)
    snprintf(out, size, "main");
  else
    snprintf(out, size, "%s of %d", names[role], (int)zolrc_line_parent(i));
}

/* Takes no result as an argument: the zolrc_ calls read the one the engine holds, so this must run
   after the load and before another parse replaces it. */
static void print_table(int status, int roles) {
  char start[24], end[24], role[32];
  const int32_t n = zolrc_line_count();
  if (roles)
    printf("%5s  %-9s  %-9s  %-9s  %-5s  %-5s  %s\n", "#", "start", "end", "role", "voice", "lang", "text");
  else
    printf("%5s  %-9s  %-9s  %s\n", "#", "start", "end", "text");
  /* 25 blanks: role 9 + 2, voice 5 + 2, lang 5 + 2. A change to those widths in the formats must
     be made here as well, or the words leave their column. */
  const char *const words_indent = roles ? "                         " : ""; /* the role, voice and lang columns */
  for (int32_t i = 0; i < n; i++) {
    format_time(start, sizeof start, zolrc_line_start_ms(i));
    format_time(end, sizeof end, zolrc_line_end_ms(i));
    if (roles) {
      const char *voice = zolrc_line_voice(i), *lang = zolrc_line_lang(i);
      role_column(role, sizeof role, i);
      printf("%5d  %-9s  %-9s  %-9s  %-5s  %-5s  %s\n", (int)i, start, end, role, voice ? voice : "-",
             lang ? lang : "-", zolrc_line_text(i));
    } else {
      printf("%5d  %-9s  %-9s  %s\n", (int)i, start, end, zolrc_line_text(i));
    }
    /* Timed words below their line, quoted so that their spaces show. */
    for (int32_t w = 0; w < zolrc_line_word_count(i); w++) {
      /* The line's own row is already printed, so its time buffers can be reused for the words. */
      format_time(start, sizeof start, zolrc_line_word_start_ms(i, w));
      format_time(end, sizeof end, zolrc_line_word_end_ms(i, w));
      printf("%5s  %-9s  %-9s  %s  \"%s\"\n", "", start, end, words_indent, zolrc_line_word_text(i, w));
    }
  }
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  static const char *const labels[] = {"title", "artist", "album", "by"};
  printf("\n");
  for (int k = 0; k < 4; k++) {
    const char *v = zolrc_meta(keys[k]);
    if (v) printf("%-9s%s\n", labels[k], v);
  }
  printf("%-9s%d ms\n", "offset", (int)zolrc_offset_ms());
  printf("%-9s%d\n", "warnings", (int)zolrc_warning_count());
  for (int32_t i = 0; i < zolrc_warning_count(); i++) printf("  %s\n", zolrc_warning(i));
  printf("%-9s%s%s%s\n", "status", status_name(status), zolrc_last_error()[0] ? ": " : "", zolrc_last_error());
}

int cmd_parse(int argc, char **argv) {
  int text = 0, words = 0;
  uint32_t flags = ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES | ZOLRC_FORMAT_AUTO;
  const char *path = NULL, *encoding = "auto";
  /* -1 stands for no --payload given; a valid option value is 0 or more. */
  int payload = -1;
  Args a = args_start("parse", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (path) return usage_error("parse", "parse takes one FILE");
      path = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kParseHelp, stdout), 0;
    } else if (arg_flag(&a, "--strict")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_LENIENT;
    } else if (arg_flag(&a, "--no-roles")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_ROLES;
    } else if (arg_format(&a, &flags)) {
      /* arg_format has already put its choice into flags through the pointer. */
      continue;
    } else if (arg_value(&a, "--payload")) {
      if ((payload = parse_payload(a.value)) < 0) return usage_error("parse", "--payload takes a payload's number (0, 1, ...)");
    } else if (arg_flag(&a, "--text")) {
      text = 1;
    } else if (arg_flag(&a, "--words")) {
      words = 1;
    } else if (!arg_encoding(&a, &encoding)) {
      /* Reached only when none of the tests above, arg_encoding included, took the argument, so a
         new option must be tested before this branch. */
      return arg_unknown(&a);
    }
  }
  /* Checked before the missing FILE, so that a failed argument does not also bring that complaint. */
  if (a.failed) return EXIT_USAGE;
  if (!path) return usage_error("parse", "parse needs a FILE, or - for standard input");

  int parsed = 0;
  const int status = load_lyrics_payload(path, encoding, flags, payload, &parsed);
  if (!parsed) return status; /* nothing was parsed, so there is nothing to show */
  const int roles = (flags & ZOLRC_PARSE_ROLES) != 0;
  /* The table shows timed words whether or not --words was given; that option matters only to the
     JSON below. */
  if (text) {
    print_table(status, roles);
    return status;
  }
  const char *json = zolrc_result_json_ex((words ? ZOLRC_JSON_WORDS : 0) | (roles ? ZOLRC_JSON_ROLES : 0));
  if (!json) {
    fprintf(stderr, "zolrc: %s: the lyrics are not well-formed UTF-8 and have no JSON form (try --text)\n", path);
    /* A failed parse says so by its status already; a good one must not look like success. */
    return status == ZOLRC_OK ? EXIT_NO_JSON : status;
  }
  puts(json);
  /* The parse status is returned even after JSON was printed, so a caller must look at the exit
     status and not just at whether there was output. */
  return status;
}
