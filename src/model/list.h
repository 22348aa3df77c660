// The one growable array of the library: {items, count, capacity} with int32
// counts, growing by doubling from a first capacity fixed per list type.
#ifndef ZOLRC_LIST_H
#define ZOLRC_LIST_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

namespace zolrc {

template <typename T, int32_t First>
struct List {
  static_assert(std::is_trivially_copyable_v<T>, "items are moved with realloc");
  static_assert(First > 0, "a list starts with room for at least one item");
  T *items;
  int32_t count;
  int32_t capacity;
};

// Makes room for `want` items in all. A failed growth (realloc, or a byte
// size that would overflow) leaves the list exactly as it was.
template <typename T, int32_t First>
[[nodiscard]] inline bool list_reserve(List<T, First> &list, int32_t want) {
  if (want <= list.capacity) return true;
  const int32_t cap = want < First ? First : want;
  if (static_cast<size_t>(cap) > SIZE_MAX / sizeof(T)) return false;
  void *grown = realloc(list.items, static_cast<size_t>(cap) * sizeof(T));
  if (!grown) return false;
  list.items = static_cast<T *>(grown);
  list.capacity = cap;
  return true;
}

// Makes room for one more item: the first capacity, then doubling. A capacity
// that would overflow int32 counts as a failed growth.
template <typename T, int32_t First>
[[nodiscard]] inline bool list_reserve(List<T, First> &list) {
  if (list.count < list.capacity) return true;
  if (list.capacity > INT32_MAX / 2) return false;
  return list_reserve(list, list.capacity == 0 ? First : list.capacity * 2);
}

template <typename T, int32_t First>
[[nodiscard]] inline bool list_push(List<T, First> &list, T item) {
  if (!list_reserve(list)) return false;
  list.items[list.count++] = item;
  return true;
}

// Releases the array only; items that own memory are the caller's to free.
template <typename T, int32_t First>
inline void list_free(List<T, First> &list) {
  free(list.items);
  list = List<T, First>{};
}

// Working memory is kept from one parse to the next, so that a player parsing
// song after song does not pay for fresh pages each time. What is kept is
// bounded by the last use: up to this much always stays, and beyond it, room
// for more than twice what a use needs is given back before it.
constexpr size_t kKeepBytes = 64 * 1024;

// Empties the list for a use of about `want` items, keeping its array unless
// that is far larger than the use needs.
template <typename T, int32_t First>
inline void list_recycle(List<T, First> &list, int32_t want) {
  list.count = 0;
  const size_t bytes = static_cast<size_t>(list.capacity) * sizeof(T);
  if (bytes > kKeepBytes && list.capacity / 2 > want) list_free(list);
}

// A block of bytes whose contents each use writes afresh.
struct Block {
  void *data;
  size_t size;
};

inline void block_free(Block &b) {
  free(b.data);
  b = Block{};
}

// Makes `b` at least `need` bytes (contents not kept), keeping the block it has
// when that fits and is not far larger. False when memory runs out: b is
// then empty.
[[nodiscard]] inline bool block_fit(Block &b, size_t need) {
  if (b.size >= need && (b.size <= kKeepBytes || b.size / 2 <= need)) return true;
  block_free(b);
  void *p = malloc(need > 0 ? need : 1);
  if (!p) return false;
  b = Block{p, need};
  return true;
}

// Bytes that grow, addressed by offset (a reader's pool of strings, a
// writer's output): the list's doubling, with size_t sizes, since a text may
// pass what an int32 count holds.
struct Chars {
  char *data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};

// Room for n more bytes. False when memory runs out: c is as it was.
[[nodiscard]] inline bool chars_reserve(Chars &c, size_t n) {
  if (n > SIZE_MAX / 2 - c.size) return false;
  if (c.size + n <= c.capacity) return true;
  size_t cap = c.capacity ? c.capacity : 256;
  while (cap < c.size + n) cap *= 2;
  void *grown = realloc(c.data, cap);
  if (!grown) return false;
  c.data = static_cast<char *>(grown);
  c.capacity = cap;
  return true;
}

// s must not point into c: growing may move it.
[[nodiscard]] inline bool chars_append(Chars &c, const char *s, size_t n) {
  if (!chars_reserve(c, n)) return false;
  if (n) memcpy(c.data + c.size, s, n);
  c.size += n;
  return true;
}

// A list of owned malloc'd strings: 8 slots first.
using StringList = List<char *, 8>;

inline void string_list_free(StringList &list) {
  for (int32_t i = 0; i < list.count; ++i) free(list.items[i]);
  list_free(list);
}

}  // namespace zolrc

#endif
