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
  // The DOS program gave its spare memory back here for the tools it starts; each tool here is a
  // process of its own with memory of its own, so the program keeps what it holds.
  console::DetectScreen();
  console::InitConsole();
  LoadConfiguration();
  CompleteConfiguration();
  // The main loop has no end of its own: the program ends through ClosingScreen or EndProgram.
  for (;;) MainScreen();
}

}  // namespace front
