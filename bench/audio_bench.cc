// The tag reader over a folder of 1,000 tagged files (the fixtures of its
// tests, copied), next to the limit: TagLib's own FileRef reading the same
// files and their lyrics property, in the same run.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include "zolrc_audio.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> &files() {
  static const std::vector<std::string> list = [] {
    char dir[] = "/tmp/zolrc-audio-bench-XXXXXX";
    if (!mkdtemp(dir)) abort();
    std::vector<fs::path> fixtures;
    for (const auto &e : fs::directory_iterator(fs::path(ZOLRC_SOURCE_DIR) / "tests" / "audio")) {
      if (e.path().extension() != ".py") fixtures.push_back(e.path());
    }
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
      const fs::path &from = fixtures[static_cast<size_t>(i) % fixtures.size()];
      const fs::path to = fs::path(dir) / (std::to_string(i) + from.extension().string());
      fs::copy_file(from, to);
      out.push_back(to.string());
    }
    return out;
  }();
  return list;
}

void BM_AudioOpenParseBest(benchmark::State &state) {
  const auto &list = files();
  long lines = 0;
  for (auto _ : state) {
    for (const std::string &f : list) {
      if (zolrc_audio_open(f.c_str()) == ZOLRC_OK && zolrc_audio_parse_best(0) == ZOLRC_OK) lines += zolrc_line_count();
    }
  }
  benchmark::DoNotOptimize(lines);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_AudioOpenParseBest)->Unit(benchmark::kMillisecond);

// The limit: TagLib opening each file and reading its tag's properties,
// the lyrics among them.
void BM_TagLibFileRef(benchmark::State &state) {
  const auto &list = files();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string &f : list) {
      TagLib::FileRef ref(f.c_str());
      if (ref.isNull()) continue;
      const TagLib::PropertyMap props = ref.file()->properties();
      if (props.contains("LYRICS")) bytes += props["LYRICS"].toString().size();
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_TagLibFileRef)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The copies go with the run.
  if (!files().empty()) fs::remove_all(fs::path(files()[0]).parent_path());
  return 0;
}
