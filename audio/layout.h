// Where the audio of a file lies, told from its bytes without TagLib: the
// check that a tag write left the sound alone, and that a file is whole
// before anything is written into it.
//
// Each container is walked by its own structure, strictly: a part that runs
// past the end of the file, a page whose checksum fails, a FLAC stream that
// does not end with a whole frame make the file "cut short or damaged", and
// nothing is written into such a file. Only reads, never the whole file in
// memory: songs may be large.
#ifndef ZOLRC_AUDIO_LAYOUT_H
#define ZOLRC_AUDIO_LAYOUT_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace zolrc_audio {

enum class Container { kMpeg, kFlac, kOgg, kMp4, kWav, kAiff };

// Reads a file through its descriptor, a block at a time.
class Reader {
 public:
  explicit Reader(int fd);
  uint64_t size() const { return size_; }
  // n bytes at `at` into out; false when they are not all there or a read fails.
  bool read(uint64_t at, void *out, size_t n);
  bool ok() const { return ok_; }  // no read has failed
  // The errno of a read (or of the size's fstat) that failed, 0 for none: a
  // file that the system cannot read is no damage of its own.
  int err() const { return err_; }

 private:
  int fd_;
  uint64_t size_ = 0;
  bool ok_ = true;
  int err_ = 0;
  uint64_t block_at_ = 0;
  size_t block_n_ = 0;
  std::unique_ptr<unsigned char[]> block_;  // made on first use, not cleared
};

struct Range {
  uint64_t at, n;
};

// What must stay the same when only the tags change.
struct Layout {
  std::string damage;          // "" for a whole file, else what is wrong with it
  int read_err = 0;            // the file could not be read (the errno): no damage is told then
  std::vector<Range> audio;    // byte ranges kept as they are, in order
  // Ogg: each packet after the comment header, as its length and two
  // independent 64-bit digests, and the granule positions of the pages.
  std::vector<uint64_t> packets;
  std::vector<int64_t> granules;
  // MP4: where each chunk of samples lies, as an mdat and an offset in it.
  std::vector<uint64_t> chunks;
  // MP4: the items of its tag (moov/udta/meta/ilst) but the lyrics (\xC2\xA9lyr),
  // each atom's bytes, sorted: a tag, not audio, kept here as it is walked.
  std::vector<std::string> items;
};

// The layout of the file `r` reads, as a file of the container TagLib found.
Layout layout_of(Container c, Reader &r);

// Whether the audio of `b` is that of `a`: every range's bytes, packet,
// granule position and chunk place; "" when it is, else what differs (a
// read that fails: "unreadable", with the errno in the reader's err()).
std::string compare_audio(const Layout &a, Reader &ra, const Layout &b, Reader &rb);

}  // namespace zolrc_audio

#endif
