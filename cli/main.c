/* zolrc: command-line front end of the lyrics engine, linked like any host. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <yyjson.h>

#include "zolrc.h"

static const char *status_name(int status) {
  static const char *const names[] = {"ZOLRC_OK",       "ZOLRC_ERR_INVALID", "ZOLRC_ERR_EMPTY",
                                      "ZOLRC_ERR_NULL", "ZOLRC_ERR_IO",      "ZOLRC_ERR_NOMEM"};
  return (status >= 0 && status < (int)(sizeof names / sizeof names[0])) ? names[status] : "unknown status";
}

static int usage(FILE *out) {
  fputs(
      "usage: zolrc parse FILE\n"
      "  Parses an LRC file and prints the result as JSON.\n"
      "  Exit status: the parse status (0 ok, 1 invalid, 2 empty, 3 null, 4 io, 5 no memory).\n",
      out);
  return out == stderr ? 64 : 0;
}

static int cmd_parse(const char *path) {
  int status = zolrc_parse_file(path);
  if (status != ZOLRC_OK) fprintf(stderr, "zolrc: %s: %s: %s\n", path, status_name(status), zolrc_last_error());
  /* A loader failure leaves the previous, empty, result in place: print the
   * result only when its recorded status shows that the file was parsed. */
  const char *json = zolrc_result_json();
  if (!json) {
    fprintf(stderr, "zolrc: %s: the lyrics are not well-formed UTF-8 and have no JSON form\n", path);
    return status == ZOLRC_OK ? ZOLRC_ERR_INVALID : status;
  }
  if (strncmp(json, "{\"status\":", 10) == 0 && atoi(json + 10) == status) puts(json);
  return status;
}

static int cmd_title(const char *title) {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(NULL);
  yyjson_mut_val *root = doc ? yyjson_mut_obj(doc) : NULL;
  yyjson_mut_val *artists = NULL;
  int ok = root != NULL;
  if (ok) {
    yyjson_mut_doc_set_root(doc, root);
    const char *clean = zolrc_tag_clean_title(title);
    ok = clean && yyjson_mut_obj_add_strcpy(doc, root, "title", clean) &&
         (artists = yyjson_mut_obj_add_arr(doc, root, "artists")) != NULL;
  }
  int status = zolrc_tag_parse_title(title);
  for (int32_t i = 0; ok && i < zolrc_tag_artist_count(); i++) ok = yyjson_mut_arr_add_strcpy(doc, artists, zolrc_tag_artist(i));
  char *json = ok && status == ZOLRC_OK ? yyjson_mut_write(doc, 0, NULL) : NULL;
  yyjson_mut_doc_free(doc);
  if (!json) {
    fprintf(stderr, "zolrc: the title has no JSON form (not well-formed UTF-8, or out of memory)\n");
    return 1;
  }
  puts(json);
  free(json);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) return usage(stdout);
  if (argc == 3 && strcmp(argv[1], "parse") == 0) return cmd_parse(argv[2]);
  if (argc == 3 && strcmp(argv[1], "title") == 0) return cmd_title(argv[2]);
  return usage(stderr);
}
