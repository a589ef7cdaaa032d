// The terminal handover around every child program.

#include "console/handover.h"

#include "console/mouse.h"
#include "console/render.h"
#include "console/screen.h"
#include "host/process.h"
#include "host/terminal.h"

namespace console {

bool RunChild(const char* path, char* const* argv) {
  SuspendMouse();
  PrepareTerminalForChild();
  host::LeaveRawMode();
  host::SignalsForChild();
  bool started = host::RunAndWait(path, argv);
  host::SignalsForProgram();
  host::EnterRawMode();
  ForgetTerminalContents();
  ResumeMouse();
  return started;
}

}  // namespace console
