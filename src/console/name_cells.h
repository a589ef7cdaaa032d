// File names on the screen: how many cells a name takes, and drawing it into a row of cells.
#pragma once

#include <cstdint>

namespace console {

// The cells the whole name takes on the screen.
int NameWidth(const char* name);

// Draws the name from (column, row) into exactly `width` cells in the attribute: cut on a whole
// character when it is wider, padded with blanks when it is narrower. No byte of the name ever
// reaches the terminal as a control.
void PutName(int column, int row, const char* name, int width, std::uint8_t attribute,
             bool highlight = false);

}  // namespace console
