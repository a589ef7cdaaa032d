/*
 * Checks the code page 437 conversions both ways, over all 256 byte values and against a table of
 * chosen glyphs. A byte goes through host::Cp437ToUtf8; Utf8Of keeps the raw bytes, while
 * unit_cp437::Glyph decodes them to a code point that host::UnicodeToCp437 must map back. The
 * tests share no state and can run in any order.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "cp437_glyph.h"

namespace {

std::string Utf8Of(unsigned char b) {
  char out[4];
  const std::size_t length = host::Cp437ToUtf8(b, out);
  return std::string(out, length);
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // 0x00 shows as a blank, and a blank is the space.
    const int expected = b == 0 ? 0x20 : b;
    EXPECT_EQ(host::UnicodeToCp437(unit_cp437::Glyph(static_cast<unsigned char>(b))), expected);
  }
}

TEST(Cp437, NoByteShowsAsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char32_t c = unit_cp437::Glyph(static_cast<unsigned char>(b));
    EXPECT_GE(c, 0x20u);
    // 0xA0 itself is allowed, since byte 0xFF shows as the no-break space. Byte 0x7F passes
    // because it shows as U+2302, not as DEL.
    EXPECT_FALSE(c >= 0x7F && c < 0xA0);
  }
}

TEST(Cp437, GlyphsAndTheirUtf8) {
  struct Case {
    unsigned char byte;
    char32_t codePoint;
    std::string utf8;
  };
  const Case cases[] = {
      {0x00, 0x0020, " "},   {0x01, 0x263A, "☺"},   {0x10, 0x25BA, "►"},   {0x11, 0x25C4, "◄"},
      {0x14, 0x00B6, "¶"},   {0x18, 0x2191, "↑"},   {0x19, 0x2193, "↓"},   {0x1F, 0x25BC, "▼"},
      {0x41, 0x0041, "A"},   {0x7E, 0x007E, "~"},   {0x7F, 0x2302, "⌂"},   {0x82, 0x00E9, "é"},
      {0x9E, 0x20A7, "₧"},   {0xB1, 0x2592, "▒"},   {0xB3, 0x2502, "│"},   {0xBA, 0x2551, "║"},
      {0xBB, 0x2557, "╗"},   {0xBC, 0x255D, "╝"},   {0xBF, 0x2510, "┐"},   {0xC0, 0x2514, "└"},
      {0xC4, 0x2500, "─"},   {0xC8, 0x255A, "╚"},   {0xC9, 0x2554, "╔"},   {0xCD, 0x2550, "═"},
      {0xD9, 0x2518, "┘"},   {0xDA, 0x250C, "┌"},   {0xDB, 0x2588, "█"},   {0xE0, 0x03B1, "α"},
      {0xE1, 0x00DF, "ß"},   {0xFE, 0x25A0, "■"},   {0xFF, 0x00A0, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(unit_cp437::Glyph(c.byte), c.codePoint);
    EXPECT_EQ(Utf8Of(c.byte), c.utf8);
  }
}

TEST(Cp437, Utf8IsTheShortestFormOfEveryGlyph) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char32_t c = unit_cp437::Glyph(static_cast<unsigned char>(b));
    const std::string utf8 = Utf8Of(static_cast<unsigned char>(b));
    // Three bytes reach up to U+FFFF, enough for this code page: U+00E9 takes two, U+2592 three.
    const std::size_t expectedLength = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    ASSERT_EQ(utf8.size(), expectedLength);
    // Read the bytes back: lead bits, then six bits from each continuation byte.
    const auto lead = static_cast<unsigned char>(utf8[0]);
    // The mask drops the length bits of the lead byte: 0x1F is left for two bytes, 0x0F for three.
    // U+2592 arrives as E2 96 92 and builds up as 0x2, 0x96, 0x2592.
    char32_t decoded = expectedLength == 1 ? lead : lead & (0x7F >> expectedLength);
    for (std::size_t i = 1; i < utf8.size(); ++i) {
      const auto next = static_cast<unsigned char>(utf8[i]);
      EXPECT_EQ(next & 0xC0, 0x80);
      decoded = (decoded << 6) | (next & 0x3F);
    }
    EXPECT_EQ(decoded, c);
  }
}

TEST(Cp437, CodePointsWithoutAByte) {
  const char32_t codePoints[] = {
      0x0000, 0x000A, 0x001B, 0x001F,  // controls: only their glyphs have bytes
      0x007F, 0x0080, 0x009F,          // DEL and the C1 controls
      0x20AC, 0x25B6, 0x4E2D,          // euro sign, the other right-pointing triangle, a CJK ideograph
      0x1F600, 0x110000,
  };
  for (const char32_t c : codePoints) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    // -1 cannot be mistaken for a byte, which is 0 to 255. U+0000 belongs here because byte 0x00
    // shows as a blank, and that maps back to 0x20.
    EXPECT_EQ(host::UnicodeToCp437(c), -1);
  }
}

}  // namespace
