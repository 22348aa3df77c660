// The tag reader over a folder of 1,000 tagged files (the fixtures of its
// tests, copied), next to the limit: TagLib's own FileRef reading the same
// files and their lyrics property, in the same run. And the writer over the
// same files, next to TagLib's own tag write of them in place.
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

const char kLrc[] =
    "[ti:Paper Moons]\n[00:10.00]<00:10.00>Paper <00:10.50>moons\n[00:12.00]Glass <00:12.40>stars\n"
    "[00:14.00]Silver light\n[00:16.00]<00:16.00>Falling <00:16.60>down\n";

// zolrc_audio_embed into every file, its lyrics replaced: the copy, TagLib's
// write of it, the read back and checks, the flush to disk and the rename.
void BM_Embed(benchmark::State &state) {
  const auto &list = files();
  const uint32_t flags = ZOLRC_EMBED_REPLACE | static_cast<uint32_t>(state.range(0));
  long written = 0;
  for (auto _ : state) {
    for (const std::string &f : list) written += zolrc_audio_embed(f.c_str(), kLrc, sizeof kLrc - 1, flags) == ZOLRC_OK;
  }
  if (written != static_cast<long>(state.iterations() * list.size())) state.SkipWithError(zolrc_audio_error());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}
// 0: every step; ZOLRC_EMBED_DRY_RUN: all but the flush and the rename.
BENCHMARK(BM_Embed)->Arg(0)->Arg(ZOLRC_EMBED_DRY_RUN)->Unit(benchmark::kMillisecond);

// The limit: TagLib writing the same lyrics as its LYRICS property into
// each file in place, as a tagger does, with no copy, check or flush.
void BM_TagLibWrite(benchmark::State &state) {
  const auto &list = files();
  const TagLib::StringList lyrics(TagLib::String(kLrc, TagLib::String::UTF8));
  long saved = 0;
  for (auto _ : state) {
    for (const std::string &f : list) {
      TagLib::FileRef ref(f.c_str());
      if (ref.isNull()) continue;
      TagLib::PropertyMap props = ref.file()->properties();
      props.replace("LYRICS", lyrics);
      ref.file()->setProperties(props);
      saved += ref.file()->save();
    }
  }
  benchmark::DoNotOptimize(saved);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_TagLibWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The copies go with the run.
  if (!files().empty()) fs::remove_all(fs::path(files()[0]).parent_path());
  return 0;
}
