/* A host program built against an installed zolrc, as C99 with every warning an error. */
#include <stdio.h>
#include <string.h>

#include <zolrc.h>

int main(void) {
  const char text[] = "[ti:Song]\n[00:01.00]Hello\n[00:02.50]World\n";
  if (zolrc_parse(text, sizeof text - 1) != ZOLRC_OK) return 1;
  if (zolrc_line_count() != 2 || zolrc_line_end_ms(0) != 2500 || strcmp(zolrc_line_text(1), "World") != 0) return 2;
  if (strcmp(zolrc_meta("ti"), "Song") != 0 || zolrc_detect(text, sizeof text - 1) != 1) return 3;
  const char *json = zolrc_result_json();
  if (!json) return 4;
  puts(json);
  zolrc_clear();
  return 0;
}
