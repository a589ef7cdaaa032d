// The renderer's diff loop and its operations. Two records: the grid the program draws into,
// and what the terminal shows. A flush sends the changed cells that differ, moving the cursor
// only where a run breaks and sending SGR only where the attribute changes, all collected in
// one buffer and written at once.

#include "console/render.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/render_cells.h"
#include "console/render_cursor.h"
#include "console/render_erase.h"
#include "console/render_glyphs.h"
#include "console/render_pen.h"
#include "console/render_scroll.h"
#include "console/render_state.h"
#include "host/locale.h"
#include "host/terminal.h"

namespace console {
namespace {

// The encoding the screen goes out in: the locale's once it has been read, until then the one
// its name promises, so that the first frame need not wait for the locale's files.
bool ScreenInUtf8() {
  return host::LocaleKnown() ? host::LocaleIsUtf8() : host::EnvironmentLocaleSaysUtf8();
}

// Before the first frame: the lines above the cursor, where the shell's screen ends, scroll off
// the top into the terminal's scrollback, so that what was there before the start can be read
// again after any end. From wherever the cursor stands, one line feed fewer than the terminal
// has rows first reaches the last row, then scrolls away exactly those lines; the blank rows
// below them never reach the scrollback. Only the terminal's own rows move; the cursor's place
// is not known afterwards.
void KeepShellScreen() {
  if (renderer.terminalRows > 1) {
    renderer.out.append(static_cast<std::size_t>(renderer.terminalRows - 1), '\n');
  }
  renderer.cursorColumn = -1;
  renderer.cursorRow = -1;
}

// The first column from column0 on (up to `columns`) whose cell is marked changed; the unmarked
// cells are passed over eight marks at a time.
int NextChanged(int column0, int columns, std::size_t index) {
  const std::uint8_t* marks = renderer.changed.data() + index;
  int column = column0;
  while (column + 8 <= columns) {
    std::uint64_t word;
    std::memcpy(&word, marks + (column - column0), sizeof word);
    if (word != 0) break;
    column += 8;
  }
  while (column < columns && marks[column - column0] == 0) ++column;
  return column;
}

// One row the grid scrolled up by, as the terminal's own scroll: a line feed on its last row.
void ShowGridScroll(std::uint8_t fillAttribute) {
  if (renderer.terminalRows > state.rows) {
    // The grid's last row is not the terminal's, and a line feed there scrolls nothing: send
    // the moved cells instead of a scroll.
    for (auto& flag : renderer.changed) flag = 1;
    renderer.marksOfItsOwn = true;
    return;
  }
  // A terminal shorter than the grid shows its top rows: the line feed on the terminal's last
  // row moves them as the grid's rows move, and the row scrolled in shows the grid's row that
  // comes into view, which the flush compares afresh.
  const bool shorter = renderer.terminalRows < state.rows;
  const int lastRow0 = VisibleRows() - 1;
  if (renderer.cursorRow != lastRow0 || renderer.cursorColumn < 0) CursorTo(0, lastRow0);
  // The line scrolled in takes the current background colour.
  SetPen(Cell{' ', fillAttribute});
  renderer.out += '\n';
  renderer.cursorColumn = -1;
  std::size_t width = static_cast<std::size_t>(state.columns);
  for (std::size_t i = 0; i + width < renderer.shown.size(); ++i) {
    renderer.shown[i] = renderer.shown[i + width];
    renderer.changed[i] = renderer.changed[i + width];
  }
  const Cell filled = ErasedCell();
  for (int column0 = 0; column0 < state.columns; ++column0) {
    std::size_t index = IndexOf(column0, lastRow0);
    renderer.shown[index] = filled;
    renderer.changed[index] = filled == kUnknownCell || shorter ? 1 : 0;
  }
  renderer.marksOfItsOwn = true;
}

// Takes the grid's changes: its pending scroll goes out first, as the terminal's, and then its
// marks join the cells the renderer compares for its own reasons. A clear of the grid ends the
// screen a child left.
void TakeGridChanges() {
  if (!state.scrollFills.empty()) {
    // A block of rows noted as moved before the scroll is not where the note says any more.
    ForgetMovedRows();
    for (std::uint8_t fill : state.scrollFills) ShowGridScroll(fill);
  }
  if (state.clearedSinceTaken) renderer.childScreen = false;
  if (!renderer.marksOfItsOwn) {
    // Nothing of the renderer's own is marked: the grid's marks are taken whole, for a set as
    // clear.
    HandOverGridChanges(renderer.changed);
    return;
  }
  const std::size_t count = renderer.changed.size();
  std::uint8_t* own = renderer.changed.data();
  const std::uint8_t* grid = state.changed.data();
  for (std::size_t i = 0; i < count; ++i) own[i] |= grid[i];
  ClearGridChanges();
}

// Appends the changed cells to the output buffer. The terminal is left in its usual character
// set after every batch, so that nothing else ever writes in line-drawing letters.
void ComposeChanges() {
  if (!renderer.drawnYet) KeepShellScreen();
  if (renderer.clearOutside) ClearOutsideGrid();
  int rows = VisibleRows();
  int columns = VisibleColumns();
  const bool utf8 = ScreenInUtf8();
  if (renderer.drawnYet && utf8 != renderer.drawnInUtf8) {
    // What the terminal shows came in the other encoding: all of it goes out again. A terminal
    // that reads single bytes took some of UTF-8's as C1 controls; a string terminator ends any
    // string one of them opened, and the pen and the cursor are set afresh.
    std::fill(renderer.shown.begin(), renderer.shown.end(), kUnknownCell);
    std::fill(renderer.changed.begin(), renderer.changed.end(), 1);
    renderer.marksOfItsOwn = true;
    ForgetPenCursorAndCharset();
    renderer.out += "\x1b\\";
  }
  renderer.drawnInUtf8 = utf8;
  renderer.drawnYet = true;
  TakeGridChanges();
  ScrollMovedRows();
  for (int row0 = 0; row0 < rows; ++row0) {
    int column0 = 0;
    // Where the last failed erase test of this row stopped, and the blank it started on: the
    // cells before that column are unchanged since, so the test need not run there again.
    int eraseStop = -1;
    Cell eraseBlank{};
    while (column0 < columns) {
      std::size_t index = IndexOf(column0, row0);
      if (renderer.changed[index] == 0) {
        column0 = NextChanged(column0, columns, index);
        continue;
      }
      if (!NeedsSending(index)) {
        renderer.changed[index] = 0;
        ++column0;
        continue;
      }
      if (column0 >= eraseStop || !(state.cells[index] == eraseBlank)) {
        int stop = -1;
        if (TryEraseRest(column0, row0, stop)) break;
        if (stop >= 0) {
          eraseStop = stop;
          eraseBlank = state.cells[index];
        }
      }
      renderer.changed[index] = 0;
      // The right half of a wide character goes out with its left half.
      if (state.cells[index].wideRight && column0 > 0) {
        --column0;
        renderer.changed[IndexOf(column0, row0)] = 0;
      }
      column0 = SendCell(column0, row0);
    }
  }
  LeaveLineDrawing();
  // Every cell the terminal shows was compared; the marks of those it does not show stay.
  renderer.marksOfItsOwn = rows < state.rows || columns < state.columns;
}

// Host holds whether the cursor is hidden; the bytes go out in order with the cells.
void SetCursorHidden(bool hiddenWanted) {
  if (host::ModeOn(host::TerminalMode::hiddenCursor) == hiddenWanted) return;
  renderer.out += host::SwitchMode(host::TerminalMode::hiddenCursor, hiddenWanted);
}

// The lowest row of the terminal that shows something: a glyph, a blank in colours other than
// those the screen was cleared to (in reverse video on a monochrome terminal), or what a child
// left there; an end leaves the cursor below it, and erases the rest in the terminal's colours.
int LastDrawnRow() {
  int rows = VisibleRows();
  int columns = VisibleColumns();
  const int clearedBackground = (state.clearedAttribute >> 4) & 0x07;
  const bool mono = Mode() == ColourMode::monochrome;
  // A cell is blank when its character, its code point, its background and (on a monochrome
  // terminal) its highlight are those of a cleared cell: compared as one word under a mask.
  const Cell maskCell{0xFF, 0x70, false, false, 0xFFFFFFFF};
  std::uint64_t mask = std::bit_cast<std::uint64_t>(maskCell);
  if (mono) mask |= kHighlightBits;
  const std::uint64_t blank =
      std::bit_cast<std::uint64_t>(Cell{' ', static_cast<std::uint8_t>(clearedBackground << 4)});
  for (int row0 = rows - 1; row0 >= 0; --row0) {
    const Cell* row = renderer.shown.data() + IndexOf(0, row0);
    // A row of one cell throughout, as an erase leaves it, is decided by its first cell.
    if (columns > 0 && std::memcmp(row, row + 1, static_cast<std::size_t>(columns - 1) * sizeof(Cell)) == 0) {
      if (((std::bit_cast<std::uint64_t>(row[0]) ^ blank) & mask) != 0) return row0 + 1;
      continue;
    }
    std::uint64_t differ = 0;
    for (int column0 = 0; column0 < columns; ++column0) {
      // An unknown cell counts as drawn (its unicode is not 0).
      differ |= (std::bit_cast<std::uint64_t>(row[column0]) ^ blank) & mask;
    }
    if (differ != 0) return row0 + 1;
  }
  return 0;
}

// Sends what is queued in one write. A refused write marks the terminal lost in host, and the
// next wait for input ends the program.
void WritePending() {
  if (renderer.out.empty()) return;
  host::SetParkRow(LastDrawnRow(), renderer.terminalRows);
  host::WriteToTerminal(renderer.out.data(), renderer.out.size());
  renderer.out.clear();
}

}  // namespace

void ResetRenderer() {
  std::size_t count = state.cells.size();
  renderer.shown.assign(count, kUnknownCell);
  renderer.changed.assign(count, 0);
  renderer.marksOfItsOwn = false;
  if (renderer.out.capacity() < 8192) renderer.out.reserve(8192);
  ForgetPenCursorAndCharset();
  ForgetMovedRows();
}

// The cells the terminal shows in the old colours go out again, in place; the others wait for
// the program to draw them.
static void ResendShownColours() {
  renderer.pen.known = false;
  for (std::size_t i = 0; i < renderer.shown.size(); ++i) {
    if (renderer.shown[i] == kUnknownCell) continue;
    renderer.shown[i] = kUnknownCell;
    renderer.changed[i] = 1;
  }
  renderer.marksOfItsOwn = true;
}

void SetColourMode(ColourMode mode) {
  if (mode == renderer.colourMode) return;
  renderer.colourMode = mode;
  ResendShownColours();
}

void SetPcPalette(bool pcPalette) {
  if (pcPalette == renderer.pcPalette) return;
  renderer.pcPalette = pcPalette;
  if (renderer.colourMode == ColourMode::palette16) ResendShownColours();
}

void RenderQuestions(const char* bytes) {
  host::WriteToTerminal(bytes, std::strlen(bytes));
  renderer.pen.known = false;
}

void RenderBell() {
  ComposeChanges();
  renderer.out += '\a';
}

void RenderMouseReporting(bool on) {
  ComposeChanges();
  renderer.out += host::SwitchMode(host::TerminalMode::mouseReporting, on);
}

bool SettleEncoding() {
  if (host::LocaleKnown()) return false;
  host::ReadLocale();
  return renderer.drawnYet && host::LocaleIsUtf8() != renderer.drawnInUtf8;
}

void Flush() {
  ComposeChanges();
  ParkCursor();
  SetCursorHidden(state.cursorHidden);
  WritePending();
}

// The cursor is shown and the mouse switched off by host, as it undoes the modes for the child.
void PrepareTerminalForChild() {
  ComposeChanges();
  ParkCursor();
  WritePending();
  // What the child draws is not known: an end while it runs parks below the last row.
  host::SetParkRow(renderer.terminalRows, renderer.terminalRows);
}

void KeepChildScreen() {
  std::fill(renderer.shown.begin(), renderer.shown.end(), kUnknownCell);
  for (auto& flag : renderer.changed) flag = 0;
  renderer.marksOfItsOwn = false;
  ClearGridChanges();
  ForgetPenCursorAndCharset();
  renderer.childScreen = true;
}

void KnowBlankRowsBelow(int row) {
  const int columns = VisibleColumns();
  for (int row0 = row; row0 < VisibleRows(); ++row0) {
    bool blank = true;
    for (int column0 = 0; column0 < columns && blank; ++column0) {
      const Cell& cell = state.cells[IndexOf(column0, row0)];
      blank = cell.character == ' ' && cell.unicode == 0 && cell.attribute == state.clearedAttribute &&
              !cell.highlight;
    }
    if (!blank) continue;
    for (int column0 = 0; column0 < columns; ++column0) {
      const std::size_t index = IndexOf(column0, row0);
      if (renderer.shown[index] == kUnknownCell) renderer.shown[index] = state.cells[index];
    }
  }
}

void RepaintAll() {
  std::fill(renderer.shown.begin(), renderer.shown.end(), kUnknownCell);
  for (auto& flag : renderer.changed) flag = 1;
  renderer.marksOfItsOwn = true;
  renderer.clearOutside = true;
  renderer.childScreen = false;
  ForgetPenCursorAndCharset();
  // A stop gave the terminal back with the modes undone; a resize changed none, and sending
  // them again costs a few bytes.
  renderer.out += host::ModesAgain();
}

void RepaintAfterResize(int columns, int rows) {
  const int oldColumns = renderer.terminalColumns;
  const int oldRows = renderer.terminalRows;
  SetTerminalSize(columns, rows);
  if (state.clearedSinceTaken) renderer.childScreen = false;
  if (!renderer.childScreen) {
    RepaintAll();
    return;
  }
  // What the child left stays for the user to read. The cells sent since the child are the
  // program's own (a prompt, a note) and go out again, as do the grid's cells that the resize
  // brought into view: the terminal shows those blank.
  for (int row0 = 0; row0 < VisibleRows(); ++row0) {
    for (int column0 = 0; column0 < VisibleColumns(); ++column0) {
      const std::size_t index = IndexOf(column0, row0);
      const bool own = !(renderer.shown[index] == kUnknownCell);
      if (own || column0 >= oldColumns || row0 >= oldRows) {
        renderer.shown[index] = kUnknownCell;
        renderer.changed[index] = 1;
      }
    }
  }
  renderer.marksOfItsOwn = true;
  renderer.clearOutside = true;
  ForgetPenCursorAndCharset();
  renderer.out += host::ModesAgain();
}

void SetTerminalSize(int columns, int rows) {
  renderer.terminalColumns = columns;
  renderer.terminalRows = rows;
}

}  // namespace console
