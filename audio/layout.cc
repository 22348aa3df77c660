// The audio of each container, walked by its structure (layout.h).
#include "layout.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zolrc_audio {

namespace {

constexpr size_t kBlock = 64 * 1024;

uint32_t be32(const unsigned char *b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
uint64_t be64(const unsigned char *b) { return (uint64_t{be32(b)} << 32) | be32(b + 4); }
uint32_t le32(const unsigned char *b) {
  return (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
}
uint64_t le64(const unsigned char *b) { return (uint64_t{le32(b + 4)} << 32) | le32(b); }

std::string at_byte(const char *what, uint64_t at) { return std::string(what) + " at byte " + std::to_string(at); }

// The end of an ID3v2 tag at `at` (the bytes "ID3"), or 0 with the damage set.
uint64_t id3v2_end(Reader &r, uint64_t at, std::string &damage) {
  unsigned char h[10];
  if (!r.read(at, h, 10)) return damage = "cut short in its ID3v2 tag", 0;
  if (h[3] < 2 || h[3] > 4 || (h[6] | h[7] | h[8] | h[9]) & 0x80) return damage = "an ID3v2 tag of no known form", 0;
  const uint64_t size = (uint64_t{h[6]} << 21) | (uint64_t{h[7]} << 14) | (uint64_t{h[8]} << 7) | h[9];
  const uint64_t end = at + 10 + size + (h[3] == 4 && (h[5] & 0x10) ? 10 : 0);
  if (end > r.size()) return damage = "cut short in its ID3v2 tag", 0;
  return end;
}

bool starts_with(Reader &r, uint64_t at, const char *mark) {
  char b[16];
  const size_t n = strlen(mark);
  return r.read(at, b, n) && memcmp(b, mark, n) == 0;
}

// ---- MPEG audio ----------------------------------------------------------

// The length of the MPEG audio frame whose header is h, or 0 for no header.
uint32_t mpeg_frame_length(const unsigned char h[4]) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
  const int layer = 4 - ((h[1] >> 1) & 3);
  const int rate_index = h[2] >> 4, sr_index = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
  if (version == 1 || layer == 4 || rate_index == 0 || rate_index == 15 || sr_index == 3) return 0;
  static const uint16_t kRates[5][14] = {
      {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
      {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, layer II
      {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, layer III
      {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 and 2.5, layer I
      {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 and 2.5, layers II, III
  };
  static const uint32_t kSampleRates[3] = {44100, 48000, 32000};
  const bool v1 = version == 3;
  const uint32_t sample_rate = kSampleRates[sr_index] >> (v1 ? 0 : version == 2 ? 1 : 2);
  const uint32_t kbps = kRates[v1 ? layer - 1 : layer == 1 ? 3 : 4][rate_index - 1];
  if (layer == 1) return (12 * kbps * 1000 / sample_rate + padding) * 4;
  const uint32_t per = layer == 3 && !v1 ? 72 : 144;
  return per * kbps * 1000 / sample_rate + padding;
}

// The audio of an MPEG file: everything after its ID3v2 tag (trailing tags
// included, which a write of the ID3v2 tag leaves as they are), its frames
// walked to see that the last is whole.
Layout mpeg_layout(Reader &r) {
  Layout l;
  uint64_t start = 0;
  if (starts_with(r, 0, "ID3") && !(start = id3v2_end(r, 0, l.damage))) return l;
  l.audio.push_back({start, r.size() - start});
  // Trailing tags: ID3v1, and an APEv2 or Lyrics3v2 tag before it.
  uint64_t end = r.size();
  if (end >= start + 128 && starts_with(r, end - 128, "TAG")) end -= 128;
  unsigned char ape[32];
  if (end >= start + 32 && r.read(end - 32, ape, 32) && memcmp(ape, "APETAGEX", 8) == 0) {
    const uint64_t n = le32(ape + 12) + ((ape[23] & 0x80) ? 32u : 0u);
    if (n > end - start) return l.damage = "an APE tag longer than the file", l;
    end -= n;
  }
  char lyrics3[15];
  if (end >= start + 15 && r.read(end - 15, lyrics3, 15) && memcmp(lyrics3 + 6, "LYRICS200", 9) == 0) {
    uint64_t n = 0;
    for (int i = 0; i < 6 && lyrics3[i] >= '0' && lyrics3[i] <= '9'; ++i) n = n * 10 + static_cast<uint64_t>(lyrics3[i] - '0');
    if (n + 15 <= end - start) end -= n + 15;
  }
  // The first frame: a header followed by another, within a mebibyte.
  unsigned char h[4];
  uint64_t pos = start;
  const uint64_t search_end = std::min(end, start + (1u << 20));
  for (; pos + 4 <= search_end; ++pos) {
    if (!r.read(pos, h, 4)) break;
    const uint32_t n = mpeg_frame_length(h);
    if (!n) continue;
    unsigned char next[4];
    if (pos + n == end || (r.read(pos + n, next, 4) && mpeg_frame_length(next))) break;
  }
  if (pos + 4 > search_end) return l.damage = "no MPEG audio frames", l;
  // Frame after frame; what does not start as a frame ends the walk (bytes
  // that are no audio stay as they are).
  while (pos < end) {
    if (end - pos < 4) {
      if (r.read(pos, h, 1) && h[0] == 0xFF) l.damage = "cut short in its last MPEG frame";
      break;
    }
    if (!r.read(pos, h, 4)) break;
    const uint32_t n = mpeg_frame_length(h);
    if (!n) break;
    if (n > end - pos) return l.damage = "cut short in its last MPEG frame", l;
    pos += n;
  }
  // A tag at the end that was not found whole there was cut short.
  for (const char *mark : {"TAG", "APETAGEX", "LYRICSBEGIN"}) {
    if (pos < end && starts_with(r, pos, mark)) return l.damage = "cut short in its tags at the end", l;
  }
  return l;
}

// ---- FLAC ----------------------------------------------------------------

uint8_t crc8(const unsigned char *p, size_t n) {
  uint8_t c = 0;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int b = 0; b < 8; ++b) c = static_cast<uint8_t>(c & 0x80 ? (c << 1) ^ 0x07 : c << 1);
  }
  return c;
}

uint16_t crc16_step(uint16_t c, unsigned char byte) {
  c ^= static_cast<uint16_t>(byte << 8);
  for (int b = 0; b < 8; ++b) c = static_cast<uint16_t>(c & 0x8000 ? (c << 1) ^ 0x8005 : c << 1);
  return c;
}

// The length of a FLAC frame header at p (n bytes there) whose CRC-8 holds, or 0.
size_t flac_frame_header(const unsigned char *p, size_t n) {
  if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return 0;
  const int block = p[2] >> 4, rate = p[2] & 15, channels = p[3] >> 4;
  if (block == 0 || rate == 15 || channels >= 11 || (p[3] & 1)) return 0;
  size_t i = 4;
  int more = 0;  // the coded frame or sample number: UTF-8's form, up to 7 bytes
  if (p[i] == 0xFF) return 0;
  for (unsigned m = 0x80; p[i] & m; m >>= 1) ++more;
  if (more == 1) return 0;
  more = more ? more - 1 : 0;
  ++i;
  for (int k = 0; k < more; ++k, ++i) {
    if (i >= n || (p[i] & 0xC0) != 0x80) return 0;
  }
  i += block == 6 ? 1 : block == 7 ? 2 : 0;
  i += rate == 12 ? 1 : rate == 13 || rate == 14 ? 2 : 0;
  if (i >= n || crc8(p, i) != p[i]) return 0;
  return i + 1;
}

// The audio of a FLAC file: everything after its metadata blocks, and the
// blocks that are no tag (stream info, seek table, cue sheet, ...); whole
// when the stream ends with a frame whose CRC-16 holds.
Layout flac_layout(Reader &r) {
  Layout l;
  uint64_t pos = 0;
  if (starts_with(r, 0, "ID3") && !(pos = id3v2_end(r, 0, l.damage))) return l;
  if (!starts_with(r, pos, "fLaC")) return l.damage = "no FLAC stream", l;
  pos += 4;
  uint32_t max_frame = 0;
  uint64_t samples = 0;
  for (bool first = true;; first = false) {
    unsigned char h[4];
    if (!r.read(pos, h, 4)) return l.damage = "cut short in its metadata", l;
    const uint32_t n = (uint32_t{h[1]} << 16) | (uint32_t{h[2]} << 8) | h[3];
    if ((h[0] & 0x7F) == 127 || (first && ((h[0] & 0x7F) != 0 || n != 34))) return l.damage = "damaged metadata", l;
    if (pos + 4 + n > r.size()) return l.damage = "cut short in its metadata", l;
    // Every block but the tags' (comments, pictures) and padding is kept as it is.
    const int type = h[0] & 0x7F;
    if (type != 1 && type != 4 && type != 6) l.audio.push_back({pos + 4, n});
    if (first) {
      unsigned char info[34];
      if (!r.read(pos + 4, info, 34)) return l.damage = "cut short in its metadata", l;
      max_frame = (uint32_t{info[7]} << 16) | (uint32_t{info[8]} << 8) | info[9];
      samples = (uint64_t{info[13] & 0x0Fu} << 32) | be32(info + 14);
    }
    pos += 4 + n;
    if (h[0] & 0x80) break;
  }
  l.audio.push_back({pos, r.size() - pos});
  uint64_t end = r.size();
  if (end >= pos + 128 && starts_with(r, end - 128, "TAG")) end -= 128;
  if (end == pos) {
    if (samples) l.damage = "no audio frames";
    return l;
  }
  // The last frame: a header, then bytes up to the end whose CRC-16 is the last two.
  const uint64_t window = std::min<uint64_t>(end - pos, max_frame ? uint64_t{max_frame} + 32 : uint64_t{1} << 20);
  if (window < 2) return l.damage = "cut short in its last FLAC frame", l;  // not even its CRC
  std::vector<unsigned char> tail(static_cast<size_t>(window));
  if (!r.read(end - window, tail.data(), tail.size())) return l.damage = "unreadable", l;
  const uint16_t want = static_cast<uint16_t>((tail[tail.size() - 2] << 8) | tail[tail.size() - 1]);
  for (size_t at = tail.size() >= 8 ? tail.size() - 8 : 0;; --at) {
    if (flac_frame_header(tail.data() + at, tail.size() - at)) {
      uint16_t c = 0;
      for (size_t i = at; i + 2 < tail.size(); ++i) c = crc16_step(c, tail[i]);
      if (c == want) return l;
    }
    if (at == 0) break;
  }
  l.damage = "cut short in its last FLAC frame";
  return l;
}

// ---- Ogg -----------------------------------------------------------------

uint32_t ogg_crc(const unsigned char *p, size_t n) {
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i << 24;
      for (int b = 0; b < 8; ++b) c = c & 0x80000000u ? (c << 1) ^ 0x04C11DB7u : c << 1;
      table[i] = c;
    }
  }
  uint32_t c = 0;
  for (size_t i = 0; i < n; ++i) c = (c << 8) ^ table[((c >> 24) ^ p[i]) & 0xFF];
  return c;
}

// Two digests of a packet's bytes, made as its pages come.
struct Digest {
  uint64_t n = 0, a = 0xcbf29ce484222325u, b = 0x9e3779b97f4a7c15u;
  void add(const unsigned char *p, size_t len) {
    for (size_t i = 0; i < len; ++i) {
      a = (a ^ p[i]) * 0x100000001b3u;
      b = (b + p[i] + 1) * 0xc2b2ae3d27d4eb4fu;
      b ^= b >> 29;
    }
    n += len;
  }
};

// The packets of an Ogg stream (one logical stream, as Vorbis and Opus
// files have), every page's checksum checked; the comment header (the
// second packet) is the tag and is left out.
Layout ogg_layout(Reader &r) {
  Layout l;
  uint64_t pos = 0, packet = 0;
  uint32_t serial = 0;
  Digest d;
  bool open = false;
  std::vector<unsigned char> page;
  while (pos < r.size()) {
    unsigned char h[27 + 255];
    if (!r.read(pos, h, 27)) return l.damage = "cut short in its last Ogg page", l;
    if (memcmp(h, "OggS", 4) != 0 || h[4] != 0) return l.damage = at_byte("no Ogg page", pos), l;
    const size_t segments = h[26];
    if (!r.read(pos + 27, h + 27, segments)) return l.damage = "cut short in its last Ogg page", l;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += h[27 + i];
    const size_t n = 27 + segments + body;
    if (pos + n > r.size()) return l.damage = "cut short in its last Ogg page", l;
    page.resize(n);
    if (!r.read(pos, page.data(), n)) return l.damage = "unreadable", l;
    const uint32_t crc = le32(page.data() + 22);
    memset(page.data() + 22, 0, 4);
    if (ogg_crc(page.data(), n) != crc) return l.damage = at_byte("an Ogg page whose checksum fails", pos), l;
    if (pos == 0) serial = le32(h + 14);
    if (le32(h + 14) != serial) return l.damage = "more than one Ogg stream", l;
    const unsigned char *data = page.data() + 27 + segments;
    bool ended = false;
    for (size_t i = 0; i < segments; ++i) {
      d.add(data, h[27 + i]);
      data += h[27 + i];
      open = h[27 + i] == 255;
      if (open) continue;
      if (packet != 1) l.packets.insert(l.packets.end(), {d.n, d.a, d.b});
      ++packet;
      d = Digest{};
      ended = true;
    }
    if (ended && packet > 2) {
      l.granules.push_back(static_cast<int64_t>(packet));
      l.granules.push_back(static_cast<int64_t>(le64(h + 6)));
    }
    pos += n;
  }
  if (open) l.damage = "cut short in its last Ogg packet";
  if (packet == 0) l.damage = "no Ogg packet";
  return l;
}

// ---- MP4 -----------------------------------------------------------------

struct Atom {
  uint64_t at, header, size;
  char type[5];
};

// The atom at `at` within [at, end), or false with the damage set.
bool atom_at(Reader &r, uint64_t at, uint64_t end, Atom &a, std::string &damage) {
  unsigned char h[16];
  if (end - at < 8 || !r.read(at, h, 8)) return damage = "cut short in an MP4 atom", false;
  a.at = at;
  a.header = 8;
  a.size = be32(h);
  memcpy(a.type, h + 4, 4);
  a.type[4] = '\0';
  if (a.size == 1) {
    if (end - at < 16 || !r.read(at + 8, h + 8, 8)) return damage = "cut short in an MP4 atom", false;
    a.size = be64(h + 8);
    a.header = 16;
  } else if (a.size == 0) {
    a.size = end - at;
  }
  if (a.size < a.header) return damage = at_byte("a damaged MP4 atom", at), false;
  if (a.size > end - at) return damage = std::string("cut short in its MP4 atom '") + a.type + "'", false;
  return true;
}

// Every chunk offset (stco, co64) below `parent`, in order.
bool chunk_offsets(Reader &r, const Atom &parent, std::vector<uint64_t> &offsets, std::string &damage, int depth) {
  static const char *const kContainers[] = {"moov", "trak", "mdia", "minf", "stbl"};
  const uint64_t end = parent.at + parent.size;
  for (uint64_t at = parent.at + parent.header; at < end;) {
    Atom a;
    if (!atom_at(r, at, end, a, damage)) return false;
    const bool stco = strcmp(a.type, "stco") == 0, co64 = strcmp(a.type, "co64") == 0;
    if (stco || co64) {
      unsigned char h[8];
      if (a.size < a.header + 8 || !r.read(a.at + a.header, h, 8)) return damage = "a damaged chunk table", false;
      const uint64_t count = be32(h + 4), width = co64 ? 8 : 4;
      if (count > (a.size - a.header - 8) / width) return damage = "a damaged chunk table", false;
      std::vector<unsigned char> table(static_cast<size_t>(count * width));
      if (!r.read(a.at + a.header + 8, table.data(), table.size())) return damage = "unreadable", false;
      for (uint64_t i = 0; i < count; ++i) offsets.push_back(co64 ? be64(&table[i * 8]) : be32(&table[i * 4]));
    } else if (depth < 8) {
      for (const char *c : kContainers) {
        if (strcmp(a.type, c) == 0 && !chunk_offsets(r, a, offsets, damage, depth + 1)) return false;
      }
    }
    at += a.size;
  }
  return true;
}

// The first atom of type `type` among the children of `parent` (after
// `skip` bytes of its own), or false. Every child is checked to fit, the
// ones after it too: TagLib sizes its padding by the atom after the items,
// and one that claims more than the file would be written out as such.
bool child(Reader &r, const Atom &parent, uint64_t skip, const char *type, Atom &out, std::string &damage) {
  const uint64_t end = parent.at + parent.size;
  bool found = false;
  for (uint64_t at = parent.at + parent.header + skip; at < end;) {
    Atom a;
    if (!atom_at(r, at, end, a, damage)) return false;
    if (!found && strcmp(a.type, type) == 0) out = a, found = true;
    at += a.size;
  }
  return found;
}

// The bytes of its own that a meta atom holds before its children: the
// version and flags of ISO's form, or none in QuickTime's, whose first child
// follows the header at once. Told as TagLib tells them, by the name of an
// atom that meta holds in the place of the version and flags' end.
uint64_t meta_skip(Reader &r, const Atom &meta) {
  static const char *const kChildren[] = {"hdlr", "ilst", "mhdr", "ctry", "lang"};
  unsigned char h[8];
  if (meta.size - meta.header < 8 || !r.read(meta.at + meta.header, h, 8)) return 4;
  for (const char *name : kChildren) {
    if (memcmp(h + 4, name, 4) == 0) return 0;
  }
  return 4;
}

// The items of the tag, as atoms, but the lyrics.
bool mp4_items(Reader &r, const Atom &moov, std::vector<std::string> &items, std::string &damage) {
  Atom udta{}, meta{}, ilst{};
  if (!child(r, moov, 0, "udta", udta, damage) || !child(r, udta, 0, "meta", meta, damage) ||
      !child(r, meta, meta_skip(r, meta), "ilst", ilst, damage))
    return damage.empty();
  const uint64_t end = ilst.at + ilst.size;
  for (uint64_t at = ilst.at + ilst.header; at < end;) {
    Atom a;
    if (!atom_at(r, at, end, a, damage)) return false;
    if (strcmp(a.type, "\xA9lyr") != 0) {
      std::string bytes(static_cast<size_t>(a.size), '\0');
      if (!r.read(a.at, bytes.data(), bytes.size())) return damage = "unreadable", false;
      items.push_back(std::move(bytes));
    }
    at += a.size;
  }
  std::sort(items.begin(), items.end());
  return true;
}

// The media data of an MP4 file, and where each chunk of samples lies in it.
Layout mp4_layout(Reader &r) {
  Layout l;
  std::vector<Range> mdat;
  std::vector<uint64_t> offsets;
  bool moov = false;
  for (uint64_t at = 0; at < r.size();) {
    Atom a;
    if (!atom_at(r, at, r.size(), a, l.damage)) return l;
    if (strcmp(a.type, "mdat") == 0) mdat.push_back({a.at + a.header, a.size - a.header});
    if (strcmp(a.type, "moof") == 0) return l.damage = "fragmented (moof), which is not written", l;
    if (strcmp(a.type, "moov") == 0) {
      moov = true;
      if (!chunk_offsets(r, a, offsets, l.damage, 0) || !mp4_items(r, a, l.items, l.damage)) return l;
    }
    at += a.size;
  }
  if (!moov) return l.damage = "no moov atom", l;
  l.audio = mdat;
  for (uint64_t off : offsets) {
    size_t j = 0;
    while (j < mdat.size() && !(off >= mdat[j].at && off - mdat[j].at <= mdat[j].n)) ++j;
    if (j == mdat.size()) return l.damage = "a chunk of samples outside its media data", l;
    l.chunks.push_back(j);
    l.chunks.push_back(off - mdat[j].at);
  }
  return l;
}

// ---- RIFF WAVE and AIFF --------------------------------------------------

// Every chunk but the ID3v2 one, header and all, and whatever follows the
// outer chunk.
Layout chunk_layout(Reader &r, bool big_endian) {
  Layout l;
  unsigned char h[12];
  if (!r.read(0, h, 12)) return l.damage = "cut short in its header", l;
  const uint64_t outer = uint64_t{big_endian ? be32(h + 4) : le32(h + 4)} + 8;
  if (outer > r.size()) return l.damage = big_endian ? "cut short (its FORM chunk runs past the end)" :
                                                       "cut short (its RIFF chunk runs past the end)", l;
  for (uint64_t at = 12; at < outer;) {
    unsigned char c[8];
    if (outer - at < 8 || !r.read(at, c, 8)) return l.damage = "cut short in a chunk", l;
    const uint64_t n = big_endian ? be32(c + 4) : le32(c + 4);
    if (n > outer - at - 8) return l.damage = std::string("cut short in its '") + std::string(reinterpret_cast<char *>(c), 4) + "' chunk", l;
    if (memcmp(c, "ID3 ", 4) != 0 && memcmp(c, "id3 ", 4) != 0) l.audio.push_back({at, 8 + n});
    at += 8 + n + (n & 1);
  }
  if (outer < r.size()) l.audio.push_back({outer, r.size() - outer});
  return l;
}

}  // namespace

Reader::Reader(int fd) : fd_(fd) {
  struct stat st;
  if (fstat(fd, &st) == 0) {
    size_ = static_cast<uint64_t>(st.st_size);
  } else {
    ok_ = false;
    err_ = errno;
  }
}

bool Reader::read(uint64_t at, void *out, size_t n) {
  if (n == 0) return at <= size_;
  if (at > size_ || n > size_ - at) return false;
  unsigned char *to = static_cast<unsigned char *>(out);
  if (n > kBlock) {  // large reads bypass the block
    for (size_t done = 0; done < n;) {
      const ssize_t got = pread(fd_, to + done, n - done, static_cast<off_t>(at + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) err_ = errno;
      if (got <= 0) return ok_ = false;
      done += static_cast<size_t>(got);
    }
    return true;
  }
  if (at < block_at_ || at + n > block_at_ + block_n_) {
    if (!block_) block_.reset(new unsigned char[kBlock]);
    block_at_ = at;
    block_n_ = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, size_ - at));
    while (block_n_ < want) {
      const ssize_t got = pread(fd_, block_.get() + block_n_, want - block_n_, static_cast<off_t>(at + block_n_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) err_ = errno;
      if (got <= 0) {
        block_n_ = 0;
        return ok_ = false;
      }
      block_n_ += static_cast<size_t>(got);
    }
  }
  memcpy(to, block_.get() + (at - block_at_), n);
  return true;
}

Layout layout_of(Container c, Reader &r) {
  Layout l;
  switch (c) {
    case Container::kMpeg: l = mpeg_layout(r); break;
    case Container::kFlac: l = flac_layout(r); break;
    case Container::kOgg: l = ogg_layout(r); break;
    case Container::kMp4: l = mp4_layout(r); break;
    case Container::kWav: l = chunk_layout(r, false); break;
    case Container::kAiff: l = chunk_layout(r, true); break;
  }
  if (r.err()) {
    // What the walk made of a read that failed says nothing of the file.
    l = Layout{};
    l.read_err = r.err();
  } else if (!r.ok() && l.damage.empty()) {
    l.damage = "unreadable";
  }
  return l;
}

std::string compare_audio(const Layout &a, Reader &ra, const Layout &b, Reader &rb) {
  if (a.packets != b.packets || a.granules != b.granules) return "its Ogg packets differ";
  if (a.chunks != b.chunks) return "its chunks of samples moved";
  if (a.audio.size() != b.audio.size()) return "its audio is not in as many parts";
  std::unique_ptr<unsigned char[]> x(new unsigned char[kBlock]), y(new unsigned char[kBlock]);
  for (size_t i = 0; i < a.audio.size(); ++i) {
    if (a.audio[i].n != b.audio[i].n) return "its audio changed in length";
    for (uint64_t done = 0; done < a.audio[i].n;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, a.audio[i].n - done));
      if (!ra.read(a.audio[i].at + done, x.get(), n) || !rb.read(b.audio[i].at + done, y.get(), n)) return "unreadable";
      if (memcmp(x.get(), y.get(), n) != 0) return "its audio bytes changed";
      done += n;
    }
  }
  return "";
}

}  // namespace zolrc_audio
