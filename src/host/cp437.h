// Code page 437: the UTF-8 of the glyph each byte shows as on the PC (controls as their glyphs),
// and the way back from a Unicode character to its byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Writes the UTF-8 form of byte b's glyph to out (room for 4 bytes); returns its length. 0x00
// shows as a blank.
std::size_t Cp437ToUtf8(unsigned char b, char* out);

// The code page 437 byte that shows code point c, or -1 when it has none.
int UnicodeToCp437(char32_t c);

}  // namespace host
