// Finding the screen: the terminal's size, which gives the grid its size and the renderer the
// part of it the terminal shows, and the colours the terminal takes, which the renderer sends in.

#include <cstdlib>

#include "console/colour_choice.h"
#include "console/console_state.h"
#include "console/render.h"
#include "host/terminal.h"

namespace console {
namespace {

bool NoColourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return true;
  int colours = host::TerminalColourCount();
  // A terminal whose terminfo entry names fewer than 8 colours (or none) is monochrome.
  return colours != host::kUnknownTerminal && colours < 8;
}

}  // namespace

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
  if (FitGrid(columns, rows)) ResetRenderer();
}

}  // namespace console
