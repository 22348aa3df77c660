// Runs a fuzz target over files and directories of inputs, without libFuzzer,
// so that the kept corpus and every past failure replay in the unit tests.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

int run_file(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  int failures = 0, inputs = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat st;
    if (stat(argv[i], &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      failures += run_file(argv[i]);
      ++inputs;
      continue;
    }
    DIR *d = opendir(argv[i]);
    while (struct dirent *e = d ? readdir(d) : nullptr) {
      if (e->d_name[0] == '.') continue;
      failures += run_file(std::string(argv[i]) + "/" + e->d_name);
      ++inputs;
    }
    if (d) closedir(d);
  }
  printf("replayed %d inputs\n", inputs);
  return failures ? 1 : 0;
}
