// The mouse: xterm SGR reports stand in for the mouse driver.
#pragma once

namespace console {

void DetectMouse();
void ShowMouse();
void HideMouse();
// Whether the left button is down now, and the cell of its last press.
bool MouseLeftDown(int& column, int& row);

// Mouse reporting off while a child program has the terminal, and back on afterwards.
void SuspendMouse();
void ResumeMouse();

}  // namespace console
