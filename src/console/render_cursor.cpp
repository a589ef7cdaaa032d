// Cursor moves: forward on the row, to the start of this or the next row, or addressed, by
// whichever the terminal's known cursor allows.

#include "console/render_cursor.h"

#include "console/render_state.h"

namespace console {

void MoveTerminalCursor(int column0, int row0) {
  if (renderer.cursorRow == row0 && renderer.cursorColumn >= 0 && column0 > renderer.cursorColumn) {
    int gap = column0 - renderer.cursorColumn;
    AppendIntroducer();
    if (gap > 1) AppendNumber(gap);
    renderer.out += 'C';
  } else if (column0 == 0 && renderer.cursorRow >= 0 && renderer.cursorColumn >= 0 &&
             row0 == renderer.cursorRow + 1) {
    renderer.out.push_back('\r');
    renderer.out.push_back('\n');
  } else if (column0 == 0 && renderer.cursorColumn >= 0 && row0 == renderer.cursorRow) {
    renderer.out += '\r';
  } else {
    AppendIntroducer();
    if (row0 > 0 || column0 > 0) AppendNumber(row0 + 1);
    if (column0 > 0) {
      renderer.out += ';';
      AppendNumber(column0 + 1);
    }
    renderer.out += 'H';
  }
  renderer.cursorColumn = column0;
  renderer.cursorRow = row0;
}

void AdvanceTerminalCursor() {
  ++renderer.cursorColumn;
  // After the last column the terminal waits to wrap; its cursor position is not trusted.
  if (renderer.cursorColumn >= renderer.terminalColumns) renderer.cursorColumn = -1;
}

void ParkCursor() {
  int column0 = state.cursorColumn - 1;
  int row0 = state.cursorRow - 1;
  if (column0 >= renderer.terminalColumns) column0 = renderer.terminalColumns - 1;
  if (row0 >= renderer.terminalRows) row0 = renderer.terminalRows - 1;
  CursorTo(column0, row0);
}

}  // namespace console
