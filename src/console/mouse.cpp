// The mouse over xterm's SGR mouse reports: detected once per run at the first menu or list.

#include "console/mouse.h"

#include <cstdlib>
#include <string_view>

#include "console/console_state.h"
#include "console/render.h"
#include "host/terminal.h"

namespace console {

MouseState mouse;

void DetectMouse() {
  if (mouse.detectionDone) return;
  mouse.detectionDone = true;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb" ||
      !host::OutputIsTerminal()) {
    return;
  }
  // Inside GNU screen (STY set) mouse reporting makes screen hold a lone ESC until the next
  // key arrives, and screen passes no mouse to the program without "mousetrack on" anyway:
  // there the program runs without a mouse, as on a PC without a mouse driver.
  const char* screenSession = std::getenv("STY");
  if (screenSession != nullptr && *screenSession != '\0') return;
  RenderMouseReporting(true);
  mouse.present = true;
}

// A terminal draws no pointer of its own to show or hide.
void ShowMouse() {}
void HideMouse() {}

bool MouseLeftDown(int& column, int& row) {
  column = mouse.pressColumn;
  row = mouse.pressRow;
  return mouse.leftDown;
}

// Host switches the reporting itself off and on again around the child, with its other modes;
// here the button state goes, since the child gets the release.
void SuspendMouse() { mouse.leftDown = false; }

// A press the child received is not the program's: none counts as held afterwards.
void ResumeMouse() { mouse.leftDown = false; }

}  // namespace console
