// The mouse: xterm SGR reports stand in for the mouse driver.
#pragma once

namespace console {

struct MouseState {
  bool present = false;
  bool detectionDone = false;
  bool leftDown = false;
  int pressColumn = 0;  // 1-based cell of the last left press
  int pressRow = 0;
};

extern MouseState mouse;

void DetectMouse();
void ShowMouse();
void HideMouse();
// Whether the left button is down now, and the cell of its last press.
bool MouseLeftDown(int& column, int& row);

// The button state around a child program (host switches the reporting off and on again).
void SuspendMouse();
void ResumeMouse();

}  // namespace console
