// The terminal's cursor: moves by the fewest bytes, and its place after a glyph.
#pragma once

#include "console/render_state.h"

namespace console {

// Moves the terminal's cursor to the 0-based cell by the shortest sequence.
void MoveTerminalCursor(int column0, int row0);
// Moves the terminal's cursor to the 0-based cell unless it is there already (inline: the diff
// loop asks for every cell it sends).
inline void CursorTo(int column0, int row0) {
  if (renderer.cursorRow == row0 && renderer.cursorColumn == column0) return;
  MoveTerminalCursor(column0, row0);
}
// The terminal's cursor moved on by one glyph.
void AdvanceTerminalCursor();
// Leaves the terminal's cursor where the grid's cursor is, inside the terminal.
void ParkCursor();

}  // namespace console
