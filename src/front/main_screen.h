// The main screen: title, tool commands, instructions, the framed mask menu, and the file list
// a mask leads to.
#pragma once

namespace front {

// One pass of the main loop.
void MainScreen();
void MaskMenu();
void PickWithMask(const char* mask, int visibleRows, bool guard);
// Refuses a pick whose name holds ".COM", ".EXE", ".ZIP" or ".SLC"; true when allowed.
bool ExtensionGuard();

}  // namespace front
