#include "host/cp437.h"

#include <algorithm>
#include <array>

#include "host/utf8.h"

namespace host {

namespace {

// What the PC shows for each byte. The control codes 0x01-0x1F and 0x7F show as their glyphs
// (the terminal must never receive a control character from a cell), and 0x00 shows as a blank.
// 0x10 and 0x11 use the triangle pointers that most fonts draw at character width.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The ASCII look-alikes of the glyphs: control glyphs as the nearest symbol, letters without
// their accents, lines and corners as - = | +, shades and blocks as #.
constexpr char kLookAlikes[257] =
    " oo*****#o#o+dd*><|!PS-|^v><L-^v"   // 00-1F: smileys, suits, notes, arrows
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20-3F
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40-5F
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 60-7F: 7F is the house
    "CueaaaaceeeiiiAA"                   // 80
    "EaAooouuyOUcLYPf"                   // 90
    "aiounNao?--?" "?!<>"                // A0
    "###|++++++|+++++"                   // B0: shades, single and double lines
    "++++-++++++++=++"                   // C0
    "+++++++++++#####"                   // D0: corners, blocks
    "aBGpSsutFOOd8oen"                   // E0: Greek letters and signs
    "=+><()/~o..vn2# ";                  // F0
static_assert(sizeof kLookAlikes == 257, "one look-alike for each byte");

// The VT100 letters of the alternate character set: corners l k m j, lines q x, tees t u v w,
// crossing n, checkerboard a, block 0, diamond `, bullet ~, arrows + , - ., degree f,
// plus-minus g, less-equal y, greater-equal z, pi {, pound }. Double lines take the single ones.
constexpr std::array<char, 256> kLineDrawingLetters = [] {
  std::array<char, 256> letters{};
  auto set = [&letters](const char* bytes, char letter) {
    for (; *bytes != '\0'; ++bytes) letters[static_cast<unsigned char>(*bytes)] = letter;
  };
  set("\x04", '`');
  set("\x07\xF9\xFA", '~');
  set("\x10\x1A", '+');
  set("\x11\x1B", ',');
  set("\x18", '-');
  set("\x19", '.');
  set("\x9C", '}');
  set("\xB0\xB1\xB2", 'a');
  set("\xDB", '0');
  set("\xB3\xBA", 'x');
  set("\xC4\xCD", 'q');
  set("\xDA\xC9\xD5\xD6", 'l');
  set("\xBF\xBB\xB7\xB8", 'k');
  set("\xC0\xC8\xD3\xD4", 'm');
  set("\xD9\xBC\xBD\xBE", 'j');
  set("\xC3\xC6\xC7\xCC", 't');
  set("\xB4\xB5\xB6\xB9", 'u');
  set("\xC1\xCA\xCF\xD0", 'v');
  set("\xC2\xCB\xD1\xD2", 'w');
  set("\xC5\xCE\xD7\xD8", 'n');
  set("\xE3", '{');
  set("\xF1", 'g');
  set("\xF2", 'z');
  set("\xF3", 'y');
  set("\xF8", 'f');
  return letters;
}();

struct ReverseEntry {
  char32_t codePoint;
  unsigned char byte;
};

// Every glyph but 0x00's, sorted by code point: 0x00 shares its blank with 0x20, and typing
// a blank must give the space.
constexpr std::array<ReverseEntry, 255> kReverse = [] {
  std::array<ReverseEntry, 255> entries{};
  for (int b = 1; b < 256; ++b) {
    entries[b - 1] = {kGlyphs[b], static_cast<unsigned char>(b)};
  }
  std::sort(entries.begin(), entries.end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.codePoint < b.codePoint; });
  return entries;
}();

constexpr bool GlyphsAreDistinct() {
  for (std::size_t i = 1; i < kReverse.size(); ++i) {
    if (kReverse[i - 1].codePoint == kReverse[i].codePoint) return false;
  }
  return true;
}
static_assert(GlyphsAreDistinct(), "two bytes show the same glyph; the way back would be ambiguous");
static_assert(std::all_of(kGlyphs.begin(), kGlyphs.end(), [](char32_t c) { return c < 0x10000; }),
              "Cp437ToUtf8 writes at most three bytes");

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t b = 0; b < glyphs.size(); ++b) {
    glyphs[b].length = static_cast<std::uint8_t>(EncodeUtf8(kGlyphs[b], glyphs[b].bytes));
  }
  return glyphs;
}();

}  // namespace

std::size_t Cp437ToUtf8(unsigned char b, char* out) {
  const Utf8Glyph& glyph = kUtf8Glyphs[b];
  std::copy(glyph.bytes, glyph.bytes + glyph.length, out);
  return glyph.length;
}

const Utf8Glyph& Cp437Utf8Glyph(unsigned char b) { return kUtf8Glyphs[b]; }

char Cp437LineDrawingLetter(unsigned char b) { return kLineDrawingLetters[b]; }

char Cp437LookAlike(unsigned char b) { return kLookAlikes[b]; }

int UnicodeToCp437(char32_t c) {
  const auto* entry =
      std::lower_bound(kReverse.begin(), kReverse.end(), c,
                       [](const ReverseEntry& e, char32_t value) { return e.codePoint < value; });
  if (entry == kReverse.end() || entry->codePoint != c) return -1;
  return entry->byte;
}

}  // namespace host
