// zolrc benchmark: every figure is measured over bytes held in memory and
// reported next to memcpy, and memchr per line, over the same bytes, measured
// in the same run, so that the ratios hold on a noisy machine.
//
//   build/zolrc_bench                      all figures
//   build/zolrc_bench --benchmark_filter=Parse
#include <benchmark/benchmark.h>
#include <expat.h>
#include <iconv.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "lrcgen.h"
#include "tokenizer.h"
#include "zolrc.h"

// ---- Heap accounting: the peak of live heap bytes while counting is on.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_realloc(void *, size_t);
void *__libc_calloc(size_t, size_t);
void __libc_free(void *);
}
namespace heap {
bool counting = false;
size_t live = 0, peak = 0;
inline void add(void *p) {
  if (counting && p) {
    live += malloc_usable_size(p);
    if (live > peak) peak = live;
  }
}
inline void sub(void *p) {
  if (counting && p) live -= malloc_usable_size(p);
}
}  // namespace heap
#define EXPORT __attribute__((visibility("default")))
extern "C" {
EXPORT void *malloc(size_t n) {
  void *p = __libc_malloc(n);
  heap::add(p);
  return p;
}
EXPORT void *calloc(size_t n, size_t m) {
  void *p = __libc_calloc(n, m);
  heap::add(p);
  return p;
}
EXPORT void *realloc(void *p, size_t n) {
  heap::sub(p);
  void *q = __libc_realloc(p, n);
  heap::add(q ? q : p);
  return q;
}
EXPORT void free(void *p) {
  heap::sub(p);
  __libc_free(p);
}
}

namespace {

struct Collection {
  std::vector<std::string> songs;
  size_t bytes = 0;
  long lines = 0;
};

Collection make_collection(size_t n) {
  Collection c;
  for (size_t i = 0; i < n; ++i) {
    int lines = 0;
    c.songs.push_back(lrcgen::realistic_song(1000 + i, &lines));
    c.bytes += c.songs.back().size();
  }
  return c;
}

const Collection &realistic() {
  static const Collection c = make_collection(2000);
  return c;
}

const Collection &stress() {
  static const Collection c = [] {
    Collection s;
    for (int i = 0; i < 4; ++i) {
      s.songs.push_back(lrcgen::stress_song(7 + i));
      s.bytes += s.songs.back().size();
    }
    return s;
  }();
  return c;
}

// The realistic collection without its word-timed songs: input in which no
// text holds both '<' and '>', for which word timings must cost nothing.
const Collection &realistic_without_stamps() {
  static const Collection c = [] {
    Collection out;
    for (const std::string &s : realistic().songs) {
      if (s.find('<') != std::string::npos) continue;
      out.songs.push_back(s);
      out.bytes += s.size();
    }
    return out;
  }();
  return c;
}

const Collection &karaoke() {
  static const Collection c = [] {
    Collection k;
    for (int i = 0; i < 500; ++i) {
      k.songs.push_back(lrcgen::karaoke_song(5000 + static_cast<uint64_t>(i)));
      k.bytes += k.songs.back().size();
    }
    return k;
  }();
  return c;
}

const Collection &duets() {
  static const Collection c = [] {
    Collection d;
    for (int i = 0; i < 500; ++i) {
      d.songs.push_back(lrcgen::duet_song(7000 + static_cast<uint64_t>(i)));
      d.bytes += d.songs.back().size();
    }
    return d;
  }();
  return c;
}

void parse_all(benchmark::State &state, const Collection &c, bool json, uint32_t flags = 0) {
  long lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (const std::string &s : c.songs) {
      zolrc_parse_ex(s.data(), s.size(), flags);
      lines += zolrc_line_count();
      if (json) benchmark::DoNotOptimize(zolrc_result_json());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: copying the realistic collection's bytes.
void BM_Memcpy(benchmark::State &state) {
  const Collection &c = realistic();
  std::string all;
  for (const std::string &s : c.songs) all += s;
  std::vector<char> dst(all.size());
  for (auto _ : state) {
    memcpy(dst.data(), all.data(), all.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_Memcpy);

// The other reference: finding every line end of the same bytes with memchr,
// the least that any reading of lines must do.
void BM_MemchrLines(benchmark::State &state) {
  const Collection &c = realistic();
  long lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (const std::string &s : c.songs) {
      const char *p = s.data(), *end = p + s.size();
      while (const void *nl = memchr(p, '\n', static_cast<size_t>(end - p))) {
        p = static_cast<const char *>(nl) + 1;
        ++lines;
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_MemchrLines);

// The realistic collection with each scan the build can force; the first row
// is the one the build uses.
void BM_Parse_Scan(benchmark::State &state) {
  const int path = static_cast<int>(state.range(0));
  static const char *const names[] = {"bytes", "64-bit words", "SSE2", "NEON"};
  if (!zolrc::set_scan(path)) {
    state.SkipWithError("this build has no such scan");
    return;
  }
  parse_all(state, realistic(), false);
  state.SetLabel(names[path]);
  zolrc::set_scan(-1);
}
BENCHMARK(BM_Parse_Scan)->Arg(zolrc::kScanSse2)->Arg(zolrc::kScanNeon)->Arg(zolrc::kScanWords)->Arg(zolrc::kScanBytes);

void BM_Parse_Realistic(benchmark::State &state) { parse_all(state, realistic(), false); }
BENCHMARK(BM_Parse_Realistic);
void BM_Parse_Stress(benchmark::State &state) { parse_all(state, stress(), false); }
BENCHMARK(BM_Parse_Stress);
void BM_ParseJson_Realistic(benchmark::State &state) { parse_all(state, realistic(), true); }
BENCHMARK(BM_ParseJson_Realistic);
void BM_Parse_RealisticWithoutStamps(benchmark::State &state) { parse_all(state, realistic_without_stamps(), false); }
BENCHMARK(BM_Parse_RealisticWithoutStamps);
void BM_Parse_Karaoke(benchmark::State &state) { parse_all(state, karaoke(), false); }
BENCHMARK(BM_Parse_Karaoke);

// The JSON text with words, over the karaoke collection.
void BM_ParseJsonWords_Karaoke(benchmark::State &state) {
  const Collection &c = karaoke();
  for (auto _ : state) {
    for (const std::string &s : c.songs) {
      zolrc_parse(s.data(), s.size());
      benchmark::DoNotOptimize(zolrc_result_json_ex(ZOLRC_JSON_WORDS));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_ParseJsonWords_Karaoke);

// The lenient reading of the realistic collection, which has none of its
// forms: what the flag costs by itself.
void BM_ParseLenient_Realistic(benchmark::State &state) {
  const Collection &c = realistic();
  for (auto _ : state) {
    for (const std::string &s : c.songs)
      benchmark::DoNotOptimize(zolrc_parse_ex(s.data(), s.size(), ZOLRC_PARSE_LENIENT));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_ParseLenient_Realistic);

// The roles reading: of the realistic collection, which has none of its
// conventions (what the flag costs by itself), and of duets that have them,
// against the default reading of the same bytes.
void BM_ParseRoles_Realistic(benchmark::State &state) { parse_all(state, realistic(), false, ZOLRC_PARSE_ROLES); }
BENCHMARK(BM_ParseRoles_Realistic);
void BM_Parse_Duets(benchmark::State &state) { parse_all(state, duets(), false); }
BENCHMARK(BM_Parse_Duets);
void BM_ParseRoles_Duets(benchmark::State &state) { parse_all(state, duets(), false, ZOLRC_PARSE_ROLES); }
BENCHMARK(BM_ParseRoles_Duets);

// Each song of a collection parsed as LRC and written by `write`.
Collection written_as(const Collection &from, const char *(*write)(uint32_t)) {
  Collection out;
  for (const std::string &s : from.songs) {
    zolrc_parse(s.data(), s.size());
    const char *text = write(0);
    out.songs.emplace_back(text ? text : "");
    out.bytes += out.songs.back().size();
  }
  return out;
}

// The realistic collection's lines written as SRT (one cue a line, with its
// end), read as SRT: next to BM_Parse_Realistic, the LRC of the same lines.
const Collection &realistic_srt() {
  static const Collection c = written_as(realistic(), zolrc_result_srt);
  return c;
}
void BM_ParseSrt_RealisticLines(benchmark::State &state) { parse_all(state, realistic_srt(), false, ZOLRC_FORMAT_SRT); }
BENCHMARK(BM_ParseSrt_RealisticLines);

// The karaoke collection written as TTML (a span a word, as Apple's files
// have them), read as TTML, next to expat's own parse of the same bytes
// with no handlers, namespaces on as the reader has them: the limit.
const Collection &karaoke_ttml() {
  static const Collection c = written_as(karaoke(), zolrc_result_ttml);
  return c;
}
void BM_ParseTtml_Karaoke(benchmark::State &state) { parse_all(state, karaoke_ttml(), false, ZOLRC_FORMAT_TTML); }
BENCHMARK(BM_ParseTtml_Karaoke);
void BM_Expat_Karaoke(benchmark::State &state) {
  const Collection &c = karaoke_ttml();
  const char sep[2] = {'\x01', '\0'};
  for (auto _ : state) {
    for (const std::string &s : c.songs) {
      XML_Parser p = XML_ParserCreate_MM("UTF-8", nullptr, sep);
      benchmark::DoNotOptimize(XML_Parse(p, s.data(), static_cast<int>(s.size()), 1));
      XML_ParserFree(p);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_Expat_Karaoke);

// The realistic collection written in each word-timed dialect by its own
// writer, read back by its reader: next to BM_Parse_Realistic, by bytes. LYS
// times every line by its words, so its lines of the collection all have
// one; the karaoke collection in each dialect goes next to BM_Parse_Karaoke,
// the LRC of the same words.
template <uint32_t kFormat, bool kKaraoke>
const Collection &written_in() {
  static const Collection c =
      written_as(kKaraoke ? karaoke() : realistic(), [](uint32_t) { return zolrc_result_format(kFormat, 0); });
  return c;
}
template <uint32_t kFormat, bool kKaraoke>
void BM_ParseDialect(benchmark::State &state) {
  parse_all(state, written_in<kFormat, kKaraoke>(), false, kFormat);
}
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_YRC, false>)->Name("BM_ParseYrc_Realistic");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_QRC, false>)->Name("BM_ParseQrc_Realistic");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_KRC, false>)->Name("BM_ParseKrc_Realistic");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_LYS, false>)->Name("BM_ParseLys_Realistic");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_LYL, false>)->Name("BM_ParseLyl_Realistic");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_ESLRC, false>)->Name("BM_ParseEslrc_Realistic");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_YRC, true>)->Name("BM_ParseYrc_Karaoke");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_QRC, true>)->Name("BM_ParseQrc_Karaoke");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_KRC, true>)->Name("BM_ParseKrc_Karaoke");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_LYS, true>)->Name("BM_ParseLys_Karaoke");
BENCHMARK(BM_ParseDialect<ZOLRC_FORMAT_ESLRC, true>)->Name("BM_ParseEslrc_Karaoke");

// Guessing the encoding of a song: UTF-8 (a validity scan), and the same song
// in GB18030 (the detector, then a conversion check).
void BM_GuessEncoding(benchmark::State &state) {
  const std::string &utf8 = realistic().songs[1];
  std::string text = utf8;
  if (state.range(0)) {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string out(utf8.size() * 2 + 16, '\0');
    char *src = const_cast<char *>(utf8.data()), *dst = out.data();
    size_t left = utf8.size(), room = out.size();
    iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    out.resize(out.size() - room);
    text = out;
  }
  for (auto _ : state) benchmark::DoNotOptimize(zolrc_guess_encoding(text.data(), text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(state.range(0) ? "GB18030" : "UTF-8");
}
BENCHMARK(BM_GuessEncoding)->Arg(0)->Arg(1);

// zolrc_result_lrc over the realistic collection parsed as one text (so one
// parse serves every iteration): bytes/s counts the LRC written.
void BM_WriteLrc(benchmark::State &state) {
  std::string all;
  for (const std::string &s : realistic().songs) all += s;
  zolrc_parse(all.data(), all.size());
  const uint32_t flags = static_cast<uint32_t>(state.range(0));
  size_t out = 0;
  for (auto _ : state) {
    const char *lrc = zolrc_result_lrc(flags);
    out = lrc ? strlen(lrc) : 0;
    benchmark::DoNotOptimize(lrc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out));
  state.SetLabel(flags ? "merged" : "one line per line");
  zolrc_clear();
}
BENCHMARK(BM_WriteLrc)->Arg(0)->Arg(ZOLRC_LRC_MERGE);

// zolrc_line_at at positions spread over a song of N lines: ns per call.
void BM_LineAt(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::string song;
  for (int i = 0; i < n; ++i) song += lrcgen::timestamp(i * 1500, 0) + "line\n";
  zolrc_parse(song.data(), song.size());
  lrcgen::Rng rng(42);
  std::vector<int32_t> times(4096);
  for (int32_t &t : times) t = rng.between(-1000, n * 1500);
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(zolrc_line_at(times[k++ & 4095]));
  zolrc_clear();
}
BENCHMARK(BM_LineAt)->Arg(100)->Arg(100000);

// Files are written once; the page cache then holds them, as for a host that
// opens a song it has just downloaded.
void parse_files(benchmark::State &state, bool utf16) {
  const Collection &c = realistic();
  char dir[] = "/tmp/zolrc-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::vector<std::string> paths;
  size_t bytes = 0;
  for (size_t i = 0; i < 200; ++i) {
    std::string data = c.songs[i];
    if (utf16) {
      std::string le = "\xFF\xFE";
      for (size_t k = 0; k < data.size();) {  // UTF-8 to UTF-16LE, BMP only
        unsigned char b = static_cast<unsigned char>(data[k]);
        unsigned cp = b;
        size_t n = 1;
        if (b >= 0xE0)
          cp = ((b & 0xFu) << 12) | ((data[k + 1] & 0x3Fu) << 6) | (data[k + 2] & 0x3Fu), n = 3;
        else if (b >= 0xC0)
          cp = ((b & 0x1Fu) << 6) | (data[k + 1] & 0x3Fu), n = 2;
        le += static_cast<char>(cp & 0xFF);
        le += static_cast<char>(cp >> 8);
        k += n;
      }
      data = le;
    }
    paths.push_back(std::string(dir) + "/" + std::to_string(i) + ".lrc");
    FILE *f = fopen(paths.back().c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    bytes += data.size();
  }
  for (auto _ : state) {
    for (const std::string &p : paths) benchmark::DoNotOptimize(zolrc_parse_file(p.c_str()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  for (const std::string &p : paths) unlink(p.c_str());
  rmdir(dir);
}
void BM_ParseFile_Utf8(benchmark::State &state) { parse_files(state, false); }
BENCHMARK(BM_ParseFile_Utf8);
void BM_ParseFile_Utf16LE(benchmark::State &state) { parse_files(state, true); }
BENCHMARK(BM_ParseFile_Utf16LE);

// No tag anywhere, so the whole window is scanned; the cost must not depend on the size.
void BM_Detect(benchmark::State &state) {
  std::string buf(static_cast<size_t>(state.range(0)), 'x');
  for (size_t i = 0; i < buf.size(); i += 37) buf[i] = (i % 3) ? ' ' : '\n';
  for (auto _ : state) benchmark::DoNotOptimize(zolrc_detect(buf.data(), buf.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::min<size_t>(buf.size(), 8192)));
  state.SetLabel("bytes/s counts the bytes examined, at most 8 KiB");
}
BENCHMARK(BM_Detect)->Arg(4 << 10)->Arg(64 << 10)->Arg(4 << 20);

void BM_Titles_Ordinary(benchmark::State &state) {
  static const std::vector<std::string> titles = lrcgen::titles(10000, 5);
  size_t bytes = 0;
  for (const std::string &t : titles) bytes += t.size();
  for (auto _ : state) {
    for (const std::string &t : titles) {
      benchmark::DoNotOptimize(zolrc_tag_parse_title(t.c_str()));
      benchmark::DoNotOptimize(zolrc_tag_clean_title(t.c_str()));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
}
BENCHMARK(BM_Titles_Ordinary);

std::string hostile_title(int shape, size_t n) {
  std::string s = "Song feat. a";
  if (shape == 0) {
    while (s.size() < n) s += " & a";  // thousands of names
  } else if (shape == 1) {
    s.assign(n, ',');  // separator words only
    for (size_t i = 1; i < n; i += 2) s[i] = ' ';
  } else {
    s = "Song " + std::string(n / 2, '(') + "ft. Bob" + std::string(n / 2, ')');  // brackets
  }
  return s.substr(0, n);
}

void hostile(benchmark::State &state, bool clean) {
  const std::string t = hostile_title(static_cast<int>(state.range(1)), static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    if (clean)
      benchmark::DoNotOptimize(zolrc_tag_clean_title(t.c_str()));
    else
      benchmark::DoNotOptimize(zolrc_tag_parse_title(t.c_str()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
  static const char *const names[] = {"amps", "commas", "brackets"};
  state.SetLabel(names[state.range(1)]);
}
void BM_Artists_Hostile(benchmark::State &state) { hostile(state, false); }
void BM_CleanTitle_Hostile(benchmark::State &state) { hostile(state, true); }
BENCHMARK(BM_Artists_Hostile)->ArgsProduct({{1 << 10, 64 << 10, 1 << 20}, {0, 1, 2}});
BENCHMARK(BM_CleanTitle_Hostile)->ArgsProduct({{1 << 10, 64 << 10, 1 << 20}, {0, 1, 2}});

// Per-byte cost of one parse from 4 KiB to 64 MiB, parsed again and again as
// a player parses song after song: of one long song in time order (0), and
// of one song repeated, its table far from time order (1).
void BM_Parse_Scaling(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const std::string song = state.range(1) ? lrcgen::repeated_song(bytes, 99) : lrcgen::long_song(bytes, 99);
  for (auto _ : state) benchmark::DoNotOptimize(zolrc_parse(song.data(), song.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * song.size()));
  state.counters["ns/byte"] = benchmark::Counter(
      static_cast<double>(song.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  zolrc_clear();
}
BENCHMARK(BM_Parse_Scaling)
    ->ArgsProduct({{4 << 10, 256 << 10, 4 << 20, 64 << 20}, {0, 1}})
    ->ArgNames({"bytes", "unsorted"})
    ->Unit(benchmark::kMicrosecond);

// Adds each run's bandwidth as a fraction of memcpy's and of memchr's per
// line, from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    std::vector<Run> out = runs;
    for (Run &r : out) {
      auto it = r.counters.find("bytes_per_second");
      if (it == r.counters.end()) continue;
      const double bw = it->second.value;
      if (r.run_name.function_name == "BM_Memcpy") {
        memcpy_bw_ = bw;
        continue;
      }
      if (r.run_name.function_name == "BM_MemchrLines") {
        memchr_bw_ = bw;
        continue;
      }
      if (memcpy_bw_ > 0) r.counters["of_memcpy"] = benchmark::Counter(bw / memcpy_bw_);
      if (memchr_bw_ > 0) r.counters["of_memchr"] = benchmark::Counter(bw / memchr_bw_);
    }
    ConsoleReporter::ReportRuns(out);
  }

 private:
  double memcpy_bw_ = 0, memchr_bw_ = 0;
};

// Peak heap of one parse from an empty store, as a multiple of the input; what
// stays live after it, of which the entry table is working memory kept for
// the next parse, not result; and the growth of a second parse of the same
// input, which reuses that memory.
void report_peak_heap() {
  const struct {
    const char *name;
    std::string input;
  } inputs[] = {{"realistic song", realistic().songs[0]},
                {"stress song", stress().songs[0]},
                {"long song, 4 MiB", lrcgen::long_song(4 << 20, 3)},
                {"long song, 64 MiB", lrcgen::long_song(64 << 20, 4)},
                {"repeated, 64 MiB", lrcgen::repeated_song(64 << 20, 5)}};
  printf("\nPeak heap during zolrc_parse (live heap growth, usable sizes, as multiples of the input):\n");
  for (const auto &in : inputs) {
    zolrc_clear();
    heap::live = heap::peak = 0;
    heap::counting = true;
    zolrc_parse(in.input.data(), in.input.size());
    const size_t peak = heap::peak, live = heap::live;
    const size_t kept = malloc_usable_size(zolrc::g_entries.items);
    heap::peak = heap::live;
    zolrc_parse(in.input.data(), in.input.size());
    const size_t again = heap::peak - live;
    heap::counting = false;
    const double n = static_cast<double>(in.input.size());
    printf("  %-18s input %10zu B  peak %5.2fx  after it: result %5.2fx + entry table %5.2fx  second parse +%5.3fx\n",
           in.name, in.input.size(), peak / n, (live - kept) / n, kept / n, again / n);
  }
  zolrc_clear();
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  printf("realistic collection: %zu songs, %zu bytes; stress: %zu songs, %zu bytes\n", realistic().songs.size(),
         realistic().bytes, stress().songs.size(), stress().bytes);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report_peak_heap();
  benchmark::Shutdown();
  return 0;
}
