// The renderer's record: what the terminal shows (a cell may be unknown there, after a child
// program drew on the terminal), which cells of the grid changed, the output buffer, and the
// terminal's cursor, pen and character set as the bytes sent so far left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/render.h"

namespace console {

// The record of a terminal cell whose contents are not known (a child program drew there): its
// code point is one no name ever puts in the grid, so that it differs from every cell there.
constexpr Cell kUnknownCell{' ', 0, false, false, 0xFFFFFFFF};

// The attribute the terminal draws with, as the last SGR sent set it.
struct TerminalPen {
  bool known = false;
  std::uint8_t attribute = 0;
  bool highlight = false;  // shown in reverse video, on a monochrome terminal only
};

// The terminal's alternate character set, for line drawing where the locale is not UTF-8.
struct LineDrawing {
  bool read = false;
  char shown[128] = {};  // what the terminal shows for each VT100 letter; 0 where it lacks one
  std::string enter, exit, enable;
  bool on = false;       // the set is selected now
  bool enabled = false;  // the enabling string went out since the terminal's state was last lost
};

// The terminal's scroll region and scroll strings, read from its entry once.
struct ScrollStrings {
  bool read = false;
  bool usable = false;  // a scroll region of the usual form and both scroll strings
  std::string forward, reverse;  // scroll forward at the region's bottom, reverse at its top
};

struct Renderer {
  std::vector<Cell> shown;  // kUnknownCell where the terminal's cell is not known
  // The cells to compare with what the terminal shows: the grid's marks taken at each flush,
  // and those the renderer marks itself (cells it lost, a repaint, a scroll).
  std::vector<std::uint8_t> changed;
  bool marksOfItsOwn = false;  // `changed` holds marks besides none
  std::string out;
  int terminalColumns = kMinColumns;
  int terminalRows = kDefaultRows;
  ColourMode colourMode = ColourMode::palette16;
  bool pcPalette = false;  // the terminal's colours 0-15 are the PC's (the Linux console)
  TerminalPen pen;
  int cursorColumn = -1;  // 0-based where the terminal's cursor is; -1 unknown
  int cursorRow = -1;
  bool eraseChecked = false;
  bool eraseWithBackground = false;
  bool clearOutside = false;  // the terminal's cells beyond the grid wait to be cleared
  // The terminal shows what a child program left, besides the cells sent since; the next clear
  // of the grid ends that.
  bool childScreen = false;
  LineDrawing lineDrawing;
  ScrollStrings scrolling;
  bool drawnInUtf8 = false;  // the encoding of what went out so far
  bool drawnYet = false;
};

extern Renderer renderer;

inline std::size_t IndexOf(int column0, int row0) {
  return static_cast<std::size_t>(row0) * static_cast<std::size_t>(state.columns) +
         static_cast<std::size_t>(column0);
}

inline int VisibleColumns() {
  return renderer.terminalColumns < state.columns ? renderer.terminalColumns : state.columns;
}
inline int VisibleRows() {
  return renderer.terminalRows < state.rows ? renderer.terminalRows : state.rows;
}

inline ColourMode Mode() { return state.monochrome ? ColourMode::monochrome : renderer.colourMode; }

// A number in decimal, a control sequence's introducer, one parameter of a list.
void AppendNumber(int number);
void AppendIntroducer();
void AppendParameter(bool& first, int number);

// Whether the terminal clears with the current background colour, as its entry says.
bool ErasesWithBackground();

// The terminal's pen, cursor and character set are not known any more.
void ForgetPenCursorAndCharset();

}  // namespace console
