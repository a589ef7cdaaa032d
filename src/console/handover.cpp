// The terminal handover around every child program, and at the end of the program.

#include "console/handover.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "console/mouse.h"
#include "console/render.h"
#include "console/wait_loop.h"
#include "host/process.h"
#include "host/terminal.h"
#include "host/write_all.h"

namespace console {

namespace {

// One line of text and its line end.
char endNote[512] = {};

// Not to a terminal that is gone: one that took no output for so long would hold the end.
void WriteEndNote() {
  if (host::TerminalLost() && isatty(STDERR_FILENO) != 0) return;
  const std::size_t length = std::strlen(endNote);
  if (length > 0) host::WriteAll(STDERR_FILENO, endNote, length);
}

}  // namespace

void SetEndNote(const char* line) {
  endNote[0] = '\0';
  if (line == nullptr || *line == '\0') return;
  std::size_t length = std::strlen(line);
  if (length > sizeof endNote - 2) length = sizeof endNote - 2;
  std::memcpy(endNote, line, length);
  endNote[length] = '\n';
  endNote[length + 1] = '\0';
}

host::ChildStatus RunChild(const char* path, char* const* argv) {
  SettleTerminalAnswers();
  SuspendMouse();
  PrepareTerminalForChild();
  host::SuspendModes();
  host::SignalsForChild();
  host::ChildStatus status = host::RunAndWait(path, argv);
  host::SignalsForProgram();
  // A program that never started left no cursor for the terminal to be asked about.
  host::ResumeModes(status.outcome != host::ChildOutcome::notStarted);
  // A resize or a stop while the child ran must not paint the old grid over what it left;
  // the size is read again by the caller.
  host::TakeResizeRequest();
  host::TakeRepaintRequest();
  // The reset after the child homed the cursor and reset the colours: both count as unknown.
  KeepChildScreen();
  ResumeMouse();
  return status;
}

void CloseAndExit(int exitCode) {
  if (!host::TerminalLost()) {
    SettleTerminalAnswers();
    Flush();
  }
  host::RestoreTerminal();
  WriteEndNote();
  std::exit(exitCode);
}

void CloseWithMessage(const char* message, int exitCode) {
  host::RestoreTerminal();
  host::WriteToTerminal(message, std::strlen(message));
  _exit(exitCode);
}

}  // namespace console
