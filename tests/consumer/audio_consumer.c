/* A program that reads the lyrics of an audio file with the installed tag reader. */
#include <stdio.h>
#include <string.h>
#include <zolrc_audio.h>

int main(int argc, char **argv) {
  if (argc != 2 || zolrc_audio_open(argv[1]) != ZOLRC_OK || zolrc_audio_parse_best(0) != ZOLRC_OK) return 1;
  printf("%s\n", zolrc_line_plain_text(0));
  return strcmp(zolrc_line_plain_text(0), "Paper moons") != 0;
}
