// UTF-8: the bytes of a code point, and the strict reading of one character from bytes.
#pragma once

#include <cstddef>

namespace host {

// Writes the UTF-8 form of a code point (at most U+10FFFF) to out (room for 4 bytes); returns
// its length.
std::size_t EncodeUtf8(char32_t c, char* out);

// Reads one well-formed character from the start of a zero-ended string: no overlong form, no
// surrogate, nothing above U+10FFFF. Returns its byte count, or 0 when the bytes there are not
// one (an invalid or lone byte, or the end of the string).
std::size_t DecodeUtf8(const char* bytes, char32_t& c);

}  // namespace host
