// The console's own state, for the console's files and the tests that look inside it: the grid
// and the pen, the mouse, and the menu settings. Nothing outside the console writes it; the
// front end reads what it needs through the console's operations.
#pragma once

#include <cstdint>
#include <vector>

#include "console/menu_colors.h"
#include "console/screen.h"

namespace console {

struct ConsoleState {
  int columns = kMinColumns;
  int rows = kDefaultRows;
  bool monochrome = false;
  int foreground = kLightGrey;  // current pair
  int background = kBlack;
  int baseForeground = kLightGrey;
  int baseBackground = kBlack;
  bool blink = false;
  bool reverse = false;
  bool baseForegroundTaken = false;
  int cursorColumn = 1;  // 1-based
  int cursorRow = 1;
  bool cursorHidden = false;
  bool escPressed = false;
  // The colours of the last clear: blanks in them count as nothing drawn when the cursor is
  // parked at an end.
  std::uint8_t clearedAttribute = kPlainAttribute;
  std::vector<Cell> cells;  // rows x columns, row by row
  // The grid's changes since the renderer last took them. A mark for each cell written, and
  // the scroll still to be shown: the attribute each row scrolled in at the bottom was filled
  // with, the oldest first. The marks belong to the grid after that scroll, whose new rows
  // count as blanks of their fill unless written since.
  std::vector<std::uint8_t> changed;
  std::vector<std::uint8_t> scrollFills;
  bool clearedSinceTaken = false;  // the whole grid was cleared since
};

extern ConsoleState state;

// Gives the grid this size, every cell blank, when it has another or none yet (the cursor stays
// inside it); true when it did.
bool FitGrid(int columns, int rows);
// The renderer has taken the grid's changes: no cell counts as changed and no scroll is pending.
void ClearGridChanges();
// The same, the marks handed over whole: `clearMarks`, of the grid's size and with no mark set,
// takes the grid's marks, and the grid goes on with it.
void HandOverGridChanges(std::vector<std::uint8_t>& clearMarks);

struct MouseState {
  bool present = false;
  bool detectionDone = false;
  bool leftDown = false;
  int pressColumn = 0;  // 1-based cell of the last left press
  int pressRow = 0;
};

extern MouseState mouse;

extern MenuColors menuColors;

// The pen text is drawn with: the current pair and its blink and reverse. A picker takes it
// on entry and gives it back when it ends, whatever it drew meanwhile.
struct Pen {
  int foreground = kLightGrey;
  int background = kBlack;
  bool blink = false;
  bool reverse = false;
};

Pen SavePen();
void RestorePen(const Pen& saved);

}  // namespace console
