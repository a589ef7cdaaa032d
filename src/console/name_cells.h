// File names on the screen in the user's encoding: how many cells a name takes, and drawing it
// into a row of cells or at the cursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace console {

// One character of a name as the screen shows it: its cell, and how many cells and bytes of
// the name it takes. In a UTF-8 locale a well-formed character shows as itself (a wide one in two
// cells, one of no width as a placeholder), together with the combining marks that follow it,
// which the terminal draws in the same cell; any other byte, and every control, as the code page
// 437 glyph of the byte. In another locale a byte above 127 or a control shows as '?'.
struct NameGlyph {
  Cell cell;
  int cells = 1;
  int bytes = 1;
};
// The glyph at the start of a non-empty name.
NameGlyph NextNameGlyph(const char* name, std::uint8_t attribute, bool highlight = false);

// The most combining marks one cell shows; further marks on the same character are left out.
constexpr int kMaxMarksInCell = 4;
// The most bytes of UTF-8 that one cell's character of a name takes, its marks included.
constexpr std::size_t kMaxNameCharacterBytes = 4 * (1 + kMaxMarksInCell);

// The UTF-8 of a cell's character of a name (the cell's `unicode`), its marks included; the
// number of bytes written to `out`, which holds kMaxNameCharacterBytes.
std::size_t NameCharacterUtf8(char32_t unicode, char* out);

// The cells the whole name takes on the screen.
int NameWidth(const char* name);

// Draws the name from (column, row) into exactly `width` cells in the attribute: cut on a whole
// character when it is wider, padded with blanks when it is narrower. No byte of the name ever
// reaches the terminal as a control.
void PutName(int column, int row, const char* name, int width, std::uint8_t attribute,
             bool highlight = false);

}  // namespace console
