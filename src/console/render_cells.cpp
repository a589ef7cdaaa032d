// Sending cells: the cursor, the pen and the glyph of one cell, and the wide characters the
// terminal breaks when half of one is written over.

#include "console/render_cells.h"

#include "console/render_cursor.h"
#include "console/render_glyphs.h"
#include "console/render_pen.h"
#include "console/render_state.h"

namespace console {
namespace {

bool IsWideLeft(const std::vector<Cell>& cells, int column0, int row0) {
  return column0 + 1 < state.columns && cells[IndexOf(column0 + 1, row0)].wideRight;
}

// The terminal blanked a cell (the other half of a wide character written over): it must be
// sent again.
void LoseShownCell(int column0, int row0) {
  std::size_t index = IndexOf(column0, row0);
  renderer.shown[index] = kUnknownCell;
  renderer.changed[index] = 1;
}

}  // namespace

bool ShownWideRight(int column0, int row0) {
  return renderer.shown[IndexOf(column0, row0)].wideRight;
}

int SendCell(int column0, int row0) {
  std::size_t index = IndexOf(column0, row0);
  const Cell& cell = state.cells[index];
  bool wide = cell.unicode != 0 && IsWideLeft(state.cells, column0, row0);
  int last = wide ? column0 + 1 : column0;
  int next = last + 1;
  // Writing over half of a wide character makes the terminal blank its other half.
  if (column0 > 0 && ShownWideRight(column0, row0)) {
    LoseShownCell(column0 - 1, row0);
    next = column0 - 1;
  }
  if (last + 1 < state.columns && ShownWideRight(last + 1, row0)) LoseShownCell(last + 1, row0);
  CursorTo(column0, row0);
  SetPen(cell);
  if (wide && last >= renderer.terminalColumns) {
    // Half of it would lie beyond the terminal's edge and wrap: a blank stands in for it.
    renderer.out += ' ';
  } else {
    AppendGlyph(cell);
  }
  renderer.shown[index] = cell;
  AdvanceTerminalCursor();
  if (wide) {
    renderer.shown[index + 1] = state.cells[index + 1];
    renderer.changed[index + 1] = 0;
    if (renderer.cursorColumn >= 0) AdvanceTerminalCursor();
  }
  return next;
}

}  // namespace console
