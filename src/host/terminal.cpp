// The terminal's modes as a stack of undo steps, the resets around children and at the ends,
// the output write, input waits, and the signal handlers that restore the terminal.

#include "host/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host/terminal_reset.h"
#include "host/write_all.h"

namespace host {
namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;

// How long a write to the terminal may wait for the terminal to take a byte before the
// terminal counts as gone: a terminal that reads nothing for so long is hung or stopped. The
// signal handlers wait far less, so that an end by a signal comes within a second.
constexpr int kWriteStallMs = 5000;
constexpr int kHandlerStallMs = 250;
// On a descriptor that blocks, a write after poll() said there is room is kept this small.
constexpr std::size_t kBlockingPiece = 256;

struct ModeBytes {
  const char* on;
  const char* off;
};

// Indexed by TerminalMode.
constexpr ModeBytes kModeBytes[] = {
    {"", ""},                                      // raw input: the termios settings
    {"\x1b[?25l", "\x1b[?25h"},                    // hidden cursor (DECTCEM)
    {"\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l"},  // press and release, SGR reports
};
constexpr int kModeCount = 3;

// The undo stack: the modes in the order they were switched on. The handlers read it only
// through the flags below.
struct ModeStack {
  TerminalMode steps[kModeCount] = {};
  int count = 0;
  bool suspended = false;  // undone for a child program, to be put back
};

ModeStack modes;
char modesAgain[64] = {};

// Where the child left the cursor: asked at the next resume when wanted (DSR 6).
constexpr char kCursorQuestion[] = "\x1b[6n";
bool cursorWanted = false;
bool cursorAsked = false;

termios savedSettings{};
termios rawSettings{};
volatile sig_atomic_t haveSavedSettings = 0;
volatile sig_atomic_t rawModeOn = 0;
volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t repaintRequested = 0;
bool terminalLost = false;
OutputSink outputSink = nullptr;
// The terminal of standard output opened once more, non-blocking: an open file of the program's
// own, so that a write can wait for room with a time limit without changing the open file it
// shares with the shell and the tools. -1 when it could not be opened (standard output then).
volatile sig_atomic_t ownOutputFd = -1;

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGABRT, SIGSEGV,
                                 SIGBUS,  SIGFPE,  SIGILL,  SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP};

// At once rather than after the output drained: output that does not drain (a terminal that
// reads nothing, or output stopped by an XOFF) must not hold the program. The line end's
// conversion, the one output flag they differ in, is applied as each byte is written, so
// nothing already queued is sent otherwise.
void SetSettings(const termios& settings) {
  while (tcsetattr(kInputFd, TCSANOW, &settings) < 0 && errno == EINTR) {
  }
}

bool ownOutputTried = false;

void OpenOwnOutput() {
  if (ownOutputTried) return;
  ownOutputTried = true;
  if (isatty(kOutputFd) == 0) return;
  char name[256];
  if (ttyname_r(kOutputFd, name, sizeof name) != 0) return;
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ownOutputFd = fd;
}

// Writes to the terminal's descriptor, waiting at most `stallMs` for it to take each next byte.
bool WriteTerminalWithin(const char* bytes, std::size_t count, int stallMs) {
  const int fd = ownOutputFd;
  if (fd >= 0) return WriteAll(fd, bytes, count, {stallMs, 0}) == 0;
  return WriteAll(kOutputFd, bytes, count, {stallMs, kBlockingPiece}) == 0;
}

// A child may leave the shared open file of the terminal non-blocking.
void ClearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void ClearNonBlockingTerminal() {
  if (isatty(kInputFd)) ClearNonBlocking(kInputFd);
  if (isatty(kOutputFd)) ClearNonBlocking(kOutputFd);
}

bool HasStep(TerminalMode mode) {
  for (int i = 0; i < modes.count; ++i) {
    if (modes.steps[i] == mode) return true;
  }
  return false;
}

void RemoveStep(TerminalMode mode) {
  int kept = 0;
  for (int i = 0; i < modes.count; ++i) {
    if (modes.steps[i] != mode) modes.steps[kept++] = modes.steps[i];
  }
  modes.count = kept;
}

const ModeBytes& BytesOf(TerminalMode mode) { return kModeBytes[static_cast<int>(mode)]; }

// Collects pieces into a fixed buffer; nothing is allocated, since an allocation failure
// restores the terminal through here too.
struct Collected {
  char bytes[kResetCapacity + 128];
  std::size_t length = 0;
  void Add(const char* piece) {
    std::size_t n = std::strlen(piece);
    if (n > sizeof bytes - length) n = sizeof bytes - length;
    std::memcpy(bytes + length, piece, n);
    length += n;
  }
};

void WriteCollected(const Collected& collected) {
  if (collected.length > 0) WriteToTerminal(collected.bytes, collected.length);
}

// The bytes that undo the steps, newest first (raw input has none: its settings are put back
// apart).
void UnwindSteps(Collected& collected) {
  for (int i = modes.count - 1; i >= 0; --i) collected.Add(BytesOf(modes.steps[i]).off);
}

void RebuildModesAgain() {
  std::size_t length = 0;
  for (int i = 0; i < modes.count; ++i) {
    const char* on = BytesOf(modes.steps[i]).on;
    std::size_t n = std::strlen(on);
    std::memcpy(modesAgain + length, on, n);
    length += n;
  }
  modesAgain[length] = '\0';
}

bool TerminalWritable() { return outputSink != nullptr || isatty(kOutputFd) != 0; }

// The signal handlers below run async-signal-safe calls only and allocate nothing.

// Output stopped by an XOFF (a Ctrl-S the terminal took while a program had IXON on) goes on:
// with IXON off no Ctrl-Q could restart it, and every write would wait for ever. tcflow(TCOON)
// undoes only a stop by tcflow; the line discipline restarts output stopped by a received XOFF
// when IXON goes from on to off, so IXON is switched on and off, and then left as it was.
void RestartOutputOf(int fd) {
  if (isatty(fd) == 0) return;
  termios now{};
  if (tcgetattr(fd, &now) == 0) {
    termios toggled = now;
    toggled.c_iflag |= IXON;
    tcsetattr(fd, TCSANOW, &toggled);
    toggled.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(fd, TCSANOW, &toggled);
    if ((now.c_iflag & IXON) != 0) tcsetattr(fd, TCSANOW, &now);
  }
  tcflow(fd, TCOON);
}

void RestartOutput() {
  RestartOutputOf(kInputFd);
  RestartOutputOf(kOutputFd);
}

void OnFatalSignal(int signalNumber) {
  if (haveSavedSettings != 0) {
    int savedErrno = errno;
    char bytes[kResetCapacity];
    RestartOutput();
    WriteTerminalWithin(bytes, ComposeEndReset(bytes, sizeof bytes), kHandlerStallMs);
    ClearNonBlocking(kInputFd);
    ClearNonBlocking(kOutputFd);
    SetSettings(savedSettings);
    errno = savedErrno;
  }
  // The handler was installed with SA_RESETHAND: once it returns, the default action ends the
  // process (with a core dump where the signal makes one).
  raise(signalNumber);
}

void InstallStopHandler();

// Raw mode back after the terminal was someone else's: at once rather than after the output
// drained, since output stopped by an XOFF never drains; IXON is on for a moment on the way, so
// that its going off restarts output a received XOFF stopped, and no later Ctrl-S can stop it.
void SetRawSettingsAgain() {
  termios withFlowControl = rawSettings;
  withFlowControl.c_iflag |= IXON;
  while (tcsetattr(kInputFd, TCSANOW, &withFlowControl) < 0 && errno == EINTR) {
  }
  while (tcsetattr(kInputFd, TCSANOW, &rawSettings) < 0 && errno == EINTR) {
  }
  RestartOutput();
}

void OnStop(int) {
  int savedErrno = errno;
  if (haveSavedSettings != 0) {
    char bytes[kResetCapacity];
    RestartOutput();
    WriteTerminalWithin(bytes, ComposeStopReset(bytes, sizeof bytes), kHandlerStallMs);
    SetSettings(savedSettings);
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t stopSet;
  sigemptyset(&stopSet);
  sigaddset(&stopSet, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stopSet, nullptr);
  raise(SIGTSTP);
  // Resumed: the job is in the foreground again; the repaint sends the modes again.
  InstallStopHandler();
  if (rawModeOn != 0) SetRawSettingsAgain();
  repaintRequested = 1;
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  if (rawModeOn != 0) SetRawSettingsAgain();
  repaintRequested = 1;
  errno = savedErrno;
}

// Every process this program has that ends is taken at once, whatever the program waits for:
// the tools' background processes come to this subreaper and would stay as zombies. (The wait
// for a tool blocks the signal and takes its job's ends itself.)
void OnChildEnded(int) {
  int savedErrno = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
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

void InstallFatalHandler(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  // One restore at a time: a second fatal signal waits until the first has ended the process.
  sigemptyset(&action.sa_mask);
  for (int other : kFatalSignals) sigaddset(&action.sa_mask, other);
  action.sa_flags = SA_RESETHAND;
  sigaction(signalNumber, &action, nullptr);
}

void InstallStopHandler() { Install(SIGTSTP, OnStop, SA_RESTART); }

void InstallHandlers() {
  for (int signalNumber : kFatalSignals) InstallFatalHandler(signalNumber);
  InstallStopHandler();
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGCHLD, OnChildEnded, SA_RESTART | SA_NOCLDSTOP);
}

void SetRawInput(bool on) {
  if (haveSavedSettings == 0) return;
  if (on) {
    SetSettings(rawSettings);
    rawModeOn = 1;
  } else {
    rawModeOn = 0;
    SetSettings(savedSettings);
  }
}

}  // namespace

bool StartTerminal() {
  // tcgetattr fails on anything but a terminal: no isatty before it.
  if (tcgetattr(kInputFd, &savedSettings) < 0) return false;
  rawSettings = savedSettings;
  // Raw-like input, but ISIG stays so that Ctrl-C still breaks, and output processing stays
  // except the line end's conversion: the screen sends CR LF itself, and a LF of its own never
  // needs the CR, so each line end reaches the terminal once. A tool gets the conversion back.
  rawSettings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
  rawSettings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  rawSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  rawSettings.c_cc[VMIN] = 1;
  rawSettings.c_cc[VTIME] = 0;
  haveSavedSettings = 1;
  OpenOwnOutput();
  ChooseResets(std::getenv("TERM"));
  InstallHandlers();
  SwitchMode(TerminalMode::rawInput, true);
  return true;
}

const char* SwitchMode(TerminalMode mode, bool on) {
  if (HasStep(mode) == on) return "";
  if (on) {
    modes.steps[modes.count++] = mode;
  } else {
    RemoveStep(mode);
  }
  RebuildModesAgain();
  if (mode == TerminalMode::rawInput) {
    if (!modes.suspended) SetRawInput(on);
    return "";
  }
  return on ? BytesOf(mode).on : BytesOf(mode).off;
}

bool ModeOn(TerminalMode mode) { return HasStep(mode); }

const char* ModesAgain() { return modesAgain; }

void AskCursorAtResume() { cursorWanted = true; }

bool TakeCursorAsked() {
  const bool asked = cursorAsked;
  cursorAsked = false;
  cursorWanted = false;
  return asked;
}

void SuspendModes() {
  if (modes.suspended) return;
  modes.suspended = true;
  if (TerminalWritable()) {
    Collected collected;
    UnwindSteps(collected);
    // The child starts in the terminal's own colours, on the screen its launch cleared.
    collected.Add("\x1b[0m");
    WriteCollected(collected);
  }
  if (HasStep(TerminalMode::rawInput)) SetRawInput(false);
}

void ResumeModes(bool childRan) {
  if (!modes.suspended) return;
  modes.suspended = false;
  ClearNonBlockingTerminal();
  if (HasStep(TerminalMode::rawInput) && haveSavedSettings != 0) {
    SetRawSettingsAgain();
    rawModeOn = 1;
  }
  const bool askCursor = cursorWanted && childRan;
  if (childRan) cursorWanted = false;
  if (TerminalWritable()) {
    Collected collected;
    // The question goes before the reset, which homes the cursor; with raw mode back, the
    // answer is not echoed.
    if (askCursor) {
      collected.Add(kCursorQuestion);
      cursorAsked = true;
    }
    collected.length += ComposeChildReset(collected.bytes + collected.length,
                                          sizeof collected.bytes - collected.length);
    collected.Add(modesAgain);
    WriteCollected(collected);
  }
}

void RestoreTerminal() {
  // An end while a tool's XOFF still holds the output (a signal that ends the wait for it).
  RestartOutput();
  if (TerminalWritable() && !terminalLost) {
    Collected collected;
    if (!modes.suspended) UnwindSteps(collected);
    char reset[kResetCapacity];
    const std::size_t length = ComposeEndReset(reset, sizeof reset);
    reset[length < sizeof reset ? length : sizeof reset - 1] = '\0';
    collected.Add(reset);
    WriteCollected(collected);
  }
  modes.count = 0;
  modes.suspended = false;
  modesAgain[0] = '\0';
  ClearNonBlockingTerminal();
  if (haveSavedSettings != 0) {
    rawModeOn = 0;
    // Typed-ahead input is dropped as TCSAFLUSH would, without its wait for the output to drain.
    SetSettings(savedSettings);
    tcflush(kInputFd, TCIFLUSH);
  }
}

bool WriteToTerminal(const char* bytes, std::size_t count) {
  if (outputSink == nullptr) OpenOwnOutput();
  bool written = outputSink != nullptr ? outputSink(bytes, count)
                                       : WriteTerminalWithin(bytes, count, kWriteStallMs);
  if (!written) terminalLost = true;
  return written;
}

bool TerminalLost() { return terminalLost; }

void SetOutputSink(OutputSink sink) {
  outputSink = sink;
  terminalLost = false;
}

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
    terminalLost = true;
    return 0;
  }
  for (;;) {
    ssize_t got = read(kInputFd, buffer, capacity);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // The end of input, or an error such as EIO after a hang-up.
    terminalLost = true;
    return 0;
  }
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
