// The lyrics payloads of an audio file, found with TagLib and handed to the
// engine: zolrc_audio_open and the calls on its list.
//
// Files are opened read-only through a stream of our own (TagLib's FileRef
// would open them for writing when it may). Every TagLib call runs inside
// one try: TagLib reports nothing by exception, but the standard library
// under it throws when memory runs out, and no exception may cross the C ABI.
#include "zolrc_audio.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "reader.h"

namespace zolrc_audio {

State g_state;

namespace {

// TagLib prints its complaints about a damaged file to stderr; a library
// must not, and a hostile file would make it print without end.
class Quiet : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String &) override {}
};

Quiet g_quiet;

std::string utf8(const TagLib::String &s) { return s.to8Bit(true); }

std::string bytes(const TagLib::ByteVector &v) { return std::string(v.data(), v.size()); }

// A language code as the tag has it, bytes that are not ASCII letters left out.
std::string language(const TagLib::ByteVector &v) {
  std::string out;
  for (char c : bytes(v)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
  }
  return out;
}

void add(int32_t kind, const std::string &key, const std::string &lang, const std::string &desc, const std::string &text) {
  Payload p{kind, key, lang, desc, text, {}, false, false};
  p.synced = zolrc_detect(text.data(), text.size()) == 1;
  g_state.payloads.push_back(std::move(p));
}

// ID3v2 frames: USLT and SYLT, as the tag writes their ids.
void read_id3v2(TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  const bool v22 = tag->header() && tag->header()->majorVersion() == 2;
  for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
    if (auto *u = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame)) {
      add(ZOLRC_AUDIO_USLT, v22 ? "ULT" : "USLT", language(u->language()), utf8(u->description()), utf8(u->text()));
    } else if (auto *s = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame *>(frame)) {
      // The body as TagLib renders the fields it read: its header left out.
      const TagLib::ByteVector rendered = s->render();
      const unsigned header = s->headerSize();
      Payload p{ZOLRC_AUDIO_SYLT, v22 ? "SLT" : "SYLT", language(s->language()), utf8(s->description()), {}, {}, true,
                false};
      if (rendered.size() > header) p.sylt = std::string(rendered.data() + header, rendered.size() - header);
      g_state.payloads.push_back(std::move(p));
    }
  }
}

}  // namespace

bool lyrics_comment(const TagLib::String &name) {
  const TagLib::String n = name.upper();
  return n == "LYRICS" || n == "UNSYNCEDLYRICS" || n == "UNSYNCED LYRICS" || n == "SYNCEDLYRICS";
}

namespace {

void read_xiph(TagLib::Ogg::XiphComment *c) {
  if (!c) return;
  for (const auto &field : c->fieldListMap()) {
    if (!lyrics_comment(field.first)) continue;
    for (const TagLib::String &value : field.second) add(ZOLRC_AUDIO_VORBIS, utf8(field.first), "", "", utf8(value));
  }
}

void read_mp4(TagLib::MP4::Tag *tag) {
  if (!tag) return;
  const TagLib::String key("\xC2\xA9lyr", TagLib::String::UTF8);
  if (!tag->contains(key)) return;
  for (const TagLib::String &value : tag->item(key).toStringList()) add(ZOLRC_AUDIO_MP4, utf8(key), "", "", utf8(value));
}

// The duration of one MPEG frame: samples per frame over the sample rate.
int32_t mpeg_frame_us(const TagLib::MPEG::Properties *p) {
  if (!p || p->sampleRate() <= 0) return 0;
  int samples = 1152;
  if (p->layer() == 1)
    samples = 384;
  else if (p->layer() == 3 && p->version() != TagLib::MPEG::Header::Version1)
    samples = 576;
  return static_cast<int32_t>(samples * 1000000LL / p->sampleRate());
}

}  // namespace

void quiet_taglib() { TagLib::setDebugListener(&g_quiet); }

void read_file(TagLib::File *file) {
  if (auto *f = dynamic_cast<TagLib::MPEG::File *>(file)) {
    read_id3v2(f->ID3v2Tag());
    g_state.frame_us = mpeg_frame_us(f->audioProperties());
  } else if (auto *f = dynamic_cast<TagLib::FLAC::File *>(file)) {
    read_id3v2(f->ID3v2Tag());
    read_xiph(f->xiphComment());
  } else if (auto *f = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file)) {
    read_xiph(f->tag());
  } else if (auto *f = dynamic_cast<TagLib::Ogg::Opus::File *>(file)) {
    read_xiph(f->tag());
  } else if (auto *f = dynamic_cast<TagLib::MP4::File *>(file)) {
    read_mp4(f->tag());
  } else if (auto *f = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
    read_id3v2(f->ID3v2Tag());
  } else if (auto *f = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
    read_id3v2(f->tag());
  } else {
    const TagLib::PropertyMap props = file->properties();
    for (const auto &p : props) {
      if (!lyrics_comment(p.first)) continue;
      for (const TagLib::String &value : p.second) add(ZOLRC_AUDIO_OTHER, utf8(p.first), "", "", utf8(value));
    }
  }
  if (file->audioProperties()) g_state.duration_ms = file->audioProperties()->lengthInMilliseconds();
}

// TagLib picks a reader by the file's name before its content, and that
// reader takes any bytes (a zero-byte or text file named .mp3 or .wav is
// "valid" to it); one that found no sample rate and no length found no audio.
// The bytes' own reading comes to the same: TagLib tells their format by
// content, which needs the stream's first frame or header.
bool reads_audio(const TagLib::File *file) {
  if (!file->isValid()) return false;
  const TagLib::AudioProperties *p = file->audioProperties();
  return p && (p->sampleRate() > 0 || p->lengthInMilliseconds() > 0);
}

void read_synced() {
  for (Payload &p : g_state.payloads) {
    if (!p.synced) continue;
    const int status = p.kind == ZOLRC_AUDIO_SYLT
                           ? zolrc_parse_sylt(p.sylt.data(), p.sylt.size(), g_state.frame_us, 0)
                           : zolrc_parse(p.text.data(), p.text.size());
    for (int32_t i = 0; i < zolrc_line_count() && !p.word_timed; ++i) p.word_timed = zolrc_line_word_count(i) > 0;
    if (p.kind == ZOLRC_AUDIO_SYLT) {
      const char *lrc = status == ZOLRC_OK ? zolrc_result_lrc(0) : nullptr;
      p.text = lrc ? lrc : "";
    }
  }
  zolrc_parse("", 0);
}

namespace {

int fail(int status, const std::string &why) {
  g_state.payloads.clear();
  g_state.duration_ms = -1;
  g_state.error = why;
  return status;
}

int open_stream(TagLib::IOStream *stream) {
  quiet_taglib();
  TagLib::FileRef ref(stream, true, TagLib::AudioProperties::Average);
  if (ref.isNull() || !reads_audio(ref.file()))
    return fail(ZOLRC_ERR_INVALID, "not an audio file TagLib reads");
  read_file(ref.file());
  read_synced();
  return ZOLRC_OK;
}

bool valid(int32_t k) { return k >= 0 && static_cast<size_t>(k) < g_state.payloads.size(); }

}  // namespace

}  // namespace zolrc_audio

using namespace zolrc_audio;

extern "C" {

ZOLRC_API int zolrc_audio_open(const char *path) noexcept {
  try {
    g_state = State{};
    if (!path) return fail(ZOLRC_ERR_NULL, "null path");
    struct stat st;
    if (stat(path, &st) != 0) return fail(ZOLRC_ERR_IO, std::string("cannot open ") + path);
    if (!S_ISREG(st.st_mode)) return fail(ZOLRC_ERR_IO, std::string("not a regular file: ") + path);
    TagLib::FileStream stream(path, true);
    if (!stream.isOpen()) return fail(ZOLRC_ERR_IO, std::string("cannot open ") + path);
    return open_stream(&stream);
  } catch (...) {
    return fail(ZOLRC_ERR_NOMEM, "out of memory");
  }
}

ZOLRC_API int zolrc_audio_open_bytes(const void *data, size_t len) noexcept {
  try {
    g_state = State{};
    if (!data) return fail(ZOLRC_ERR_NULL, "null data");
    if (len > 0x7FFFFFFF) return fail(ZOLRC_ERR_INVALID, "not an audio file TagLib reads");
    TagLib::ByteVectorStream stream(TagLib::ByteVector(static_cast<const char *>(data), static_cast<unsigned>(len)));
    return open_stream(&stream);
  } catch (...) {
    return fail(ZOLRC_ERR_NOMEM, "out of memory");
  }
}

ZOLRC_API const char *zolrc_audio_error(void) noexcept { return g_state.error.c_str(); }

ZOLRC_API int32_t zolrc_audio_count(void) noexcept { return static_cast<int32_t>(g_state.payloads.size()); }

ZOLRC_API int32_t zolrc_audio_kind(int32_t k) noexcept { return valid(k) ? g_state.payloads[k].kind : 0; }

ZOLRC_API const char *zolrc_audio_key(int32_t k) noexcept { return valid(k) ? g_state.payloads[k].key.c_str() : nullptr; }

ZOLRC_API const char *zolrc_audio_lang(int32_t k) noexcept { return valid(k) ? g_state.payloads[k].lang.c_str() : nullptr; }

ZOLRC_API const char *zolrc_audio_desc(int32_t k) noexcept { return valid(k) ? g_state.payloads[k].desc.c_str() : nullptr; }

ZOLRC_API const char *zolrc_audio_text(int32_t k) noexcept { return valid(k) ? g_state.payloads[k].text.c_str() : nullptr; }

ZOLRC_API int32_t zolrc_audio_synced(int32_t k) noexcept { return valid(k) && g_state.payloads[k].synced ? 1 : 0; }

ZOLRC_API int32_t zolrc_audio_duration_ms(void) noexcept { return g_state.duration_ms; }

ZOLRC_API const void *zolrc_audio_sylt(int32_t k, size_t *len) noexcept {
  const bool sylt = valid(k) && g_state.payloads[k].kind == ZOLRC_AUDIO_SYLT;
  if (len) *len = sylt ? g_state.payloads[k].sylt.size() : 0;
  return sylt ? g_state.payloads[k].sylt.data() : nullptr;
}

ZOLRC_API int32_t zolrc_audio_frame_us(void) noexcept { return g_state.frame_us; }

namespace {

// A failure of the list's own: the engine's result emptied, the text here.
static int refuse(int status, const char *why) {
  zolrc_parse("", 0);
  try {
    g_state.error = why;
  } catch (...) {
    g_state.error.clear();
  }
  return status;
}

}  // namespace

ZOLRC_API int zolrc_audio_parse(int32_t k, uint32_t flags) noexcept {
  if (!valid(k)) {
    char why[48];
    snprintf(why, sizeof why, "no payload %d", static_cast<int>(k));
    return refuse(ZOLRC_ERR_INVALID, why);
  }
  g_state.error.clear();
  const Payload &p = g_state.payloads[k];
  if (p.kind == ZOLRC_AUDIO_SYLT) return zolrc_parse_sylt(p.sylt.data(), p.sylt.size(), g_state.frame_us, flags);
  return zolrc_parse_ex(p.text.data(), p.text.size(), flags);
}

ZOLRC_API int32_t zolrc_audio_best(void) noexcept {
  int32_t best = -1;
  for (size_t k = 0; k < g_state.payloads.size(); ++k) {
    const Payload &p = g_state.payloads[k];
    if (!p.synced) continue;
    if (best < 0 || (p.word_timed && !g_state.payloads[best].word_timed)) best = static_cast<int32_t>(k);
  }
  return best;
}

ZOLRC_API int zolrc_audio_parse_best(uint32_t flags) noexcept {
  const int32_t best = zolrc_audio_best();
  if (best >= 0) return zolrc_audio_parse(best, flags);
  return refuse(ZOLRC_ERR_EMPTY, g_state.payloads.empty() ? "no lyrics" : "no synced lyrics");
}

ZOLRC_API void zolrc_audio_clear(void) noexcept { g_state = State{}; }

}  // extern "C"
