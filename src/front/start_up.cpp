// Start-up: the screen, the console, the configuration, then the main loop.

#include <new>

#include "console/screen.h"
#include "front/app_state.h"
#include "front/configuration.h"
#include "front/main_screen.h"
#include "front/program.h"

namespace front {

int ProgramEntry(int argc, char** argv) {
  std::set_new_handler(AllocationFailure);
  text::SetProgramArguments(argc, argv);
  // Nothing to give back on this system: the tools get their own processes.
  console::DetectScreen();
  console::InitConsole();
  LoadConfiguration();
  CompleteConfiguration();
  // The main loop has no end of its own: the program ends through ClosingScreen or EndProgram.
  for (;;) MainScreen();
}

}  // namespace front
