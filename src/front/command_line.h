// The command line's two options, --help and --version, and the refusal to start where the
// full screen cannot work; all of it happens before the terminal is touched.
#pragma once

namespace front {

struct CommandLineEnd {
  bool ends = false;  // the program ends here, without a screen
  int exitCode = 0;
};

// Writes the usage, the version or the one line that says why the program cannot start, and
// tells whether the program ends with that; other arguments are left for %1 to %9.
CommandLineEnd HandleCommandLine(int argc, char** argv);

}  // namespace front
