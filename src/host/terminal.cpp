// Raw mode, the restore that runs on every way out, the output write loop and input waits.

#include "host/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace host {
namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;

// What a fatal signal writes before the settings go back: SGR reset, mouse reporting off,
// cursor shown. Constant, so that the handler needs nothing but write().
constexpr char kRestoreBytes[] = "\x1b[0m\x1b[?1006l\x1b[?1000l\x1b[?25h";

termios savedSettings{};
termios rawSettings{};
volatile sig_atomic_t haveSavedSettings = 0;
volatile sig_atomic_t rawModeOn = 0;
volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t repaintRequested = 0;
bool mouseReportingOn = false;
bool cursorHidden = false;
OutputSink outputSink = nullptr;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void WriteRaw(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(kOutputFd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void SetSettings(const termios& settings) {
  while (tcsetattr(kInputFd, TCSADRAIN, &settings) < 0 && errno == EINTR) {
  }
}

// Runs inside signal handlers: async-signal-safe calls only.
void RestoreFromHandler() {
  if (haveSavedSettings == 0) return;
  int savedErrno = errno;
  WriteRaw(kRestoreBytes, sizeof kRestoreBytes - 1);
  SetSettings(savedSettings);
  errno = savedErrno;
}

void OnFatalSignal(int signalNumber) {
  RestoreFromHandler();
  // The handler was installed with SA_RESETHAND: the default action ends the process.
  raise(signalNumber);
}

void InstallStopHandler();

void OnStop(int) {
  int savedErrno = errno;
  RestoreFromHandler();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stopSet;
  sigemptyset(&stopSet);
  sigaddset(&stopSet, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stopSet, nullptr);
  raise(SIGTSTP);
  // Resumed: the job is in the foreground again.
  InstallStopHandler();
  if (rawModeOn != 0) SetSettings(rawSettings);
  repaintRequested = 1;
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  if (rawModeOn != 0) SetSettings(rawSettings);
  repaintRequested = 1;
  errno = savedErrno;
}

void OnResize(int) { resizeRequested = 1; }

void Install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

void InstallStopHandler() { Install(SIGTSTP, OnStop, SA_RESTART); }

void InstallHandlers() {
  for (int signalNumber : kFatalSignals) Install(signalNumber, OnFatalSignal, SA_RESETHAND);
  InstallStopHandler();
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
}

}  // namespace

bool StartTerminal() {
  if (!isatty(kInputFd) || tcgetattr(kInputFd, &savedSettings) < 0) return false;
  rawSettings = savedSettings;
  // Raw-like input, but ISIG stays so that Ctrl-C still breaks, and output processing stays.
  rawSettings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
  rawSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  rawSettings.c_cc[VMIN] = 1;
  rawSettings.c_cc[VTIME] = 0;
  haveSavedSettings = 1;
  InstallHandlers();
  EnterRawMode();
  return true;
}

void EnterRawMode() {
  if (haveSavedSettings == 0) return;
  SetSettings(rawSettings);
  rawModeOn = 1;
}

void LeaveRawMode() {
  if (haveSavedSettings == 0) return;
  rawModeOn = 0;
  SetSettings(savedSettings);
}

void RestoreTerminal() {
  if (OutputIsTerminal() || outputSink != nullptr) {
    char bytes[64];
    std::size_t length = 0;
    auto add = [&](const char* piece) {
      std::size_t n = std::strlen(piece);
      std::memcpy(bytes + length, piece, n);
      length += n;
    };
    add("\x1b[0m");
    if (mouseReportingOn) add("\x1b[?1006l\x1b[?1000l");
    if (cursorHidden) add("\x1b[?25h");
    WriteOutput(bytes, length);
  }
  mouseReportingOn = false;
  cursorHidden = false;
  if (haveSavedSettings != 0) {
    rawModeOn = 0;
    while (tcsetattr(kInputFd, TCSAFLUSH, &savedSettings) < 0 && errno == EINTR) {
    }
  }
}

void NoteMouseReporting(bool on) { mouseReportingOn = on; }
void NoteCursorHidden(bool hidden) { cursorHidden = hidden; }
bool MouseReportingOn() { return mouseReportingOn; }

bool WriteOutput(const char* bytes, std::size_t count) {
  if (outputSink != nullptr) return outputSink(bytes, count);
  while (count > 0) {
    ssize_t written = write(kOutputFd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

void SetOutputSink(OutputSink sink) { outputSink = sink; }

bool OutputIsTerminal() { return isatty(kOutputFd) != 0; }
bool InputIsTerminal() { return isatty(kInputFd) != 0; }

bool QueryTerminalSize(TerminalSize& size) {
  winsize window{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &window) < 0 || window.ws_col == 0 || window.ws_row == 0) {
    return false;
  }
  size.columns = window.ws_col;
  size.rows = window.ws_row;
  return true;
}

WaitResult WaitForInput(int timeoutMs) {
  pollfd input{kInputFd, POLLIN, 0};
  int ready = poll(&input, 1, timeoutMs);
  if (ready < 0) return WaitResult::interrupted;
  if (ready == 0) return WaitResult::timeout;
  return WaitResult::input;
}

std::size_t ReadInput(unsigned char* buffer, std::size_t capacity) {
  pollfd input{kInputFd, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return 0;
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (input.revents & POLLIN) == 0) {
    // The terminal is gone: nobody can answer any more, so end as a hang-up would.
    RestoreTerminal();
    _exit(0);
  }
  ssize_t got = read(kInputFd, buffer, capacity);
  if (got == 0) {
    RestoreTerminal();
    _exit(0);
  }
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool TakeResizeRequest() {
  if (resizeRequested == 0) return false;
  resizeRequested = 0;
  return true;
}

bool TakeRepaintRequest() {
  if (repaintRequested == 0) return false;
  repaintRequested = 0;
  return true;
}

void SignalsForChild() {
  Install(SIGINT, SIG_IGN, 0);
  Install(SIGQUIT, SIG_IGN, 0);
  Install(SIGTSTP, SIG_DFL, 0);
}

void SignalsForProgram() { InstallHandlers(); }

}  // namespace host
