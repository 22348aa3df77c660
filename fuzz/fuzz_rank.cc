// The ranking of lyrics files over any listing. The input is lines: a first
// byte of mode bits (1: a host's order, 2: no language), the song's name,
// the language, the host's order, then one candidate name a line.
//
// The result is a permutation of a subset of the listing; which names go
// does not hang on the listing's order; every pair is ranked as the whole
// ranks it; ties keep the listing's order, so a listing with equal names in
// another order ranks to the same names; and the ranking of its own result
// is that result.
#include <stdint.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check.h"
#include "zolrc.h"

namespace {

struct Input {
  std::string song, lang, extensions;
  bool by = false, no_lang = false;
  std::vector<std::string> names;
};

Input split(const uint8_t *data, size_t size) {
  Input in;
  if (size == 0) return in;
  in.by = data[0] & 1;
  in.no_lang = data[0] & 2;
  std::vector<std::string> lines(1);
  for (size_t i = 1; i < size && in.names.size() < 512; ++i) {
    if (data[i] != '\n') {
      lines.back().push_back(static_cast<char>(data[i]));
      continue;
    }
    if (lines.size() < 3) {
      lines.emplace_back();
    } else {
      in.names.push_back(lines.back());
      lines.back().clear();
      if (lines.size() == 3) lines.emplace_back();
    }
  }
  in.song = lines[0];
  if (lines.size() > 1) in.lang = lines[1];
  if (lines.size() > 2) in.extensions = lines[2];
  if (lines.size() > 3) in.names.push_back(lines.back());
  // Names hold no NUL, as C strings; the song's and the others' end there.
  for (std::string *s : {&in.song, &in.lang, &in.extensions}) s->resize(strlen(s->c_str()));
  for (std::string &s : in.names) s.resize(strlen(s.c_str()));
  return in;
}

const Input *g_in;

// The indexes of `names` ranked, best first.
std::vector<int32_t> rank(const std::vector<const char *> &names) {
  std::vector<int32_t> order(names.size() + 1, -1);
  const char *none = nullptr;
  const char *const *list = names.empty() ? &none : names.data();  // an empty listing is no NULL one
  const char *lang = g_in->no_lang ? nullptr : g_in->lang.c_str();
  const int32_t n =
      g_in->by ? zolrc_lyrics_rank_by(g_in->song.c_str(), list, static_cast<int32_t>(names.size()),
                                      order.data(), lang, g_in->extensions.c_str())
               : zolrc_lyrics_rank(g_in->song.c_str(), list, static_cast<int32_t>(names.size()), order.data(),
                                   lang);
  FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) <= names.size());
  FUZZ_CHECK(order[names.size()] == -1);  // nothing written past the listing
  order.resize(static_cast<size_t>(n));
  return order;
}

std::vector<std::string> named(const std::vector<const char *> &names, const std::vector<int32_t> &order) {
  std::vector<std::string> out;
  for (int32_t i : order) out.emplace_back(names[static_cast<size_t>(i)]);
  return out;
}

// Whether a and b rank as equals: each comes first when listed first.
bool tied(const char *a, const char *b) {
  return rank({a, b}) == std::vector<int32_t>{0, 1} && rank({b, a}) == std::vector<int32_t>{0, 1};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Input in = split(data, size);
  g_in = &in;
  std::vector<const char *> names;
  for (const std::string &s : in.names) names.push_back(s.c_str());
  const std::vector<int32_t> order = rank(names);

  // A permutation of a subset: each index once, within the listing.
  std::vector<bool> seen(names.size(), false);
  for (int32_t i : order) {
    FUZZ_CHECK(i >= 0 && static_cast<size_t>(i) < names.size() && !seen[static_cast<size_t>(i)]);
    seen[static_cast<size_t>(i)] = true;
  }
  // What goes with the song is the same whatever the listing's order, and
  // does not hang on the other names: the listing in reverse, and the names
  // that did not go left out (NULL), rank to the same names.
  std::vector<const char *> reversed(names.rbegin(), names.rend());
  const std::vector<std::string> forward = named(names, order);
  const std::vector<std::string> backward = named(reversed, rank(reversed));
  std::vector<std::string> a = forward, b = backward;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  FUZZ_CHECK(a == b);
  std::vector<const char *> only = names;
  for (size_t i = 0; i < only.size(); ++i) {
    if (!seen[i]) only[i] = nullptr;
  }
  FUZZ_CHECK(rank(only) == order);
  // Only ties move: at each place the reversed listing has the same name or
  // one that ranks as its equal.
  for (size_t i = 0; i < forward.size(); ++i) {
    FUZZ_CHECK(forward[i] == backward[i] || tied(forward[i].c_str(), backward[i].c_str()));
  }
  // Each neighbouring pair ranks alone as in the whole: the better first,
  // and of equals the one listed first.
  for (size_t i = 1; i < order.size(); ++i) {
    const char *x = names[static_cast<size_t>(order[i - 1])], *y = names[static_cast<size_t>(order[i])];
    FUZZ_CHECK(rank({x, y}) == (std::vector<int32_t>{0, 1}));
    if (order[i - 1] > order[i]) FUZZ_CHECK(!tied(x, y));
  }
  // The result ranked again is itself.
  std::vector<const char *> best;
  for (int32_t i : order) best.push_back(names[static_cast<size_t>(i)]);
  const std::vector<int32_t> again = rank(best);
  FUZZ_CHECK(again.size() == best.size());
  for (size_t i = 0; i < again.size(); ++i) FUZZ_CHECK(again[i] == static_cast<int32_t>(i));

  // Every name that goes has the song's name at its start, folded, in the
  // song's folder or in Lyrics/, with an extension the order names.
  const std::string base = in.song.substr(in.song.rfind('/') == std::string::npos ? 0 : in.song.rfind('/') + 1);
  for (const std::string &n : forward) {
    std::string rest = n;
    if (rest.rfind("Lyrics/", 0) == 0 || rest.rfind("lyrics/", 0) == 0) rest = rest.substr(7);
    FUZZ_CHECK(rest.find('/') == std::string::npos);
    FUZZ_CHECK(rest.size() > 1 && rest.find('.', 1) != std::string::npos);
    for (size_t i = 0; i < base.size() && i < rest.size(); ++i) {
      if (base[i] == '.' && base.find('.', i + 1) == std::string::npos) break;  // the song's extension
      FUZZ_CHECK((base[i] | 0x20) == (rest[i] | 0x20) || base[i] == rest[i]);
    }
    const std::string ext = rest.substr(rest.rfind('.'));
    if (!in.by) {
      FUZZ_CHECK(zolrc_format_of_name(rest.c_str()) >= 0 || strcasecmp(ext.c_str(), ".txt") == 0);
    } else {
      // The host's list names it, with or without its dot, blanks around it.
      bool listed = false;
      size_t at = 0;
      while (at <= in.extensions.size() && !listed) {
        size_t end = in.extensions.find(',', at);
        if (end == std::string::npos) end = in.extensions.size();
        std::string e = in.extensions.substr(at, end - at);
        e.erase(0, e.find_first_not_of(" \t") == std::string::npos ? e.size() : e.find_first_not_of(" \t"));
        e.erase(e.find_last_not_of(" \t") + 1);
        if (!e.empty() && e[0] == '.') e.erase(0, 1);
        listed = !e.empty() && strcasecmp(e.c_str(), ext.c_str() + 1) == 0;
        at = end + 1;
      }
      FUZZ_CHECK(listed);
    }
  }
  return 0;
}
