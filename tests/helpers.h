// Shared fixtures of the unit tests.
#ifndef ZOLRC_TEST_HELPERS_H
#define ZOLRC_TEST_HELPERS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "zolrc.h"

namespace ztest {

// The JSON text of the current result, or "null" when there is none.
inline std::string result_json() {
  const char *json = zolrc_result_json();
  return json ? json : "null";
}

inline std::string parse_to_json(std::string_view input) {
  zolrc_parse(input.data(), input.size());
  return result_json();
}

inline std::vector<std::string> warnings() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < zolrc_warning_count(); ++i) out.emplace_back(zolrc_warning(i));
  return out;
}

// Bytes placed so that the last one sits right before an inaccessible page:
// reading one byte past the given length faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(std::string_view bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    span_ = ((bytes.size() + page - 1) / page + 1) * page;
    void *m = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) abort();
    base_ = static_cast<char *>(m);
    if (mprotect(base_ + span_ - page, page, PROT_NONE) != 0) abort();
    data_ = base_ + span_ - page - bytes.size();
    if (!bytes.empty()) memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  ~GuardedBytes() { munmap(base_, span_); }
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;
  const char *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char *base_ = nullptr;
  char *data_ = nullptr;
  size_t span_ = 0;
  size_t size_ = 0;
};

// A file with the given bytes, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(std::string_view bytes) {
    char name[] = "/tmp/zolrc-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) abort();
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
    close(fd);
    path_ = name;
  }
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const char *path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// UTF-16 with a byte-order mark from ASCII/UTF-8 text (BMP only is enough here).
inline std::string utf16(std::string_view utf8, bool big_endian) {
  std::string out = big_endian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned cp = c;
    size_t n = 1;
    if (c >= 0xE0) {
      cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0) {
      cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      n = 2;
    }
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    i += n;
  }
  return out;
}

}  // namespace ztest

#endif
