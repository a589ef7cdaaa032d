// Starting the tools: RunCommand through the shell, RunProgram by finding the program itself.
#pragma once

#include "host/process.h"
#include "text/fixed_text.h"

namespace front {

// Runs the command line through /bin/sh, with the file (when not null) as one separate,
// literal argument after it, "./" and its name. Gives how the shell ended, or that it could
// not be started.
host::ChildStatus RunCommand(const text::FixedText& commandLine, const char* fileArgument);

// Looks for the command line's first word as NAME.COM, NAME.EXE, NAME.BAT in the current
// directory, then along PATH, and runs the first that starts, with the file as its last
// argument ("./" and its name). False, after saying so on the screen, when nothing could be
// started.
bool RunProgram(const text::FixedText& commandLine, const char* fileArgument);

}  // namespace front
