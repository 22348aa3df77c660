// What TTML's reader and writer share.
#ifndef ZOLRC_TTML_H
#define ZOLRC_TTML_H

namespace zolrc {

// XML's white space.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace zolrc

#endif
