// Writes a generated collection of LRC files: zolrc_lrcgen DIR COUNT [SEED]
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "lrcgen.h"

// Makes DIR if it is missing and fills it with COUNT songs, stopping with status 1 at the first
// that cannot be written.
int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: zolrc_lrcgen DIR COUNT [SEED]\n");
    return 64;
  }
  const std::string dir = argv[1];
  const long count = atol(argv[2]);
  const unsigned long long seed = argc > 3 ? strtoull(argv[3], nullptr, 10) : 1;
  // The result is ignored: an existing directory is fine, and other failures surface at fopen.
  mkdir(dir.c_str(), 0777);
  for (long i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/song-%05ld.lrc", i);
    // Seed 1 starts at 1000003, seed 2 at 2000006.
    const std::string song = lrcgen::realistic_song(seed * 1000003 + static_cast<unsigned long long>(i));
    FILE *f = fopen((dir + name).c_str(), "wb");
    if (!f || fwrite(song.data(), 1, song.size(), f) != song.size()) {
      fprintf(stderr, "zolrc_lrcgen: cannot write %s%s\n", dir.c_str(), name);
      return 1;
    }
    fclose(f);
  }
  return 0;
}
