// Starting a child program as a job of its own on the terminal and waiting for it.
#pragma once

namespace host {

enum class ChildOutcome {
  notStarted,      // the program could not be started at all
  exited,          // the child ended with an exit status
  killedBySignal,  // the child was ended by a signal
};

struct ChildStatus {
  ChildOutcome outcome = ChildOutcome::notStarted;
  int exitCode = 0;      // with exited
  int signalNumber = 0;  // with killedBySignal
};

// Starts the program file at path with the argument vector (argv[0] first, null-terminated),
// the program's environment, terminal and directory, in a process group of its own that has
// the terminal's keyboard for the run, and waits until it ends. When it ends normally, the
// processes it left in the background keep running; when a signal ended it, the wait goes on
// until nothing of its group is left, but after the keyboard's interrupt or quit for half a
// second at most (what is left runs on in the background). A stop of the job stops this program too, and the job
// goes on when this program does. A TERM or HUP that reaches this program during the wait is
// passed on to the job, which gets a few seconds before it is killed; then the terminal is
// restored and the program ends by that signal: this call does not return.
ChildStatus RunAndWait(const char* path, char* const* argv);

}  // namespace host
