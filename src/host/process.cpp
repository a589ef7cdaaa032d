// Child programs as jobs of their own, the way a job-control shell runs them: posix_spawn puts
// the child in a new process group and makes it the terminal's foreground group, so that the
// keyboard's signals (Ctrl-C, Ctrl-\, Ctrl-Z) reach the tool and not this program. The wait
// watches that group alone; it never takes this program's own group.
//
// The signals the wait answers (a child's end or stop, TERM, HUP and the other ending signals
// sent from outside) are blocked for its whole
// length and taken with sigtimedwait in the wait loop itself, so no handler acts on them and
// none can be missed between a look at the job and the next wait.

#include "host/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <initializer_list>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host/memory.h"
#include "host/spawn_set_up.h"
#include "host/terminal.h"

extern char** environ;

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTerminalFd = STDIN_FILENO;

// How long the job has to end after a TERM or HUP was passed on to it, before it is killed.
constexpr std::chrono::milliseconds kEndingGrace{3000};
// How long the rest of the job may hold the terminal after the keyboard's interrupt or quit
// ended the shell: a tool that handles the key ends soon after it, while a background process
// ignores the key and goes on, as under every shell, and must not hold the program.
constexpr std::chrono::milliseconds kKeyboardEndGrace{500};
// How often the wait looks whether a group it cannot wait for (processes that are not children
// of this program any more send it no SIGCHLD) has gone.
constexpr std::chrono::milliseconds kGroupPoll{100};

// The job being waited for: its first process, whose id is also the group's.
struct Job {
  pid_t group = 0;
  bool terminalLent = false;
  bool shellEnded = false;
  int shellStatus = 0;
  Clock::time_point shellEndedAt{};
  int lastStatus = 0;  // of the job's process that ended last
  bool stopped = false;
  int endingSignal = 0;  // an ending signal that reached this program during the wait
  Clock::time_point killAt{};
  bool killed = false;
};

// Takes the exit status of every ended process that is ours, without waiting.
void ReapEnded() {
  int status = 0;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
}

// Whether this program's group has the terminal's keyboard, and so can lend it to a child.
bool OwnsTerminal() { return isatty(kTerminalFd) != 0 && tcgetpgrp(kTerminalFd) == getpgrp(); }

// A group that is not in the foreground gets SIGTTOU for tcsetpgrp unless it blocks it.
void SetForegroundGroup(pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  while (tcsetpgrp(kTerminalFd, group) < 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool GroupGone(pid_t group) { return kill(-group, 0) < 0 && errno == ESRCH; }

void NoteShellEnd(Job& job, pid_t pid, int status) {
  if (pid != job.group) return;
  job.shellEnded = true;
  job.shellStatus = status;
  job.shellEndedAt = Clock::now();
  job.lastStatus = status;
}

// Takes the ends and stops of the job's processes, then the ends of the other children: the
// processes that earlier tools left behind and that this subreaper inherited.
void TakeReports(Job& job) {
  int status = 0;
  pid_t pid = 0;
  while ((pid = waitpid(-job.group, &status, WNOHANG | WUNTRACED)) > 0) {
    if (WIFSTOPPED(status)) {
      job.stopped = true;
    } else {
      job.lastStatus = status;
      NoteShellEnd(job, pid, status);
    }
  }
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) NoteShellEnd(job, pid, status);
}

// Stops this program as the job was stopped, so that the shell it runs under gets the terminal
// back; returns when this program is continued. (A program whose group has no parent shell
// in the session is not stopped: the system discards the stop.)
void StopLikeTheJob() {
  struct sigaction stopDefault {}, old{};
  stopDefault.sa_handler = SIG_DFL;
  sigemptyset(&stopDefault.sa_mask);
  sigaction(SIGTSTP, &stopDefault, &old);
  sigset_t tstp, oldMask;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &oldMask);
  kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGTSTP, &old, nullptr);
}

// The job was stopped (Ctrl-Z in the tool): as a shell does, take the terminal back and keep
// the job's terminal settings, stop in turn, and on the way on give the job its terminal and
// settings back and let it go on.
void FollowStop(Job& job) {
  termios jobSettings{};
  const bool haveSettings = job.terminalLent && tcgetattr(kTerminalFd, &jobSettings) == 0;
  if (job.terminalLent) SetForegroundGroup(getpgrp());
  StopLikeTheJob();
  if (haveSettings) {
    while (tcsetattr(kTerminalFd, TCSANOW, &jobSettings) < 0 && errno == EINTR) {
    }
  }
  if (job.terminalLent) SetForegroundGroup(job.group);
  kill(-job.group, SIGCONT);
}

// The signals sent from outside that end this program by their default action. While a tool
// runs they are taken by the wait: the program must not end and leave the tool running on its
// own. (The faults a program can cause itself, SEGV and the like, stay with their handlers; INT
// and QUIT are ignored during the wait, as system() does, and come from the keyboard to the tool.)
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGPIPE, SIGABRT, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

bool IsEndingSignal(int signalNumber) {
  for (int ending : kEndingSignals) {
    if (ending == signalNumber) return true;
  }
  return false;
}

// Passes an ending signal on to the job: TERM and HUP as they are, the others as TERM, the
// usual request to end; the first one starts the grace before the kill, and this program ends
// by it once the job is gone.
void PassOn(Job& job, int signalNumber) {
  if (job.endingSignal == 0) {
    job.endingSignal = signalNumber;
    job.killAt = Clock::now() + kEndingGrace;
  }
  kill(-job.group, signalNumber == SIGHUP ? SIGHUP : SIGTERM);
  // A stopped process acts on the signal only once it runs again.
  kill(-job.group, SIGCONT);
}

bool EndedByKeyboard(int status) {
  return WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT);
}

// Whether the wait is over: after a normal end of the shell at once (its background processes
// keep running); after an end by the keyboard's interrupt or quit once the group is gone or at
// the latest after a short grace (what is left runs on in the background); else when nothing of
// the group is left.
bool JobDone(const Job& job) {
  if (!job.shellEnded) return false;
  if (WIFEXITED(job.shellStatus) && job.endingSignal == 0) return true;
  if (GroupGone(job.group)) return true;
  return job.endingSignal == 0 && EndedByKeyboard(job.shellStatus) &&
         Clock::now() - job.shellEndedAt >= kKeyboardEndGrace;
}

// Waits for one of the set's signals, for at most the timeout (none: without end). Gives the
// signal, or 0 when the time passed or another signal's handler ran.
int WaitForSignal(const sigset_t& signals, const Clock::duration* timeout) {
  siginfo_t info{};
  if (timeout == nullptr) {
    int got = sigwaitinfo(&signals, &info);
    return got < 0 ? 0 : got;
  }
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count();
  if (nanoseconds < 0) nanoseconds = 0;
  timespec span{};
  span.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
  span.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  int got = sigtimedwait(&signals, &info, &span);
  return got < 0 ? 0 : got;
}

void WaitForJob(Job& job, const sigset_t& waitSignals) {
  for (;;) {
    TakeReports(job);
    if (job.stopped) {
      job.stopped = false;
      FollowStop(job);
      continue;
    }
    if (JobDone(job)) return;
    if (job.endingSignal != 0 && !job.killed && Clock::now() >= job.killAt) {
      kill(-job.group, SIGKILL);
      job.killed = true;
      continue;
    }
    // Without end only while the shell runs and nothing is due; else a short look at a time.
    Clock::duration timeout = kGroupPoll;
    const bool endless = !job.shellEnded && job.endingSignal == 0;
    if (job.endingSignal != 0 && !job.killed && job.killAt - Clock::now() < timeout) {
      timeout = job.killAt - Clock::now();
    }
    const Clock::duration* limit = endless ? nullptr : &timeout;
    int got = WaitForSignal(waitSignals, limit);
    if (IsEndingSignal(got)) PassOn(job, got);
  }
}

void IgnoreChildSignal(int) {}

// Ends the program by the signal, as it would have ended had the signal not found a tool
// running: the terminal restored first, then the signal's default action.
[[noreturn]] void EndBySignal(int signalNumber) {
  RestoreTerminal();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

// The shell's end; but when a signal ended the shell while the rest of the job went on (the
// quit key ends the shell, not a tool that handles it), the end of the job's last process,
// which this subreaper took.
ChildStatus StatusOf(const Job& job) {
  const int ended = WIFSIGNALED(job.shellStatus) ? job.lastStatus : job.shellStatus;
  ChildStatus status;
  if (WIFSIGNALED(ended)) {
    status.outcome = ChildOutcome::killedBySignal;
    status.signalNumber = WTERMSIG(ended);
  } else {
    status.outcome = ChildOutcome::exited;
    status.exitCode = WEXITSTATUS(ended);
  }
  return status;
}

// Starts the child with the default signal actions back, whatever this program ignores while
// it waits, in a process group of its own. When this program lends the terminal, the child
// takes it itself before it runs, so that it never reads the terminal from the background.
bool StartJob(const char* path, char* const* argv, Job& job) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signalNumber :
       {SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP, SIGCONT, SIGWINCH, SIGPIPE, SIGCHLD, SIGTTOU}) {
    sigaddset(&defaults, signalNumber);
  }
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (!PrepareOwnGroupSpawn(defaults, attributes, actions)) return false;
  if (job.terminalLent) posix_spawn_file_actions_addtcsetpgrp_np(&actions, kTerminalFd);
  pid_t child = 0;
  const int error = posix_spawn(&child, path, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error == ENOMEM) AllocationFailed();
  if (error != 0) return false;
  job.group = child;
  return true;
}

}  // namespace

ChildStatus RunAndWait(const char* path, char* const* argv) {
  // Processes the child leaves behind become ours, so that the wait below can see them.
  static const bool becameSubreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)becameSubreaper;
  ReapEnded();

  // Blocked from before the start, so that a child that ends at once is still seen.
  sigset_t waitSignals, oldMask;
  sigemptyset(&waitSignals);
  sigaddset(&waitSignals, SIGCHLD);
  for (int signalNumber : kEndingSignals) sigaddset(&waitSignals, signalNumber);
  sigprocmask(SIG_BLOCK, &waitSignals, &oldMask);
  // A handler of its own, since a signal whose action is to be ignored need not stay pending.
  struct sigaction childAction {}, oldChildAction{};
  childAction.sa_handler = IgnoreChildSignal;
  sigemptyset(&childAction.sa_mask);
  sigaction(SIGCHLD, &childAction, &oldChildAction);
  // While the tool has the terminal this program is in the background: a restore of the
  // terminal on the way out (a fatal signal's handler) must not stop it for that.
  struct sigaction ignore {}, oldTtouAction{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &oldTtouAction);

  ChildStatus result;
  Job job;
  job.terminalLent = OwnsTerminal();
  if (StartJob(path, argv, job)) {
    WaitForJob(job, waitSignals);
    result = StatusOf(job);
  }
  if (job.terminalLent) SetForegroundGroup(getpgrp());
  sigaction(SIGTTOU, &oldTtouAction, nullptr);
  sigaction(SIGCHLD, &oldChildAction, nullptr);
  if (job.endingSignal != 0) EndBySignal(job.endingSignal);
  // An ending signal that came after the job was done reaches the program's own handling now.
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  return result;
}

}  // namespace host
