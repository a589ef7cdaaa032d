// Glyphs: a cell's character as the terminal's encoding shows it, with line drawing through
// the alternate character set where the screen is not in UTF-8.
#pragma once

#include "console/screen.h"

namespace console {

// Appends the cell's glyph in the encoding the screen is drawn in.
void AppendGlyph(const Cell& cell);
// Back to the terminal's usual character set, if the alternate one is selected.
void LeaveLineDrawing();

}  // namespace console
