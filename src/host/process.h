// Starting a child program and waiting for it.
#pragma once

namespace host {

// Starts the program file at path with the argument vector (argv[0] first, null-terminated),
// the program's environment, terminal and directory, and waits until it ends. False when it
// could not be started at all.
bool RunAndWait(const char* path, char* const* argv);

}  // namespace host
