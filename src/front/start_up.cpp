// Start-up: the screen, the console, the configuration, then the main loop.

#include <new>

#include "console/screen.h"
#include "front/command_line.h"
#include "front/configuration.h"
#include "front/main_screen.h"
#include "front/program.h"
#include "host/program_path.h"

namespace front {

int ProgramEntry(int argc, char** argv) {
  std::set_new_handler(AllocationFailure);
  if (const CommandLineEnd end = HandleCommandLine(argc, argv); end.ends) return end.exitCode;
  text::SetProgramArguments(argc, argv);
  text::SetProgramPathFinder(host::ProgramPath);
  // Nothing to give back on this system: the tools get their own processes.
  console::DetectScreen();
  console::InitConsole();
  LoadConfiguration();
  CompleteConfiguration();
  // The main loop has no end of its own: the program ends through ClosingScreen or EndProgram.
  for (;;) MainScreen();
}

}  // namespace front
