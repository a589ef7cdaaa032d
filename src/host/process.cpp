// Child programs: posix_spawn reports a program that cannot be started; the child gets the
// default signal actions back, whatever the parent ignores while it waits.

#include "host/process.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include "host/memory.h"

extern char** environ;

namespace host {

namespace {

// Takes the exit status of every ended process that is ours, without waiting.
void ReapEnded() {
  int status = 0;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
}

}  // namespace

bool RunAndWait(const char* path, char* const* argv) {
  // Processes the child leaves behind become ours, so that the wait below can see them.
  static const bool becameSubreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)becameSubreaper;
  ReapEnded();
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP, SIGCONT, SIGWINCH, SIGPIPE}) {
    sigaddset(&defaults, signalNumber);
  }
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  int error = posix_spawn(&child, path, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error == ENOMEM) AllocationFailed();
  if (error != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell can end before the tool it started: a quit signal ends the shell but not a tool
  // that handles it. The terminal is handed back only when nothing of the job is left in the
  // program's process group (a daemon that left the group is not waited for).
  for (;;) {
    pid_t ended = waitpid(0, &status, 0);
    if (ended < 0 && errno != EINTR) break;
  }
  return true;
}

}  // namespace host
