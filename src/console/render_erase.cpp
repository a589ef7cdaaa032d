// Erasing to the end of a row or of the screen where the terminal fills with the colours the
// grid wants there: the background colour where the terminal erases with it, the terminal's own
// colours on a monochrome one.

#include "console/render_erase.h"

#include <cstring>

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

namespace {

// The rest of the row from column0 holds only the cell at column0, and every cell of it is marked
// changed, with at least six that the terminal does not show so: the erase pays, decided with
// two passes over memory instead of a test for each cell.
bool WholeRestChangedAndSame(int column0, int row0) {
  const std::size_t index = IndexOf(column0, row0);
  const std::size_t count = static_cast<std::size_t>(state.columns - column0);
  const Cell* cells = state.cells.data() + index;
  if (count > 1 && std::memcmp(cells, cells + 1, (count - 1) * sizeof(Cell)) != 0) return false;
  if (std::memchr(renderer.changed.data() + index, 0, count) != nullptr) return false;
  int toSend = 0;
  for (std::size_t i = 0; i < count && toSend < 6; ++i) {
    if (NeedsSending(index + i)) ++toSend;
  }
  return toSend >= 6;
}

void EraseRest(int column0, int row0, const Cell& first) {
  CursorTo(column0, row0);
  SetPen(first);
  renderer.out += "\x1b[K";
  const std::size_t index = IndexOf(column0, row0);
  const std::size_t count = static_cast<std::size_t>(state.columns - column0);
  Cell* shown = renderer.shown.data() + index;
  shown[0] = first;
  for (std::size_t done = 1; done < count;) {
    const std::size_t block = done < count - done ? done : count - done;
    std::memcpy(shown + done, shown, block * sizeof(Cell));
    done += block;
  }
  std::memset(renderer.changed.data() + index, 0, count);
}

}  // namespace

bool TryEraseRest(int column0, int row0, int& stop) {
  if (renderer.terminalColumns != state.columns || ShownWideRight(column0, row0)) return false;
  const Cell first = state.cells[IndexOf(column0, row0)];
  if (first.character != ' ' || first.unicode != 0 || first.wideRight || !EraseShows(first)) {
    return false;
  }
  if (WholeRestChangedAndSame(column0, row0)) {
    stop = state.columns;
    EraseRest(column0, row0, first);
    return true;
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
  EraseRest(column0, row0, first);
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
