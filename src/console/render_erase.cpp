// Erasing to the end of a row or of the screen where the terminal fills with the colours the
// grid wants there: the background colour where the terminal erases with it, the terminal's own
// colours on a monochrome one.

#include "console/render_erase.h"

#include "console/render_cells.h"
#include "console/render_cursor.h"
#include "console/render_pen.h"
#include "console/render_state.h"

namespace console {
namespace {

// Whether an erase under the pen for this blank fills with the blank: a colour terminal that
// erases with the background, or a monochrome one where the blank is in the terminal's own
// colours (no reverse video or underline).
bool EraseShows(const Cell& blank) {
  if (Mode() == ColourMode::monochrome) return MonoBlankPlain(blank);
  return ErasesWithBackground() && (blank.attribute & kBlinkBit) == 0;
}

}  // namespace

Cell ErasedCellUnder(const Cell& penCell) {
  if (Mode() == ColourMode::monochrome) {
    Cell blank{' ', penCell.attribute, penCell.highlight};
    return MonoBlankPlain(blank) ? blank : kUnknownCell;
  }
  return ErasesWithBackground() ? Cell{' ', penCell.attribute} : kUnknownCell;
}

Cell ErasedCell() {
  if (!renderer.pen.known) return kUnknownCell;
  return ErasedCellUnder(Cell{' ', renderer.pen.attribute, renderer.pen.highlight});
}

bool TryEraseRest(int column0, int row0, int& stop) {
  if (renderer.terminalColumns != state.columns || ShownWideRight(column0, row0)) return false;
  const Cell& first = state.cells[IndexOf(column0, row0)];
  if (first.character != ' ' || first.unicode != 0 || first.wideRight || !EraseShows(first)) {
    return false;
  }
  int toSend = 0;
  for (int column = column0; column < state.columns; ++column) {
    std::size_t index = IndexOf(column, row0);
    stop = column;
    if (!(state.cells[index] == first)) return false;
    bool needs = NeedsSending(index);
    if (needs && renderer.changed[index] == 0) return false;  // unknown but not ours to paint
    if (needs) ++toSend;
  }
  // Fewer than six to send here means fewer still from any later start.
  stop = state.columns;
  if (toSend < 6) return false;
  CursorTo(column0, row0);
  SetPen(first);
  renderer.out += "\x1b[K";
  for (int column = column0; column < state.columns; ++column) {
    std::size_t index = IndexOf(column, row0);
    renderer.shown[index] = first;
    renderer.changed[index] = 0;
  }
  return true;
}

void ClearOutsideGrid() {
  renderer.clearOutside = false;
  Cell blank{' ', MakeAttribute(state.baseForeground, state.baseBackground)};
  bool erase = EraseShows(blank);
  if (renderer.terminalColumns > state.columns) {
    int width = renderer.terminalColumns - state.columns;
    for (int row0 = 0; row0 < VisibleRows(); ++row0) {
      CursorTo(state.columns, row0);
      SetPen(blank);
      if (erase) {
        renderer.out += "\x1b[K";
      } else {
        renderer.out.append(static_cast<std::size_t>(width), ' ');
        renderer.cursorColumn = -1;
      }
    }
  }
  if (renderer.terminalRows > state.rows) {
    if (erase) {
      CursorTo(0, state.rows);
      SetPen(blank);
      renderer.out += "\x1b[J";
      return;
    }
    for (int row0 = state.rows; row0 < renderer.terminalRows; ++row0) {
      CursorTo(0, row0);
      SetPen(blank);
      renderer.out.append(static_cast<std::size_t>(renderer.terminalColumns), ' ');
      renderer.cursorColumn = -1;
    }
  }
}

}  // namespace console
