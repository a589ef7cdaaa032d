// Handing the terminal to a child program and taking it back.
#pragma once

#include "host/process.h"

namespace console {

// Flushes the screen, gives the terminal back its own settings with the cursor shown and
// mouse reporting off, runs the program and waits; then raw mode and the mouse come back.
// The terminal keeps what the child left on it. Gives how the child ended (or that it could not
// be started).
host::ChildStatus RunChild(const char* path, char* const* argv);

}  // namespace console
