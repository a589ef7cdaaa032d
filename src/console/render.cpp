// The renderer. Two records: the grid the program draws into, and what the terminal shows
// (a cell may be unknown there, after a child program drew on the terminal). A flush sends
// the changed cells that differ, moving the cursor only where a run breaks and sending SGR
// only where the attribute changes, all collected in one buffer and written at once.

#include "console/render.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "host/cp437.h"
#include "host/terminal.h"

namespace console {
namespace {

struct ShownCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0;
  bool known = false;
};

// DOS colour order to ANSI order: blue and red, cyan and brown change places.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
  bool known = false;
  std::uint8_t attribute = 0;
};

struct Renderer {
  std::vector<ShownCell> shown;
  std::vector<std::uint8_t> changed;
  std::string out;
  int terminalColumns = kMinColumns;
  int terminalRows = kMinRows;
  Pen pen;
  int cursorColumn = -1;  // 0-based where the terminal's cursor is; -1 unknown
  int cursorRow = -1;
  bool eraseChecked = false;
  bool eraseWithBackground = false;
};

Renderer renderer;

std::size_t IndexOf(int column0, int row0) {
  return static_cast<std::size_t>(row0) * static_cast<std::size_t>(state.columns) +
         static_cast<std::size_t>(column0);
}

int VisibleColumns() {
  return renderer.terminalColumns < state.columns ? renderer.terminalColumns : state.columns;
}
int VisibleRows() { return renderer.terminalRows < state.rows ? renderer.terminalRows : state.rows; }

void AppendNumber(int number) {
  char digits[12];
  int length = std::snprintf(digits, sizeof digits, "%d", number);
  renderer.out.append(digits, static_cast<std::size_t>(length));
}

void AppendParameter(bool& first, int number) {
  if (!first) renderer.out += ';';
  first = false;
  AppendNumber(number);
}

void SetPenColour(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool blink = (attribute & kBlinkBit) != 0;
  int oldForeground = renderer.pen.attribute & 0x0F;
  int oldBackground = (renderer.pen.attribute >> 4) & 0x07;
  bool oldBlink = (renderer.pen.attribute & kBlinkBit) != 0;
  bool known = renderer.pen.known;
  bool first = true;
  renderer.out += "\x1b[";
  if (!known) AppendParameter(first, 0);
  if (!known || foreground != oldForeground) {
    int ansi = kAnsiColour[foreground & 7];
    AppendParameter(first, (foreground & 8) != 0 ? 90 + ansi : 30 + ansi);
  }
  if (!known || background != oldBackground) AppendParameter(first, 40 + kAnsiColour[background]);
  if (blink && (!known || !oldBlink)) AppendParameter(first, 5);
  if (!blink && known && oldBlink) AppendParameter(first, 25);
  renderer.out += 'm';
}

// A monochrome terminal gets no colours: bright foregrounds as bold, the underline
// attribute (foreground 1) as underline, black on light grey as reverse, and blink.
struct MonoPen {
  bool bold, underline, reverse, blink;
};

MonoPen MonoOf(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  return MonoPen{foreground >= 9, foreground == kBlue, foreground == kBlack && background == kLightGrey,
                 (attribute & kBlinkBit) != 0};
}

void SetPenMono(std::uint8_t attribute) {
  MonoPen now = MonoOf(attribute);
  MonoPen old = MonoOf(renderer.pen.attribute);
  bool known = renderer.pen.known;
  if (known && now.bold == old.bold && now.underline == old.underline &&
      now.reverse == old.reverse && now.blink == old.blink) {
    return;
  }
  bool first = true;
  renderer.out += "\x1b[";
  if (!known) AppendParameter(first, 0);
  auto flag = [&](bool on, bool was, int setCode, int clearCode) {
    if (on && (!known || !was)) AppendParameter(first, setCode);
    if (!on && known && was) AppendParameter(first, clearCode);
  };
  flag(now.bold, old.bold, 1, 22);
  flag(now.underline, old.underline, 4, 24);
  flag(now.reverse, old.reverse, 7, 27);
  flag(now.blink, old.blink, 5, 25);
  renderer.out += 'm';
}

void SetPen(std::uint8_t attribute) {
  if (renderer.pen.known && renderer.pen.attribute == attribute) return;
  if (state.monochrome) {
    SetPenMono(attribute);
  } else {
    SetPenColour(attribute);
  }
  renderer.pen.known = true;
  renderer.pen.attribute = attribute;
}

void CursorTo(int column0, int row0) {
  if (renderer.cursorRow == row0 && renderer.cursorColumn == column0) return;
  if (renderer.cursorRow == row0 && renderer.cursorColumn >= 0 && column0 > renderer.cursorColumn) {
    int gap = column0 - renderer.cursorColumn;
    renderer.out += "\x1b[";
    if (gap > 1) AppendNumber(gap);
    renderer.out += 'C';
  } else if (column0 == 0 && renderer.cursorRow >= 0 && renderer.cursorColumn >= 0 &&
             row0 == renderer.cursorRow + 1) {
    renderer.out += "\r\n";
  } else if (column0 == 0 && renderer.cursorColumn >= 0 && row0 == renderer.cursorRow) {
    renderer.out += '\r';
  } else {
    renderer.out += "\x1b[";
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

void SendCell(int column0, int row0, const Cell& cell) {
  CursorTo(column0, row0);
  SetPen(cell.attribute);
  char glyph[4];
  std::size_t length = host::Cp437ToUtf8(cell.character, glyph);
  renderer.out.append(glyph, length);
  renderer.shown[IndexOf(column0, row0)] = ShownCell{cell.character, cell.attribute, true};
  AdvanceTerminalCursor();
}

bool NeedsSending(std::size_t index) {
  const ShownCell& shown = renderer.shown[index];
  const Cell& cell = state.cells[index];
  return !shown.known || shown.character != cell.character || shown.attribute != cell.attribute;
}

bool ErasesWithBackground() {
  if (!renderer.eraseChecked) {
    renderer.eraseChecked = true;
    renderer.eraseWithBackground = host::TerminalErasesWithBackground();
  }
  return renderer.eraseWithBackground;
}

// Where the rest of a row is blanks of one attribute that all need sending (or already
// show), one erase-to-end-of-line does the work of many blanks.
bool TryEraseRest(int column0, int row0) {
  if (state.monochrome || !ErasesWithBackground() || renderer.terminalColumns != state.columns) {
    return false;
  }
  const Cell& first = state.cells[IndexOf(column0, row0)];
  if (first.character != ' ' || (first.attribute & kBlinkBit) != 0) return false;
  int toSend = 0;
  for (int column = column0; column < state.columns; ++column) {
    std::size_t index = IndexOf(column, row0);
    if (!(state.cells[index] == first)) return false;
    bool needs = NeedsSending(index);
    if (needs && renderer.changed[index] == 0) return false;  // unknown but not ours to paint
    if (needs) ++toSend;
  }
  if (toSend < 6) return false;
  CursorTo(column0, row0);
  SetPen(first.attribute);
  renderer.out += "\x1b[K";
  for (int column = column0; column < state.columns; ++column) {
    std::size_t index = IndexOf(column, row0);
    renderer.shown[index] = ShownCell{' ', first.attribute, true};
    renderer.changed[index] = 0;
  }
  return true;
}

// Appends the changed cells to the output buffer.
void ComposeChanges() {
  int rows = VisibleRows();
  int columns = VisibleColumns();
  for (int row0 = 0; row0 < rows; ++row0) {
    for (int column0 = 0; column0 < columns; ++column0) {
      std::size_t index = IndexOf(column0, row0);
      if (renderer.changed[index] == 0) continue;
      if (!NeedsSending(index)) {
        renderer.changed[index] = 0;
        continue;
      }
      if (TryEraseRest(column0, row0)) break;
      renderer.changed[index] = 0;
      SendCell(column0, row0, state.cells[index]);
    }
  }
}

void ParkCursor() {
  int column0 = state.cursorColumn - 1;
  int row0 = state.cursorRow - 1;
  if (column0 >= renderer.terminalColumns) column0 = renderer.terminalColumns - 1;
  if (row0 >= renderer.terminalRows) row0 = renderer.terminalRows - 1;
  CursorTo(column0, row0);
}

// Host holds whether the cursor is hidden; the bytes go out in order with the cells.
void SetCursorHidden(bool hiddenWanted) {
  if (host::ModeOn(host::TerminalMode::hiddenCursor) == hiddenWanted) return;
  renderer.out += host::SwitchMode(host::TerminalMode::hiddenCursor, hiddenWanted);
}

// The lowest row of the terminal that shows something (a glyph, a background other than black,
// or what a child left there), so that an end by a signal leaves the cursor below it.
int LastDrawnRow() {
  int rows = VisibleRows();
  int columns = VisibleColumns();
  for (int row0 = rows - 1; row0 >= 0; --row0) {
    for (int column0 = 0; column0 < columns; ++column0) {
      const ShownCell& shown = renderer.shown[IndexOf(column0, row0)];
      if (!shown.known || shown.character != ' ' || ((shown.attribute >> 4) & 0x07) != 0) {
        return row0 + 1;
      }
    }
  }
  return 0;
}

// Sends what is queued in one write. A refused write marks the terminal lost in host, and the
// next wait for input ends the program.
void WritePending() {
  if (renderer.out.empty()) return;
  host::SetParkRow(LastDrawnRow(), renderer.terminalRows);
  host::WriteOutput(renderer.out.data(), renderer.out.size());
  renderer.out.clear();
}

void ForgetTerminalState() {
  renderer.pen.known = false;
  renderer.cursorColumn = -1;
  renderer.cursorRow = -1;
}

}  // namespace

void ResetRenderer() {
  std::size_t count = state.cells.size();
  renderer.shown.assign(count, ShownCell{});
  renderer.changed.assign(count, 0);
  if (renderer.out.capacity() < 8192) renderer.out.reserve(8192);
  ForgetTerminalState();
}

void MarkChanged(int column, int row) { renderer.changed[IndexOf(column - 1, row - 1)] = 1; }

void RenderScroll(std::uint8_t fillAttribute) {
  if (renderer.terminalRows != state.rows) {
    // The terminal's last row is not the grid's: send the moved cells instead of a scroll.
    for (auto& flag : renderer.changed) flag = 1;
    return;
  }
  // Called before the grid moves: what was drawn so far goes out at its old place.
  ComposeChanges();
  int lastRow0 = state.rows - 1;
  if (renderer.cursorRow != lastRow0 || renderer.cursorColumn < 0) CursorTo(0, lastRow0);
  // The line scrolled in takes the current background colour.
  SetPen(fillAttribute);
  renderer.out += '\n';
  renderer.cursorColumn = -1;
  std::size_t width = static_cast<std::size_t>(state.columns);
  for (std::size_t i = 0; i + width < renderer.shown.size(); ++i) {
    renderer.shown[i] = renderer.shown[i + width];
    renderer.changed[i] = renderer.changed[i + width];
  }
  bool filled = ErasesWithBackground() && !state.monochrome;
  for (int column0 = 0; column0 < state.columns; ++column0) {
    std::size_t index = IndexOf(column0, lastRow0);
    renderer.shown[index] = ShownCell{' ', fillAttribute, filled};
    renderer.changed[index] = filled ? 0 : 1;
  }
}

void RenderBell() {
  ComposeChanges();
  renderer.out += '\a';
}

void RenderMouseReporting(bool on) {
  ComposeChanges();
  renderer.out += host::SwitchMode(host::TerminalMode::mouseReporting, on);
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
}

void ForgetTerminalContents() {
  for (auto& cell : renderer.shown) cell.known = false;
  for (auto& flag : renderer.changed) flag = 0;
  ForgetTerminalState();
}

void RepaintAll() {
  for (auto& cell : renderer.shown) cell.known = false;
  for (auto& flag : renderer.changed) flag = 1;
  ForgetTerminalState();
  // A stop gave the terminal back with the modes undone; a resize changed none, and sending
  // them again costs a few bytes.
  renderer.out += host::ModesAgain();
}

void SetTerminalSize(int columns, int rows) {
  renderer.terminalColumns = columns;
  renderer.terminalRows = rows;
}

}  // namespace console
