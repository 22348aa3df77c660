// The tag reader's list of payloads, shared by the reader (zolrc_audio.cc)
// and the writer (embed.cc), which reads every file it writes back through
// the same code.
#ifndef ZOLRC_AUDIO_READER_H
#define ZOLRC_AUDIO_READER_H

#include <stdint.h>

#include <string>
#include <vector>

#include <taglib/tfile.h>
#include <taglib/tstring.h>

namespace zolrc_audio {

struct Payload {
  int32_t kind;
  std::string key, lang, desc, text;
  std::string sylt;  // a SYLT frame's body, for zolrc_parse_sylt
  bool synced = false;
  bool word_timed = false;
};

struct State {
  std::vector<Payload> payloads;
  int32_t duration_ms = -1;
  int32_t frame_us = 0;  // of the MPEG stream, for SYLT frames timed in frames
  std::string error;
};

extern State g_state;

// Keeps TagLib's complaints about damaged files off stderr.
void quiet_taglib();

// Whether TagLib found audio in `file`, beyond taking it as valid: the one
// test of an audio file for the reader and the writer alike.
bool reads_audio(const TagLib::File *file);

// Adds the lyrics payloads of `file` to g_state, with its duration and
// MPEG frame duration.
void read_file(TagLib::File *file);

// Renders each SYLT payload as LRC and notes which synced payloads time
// words: the engine reads each once, and is left with an empty result.
void read_synced();

// Whether a Vorbis comment's name is one that holds lyrics (any case).
bool lyrics_comment(const TagLib::String &name);

}  // namespace zolrc_audio

#endif
