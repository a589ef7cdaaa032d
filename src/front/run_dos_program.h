// The package's DOS programs in DOSBox: the compiler without a window, what it printed brought
// to the screen where a compiler's output goes, and the DOS tools in DOSBox's window.
#pragma once

#include <string>
#include <vector>

namespace front {

// How a DOS program's run ended, or why it was not started.
enum class DosRun {
  ran,         // it ran and ended
  stopped,     // Ctrl-C (or ESC at the compiler) ended DOSBox
  noDosName,   // the picked file has no DOS name
  noDosBox,    // no DOSBox was found
  noDisplay,   // a tool needs DOSBox's window, and no display is set
  notStarted,  // DOSBox could not be started
};

// Runs the DOS compiler at `path` without a window, with the argument words and the picked
// file's DOS name, and writes what it printed at the cursor; the lines for a file without a
// DOS name and for a stopped compile too. "No DOSBox" is left to the caller.
DosRun CompileInDosBox(const char* path, const std::vector<std::string>& words, const char* file);

// Runs the DOS tool at `path` (a file of the current directory) in DOSBox's window with the
// words and the picked file's DOS name, while a line on the terminal says so. The line that
// explains why it did not run is left in `note`.
DosRun ToolInDosBox(const char* path, const std::vector<std::string>& words, const char* file,
                    std::string& note);

// The line after "Unable to run" or "Could not run the tool" for a DOS program without DOSBox.
std::string NoDosBoxLine(const char* path);

}  // namespace front
