// The ways the process ends: EndProgram for every ordinary end, and the allocation failure.

#include <unistd.h>

#include "console/handover.h"
#include "front/program.h"
#include "host/terminal.h"

namespace front {

void EndProgram(int exitCode) { console::CloseAndExit(exitCode); }

void AllocationFailure() {
  // Nothing may be allocated any more: restore the terminal, write the constant message.
  host::RestoreTerminal();
  static const char kMessage[] = "Memory allocation error: Kestro cannot continue";
  host::WriteOutput(kMessage, sizeof kMessage - 1);
  _exit(8);
}

}  // namespace front
