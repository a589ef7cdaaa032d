// Handing the terminal to a child program and taking it back, and giving it back at the end.
#pragma once

#include "host/process.h"

namespace console {

// Flushes the screen, undoes the program's terminal modes (its own settings back, the cursor
// shown, mouse reporting off), runs the program and waits; then resets whatever the child left
// switched and puts the program's modes back. The terminal keeps what the child left on it.
// Gives how the child ended (or that it could not be started).
host::ChildStatus RunChild(const char* path, char* const* argv);

// Every end of the program goes through here: what is queued is sent (unless the terminal is
// gone), the terminal is restored, the end note (if one was set) is written to standard error,
// and the process exits with the code.
[[noreturn]] void CloseAndExit(int exitCode);

// A line for standard error at the ordinary end, written after the terminal is restored so that
// the shell shows it below the last screen; cut to what the note holds. Replaces an earlier one.
void SetEndNote(const char* line);

// The end when memory ran out: nothing more is drawn or allocated; the terminal is restored,
// the constant message written after it, and the process exits with the code at once.
[[noreturn]] void CloseWithMessage(const char* message, int exitCode);

}  // namespace console
