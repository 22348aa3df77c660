// Strings to small indices (voice ids, itunes keys, languages), looked up in
// an open-addressing table that keeps hostile input linear. The table does
// not own its keys.
#ifndef ZOLRC_STRING_MAP_H
#define ZOLRC_STRING_MAP_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace zolrc {

struct StringMap {
  const char **keys = nullptr;  // null where free
  int32_t *values = nullptr;
  uint32_t mask = 0;
};

inline bool map_init(StringMap &m, size_t n) {
  size_t cap = 16;
  while (cap < 2 * n) cap *= 2;
  if (cap > UINT32_MAX / 2) return false;
  m.keys = static_cast<const char **>(calloc(cap, sizeof(const char *) + sizeof(int32_t)));
  if (!m.keys) return false;
  m.values = reinterpret_cast<int32_t *>(m.keys + cap);
  m.mask = static_cast<uint32_t>(cap - 1);
  return true;
}

// The slot for a key: its own, or the free one it would take.
inline uint32_t map_slot(const StringMap &m, const char *key) {
  uint32_t h = 2166136261u;
  for (const char *p = key; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  for (uint32_t i = h & m.mask;; i = (i + 1) & m.mask) {
    if (!m.keys[i] || strcmp(m.keys[i], key) == 0) return i;
  }
}

inline void map_free(StringMap &m) {
  free(m.keys);
  m = StringMap{};
}

}  // namespace zolrc

#endif
