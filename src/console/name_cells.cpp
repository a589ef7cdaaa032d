// File names as cells: their characters in the user's encoding, never a control.

#include "console/name_cells.h"

#include "host/locale.h"
#include "host/utf8.h"

namespace console {
namespace {

// Stands in for a character of no width (a combining mark, a direction mark), which would
// otherwise change the cell before it or show nothing.
constexpr char32_t kZeroWidthPlaceholder = 0x25CC;  // dotted circle

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

NameGlyph NextNameGlyph(const char* name, std::uint8_t attribute, bool highlight) {
  NameGlyph glyph;
  auto byte = static_cast<unsigned char>(name[0]);
  glyph.cell = Cell{byte, attribute, highlight};
  if (!host::LocaleIsUtf8()) {
    if (byte >= 0x80 || IsControl(byte)) glyph.cell.character = '?';
    return glyph;
  }
  if (byte < 0x80) return glyph;
  char32_t character = 0;
  std::size_t length = host::DecodeUtf8(name, character);
  // C1 controls written as UTF-8 are still controls: their bytes show as glyphs.
  if (length == 0 || character < 0xA0) return glyph;
  int cells = host::CharacterCells(character);
  glyph.bytes = static_cast<int>(length);
  if (cells == 2) {
    glyph.cell.unicode = character;
    glyph.cells = 2;
  } else if (cells == 1) {
    glyph.cell.unicode = character;
  } else {
    glyph.cell.unicode = kZeroWidthPlaceholder;
  }
  return glyph;
}

int NameWidth(const char* name) {
  int width = 0;
  while (*name != '\0') {
    NameGlyph glyph = NextNameGlyph(name, 0);
    width += glyph.cells;
    name += glyph.bytes;
  }
  return width;
}

void PutName(int column, int row, const char* name, int width, std::uint8_t attribute,
             bool highlight) {
  int used = 0;
  while (*name != '\0') {
    NameGlyph glyph = NextNameGlyph(name, attribute, highlight);
    if (used + glyph.cells > width) break;
    PutWholeCell(column + used, row, glyph.cell);
    if (glyph.cells == 2) {
      Cell right{' ', attribute, highlight};
      right.wideRight = true;
      PutWholeCell(column + used + 1, row, right);
    }
    used += glyph.cells;
    name += glyph.bytes;
  }
  for (; used < width; ++used) PutCell(column + used, row, ' ', attribute, highlight);
}

}  // namespace console
