// The console's grid read back as a user sees it: a run of cells as the UTF-8 of their code
// page 437 glyphs, and which of them carry the highlight mark.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/console_state.h"
#include "host/cp437.h"

namespace unit_grid {

inline std::string Text(int column, int row, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    char utf8[4];
    std::size_t length = host::Cp437ToUtf8(console::CellAt(column + i, row).character, utf8);
    out.append(utf8, length);
  }
  return out;
}

// One letter a cell: the caller's letter for each attribute it names, '?' for any other; a
// highlighted cell shows its letter in upper case ('!' when it has none).
struct Legend {
  std::uint8_t attribute;
  char letter;  // lower case
};

inline std::string Marks(int column, int row, int count, std::initializer_list<Legend> legend) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const console::Cell& cell = console::CellAt(column + i, row);
    char letter = '?';
    for (const Legend& entry : legend) {
      if (entry.attribute == cell.attribute) letter = entry.letter;
    }
    if (cell.highlight) letter = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : '!';
    out += letter;
  }
  return out;
}

}  // namespace unit_grid
