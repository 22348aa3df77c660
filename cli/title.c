/* zolrc title: a song title cleaned, and its featured artists. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <yyjson.h>

#include "cli.h"
#include "zolrc.h"

/* Prints one line of JSON with the cleaned title and an array of artists, empty when none are
   found. */
int cmd_title(int argc, char **argv) {
  const char *title = NULL;
  Args a = args_start("title", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (title) return usage_error("title", "title takes one TEXT (-- before one that starts with -)");
      title = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kTitleHelp, stdout), 0;
    } else {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  /* Tests the pointer, not the text, so an empty TEXT counts as given. */
  if (!title) return usage_error("title", "title takes one TEXT");
  /* Cleaning may cut off the very bytes that are not UTF-8: judge the input. */
  if (!utf8_valid(title)) {
    fprintf(stderr, "zolrc: the title is not well-formed UTF-8\n");
    return 1;
  }
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  yyjson_mut_val *artists = NULL;
  int ok = root != NULL;
  if (ok) {
    yyjson_mut_doc_set_root(doc, root);
    /* Added by copy, so the document does not depend on the engine's string outliving the parse
       below. */
    const char *clean = zolrc_tag_clean_title(title);
    ok = clean && yyjson_mut_obj_add_strcpy(doc, root, "title", clean) &&
         (artists = yyjson_mut_obj_add_arr(doc, root, "artists")) != NULL;
  }
  /* Fills the artist list read below, from the title as given rather than the cleaned one. */
  ok = ok && zolrc_tag_parse_title(title) == ZOLRC_OK;
  for (int32_t i = 0; ok && i < zolrc_tag_artist_count(); i++)
    ok = yyjson_mut_arr_add_strcpy(doc, artists, zolrc_tag_artist(i));
  /* The written text is its own allocation: it outlives the document freed next and is released
     with free. */
  char *json = ok ? yyjson_mut_write(doc, 0, NULL) : NULL;
  yyjson_mut_doc_free(doc);
  if (!json) {
    fprintf(stderr, "zolrc: out of memory\n");
    return 1;
  }
  puts(json);
  free(json);
  return 0;
}
