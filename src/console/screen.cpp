// The grid and the screen operations: its size, clearing, colours, the cursor, teletype output
// and scrolling. Every change is marked in the grid for the renderer to take.

#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "console/console_state.h"
#include "host/terminal.h"

namespace console {

ConsoleState state;

std::uint8_t MakeAttribute(int foreground, int background, bool blink) {
  return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F) |
                                   (blink ? kBlinkBit : 0));
}

// The grid's cell for the operations of this file, which keep wide characters whole.
static Cell& GridCell(int column, int row) {
  return state.cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(state.columns) +
                     static_cast<std::size_t>(column - 1)];
}

const Cell& CellAt(int column, int row) { return GridCell(column, row); }

static void MarkChanged(int column, int row) {
  state.changed[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(state.columns) +
                static_cast<std::size_t>(column - 1)] = 1;
}

bool InGrid(int column, int row) {
  return column >= 1 && column <= state.columns && row >= 1 && row <= state.rows;
}

// A wide character takes two cells: before either half is written over, the other half becomes
// a blank in the same colours, so the grid never holds half a character.
static void BreakWideCharacter(int column, int row) {
  const Cell& cell = GridCell(column, row);
  if (cell.wideRight && column > 1) {
    Cell& left = GridCell(column - 1, row);
    left = Cell{' ', left.attribute, left.highlight};
    MarkChanged(column - 1, row);
  }
  if (column < state.columns && GridCell(column + 1, row).wideRight) {
    Cell& right = GridCell(column + 1, row);
    right = Cell{' ', right.attribute, right.highlight};
    MarkChanged(column + 1, row);
  }
}

void PutCell(int column, int row, std::uint8_t character, std::uint8_t attribute, bool highlight) {
  PutWholeCell(column, row, Cell{character, attribute, highlight});
}

void PutWholeCell(int column, int row, const Cell& cell) {
  if (!InGrid(column, row)) return;
  BreakWideCharacter(column, row);
  GridCell(column, row) = cell;
  MarkChanged(column, row);
}

void RecolourCell(int column, int row, std::uint8_t attribute) {
  if (!InGrid(column, row)) return;
  if (GridCell(column, row).wideRight && column > 1) --column;
  GridCell(column, row).attribute = attribute;
  MarkChanged(column, row);
  if (column < state.columns && GridCell(column + 1, row).wideRight) {
    GridCell(column + 1, row).attribute = attribute;
    MarkChanged(column + 1, row);
  }
}

bool FitGrid(int columns, int rows) {
  if (columns == state.columns && rows == state.rows && !state.cells.empty()) return false;
  state.columns = columns;
  state.rows = rows;
  const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  state.cells.assign(count, Cell{});
  state.changed.assign(count, 0);
  state.scrollFills.clear();
  state.clearedSinceTaken = false;
  if (state.cursorColumn > columns) state.cursorColumn = columns;
  if (state.cursorRow > rows) state.cursorRow = rows;
  return true;
}

void HandOverGridChanges(std::vector<std::uint8_t>& clearMarks) {
  state.changed.swap(clearMarks);
  state.scrollFills.clear();
  state.clearedSinceTaken = false;
}

void ClearGridChanges() {
  std::fill(state.changed.begin(), state.changed.end(), 0);
  state.scrollFills.clear();
  state.clearedSinceTaken = false;
}

int ScreenColumns() { return state.columns; }
int ScreenRows() { return state.rows; }

void InitConsole() { host::StartTerminal(); }

// Every cell of the grid the same: the first set, then copied in doubling blocks, a few copies
// of memory instead of a store for each cell.
static void FillCells(std::vector<Cell>& cells, Cell value) {
  const std::size_t count = cells.size();
  if (count == 0) return;
  cells[0] = value;
  for (std::size_t done = 1; done < count;) {
    const std::size_t block = done < count - done ? done : count - done;
    std::memcpy(cells.data() + done, cells.data(), block * sizeof(Cell));
    done += block;
  }
}

static void FillGrid(std::uint8_t attribute) {
  FillCells(state.cells, Cell{' ', attribute});
  state.clearedAttribute = attribute;
  std::fill(state.changed.begin(), state.changed.end(), 1);
  state.clearedSinceTaken = true;
  state.cursorColumn = 1;
  state.cursorRow = 1;
}

void ClearScreen(int foreground, int background) {
  state.foreground = state.baseForeground = foreground;
  state.background = state.baseBackground = background;
  FillGrid(MakeAttribute(foreground, background));
}

void ClearScreenPlain() { FillGrid(kPlainAttribute); }

void SetColors(int foreground, int background) {
  if (state.monochrome && foreground == kBrightBlue) foreground = kBrightWhite;
  state.foreground = state.baseForeground = foreground;
  state.background = state.baseBackground = background;
  state.baseForegroundTaken = false;
}

void MoveCursor(int column, int row) {
  if (column < 1) column = 1;
  if (row < 1) row = 1;
  if (column > state.columns) column = state.columns;
  if (row > state.rows) row = state.rows;
  state.cursorColumn = column;
  state.cursorRow = row;
}

int CursorColumn() { return state.cursorColumn; }

int CursorRow() { return state.cursorRow; }

void ResetTextColors() {
  state.foreground = state.baseForeground;
  state.background = state.baseBackground;
  state.blink = false;
  state.reverse = false;
  state.baseForegroundTaken = false;
}

// The marks move with the cells; the new last row is left unmarked, as the scroll's fill. More
// scrolls than the grid has rows leave only the last rows' fills to be shown.
void ScrollUp(std::uint8_t fillAttribute) {
  std::size_t width = static_cast<std::size_t>(state.columns);
  for (std::size_t i = 0; i + width < state.cells.size(); ++i) {
    state.cells[i] = state.cells[i + width];
    state.changed[i] = state.changed[i + width];
  }
  for (int column = 1; column <= state.columns; ++column) {
    GridCell(column, state.rows) = Cell{' ', fillAttribute};
    state.changed[static_cast<std::size_t>(state.rows - 1) * width + static_cast<std::size_t>(column - 1)] = 0;
  }
  if (state.scrollFills.size() >= static_cast<std::size_t>(state.rows)) {
    state.scrollFills.erase(state.scrollFills.begin());
  }
  state.scrollFills.push_back(fillAttribute);
}

// Moves the cursor one cell on after a character was put, as the teletype does.
static void AdvanceCursor() {
  if (state.cursorColumn < state.columns) {
    ++state.cursorColumn;
    return;
  }
  state.cursorColumn = 1;
  if (state.cursorRow < state.rows) {
    ++state.cursorRow;
    return;
  }
  ScrollUp(CellAt(state.columns, state.rows).attribute);
}

void PutCharacter(std::uint8_t character, std::uint8_t attribute) {
  PutWholeCellAtCursor(Cell{character, attribute});
}

void PutWholeCellAtCursor(const Cell& cell) {
  BreakWideCharacter(state.cursorColumn, state.cursorRow);
  GridCell(state.cursorColumn, state.cursorRow) = cell;
  MarkChanged(state.cursorColumn, state.cursorRow);
  AdvanceCursor();
}

void PutCharacterKeepColours(std::uint8_t character) {
  BreakWideCharacter(state.cursorColumn, state.cursorRow);
  Cell& cell = GridCell(state.cursorColumn, state.cursorRow);
  cell.character = character;
  cell.unicode = 0;
  cell.wideRight = false;
  MarkChanged(state.cursorColumn, state.cursorRow);
  AdvanceCursor();
}

Pen SavePen() { return Pen{state.foreground, state.background, state.blink, state.reverse}; }

void RestorePen(const Pen& saved) {
  state.foreground = saved.foreground;
  state.background = saved.background;
  state.blink = saved.blink;
  state.reverse = saved.reverse;
}

void HideCursor() { state.cursorHidden = true; }
void RestoreCursor() { state.cursorHidden = false; }

}  // namespace console
