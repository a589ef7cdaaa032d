// The mouse: xterm SGR reports stand in for the mouse driver.
#pragma once

namespace console {

void DetectMouse();
void ShowMouse();
void HideMouse();
// Whether the left button is down now, and the cell of its last press.
bool MouseLeftDown(int& column, int& row);

// The button state around a child program (host switches the reporting off and on again).
void SuspendMouse();
void ResumeMouse();

}  // namespace console
