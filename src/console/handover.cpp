// The terminal handover around every child program.

#include "console/handover.h"

#include "console/mouse.h"
#include "console/render.h"
#include "console/screen.h"
#include "host/process.h"
#include "host/terminal.h"

namespace console {

host::ChildStatus RunChild(const char* path, char* const* argv) {
  SuspendMouse();
  PrepareTerminalForChild();
  host::LeaveRawMode();
  host::SignalsForChild();
  host::ChildStatus status = host::RunAndWait(path, argv);
  host::SignalsForProgram();
  host::EnterRawMode();
  // A resize or a stop while the child ran must not paint the old grid over what it left;
  // the size is read again by the caller.
  host::TakeResizeRequest();
  host::TakeRepaintRequest();
  ForgetTerminalContents();
  ResumeMouse();
  return status;
}

}  // namespace console
