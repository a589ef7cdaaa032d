// The grid and the screen operations: detecting the screen, clearing, colours, the cursor,
// teletype output and scrolling.

#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/colour_choice.h"
#include "console/console_state.h"
#include "console/render.h"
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

static bool NoColourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return true;
  int colours = host::TerminalColourCount();
  // A terminal whose terminfo entry names fewer than 8 colours (or none) is monochrome.
  return colours != host::kUnknownTerminal && colours < 8;
}

void DetectScreen() {
  host::TerminalSize size;
  int columns = kMinColumns;
  int rows = kDefaultRows;
  if (host::QueryTerminalSize(size)) {
    columns = size.columns < kMinColumns ? kMinColumns : size.columns;
    // Like the BIOS rule: the terminal's own height when it has 22 rows or more, else 25. A
    // shorter or narrower terminal shows the part of the grid that fits.
    rows = size.rows >= kLeastTerminalRows ? size.rows : kDefaultRows;
    SetTerminalSize(size.columns, size.rows);
  } else {
    SetTerminalSize(kMinColumns, kDefaultRows);
  }
  state.monochrome = NoColourWanted();
  SetPcPalette(TerminalHasPcPalette());
  SetColourMode(ChooseColourMode());
  if (columns != state.columns || rows != state.rows || state.cells.empty()) {
    state.columns = columns;
    state.rows = rows;
    state.cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
    if (state.cursorColumn > columns) state.cursorColumn = columns;
    if (state.cursorRow > rows) state.cursorRow = rows;
    ResetRenderer();
  }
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
  MarkAllChanged();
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

void ScrollUp(std::uint8_t fillAttribute) {
  // The terminal first gets what was drawn before the scroll, then scrolls itself.
  RenderScroll(fillAttribute);
  std::size_t width = static_cast<std::size_t>(state.columns);
  for (std::size_t i = 0; i + width < state.cells.size(); ++i) state.cells[i] = state.cells[i + width];
  for (int column = 1; column <= state.columns; ++column) GridCell(column, state.rows) = Cell{' ', fillAttribute};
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
