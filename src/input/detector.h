// What a charset detector proposes for a text, where the build has one.
#ifndef ZOLRC_DETECTOR_H
#define ZOLRC_DETECTOR_H

#include <stddef.h>

namespace zolrc {

enum Detection { kProposed, kNoProposal, kDetectorOutOfMemory };

// Writes the detector's name for the text's encoding to out (n bytes).
Detection detect_charset(const char *text, size_t len, char *out, size_t n);

}  // namespace zolrc

#endif
