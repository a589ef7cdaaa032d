// The console's own state, for the console's files and the tests that look inside it: the grid
// and the pen, the mouse, and the menu settings. Nothing outside the console writes it; the
// front end reads what it needs through the console's operations.
#pragma once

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
};

extern ConsoleState state;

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
