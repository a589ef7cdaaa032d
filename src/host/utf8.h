// UTF-8: the bytes of a code point, and the strict reading of one character from bytes.
#pragma once

#include <cstddef>

namespace host {

// Writes the UTF-8 form of a code point (at most U+10FFFF) to out (room for 4 bytes); returns
// its length. Usable at compile time, for tables of glyphs.
constexpr std::size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Reads one well-formed character from the start of a zero-ended string: no overlong form, no
// surrogate, nothing above U+10FFFF. Returns its byte count, or 0 when the bytes there are not
// one (an invalid or lone byte, or the end of the string).
std::size_t DecodeUtf8(const char* bytes, char32_t& c);

}  // namespace host
