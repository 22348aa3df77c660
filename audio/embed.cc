// Lyrics written into audio files: zolrc_audio_embed.
//
// Never in place. The song is copied beside itself, TagLib writes the tags
// of the copy, and the copy is read again and checked against what was
// meant: its lyrics payloads exactly those written, every other tag as it
// was, its audio as it was (layout.h), TagLib's view of the stream the same.
// Only then is it flushed and renamed over the song, by the one write path
// that the zolrc program takes too (src/rewrite), which leaves the host's
// signals alone. A step that fails removes the copy and leaves the song as
// it was.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "layout.h"
#include "reader.h"
#include "rewrite.h"
#include "zolrc_audio.h"

namespace zolrc_audio {

namespace {

uint32_t g_notes;
std::string g_unsynced;  // why the folder of the song written could not be synced, "" when it was

// The lyrics are read as the zolrc program reads a file: any format, by
// its content; UTF-16 and legacy encodings converted; leniently; with roles.
constexpr uint32_t kParseFlags = ZOLRC_FORMAT_AUTO | ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES;

// ---- What is written --------------------------------------------------------

struct Word {
  int32_t start, end;
  std::string text;
  bool operator==(const Word &) const = default;
};

struct Line {
  int32_t start;
  std::string plain;
  std::vector<Word> words;
  bool operator==(const Line &) const = default;
};

// The engine's current lines, in their order.
std::vector<Line> current_lines() {
  std::vector<Line> out;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    Line l{zolrc_line_start_ms(i), zolrc_line_plain_text(i), {}};
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w)
      l.words.push_back({zolrc_line_word_start_ms(i, w), zolrc_line_word_end_ms(i, w), zolrc_line_word_text(i, w)});
    out.push_back(std::move(l));
  }
  return out;
}

// Whether a SYLT frame's lines are those written: the same starts, texts and
// words, but for empty words. A frame makes each element a word, so the
// element that starts a line before its first word reads as an empty word;
// an empty word only marks a gap, which the next word's start keeps.
bool same_lines(std::vector<Line> a, std::vector<Line> b) {
  for (std::vector<Line> *v : {&a, &b}) {
    for (Line &l : *v) l.words.erase(std::remove_if(l.words.begin(), l.words.end(), [](const Word &w) { return w.text.empty(); }), l.words.end());
  }
  return a == b;
}

struct Element {
  std::string text;
  uint32_t ms;
};

struct Lyrics {
  std::string lrc;    // the LRC text: Vorbis comments, MP4
  std::string plain;  // the text alone, a line a line: USLT, UNSYNCEDLYRICS
  std::vector<Element> sylt;
  std::string sylt_lrc;   // the SYLT frame as the reader shows it (zolrc_audio_text)
  std::string sylt_none;  // why no SYLT frame can hold these lines exactly, "" when one can
};

void put32(std::string &to, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) to.push_back(static_cast<char>((v >> s) & 0xFF));
}

// A SYLT body in UTF-8 and milliseconds, as the engine reads one.
std::string sylt_body(const std::vector<Element> &elements) {
  std::string b("\x03XXX\x02\x01", 6);
  b.push_back('\0');  // no descriptor
  for (const Element &e : elements) {
    b += e.text;
    b.push_back('\0');
    put32(b, e.ms);
  }
  return b;
}

// The elements of a SYLT frame holding `lines`: each line starts with a line
// feed (but the first), a line of words has one element per word and an
// empty one where its last word ends, an element at the line's start first
// when its first word starts later. Checked by reading them back: when the
// engine does not read them to the same lines (same_lines: a word whose
// text starts a line, say), or a time is before 0, sylt_none says so.
void make_sylt(std::vector<Line> lines, Lyrics &out) {
  std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.start < b.start; });
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line &l = lines[k];
    bool negative = l.start < 0;
    for (const Word &w : l.words) negative = negative || w.start < 0 || w.end < 0;
    if (negative) {
      out.sylt_none = "a time before 0 ms, which a SYLT frame cannot hold";
      return;
    }
    std::string prefix = k ? "\n" : "";
    if (l.words.empty()) {
      out.sylt.push_back({prefix + l.plain, static_cast<uint32_t>(l.start)});
      continue;
    }
    if (l.words[0].start != l.start) {
      out.sylt.push_back({prefix, static_cast<uint32_t>(l.start)});
      prefix.clear();
    }
    for (const Word &w : l.words) {
      out.sylt.push_back({prefix + w.text, static_cast<uint32_t>(w.start)});
      prefix.clear();
    }
    out.sylt.push_back({"", static_cast<uint32_t>(l.words.back().end)});
  }
  const std::string body = sylt_body(out.sylt);
  const int status = zolrc_parse_sylt(body.data(), body.size(), 0, 0);
  if (status == ZOLRC_ERR_NOMEM) throw std::bad_alloc();
  // The frame's times lie in 0 .. INT32_MAX, which LRC holds: no text is
  // only memory running out.
  const char *lrc = status == ZOLRC_OK ? zolrc_result_lrc(0) : nullptr;
  if (status == ZOLRC_OK && !lrc) throw std::bad_alloc();
  if (status != ZOLRC_OK || !same_lines(current_lines(), lines)) {
    out.sylt_none = "lines that a SYLT frame cannot hold exactly";
    return;
  }
  out.sylt_lrc = lrc;
}

// Whether the LRC writer can write the current result's times: none at
// INT32_MIN, none further apart than INT32_MAX (stamps included).
bool lrc_holds_times() {
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (int32_t i = 0; i < zolrc_line_count(); ++i) {
    lo = std::min<int64_t>(lo, zolrc_line_start_ms(i));
    hi = std::max<int64_t>(hi, zolrc_line_start_ms(i));
    for (int32_t w = 0; w < zolrc_line_word_count(i); ++w) {
      lo = std::min<int64_t>(lo, zolrc_line_word_start_ms(i, w));
      hi = std::max<int64_t>(hi, zolrc_line_word_start_ms(i, w));
    }
  }
  return lo > INT32_MIN && hi - lo <= INT32_MAX;
}

// Parses the lyrics (in `format`, or by their content for LRC's 0) and makes
// every form that may be written; false with the status and reason when
// they do not parse.
bool make_lyrics(const char *text, size_t len, uint32_t format, Lyrics &out, int &status, std::string &why) {
  const uint32_t read = format == ZOLRC_FORMAT_LRC ? kParseFlags : (kParseFlags & ~ZOLRC_FORMAT_MASK) | format;
  status = zolrc_parse_as_ex(text, len, "auto", read);
  if (status == ZOLRC_ERR_NOMEM) throw std::bad_alloc();
  if (status != ZOLRC_OK) {
    why = std::string("the lyrics do not parse: ") + zolrc_last_error();
    status = ZOLRC_ERR_INVALID;
    return false;
  }
  const char *lrc = zolrc_result_lrc(ZOLRC_LRC_ROLES);
  if (!lrc) {
    if (lrc_holds_times()) throw std::bad_alloc();  // then memory ran out
    why = "the lyrics cannot be written as LRC";
    status = ZOLRC_ERR_INVALID;
    return false;
  }
  out.lrc = lrc;
  const std::vector<Line> lines = current_lines();
  for (const Line &l : lines) out.plain += l.plain + "\n";
  make_sylt(lines, out);
  return true;
}

// ---- The containers -------------------------------------------------------

struct Song {
  Container container;
  TagLib::File *file;
};

bool container_of(TagLib::File *f, Container &c) {
  if (dynamic_cast<TagLib::MPEG::File *>(f))
    c = Container::kMpeg;
  else if (dynamic_cast<TagLib::FLAC::File *>(f))
    c = Container::kFlac;
  else if (dynamic_cast<TagLib::Ogg::Vorbis::File *>(f) || dynamic_cast<TagLib::Ogg::Opus::File *>(f))
    c = Container::kOgg;
  else if (dynamic_cast<TagLib::MP4::File *>(f))
    c = Container::kMp4;
  else if (dynamic_cast<TagLib::RIFF::WAV::File *>(f))
    c = Container::kWav;
  else if (dynamic_cast<TagLib::RIFF::AIFF::File *>(f))
    c = Container::kAiff;
  else
    return false;
  return true;
}

TagLib::ID3v2::Tag *id3v2_of(TagLib::File *f, bool create) {
  if (auto *m = dynamic_cast<TagLib::MPEG::File *>(f)) return m->ID3v2Tag(create);
  if (auto *w = dynamic_cast<TagLib::RIFF::WAV::File *>(f)) return w->ID3v2Tag();
  if (auto *a = dynamic_cast<TagLib::RIFF::AIFF::File *>(f)) return a->tag();
  if (auto *l = dynamic_cast<TagLib::FLAC::File *>(f)) return l->ID3v2Tag(false);
  return nullptr;
}

TagLib::Ogg::XiphComment *xiph_of(TagLib::File *f) {
  if (auto *l = dynamic_cast<TagLib::FLAC::File *>(f)) return l->xiphComment(true);
  if (auto *v = dynamic_cast<TagLib::Ogg::Vorbis::File *>(f)) return v->tag();
  if (auto *o = dynamic_cast<TagLib::Ogg::Opus::File *>(f)) return o->tag();
  return nullptr;
}

bool lyrics_frame(const TagLib::ID3v2::Frame *f) {
  return f->frameID() == "SYLT" || f->frameID() == "USLT";
}

std::string str(const TagLib::ByteVector &v) { return std::string(v.data(), v.size()); }

void field(std::string &to, const std::string &s) {
  to += std::to_string(s.size());
  to += ':';
  to += s;
}

// Every tag of the file but its lyrics, as one text: equal texts, equal tags.
std::string other_tags(TagLib::File *f) {
  std::string out;
  if (TagLib::ID3v2::Tag *t = id3v2_of(f, false)) {
    for (const TagLib::ID3v2::Frame *frame : t->frameList()) {
      if (lyrics_frame(frame)) continue;
      field(out, str(frame->frameID()));
      field(out, str(frame->render()));
    }
  }
  if (auto *l = dynamic_cast<TagLib::FLAC::File *>(f)) {
    for (const TagLib::FLAC::Picture *p : l->pictureList()) field(out, str(p->render()));
  }
  if (TagLib::Ogg::XiphComment *x = dynamic_cast<TagLib::MPEG::File *>(f) ? nullptr : xiph_of(f)) {
    field(out, x->vendorID().to8Bit(true));
    for (const auto &e : x->fieldListMap()) {
      if (lyrics_comment(e.first)) continue;
      field(out, e.first.to8Bit(true));
      for (const TagLib::String &v : e.second) field(out, v.to8Bit(true));
    }
    for (const TagLib::FLAC::Picture *p : x->pictureList()) field(out, str(p->render()));
  }
  // MP4 items are compared as the atoms themselves (Layout::items): TagLib
  // drops on reading the items it cannot parse, which a comparison of its
  // own view would not see.
  return out;
}

// What TagLib reads of the stream, which a tag write leaves alone (not the
// bit rate: of some files TagLib takes it from the file's size, tags and all).
std::string stream_of(TagLib::File *f) {
  const TagLib::AudioProperties *p = f->audioProperties();
  if (!p) return "none";
  return std::to_string(p->lengthInMilliseconds()) + " " + std::to_string(p->sampleRate()) + " " +
         std::to_string(p->channels());
}

// The ID3v2 version to write: the tag's own (TagLib writes 2.3 and 2.4;
// 2.2 becomes 2.4).
TagLib::ID3v2::Version id3v2_version(TagLib::File *f) {
  TagLib::ID3v2::Tag *t = id3v2_of(f, false);
  return t && t->header() && t->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

struct Options {
  uint32_t flags;
  std::string lang;  // three letters
  std::string desc;  // UTF-8
};

// Whether s is well-formed UTF-8.
bool utf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (!n || i + n > s.size() || (n > 1 && c < 0xC2) || c > 0xF4) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// The payloads that the written file must have, as the reader lists them.
std::vector<std::string> expected_payloads(Container c, const Lyrics &ly, const Options &o) {
  std::vector<std::string> out;
  const bool plain = o.flags & ZOLRC_EMBED_PLAIN;
  const std::string &lang = o.lang, &desc = o.desc;
  auto one = [&out](int kind, const std::string &key, const std::string &l, const std::string &d, const std::string &t) {
    out.push_back(std::to_string(kind) + "\t" + key + "\t" + l + "\t" + d + "\t" + t);
  };
  if (c == Container::kMpeg || c == Container::kWav || c == Container::kAiff) {
    if (!plain) one(ZOLRC_AUDIO_SYLT, "SYLT", lang, desc, ly.sylt_lrc);
    one(ZOLRC_AUDIO_USLT, "USLT", lang, desc, ly.plain);
  } else if (c == Container::kMp4) {
    one(ZOLRC_AUDIO_MP4, "\xC2\xA9lyr", "", "", plain ? ly.plain : ly.lrc);
  } else {
    if (!plain) one(ZOLRC_AUDIO_VORBIS, "LYRICS", "", "", ly.lrc);
    one(ZOLRC_AUDIO_VORBIS, "UNSYNCEDLYRICS", "", "", ly.plain);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> listed_payloads() {
  std::vector<std::string> out;
  for (const Payload &p : g_state.payloads)
    out.push_back(std::to_string(p.kind) + "\t" + p.key + "\t" + p.lang + "\t" + p.desc + "\t" + p.text);
  std::sort(out.begin(), out.end());
  return out;
}

void remove_lyrics(TagLib::File *f) {
  if (TagLib::ID3v2::Tag *t = id3v2_of(f, false)) {
    t->removeFrames("SYLT");
    t->removeFrames("USLT");
  }
  if (TagLib::Ogg::XiphComment *x = dynamic_cast<TagLib::MPEG::File *>(f) ? nullptr : xiph_of(f)) {
    std::vector<TagLib::String> keys;
    for (const auto &e : x->fieldListMap()) {
      if (lyrics_comment(e.first)) keys.push_back(e.first);
    }
    for (const TagLib::String &k : keys) x->removeFields(k);
  }
  if (auto *m = dynamic_cast<TagLib::MP4::File *>(f)) m->tag()->removeItem(TagLib::String("\xC2\xA9lyr", TagLib::String::UTF8));
}

// Writes the lyrics into the tags of `f` and saves it; false when TagLib says it could not.
bool write_lyrics(TagLib::File *f, Container c, const Lyrics &ly, const Options &o) {
  const bool plain = o.flags & ZOLRC_EMBED_PLAIN;
  if (o.flags & ZOLRC_EMBED_REPLACE) remove_lyrics(f);
  const TagLib::String lrc(ly.lrc, TagLib::String::UTF8), text(ly.plain, TagLib::String::UTF8);
  const TagLib::ByteVector lang(o.lang.data(), 3);
  const TagLib::String desc(o.desc, TagLib::String::UTF8);
  if (c == Container::kMpeg || c == Container::kWav || c == Container::kAiff) {
    const TagLib::ID3v2::Version version = id3v2_version(f);
    TagLib::ID3v2::Tag *t = id3v2_of(f, true);
    if (!t) return false;
    // ID3v2.3 has no UTF-8: its frames take UTF-16 with a byte-order mark.
    const TagLib::String::Type encoding = version == TagLib::ID3v2::v4 ? TagLib::String::UTF8 : TagLib::String::UTF16;
    if (!plain) {
      auto *s = new TagLib::ID3v2::SynchronizedLyricsFrame(encoding);
      s->setLanguage(lang);
      s->setDescription(desc);
      s->setTimestampFormat(TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
      s->setType(TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
      TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList list;
      for (const Element &e : ly.sylt) list.append({e.ms, TagLib::String(e.text, TagLib::String::UTF8)});
      s->setSynchedText(list);
      t->addFrame(s);
    }
    auto *u = new TagLib::ID3v2::UnsynchronizedLyricsFrame(encoding);
    u->setLanguage(lang);
    u->setDescription(desc);
    u->setText(text);
    t->addFrame(u);
    if (auto *m = dynamic_cast<TagLib::MPEG::File *>(f))
      return m->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
    if (auto *w = dynamic_cast<TagLib::RIFF::WAV::File *>(f))
      return w->save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone, version);
    return static_cast<TagLib::RIFF::AIFF::File *>(f)->save(version);
  }
  if (c == Container::kMp4) {
    auto *m = static_cast<TagLib::MP4::File *>(f);
    m->tag()->setItem(TagLib::String("\xC2\xA9lyr", TagLib::String::UTF8), TagLib::StringList(plain ? text : lrc));
    return m->save();
  }
  TagLib::Ogg::XiphComment *x = xiph_of(f);
  if (!x) return false;
  if (!plain) x->addField("LYRICS", lrc, true);
  x->addField("UNSYNCEDLYRICS", text, true);
  return f->save();
}

// ---- The steps ----------------------------------------------------------

// What a step failed at: the status and the reason.
struct Failure {
  int status;
  std::string why;
};

std::string with_errno(const char *why, int err) { return err ? std::string(why) + ": " + strerror(err) : why; }

// The song opened for reading, if it is still the regular file found: its
// descriptor, or -1 with what failed.
int open_found(const Rewrite &r, Failure &f) {
  const int fd = open(r.target, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return f = {ZOLRC_ERR_IO, with_errno("cannot open it", errno)}, -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    f = {ZOLRC_ERR_IO, with_errno("cannot stat it", errno)};
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode) || st.st_ino != r.before.st_ino || st.st_dev != r.before.st_dev) {
    f = {ZOLRC_ERR_IO, "the file changed while the new text was made"};
    close(fd);
    return -1;
  }
  return fd;
}

bool copy_all(int from, int to, int &err) {
  struct stat st;
  if (fstat(from, &st) != 0) return err = errno, false;
  // Room for the whole of a small song, not cleared first: each byte is read into.
  const size_t room = static_cast<size_t>(std::min<off_t>(std::max<off_t>(st.st_size, 1), 256 * 1024));
  std::unique_ptr<char[]> buf(new char[room]);
  for (off_t at = 0;;) {
    const ssize_t n = pread(from, buf.get(), room, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err = errno, false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buf.get() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return err = w < 0 ? errno : EIO, false;
      done += w;
    }
    at += n;
  }
}

// The tags and audio of a file, read through TagLib and its own structure.
struct Seen {
  Container container;
  std::string others, stream;
  Layout layout;
};

// Reads what TagLib made of a file, and the file's structure through `fd`:
// false with the failure when TagLib cannot read it, it is of a kind not
// written, or it is cut short. The payloads go to g_state.
bool see(const TagLib::FileRef &ref, int fd, Seen &seen, Failure &f, const char *whose) {
  if (ref.isNull() || !reads_audio(ref.file())) return f = {ZOLRC_ERR_INVALID, std::string(whose) + "not an audio file TagLib reads"}, false;
  if (!container_of(ref.file(), seen.container))
    return f = {ZOLRC_ERR_INVALID, "lyrics are written into MP3, FLAC, Ogg Vorbis, Opus, MP4, WAV and AIFF files only"}, false;
  g_state = State{};
  read_file(ref.file());
  read_synced();
  seen.others = other_tags(ref.file());
  seen.stream = stream_of(ref.file());
  Reader reader(fd);
  seen.layout = layout_of(seen.container, reader);
  if (seen.layout.read_err)
    return f = {ZOLRC_ERR_IO, with_errno(whose[0] ? "cannot read the written copy" : "cannot read it", seen.layout.read_err)},
           false;
  if (!seen.layout.damage.empty()) return f = {ZOLRC_ERR_INVALID, std::string(whose) + "cut short or damaged: " + seen.layout.damage}, false;
  return true;
}

// Every step, with the song found as r; null, or the failure.
bool embed_steps(Rewrite &r, const Lyrics &ly, const Options &o, Failure &f) {
  const int song = open_found(r, f);
  if (song < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{song};
  // The copy first: TagLib reads the song's tags there, in the same open that
  // writes them (a copy is the song's bytes), and the song's own structure
  // is walked through its descriptor.
  if (const char *why = zolrc_rewrite_begin(&r)) return f = {ZOLRC_ERR_IO, with_errno(why, r.err)}, false;
  int err = 0;
  if (!copy_all(song, r.fd, err)) return f = {ZOLRC_ERR_IO, with_errno("cannot copy it beside itself", err)}, false;
  Seen before;
  {
    TagLib::FileStream stream(r.tmp, false);
    if (!stream.isOpen()) return f = {ZOLRC_ERR_IO, with_errno("cannot open the copy", errno)}, false;
    TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
    if (!see(ref, song, before, f, "")) return false;
    if (!g_state.payloads.empty() && !(o.flags & ZOLRC_EMBED_REPLACE)) return f = {ZOLRC_AUDIO_HAS_LYRICS, "has lyrics"}, false;
    const bool id3 = before.container == Container::kMpeg || before.container == Container::kWav ||
                     before.container == Container::kAiff;
    if (id3 && !(o.flags & ZOLRC_EMBED_PLAIN) && !ly.sylt_none.empty())
      return f = {ZOLRC_ERR_INVALID, "the lyrics have " + ly.sylt_none + " (ZOLRC_EMBED_PLAIN writes the text alone)"}, false;
    if (!write_lyrics(ref.file(), before.container, ly, o)) return f = {ZOLRC_ERR_IO, "TagLib could not write the copy's tags"}, false;
  }
  Seen after;
  {
    TagLib::FileStream stream(r.tmp, true);
    if (!stream.isOpen()) return f = {ZOLRC_ERR_IO, with_errno("cannot read the copy", errno)}, false;
    TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
    if (!see(ref, r.fd, after, f, "the written copy is ")) return f.status = ZOLRC_ERR_IO, false;
  }
  const char *differs = after.container != before.container ? "it is another kind of file"
                        : listed_payloads() != expected_payloads(before.container, ly, o) ? "its lyrics are not those written"
                        : after.others != before.others || after.layout.items != before.layout.items
                            ? "its other tags changed"
                        : after.stream != before.stream ? "TagLib reads its stream otherwise"
                                                        : nullptr;
  std::string audio;
  if (!differs) {
    Reader a(song), b(r.fd);
    audio = compare_audio(before.layout, a, after.layout, b);
    if (a.err()) return f = {ZOLRC_ERR_IO, with_errno("cannot read it", a.err())}, false;
    if (b.err()) return f = {ZOLRC_ERR_IO, with_errno("cannot read the written copy", b.err())}, false;
  }
  if (differs || !audio.empty())
    return f = {ZOLRC_ERR_IO, std::string("the written copy does not read back as meant: ") + (differs ? differs : audio.c_str())}, false;
  if (o.flags & ZOLRC_EMBED_DRY_RUN) {
    zolrc_rewrite_abort(&r);
    return true;
  }
  // Only a folder that cannot be synced fails after the rename: the song has
  // its lyrics, and the note and the reason say what is not sure.
  if (const char *why = zolrc_rewrite_commit(&r)) {
    if (!r.done) return f = {ZOLRC_ERR_IO, with_errno(why, r.err)}, false;
    g_unsynced = with_errno(why, r.err);
  }
  return true;
}

int refuse(int status, const std::string &why) {
  g_state.payloads.clear();
  g_state.duration_ms = -1;
  g_state.frame_us = 0;
  g_state.error = why;
  zolrc_parse("", 0);
  return status;
}

int embed(const char *song_path, const char *lyrics, size_t len, uint32_t flags, const char *lang, const char *desc) {
  g_state = State{};
  g_notes = 0;
  g_unsynced.clear();
  if (!song_path) return refuse(ZOLRC_ERR_NULL, "null path");
  if (!lyrics) return refuse(ZOLRC_ERR_NULL, "null lyrics");
  Options o{flags, "XXX", desc ? desc : ""};
  if (lang && *lang) {
    const bool letters = strlen(lang) == 3 && std::all_of(lang, lang + 3, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!letters) return refuse(ZOLRC_ERR_INVALID, "a language is three letters (ISO 639-2: eng, deu, jpn)");
    o.lang = lang;
  }
  if (!utf8(o.desc)) return refuse(ZOLRC_ERR_INVALID, "the descriptor is not UTF-8");
  quiet_taglib();
  Lyrics ly;
  int status = ZOLRC_OK;
  std::string why;
  if (!make_lyrics(lyrics, len, flags & ZOLRC_FORMAT_MASK, ly, status, why)) return refuse(status, why);
  Rewrite r;
  if (const char *found = zolrc_rewrite_find(&r, song_path, REWRITE_REPLACE | REWRITE_LEAVE_SIGNALS))
    return refuse(ZOLRC_ERR_IO, with_errno(found, r.err));
  Failure f{ZOLRC_OK, {}};
  bool done = false;
  try {
    done = embed_steps(r, ly, o, f);
  } catch (...) {
    zolrc_rewrite_abort(&r);
    throw;
  }
  if (!done) {
    zolrc_rewrite_abort(&r);
    if (f.status == ZOLRC_AUDIO_HAS_LYRICS) {
      g_state.error = f.why;  // the file's own payloads stay listed
      return f.status;
    }
    return refuse(f.status, f.why);
  }
  // A dry run says what the write would break too.
  g_notes = (r.before.st_nlink > 1 ? ZOLRC_EMBED_LINKS_BROKEN : 0u) | (g_unsynced.empty() ? 0u : ZOLRC_EMBED_FOLDER_UNSYNCED);
  g_state.error = g_unsynced;
  return ZOLRC_OK;
}

}  // namespace

}  // namespace zolrc_audio

using namespace zolrc_audio;

extern "C" {

ZOLRC_API int zolrc_audio_embed_ex(const char *song_path, const char *lyrics, size_t len, uint32_t flags,
                                   const char *lang, const char *desc) noexcept {
  try {
    return embed(song_path, lyrics, len, flags, lang, desc);
  } catch (...) {
    try {
      return refuse(ZOLRC_ERR_NOMEM, "out of memory");
    } catch (...) {
      g_state = State{};
      return ZOLRC_ERR_NOMEM;
    }
  }
}

ZOLRC_API int zolrc_audio_embed(const char *song_path, const char *lyrics, size_t len, uint32_t flags) noexcept {
  return zolrc_audio_embed_ex(song_path, lyrics, len, flags, nullptr, nullptr);
}

ZOLRC_API uint32_t zolrc_audio_embed_notes(void) noexcept { return g_notes; }

}  // extern "C"
