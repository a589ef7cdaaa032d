// Code page 437: the UTF-8 of the glyph each byte shows as on the PC (controls as their glyphs),
// and the way back from a Unicode character to its byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Writes the UTF-8 form of byte b's glyph to out (room for 4 bytes); returns its length. 0x00
// shows as a blank.
std::size_t Cp437ToUtf8(unsigned char b, char* out);
// The same bytes as made once, at compile time, for a renderer that sends many of them.
struct Utf8Glyph {
  char bytes[4];
  std::uint8_t length;
};
const Utf8Glyph& Cp437Utf8Glyph(unsigned char b);

// Where a terminal shows no UTF-8: the VT100 line-drawing letter of byte b's glyph in the
// terminal's alternate character set (terminfo acsc), or 0 when that set has none for it.
char Cp437LineDrawingLetter(unsigned char b);
// The printable ASCII character that looks most like byte b's glyph.
char Cp437LookAlike(unsigned char b);

// The code page 437 byte that shows code point c, or -1 when it has none.
int UnicodeToCp437(char32_t c);

}  // namespace host
