// The console as a program run starts it, for the unit tests that draw into its grid.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "console/console_state.h"
#include "console/render.h"
#include "front/main_screen.h"
#include "host/locale.h"

namespace unit_console {

// The main screen's menu colours, which the pickers are tested in.
constexpr console::MenuColors kMainScreenColours = front::kMainScreenMenuColors;

// A fresh grid of light grey blanks, the start state of the console, the mouse and the menu
// settings, and a renderer that knows nothing of the terminal yet.
inline void ResetConsole(int columns, int rows, bool monochrome) {
  // Cells go out as UTF-8 whatever locale the tests are run in.
  setenv("LC_ALL", "C.UTF-8", 1);
  host::ReadLocale();
  console::state = console::ConsoleState{};
  console::FitGrid(columns, rows);
  console::state.monochrome = monochrome;
  console::SetTerminalSize(columns, rows);
  console::ResetRenderer();
  console::menuColors = console::MenuColors{};
  console::mouse = console::MouseState{};
}

}  // namespace unit_console
