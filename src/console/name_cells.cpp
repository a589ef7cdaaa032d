// File names as cells: each byte of a name shows as its code page 437 glyph.

#include "console/name_cells.h"

#include <cstring>

#include "console/screen.h"

namespace console {

int NameWidth(const char* name) { return static_cast<int>(std::strlen(name)); }

void PutName(int column, int row, const char* name, int width, std::uint8_t attribute,
             bool highlight) {
  bool ended = false;
  for (int i = 0; i < width; ++i) {
    if (!ended && name[i] == '\0') ended = true;
    std::uint8_t character = ended ? ' ' : static_cast<std::uint8_t>(name[i]);
    PutCell(column + i, row, character, attribute, highlight);
  }
}

}  // namespace console
