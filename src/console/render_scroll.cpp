// Scrolling a block of rows by the terminal's scroll region (DECSTBM) and its scroll forward
// and reverse strings, instead of sending every moved cell again. Used only where the entry's
// scroll region takes the usual parameters and it has both scroll strings; where the terminal
// is the grid's size; where every cell of the rows is known and those outside the block's
// columns stay as they are when the rows move; where the terminal fills the rows scrolled in
// with the colours they start with; and where fewer bytes go out that way.

#include "console/render_scroll.h"

#include <cstring>
#include <string>

#include "console/render_cells.h"
#include "console/render_cursor.h"
#include "console/render_erase.h"
#include "console/render_pen.h"
#include "console/render_state.h"
#include "host/terminal.h"

namespace console {
namespace {

struct MovedRows {
  bool noted = false;
  int top0 = 0, bottom0 = 0;   // the rows of the block, 0-based
  int left0 = 0, right0 = 0;   // its columns
  int lines = 0;               // > 0: its contents moved up by so many rows; < 0: down
  bool spoiled = false;        // moves of different blocks came before one flush
};

MovedRows moved;

// The scroll region as ANSI terminals set it, top and bottom row 1-based.
constexpr char kUsualScrollRegion[] = "\x1b[%i%p1%d;%p2%dr";

bool TerminalScrollsRegion() {
  ScrollStrings& scrolling = renderer.scrolling;
  if (!scrolling.read) {
    scrolling.read = true;
    const char* region = host::TerminalString(host::TerminfoString::csr);
    const char* forward = host::TerminalString(host::TerminfoString::ind);
    const char* reverse = host::TerminalString(host::TerminfoString::ri);
    scrolling.usable = region != nullptr && std::strcmp(region, kUsualScrollRegion) == 0 &&
                       forward != nullptr && *forward != '\0' && reverse != nullptr &&
                       *reverse != '\0';
    if (scrolling.usable) {
      scrolling.forward = forward;
      scrolling.reverse = reverse;
    }
  }
  return scrolling.usable;
}

// Whether moving the terminal's rows leaves every cell outside the block's columns as it is,
// and every cell of the rows is known.
bool RowsMoveCleanly() {
  for (int row0 = moved.top0; row0 <= moved.bottom0; ++row0) {
    for (int column0 = 0; column0 < state.columns; ++column0) {
      if (renderer.shown[IndexOf(column0, row0)] == kUnknownCell) return false;
    }
  }
  int from = moved.lines > 0 ? moved.top0 : moved.top0 - moved.lines;
  int to = moved.lines > 0 ? moved.bottom0 - moved.lines : moved.bottom0;
  for (int row0 = from; row0 <= to; ++row0) {
    for (int column0 = 0; column0 < state.columns; ++column0) {
      if (column0 >= moved.left0 && column0 <= moved.right0) continue;
      if (!(renderer.shown[IndexOf(column0, row0)] ==
            renderer.shown[IndexOf(column0, row0 + moved.lines)])) {
        return false;
      }
    }
  }
  return true;
}

// Roughly what the scroll itself sends: the region set and reset, the move, the scroll.
constexpr int kScrollBytes = 20;

// Roughly what an SGR from one attribute to another sends in the terminal's colour mode: the
// introducer and the final byte, and each colour that changes.
int PenChangeBytes(int from, int to) {
  int colourBytes = 3;
  switch (Mode()) {
    case ColourMode::direct: colourBytes = 16; break;
    case ColourMode::indexed256: colourBytes = 9; break;
    case ColourMode::palette16: colourBytes = 3; break;
    case ColourMode::monochrome: colourBytes = 2; break;
  }
  if (from < 0) return 3 + 2 * colourBytes;
  int bytes = 3;
  if ((from & 0x0F) != (to & 0x0F)) bytes += colourBytes;
  if ((from & 0x70) != (to & 0x70)) bytes += colourBytes;
  return bytes;
}

// Roughly the bytes the diff loop sends for the block's rows when the terminal shows what
// `shownAt` gives: a glyph for each cell shown otherwise, a cursor move where a run breaks and
// an SGR where the attribute changes.
template <typename ShownAt>
int BytesToSend(ShownAt shownAt) {
  int bytes = 0;
  int penAttribute = -1;
  for (int row0 = moved.top0; row0 <= moved.bottom0; ++row0) {
    int lastSent = -2;
    for (int column0 = 0; column0 < state.columns; ++column0) {
      const Cell& wanted = state.cells[IndexOf(column0, row0)];
      if (ShownAlike(shownAt(column0, row0), wanted)) continue;
      bytes += wanted.unicode == 0 && wanted.character < 128 ? 1 : 3;
      if (column0 != lastSent + 1) bytes += 7;
      if (wanted.attribute != penAttribute) {
        bytes += PenChangeBytes(penAttribute, wanted.attribute);
      }
      penAttribute = wanted.attribute;
      lastSent = column0;
    }
  }
  return bytes;
}

// Whether the scroll and what is left to send afterwards cost less than sending the cells.
bool ScrollCostsLess(const Cell& filled) {
  int now = BytesToSend([](int column0, int row0) -> const Cell& {
    return renderer.shown[IndexOf(column0, row0)];
  });
  int scrolled = BytesToSend([&filled](int column0, int row0) -> const Cell& {
    int from = row0 + moved.lines;
    if (from < moved.top0 || from > moved.bottom0) return filled;
    return renderer.shown[IndexOf(column0, from)];
  });
  return scrolled + kScrollBytes < now;
}

bool ScrollWanted() {
  if (!moved.noted || moved.spoiled || !TerminalScrollsRegion()) return false;
  if (renderer.terminalColumns != state.columns || renderer.terminalRows != state.rows) {
    return false;
  }
  int height = moved.bottom0 - moved.top0 + 1;
  int lines = moved.lines > 0 ? moved.lines : -moved.lines;
  if (moved.top0 < 0 || moved.bottom0 >= state.rows || moved.left0 < 0 ||
      moved.right0 >= state.columns || moved.left0 > moved.right0 || lines == 0 ||
      lines >= height) {
    return false;
  }
  // A row scrolled in that the terminal does not fill with the colours of the row's first cell
  // would go out whole: then sending the moved cells costs less.
  int newRow0 = moved.lines > 0 ? moved.bottom0 : moved.top0;
  Cell filled = ErasedCellUnder(state.cells[IndexOf(0, newRow0)]);
  if (filled == kUnknownCell || !RowsMoveCleanly()) return false;
  return ScrollCostsLess(filled);
}

// The record of the terminal after the scroll: the rows moved, the new ones as the scroll
// filled them, and every cell of the block's rows to be compared again. The rows are copied in
// the order that reads each one before it is written over.
void MoveShownRows(const Cell& filled) {
  const std::size_t width = static_cast<std::size_t>(state.columns);
  const bool up = moved.lines > 0;
  for (int k = 0; k <= moved.bottom0 - moved.top0; ++k) {
    int row0 = up ? moved.top0 + k : moved.bottom0 - k;
    int from = row0 + moved.lines;
    bool scrolledIn = from < moved.top0 || from > moved.bottom0;
    std::size_t at = IndexOf(0, row0);
    for (std::size_t i = 0; i < width; ++i) {
      renderer.shown[at + i] = scrolledIn ? filled : renderer.shown[IndexOf(0, from) + i];
      renderer.changed[at + i] = 1;
    }
  }
}

}  // namespace

void ScrollMovedRows() {
  bool wanted = ScrollWanted();
  moved.noted = false;
  if (!wanted) return;
  // The region, which leaves the terminal's cursor where the entry does not say.
  AppendIntroducer();
  AppendNumber(moved.top0 + 1);
  renderer.out += ';';
  AppendNumber(moved.bottom0 + 1);
  renderer.out += 'r';
  renderer.cursorColumn = -1;
  renderer.cursorRow = -1;
  // The rows scrolled in take the pen's background where the terminal fills with it: the pen of
  // the new rows' first cell.
  int newRow0 = moved.lines > 0 ? moved.bottom0 : moved.top0;
  SetPen(state.cells[IndexOf(0, newRow0)]);
  CursorTo(0, newRow0);
  const ScrollStrings& strings = renderer.scrolling;
  const std::string& scroll = moved.lines > 0 ? strings.forward : strings.reverse;
  int lines = moved.lines > 0 ? moved.lines : -moved.lines;
  for (int i = 0; i < lines; ++i) renderer.out += scroll;
  renderer.out += "\x1b[r";
  renderer.cursorColumn = -1;
  renderer.cursorRow = -1;
  MoveShownRows(ErasedCell());
}

void ForgetMovedRows() { moved.noted = false; }

void RenderRowsMoved(int firstRow, int lastRow, int firstColumn, int lastColumn, int lines) {
  MovedRows note{true, firstRow - 1, lastRow - 1, firstColumn - 1, lastColumn - 1, lines, false};
  if (!moved.noted) {
    moved = note;
    return;
  }
  // A second move of the same block before the terminal saw the first adds to it; moves of
  // different blocks are sent as the cells they changed.
  if (moved.top0 != note.top0 || moved.bottom0 != note.bottom0 || moved.left0 != note.left0 ||
      moved.right0 != note.right0) {
    moved.spoiled = true;
  }
  moved.lines += lines;
}

}  // namespace console
