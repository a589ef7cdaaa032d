// Starting the tools: RunCommand through the shell, RunProgram by finding the program itself.
#pragma once

#include <string>

#include "host/process.h"
#include "text/fixed_text.h"

namespace front {

// A line about a DOS tool that did not run (why, or what to do), shown above the prompt; with
// withReport, above the usual "Could not run the tool" line, else alone.
struct DosToolNote {
  std::string line;
  bool withReport = false;
};

// Runs the command line through /bin/sh, with the file (when not null) as one separate,
// literal argument after it, "./" and its name. Gives how the shell ended, or that it could
// not be started. A command that names a DOS tool of the current directory runs it in DOSBox's
// window instead, with the file's DOS name (a Ctrl-C that ends it counts as SIGINT); when it
// cannot run there, the note says why.
host::ChildStatus RunCommand(const text::FixedText& commandLine, const char* fileArgument, DosToolNote& note);

// Looks for the command line's first word as NAME.COM, NAME.EXE, NAME.BAT in the current
// directory, then along PATH, and runs the first that starts, with the file as its last
// argument ("./" and its name); a DOS program runs in DOSBox without a window, with the file's
// DOS name, and what it printed is written at the cursor. False, after saying so on the
// screen, when nothing could be started.
bool RunProgram(const text::FixedText& commandLine, const char* fileArgument);

}  // namespace front
