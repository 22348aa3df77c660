// Deterministic LRC input for the benchmark: songs shaped like files found in
// the wild, and a stress profile of long lines and many tags. The same seed
// gives the same bytes on every platform.
#ifndef ZOLRC_BENCH_LRCGEN_H
#define ZOLRC_BENCH_LRCGEN_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace lrcgen {

class Rng {
 public:
  // Seeds are mixed first: plain splitmix64 states for seeds k and k + 1
  // would only be one step apart, and neighbouring songs alike.
  explicit Rng(uint64_t seed) : s_(mix(seed + 0x9E3779B97F4A7C15ull)) {}
  uint64_t next() { return mix(s_ += 0x9E3779B97F4A7C15ull); }
  int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  template <typename T, size_t N>
  const T &pick(const T (&a)[N]) {
    return a[next() % N];
  }

 private:
  static uint64_t mix(uint64_t z) {  // the splitmix64 finaliser
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t s_;
};

inline const char *const kWords[] = {"love",  "heart", "night", "baby",  "tonight", "forever", "dream", "fire",
                                     "light", "rain",  "sky",   "stars", "dance",   "time",    "away",  "home",
                                     "road",  "alone", "feel",  "know",  "never",   "always",  "hold",  "me",
                                     "tight", "let",   "go",    "stay",  "the",     "a",       "of",    "in",
                                     "my",    "your",  "world", "ocean", "city",    "moon",    "sun",   "we're"};
inline const char *const kAccented[] = {"corazón", "canción", "mañana", "también", "déjà",    "fenêtre", "rêve",
                                        "cœur",    "über",    "schön",  "Träume",  "coração", "não",     "città"};
inline const char *const kCjk[] = {"夢", "空", "恋", "心",   "君",   "僕",   "涙", "光", "花", "風",
                                   "雨", "夜", "星", "사랑", "하늘", "마음", "的", "是", "爱", "梦"};

inline std::string timestamp(int ms, int style) {
  char buf[48];
  const int m = ms / 60000, s = (ms / 1000) % 60;
  if (style == 0)
    snprintf(buf, sizeof buf, "[%02d:%02d.%02d]", m, s, (ms % 1000) / 10);
  else if (style == 1)
    snprintf(buf, sizeof buf, "[%02d:%02d.%03d]", m, s, ms % 1000);
  else
    snprintf(buf, sizeof buf, "[%02d:%02d]", m, s);
  return buf;
}

inline std::string text_line(Rng &rng, int target, int kind) {
  std::string out;
  while (static_cast<int>(out.size()) < target) {
    if (kind == 0)
      out += std::string(out.empty() ? "" : " ") + rng.pick(kWords);
    else if (kind == 1)
      out += std::string(out.empty() ? "" : " ") + (rng.chance(0.4) ? rng.pick(kAccented) : rng.pick(kWords));
    else
      out += rng.pick(kCjk);
  }
  return out;
}

// One song in the realistic profile: header, 40 to 120 timed lines.
inline std::string realistic_song(uint64_t seed, int *timed_lines = nullptr) {
  Rng rng(seed);
  const char *eol = rng.chance(0.2) ? "\r\n" : "\n";
  std::string s = rng.chance(0.03) ? "\xEF\xBB\xBF" : "";
  s += "[ti:" + text_line(rng, rng.between(5, 25), rng.between(0, 2)) + "]" + eol;
  s += "[ar:" + text_line(rng, rng.between(5, 18), 0) + "]" + eol;
  s += "[al:" + text_line(rng, rng.between(5, 25), rng.between(0, 1)) + "]" + eol;
  s += std::string("[by:lrc editor 1.4]") + eol;
  if (rng.chance(0.3)) s += "[offset:" + std::to_string(rng.between(-500, 1000)) + "]" + eol;
  if (rng.chance(0.3)) s += std::string("[length:03:") + std::to_string(rng.between(10, 59)) + "]" + eol;
  const int style = rng.between(0, 9) < 7 ? 0 : rng.between(1, 2);
  const bool word_timed = rng.chance(0.05);
  const int lines = rng.between(40, 120);
  int t = rng.between(500, 15000), count = 0;
  for (int i = 0; i < lines; ++i) {
    const int kind = rng.chance(0.6) ? 0 : rng.between(1, 2);
    std::string text = rng.chance(0.04) ? "" : text_line(rng, rng.between(15, 70), kind);
    if (word_timed && !text.empty()) text = "<" + timestamp(t, 0).substr(1, 8) + ">" + text;
    std::string tags = timestamp(t, style);
    ++count;
    if (rng.chance(0.1)) {
      for (int k = rng.between(1, 3); k > 0; --k, ++count) tags += timestamp(t + 60000 * k + 7000, style);
    }
    if (rng.chance(0.002)) {
      s += " " + tags + text + eol;  // a rare defect: a leading blank drops the line
      --count;
    } else {
      s += tags + text + eol;
    }
    if (rng.chance(0.05)) s += eol;
    t += rng.between(1500, 6000);
  }
  if (timed_lines) *timed_lines = count;
  return s;
}

// A karaoke song: every word of every line carries its own stamp
// ([00:12.00]<00:12.00>Hold <00:12.70>on ...), as word-timed files do.
inline std::string karaoke_song(uint64_t seed) {
  Rng rng(seed);
  std::string s = "[ti:" + text_line(rng, rng.between(5, 25), 0) + "]\n[ar:" + text_line(rng, 12, 0) + "]\n";
  int t = rng.between(500, 15000);
  for (int i = rng.between(40, 120); i > 0; --i) {
    s += timestamp(t, 0);
    for (int w = rng.between(3, 10); w > 0; --w) {
      s += "<" + timestamp(t, 0).substr(1, 8) + ">" + (rng.chance(0.3) ? rng.pick(kAccented) : rng.pick(kWords)) + " ";
      t += rng.between(200, 700);
    }
    s += "\n";
    t += rng.between(300, 2000);
  }
  return s;
}

// A duet with what goes with its lines, as the roles reading reads it: voice
// prefixes, a translation under a third of the lines (some tagged with their
// language), and background vocals with word stamps.
inline std::string duet_song(uint64_t seed) {
  Rng rng(seed);
  std::string s = "[ti:" + text_line(rng, rng.between(5, 25), 0) + "]\n[ar:" + text_line(rng, 12, 0) + "]\n";
  int t = rng.between(500, 15000);
  for (int i = rng.between(40, 120); i > 0; --i) {
    const std::string tag = timestamp(t, 0);
    s += tag + (rng.chance(0.5) ? "v1: " : "v2: ") + text_line(rng, rng.between(15, 60), rng.between(0, 1)) + "\n";
    if (rng.chance(0.15)) {
      const int at = t + rng.between(200, 900);
      s += "[bg: <" + timestamp(at, 0).substr(1, 8) + ">(" + rng.pick(kWords) + " <" +
           timestamp(at + 400, 0).substr(1, 8) + ">" + rng.pick(kWords) + ")<" + timestamp(at + 900, 0).substr(1, 8) +
           ">]\n";
    }
    if (rng.chance(0.33)) s += tag + (rng.chance(0.5) ? "[tr:de]" : "") + text_line(rng, rng.between(15, 60), 1) + "\n";
    t += rng.between(1500, 6000);
  }
  return s;
}

// The stress profile: thousands of lines, lines of kilobytes, up to 60 tags a line.
inline std::string stress_song(uint64_t seed) {
  Rng rng(seed);
  std::string s = "[ti:" + std::string(2000, 't') + "]\n[ar:" + text_line(rng, 3000, 1) + "]\n";
  int t = 0;
  for (int i = rng.between(2000, 4000); i > 0; --i) {
    std::string tags;
    for (int k = rng.between(1, 60); k > 0; --k) tags += timestamp(t + k * 1000, 1);
    s += tags + text_line(rng, rng.chance(0.1) ? rng.between(1000, 5000) : rng.between(20, 200), rng.between(0, 2)) +
         "\n";
    t += rng.between(100, 2000);
  }
  return s;
}

// One long song of about `bytes`, its times increasing: for the per-byte cost
// at sizes from kilobytes to tens of megabytes.
inline std::string long_song(size_t bytes, uint64_t seed) {
  Rng rng(seed);
  std::string s = "[ti:Long]\n[ar:Someone]\n";
  int t = 0;
  while (s.size() < bytes) {
    s += timestamp(t, 0) + text_line(rng, rng.between(15, 70), rng.chance(0.6) ? 0 : rng.between(1, 2)) + "\n";
    t += rng.between(1, 3);
  }
  return s;
}

// One realistic song repeated to about `bytes`: every copy restarts the
// clock, so the line table comes out of the text far from time order.
inline std::string repeated_song(size_t bytes, uint64_t seed) {
  const std::string song = realistic_song(seed);
  std::string s;
  s.reserve(bytes + song.size());
  while (s.size() < bytes) s += song;
  return s;
}

inline std::vector<std::string> titles(size_t n, uint64_t seed) {
  static const char *const shapes[] = {"%02d %s", "%s (feat. %s)",       "%s ft. %s & %s", "%s [Remix]",
                                       "%s - %s", "%s featuring %s, %s", "%d. %s: %s",     "%s & %s"};
  Rng rng(seed);
  std::vector<std::string> out;
  char buf[256];
  for (size_t i = 0; i < n; ++i) {
    const std::string a = text_line(rng, rng.between(4, 20), rng.between(0, 2));
    const std::string b = text_line(rng, rng.between(3, 12), 0);
    const std::string c = text_line(rng, rng.between(3, 12), 1);
    const char *shape = rng.pick(shapes);
    if (shape[1] == '0' || shape[1] == 'd')
      snprintf(buf, sizeof buf, shape, rng.between(1, 20), a.c_str(), b.c_str());
    else
      snprintf(buf, sizeof buf, shape, a.c_str(), b.c_str(), c.c_str());
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace lrcgen

#endif
