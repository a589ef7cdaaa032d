// Session: a child program on a pseudo-terminal whose output feeds a libvterm screen.
#include "harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for any lone-ESC timeout of the program (it waits well under 100 ms).
constexpr int kEscPauseMs = 120;
// Time between the press and the release of SendClick, during which output is still read.
constexpr int kClickHoldMs = 30;
// Data the child wrote just before it ended can still be on its way through the pty.
constexpr int kDrainQuietMs = 50;
// How often a wait re-checks a condition that need not depend on output.
constexpr int kWaitSliceMs = 10;

// Never negative, since poll takes a negative time as "wait for ever". The cast drops fractions,
// so less than one millisecond left counts as 0 and ends the callers' loops.
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(left);
}

// ANSI has red in bit 0 and blue in bit 2, DOS the other way round; green and the bright bit keep
// their places. ANSI 1 (red) becomes 4, ANSI 3 becomes 6, ANSI 9 becomes 8 | 4 = 12.
int AnsiToDos(int ansi) {
  int low = ansi & 7;
  return (ansi & 8) | ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

struct Rgb {
  int r, g, b;
};
// The VGA text-mode palette, indexed by DOS colour number.
constexpr Rgb kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The 256-colour index nearest to each VGA colour, by DOS colour.
constexpr int kNearest256[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};

// The default flag must be tested before the indexed flag: libvterm's unset colours are RGB
// values carrying a default flag.
int DosColour(const VTermColor& colour, bool isDefault, bool& rgb, int& index) {
  // Both results are set before the first return, so a caller never sees values left from an
  // earlier cell.
  rgb = false;
  index = -1;
  if (isDefault) return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    index = colour.indexed.idx;
    if (index < 16) return AnsiToDos(index);
    // Only the exact indices of the table count: 124 gives DOS 4, while its neighbour 125 gives
    // kOtherColour.
    for (int dos = 0; dos < 16; ++dos) {
      if (kNearest256[dos] == index) return dos;
    }
    return kOtherColour;
  }
  rgb = true;
  // A direct colour must equal a palette entry in all three parts: AA,55,00 gives 6, and AA,55,01
  // is kOtherColour.
  for (int dos = 0; dos < 16; ++dos) {
    const Rgb& p = kVgaPalette[dos];
    if (p.r == colour.rgb.red && p.g == colour.rgb.green && p.b == colour.rgb.blue) return dos;
  }
  return kOtherColour;
}

// Writes all of it, waiting for room when the pty's input queue is full.
bool WriteAll(int fd, const char* data, std::size_t size, int timeoutMs,
              const std::function<void()>& whileFull) {
  // One deadline for the whole write, not one for each piece.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN is the only error that means "try again later"; it comes from the master being
    // non-blocking.
    if (n < 0 && errno != EAGAIN) return false;
    if (Clock::now() >= deadline) return false;
    // The callback has to do the waiting itself, or the loop would spin. Without one, poll waits
    // for room.
    if (whileFull) {
      whileFull();
    } else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, kWaitSliceMs);
    }
  }
  return true;
}

// The SGR form of a mouse report, with 1-based coordinates; the last letter tells a press (M) from
// a release (m). Button 0 pressed at column 10, row 5 is ESC [<0;10;5M.
std::string Sgr(int button, int column, int row, char final) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + final;
}

// A null value removes the variable. Every earlier entry of the name is dropped first, so none can
// appear twice. The "=" belongs to the prefix so that setting LANG leaves LANGUAGE alone.
void SetVar(std::vector<std::string>& env, const std::string& name, const std::string* value) {
  std::string prefix = name + "=";
  std::vector<std::string> kept;
  for (const std::string& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) != 0) kept.push_back(entry);
  }
  if (value) kept.push_back(prefix + *value);
  env.swap(kept);
}

// The order decides who wins: the inherited environment, then the fixed terminal settings, then
// the options' variables, and last the removals. A name in both env and unsetEnv therefore ends up
// unset.
std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  const std::string term = "xterm-256color", utf8 = "C.UTF-8";
  SetVar(env, "TERM", &term);
  SetVar(env, "LANG", &utf8);
  SetVar(env, "LC_ALL", &utf8);
  for (const char* name : {"COLORTERM", "NO_COLOR", "COLUMNS", "LINES", "TMUX", "STY", "KESTRO_COLORS"}) {
    SetVar(env, name, nullptr);
  }
  for (const auto& [name, value] : options.env) SetVar(env, name, &value);
  for (const std::string& name : options.unsetEnv) SetVar(env, name, nullptr);
  return env;
}

// What the child reports through the close-on-exec pipe when it cannot get to exec.
struct ChildFailure {
  int stage;  // 1 chdir, 2 exec, 3 controlling terminal, 4 user or limit
  // The errno of the failed call, taken in the child, which Start turns into text.
  int error;
};

}  // namespace

struct Session::State {
  pid_t pid = -1;
  int master = -1;
  // The parent keeps the slave open: the pty then never hangs up when the child ends, so every
  // byte it wrote stays readable and its settings can still be read.
  int slave = -1;
  // What the program's reads must have returned in all (its rchar in /proc) once it has read
  // every byte written to it, and whether that could be counted at every write.
  unsigned long long inputTarget = 0;
  bool inputCounted = true;
  // Owned and freed by Session's destructor. The screen below belongs to it and must not be used
  // or freed after it.
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  // The size of the decoded screen. The pty can be given another size, through ptyColumns and
  // ptyRows or ResizePty.
  int columns = 80;
  int rows = 25;

  bool cursorVisible = true;
  int mouseMode = 0;
  bool altScreenUsed = false;
  bool altScreenActive = false;
  int pushes = 0;
  std::vector<std::string> pushedLines;  // their text, oldest first, trailing blanks dropped
  bool resizing = false;
  bool answersStatusQuestions = true;
  bool answersDeviceAttributes = true;
  int answerDelayMs = 0;
  std::vector<RunOptions::ScriptedAnswer> scriptedAnswers;
  std::vector<bool> scriptedAnswered;
  // Answers held back until their time, oldest first.
  std::deque<std::pair<Clock::time_point, std::string>> heldAnswers;
  bool answersCursorReports = true;

  std::string output;
  // An offset into output. Output only grows, so the offset stays valid.
  std::size_t mark = 0;
  Clock::time_point lastOutput = Clock::now();
  termios atStart{};
  bool haveAtStart = false;
  // Once the child has been waited for, its pid may belong to another process, so it must not be
  // signalled or waited for again.
  bool reaped = false;
  ExitInfo exit;
  std::string lastError;

  // Reads what the pty holds now. Returns the byte count, or -1 when the pty reports an error
  // (which keeping the slave open should prevent).
  long ReadAvailable();
  // Notes, before they are written, that the program is to read `size` bytes more.
  void CountInput(std::size_t size);
  // Waits up to the time for output and reads it; returns the byte count, -1 as above.
  long ReadFor(int milliseconds);
  bool GetCell(int column, int row, VTermScreenCell& cell) const;
  // An answer for the program at the given time; sent at once when it is due and nothing is held.
  void Answer(const std::string& bytes, Clock::time_point due);
  // Sends the held answers whose time has come; gives the milliseconds until the next (-1: none).
  int SendDueAnswers();
  // Feeds what the program wrote (already in `output`) to the terminal, answering the scripted
  // questions in order with libvterm's own answers.
  void FeedTerminal(const char* bytes, std::size_t count);
  std::vector<std::string> Glyphs(int row, int fromColumn) const;
};

namespace {

int OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* state = static_cast<Session::State*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      state->cursorVisible = value->boolean != 0;
      break;
    case VTERM_PROP_MOUSE:
      state->mouseMode = value->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      state->altScreenActive = value->boolean != 0;
      // Sticky, unlike altScreenActive: a program that has gone back to the normal screen still
      // counts as having used the other one.
      if (state->altScreenActive) state->altScreenUsed = true;
      break;
    default:
      break;
  }
  return 1;
}

int OnPushLine(int columns, const VTermScreenCell* cells, void* user) {
  auto* state = static_cast<Session::State*>(user);
  if (state->resizing) return 1;
  ++state->pushes;
  std::string line;
  for (int i = 0; i < columns; ++i) {
    if (cells[i].width == 0) continue;
    line += cells[i].chars[0] == 0 ? std::string(" ") : Utf8(static_cast<char32_t>(cells[i].chars[0]));
  }
  line.erase(line.find_last_not_of(' ') + 1);
  state->pushedLines.push_back(line);
  return 1;
}

// Terminal answers (cursor position reports, device attributes) go back to the program.
void OnTerminalOutput(const char* bytes, std::size_t size, void* user) {
  auto* state = static_cast<Session::State*>(user);
  if (state->master < 0) return;
  if (!state->answersStatusQuestions && size >= 2 && bytes[0] == '\x1b' && bytes[1] == 'P') return;
  if (!state->answersDeviceAttributes && size >= 3 && std::string(bytes, 3) == "\x1b[?" &&
      bytes[size - 1] == 'c') {
    return;
  }
  if (!state->answersCursorReports && size >= 3 && bytes[0] == '\x1b' && bytes[1] == '[' &&
      bytes[size - 1] == 'R') {
    return;
  }
  state->Answer(std::string(bytes, size),
                Clock::now() + std::chrono::milliseconds(state->answerDelayMs));
}

// Static because libvterm keeps the pointer, not a copy. The entries left zero are callbacks it
// does not call.
const VTermScreenCallbacks& ScreenCallbacks() {
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c;
    std::memset(&c, 0, sizeof c);
    c.settermprop = OnSetTermProp;
    c.sb_pushline = OnPushLine;
    return c;
  }();
  return callbacks;
}

// Opens the pty at the options' size and the terminal that decodes what the program writes.
bool OpenTerminal(Session::State& s, const RunOptions& options) {
  s.columns = options.columns;
  s.rows = options.rows;
  s.answersStatusQuestions = options.answersStatusQuestions;
  s.answersDeviceAttributes = options.answersDeviceAttributes;
  s.answerDelayMs = options.answerDelayMs;
  s.scriptedAnswers = options.scriptedAnswers;
  s.scriptedAnswered.assign(options.scriptedAnswers.size(), false);
  s.answersCursorReports = options.answersCursorReports;

  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options.ptyColumns > 0 ? options.ptyColumns : s.columns);
  ws.ws_row = static_cast<unsigned short>(options.ptyRows > 0 ? options.ptyRows : s.rows);
  if (openpty(&s.master, &s.slave, nullptr, nullptr, &ws) != 0) {
    s.lastError = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  // Close-on-exec, so that a second session's child does not hold this pty.
  fcntl(s.master, F_SETFD, FD_CLOEXEC);
  fcntl(s.slave, F_SETFD, FD_CLOEXEC);
  fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
  // Taken before the child exists, so nothing the program does can be in it.
  s.haveAtStart = tcgetattr(s.slave, &s.atStart) == 0;

  s.vt = vterm_new(s.rows, s.columns);
  vterm_set_utf8(s.vt, options.utf8Terminal ? 1 : 0);
  vterm_output_set_callback(s.vt, OnTerminalOutput, &s);
  s.screen = vterm_obtain_screen(s.vt);
  vterm_screen_set_callbacks(s.screen, &ScreenCallbacks(), &s);
  vterm_screen_enable_altscreen(s.screen, 1);
  vterm_screen_reset(s.screen, 1);
  s.cursorVisible = true;
  s.mouseMode = 0;
  s.altScreenUsed = s.altScreenActive = false;
  return true;
}

// Everything the child needs, built before fork: after it, only async-signal-safe calls. The
// pointer vectors point into the strings beside them, so a launch is filled where it stays.
struct ChildLaunch {
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  std::string program;
  std::vector<std::string> argStrings;
  std::vector<char*> argv;
  // Points into the caller's options, which must therefore live until the child has called exec.
  const char* workdir = nullptr;
  // Zero sets no limit; for the two ids below, a negative number means no change.
  unsigned long long addressSpaceLimit = 0;
  int runAsUid = -1;
  int runAsGid = -1;
};

// The strings must be complete before pointers to them are taken: adding one later could move the
// others and leave envp or argv dangling. Both arrays end with the null pointer that execve
// requires.
void PrepareLaunch(const RunOptions& options, ChildLaunch& launch) {
  launch.envStrings = ChildEnvironment(options);
  for (std::string& e : launch.envStrings) launch.envp.push_back(e.data());
  launch.envp.push_back(nullptr);
  launch.program = options.program;
  launch.argStrings = options.args;
  launch.argv.push_back(launch.program.data());
  for (std::string& a : launch.argStrings) launch.argv.push_back(a.data());
  launch.argv.push_back(nullptr);
  launch.workdir = options.workdir.empty() ? nullptr : options.workdir.c_str();
  launch.addressSpaceLimit = options.addressSpaceLimit;
  launch.runAsUid = options.runAsUid;
  launch.runAsGid = options.runAsGid;
}

// The child after fork: the pty as its controlling terminal and standard streams, default
// signals, the user and limit asked for, then exec; a failure goes to the parent through the
// report pipe.
[[noreturn]] void ExecChild(int slave, int reportFd, const ChildLaunch& launch) {
  // Starts at stage 3 because the terminal calls come first; the later steps replace the stage
  // with their own.
  ChildFailure failure{3, 0};
  // Only a session leader without a terminal can take one with TIOCSCTTY. It also makes the
  // child's pid its process group number, which the destructor uses to kill the whole group.
  setsid();
  if (ioctl(slave, TIOCSCTTY, 0) != 0 || dup2(slave, 0) < 0 || dup2(slave, 1) < 0 ||
      dup2(slave, 2) < 0) {
    failure.error = errno;
  } else {
    sigset_t none;
    sigemptyset(&none);
    // The signal mask and ignored signals survive exec, so whatever the test runner had set would
    // otherwise reach the program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    bool dropped = true;
    // The group changes before the user, since after setuid the process may no longer have the
    // right to change its group.
    if (launch.runAsGid >= 0 || launch.runAsUid >= 0) {
      // Supplementary groups first: they would keep root's group rights.
      dropped = setgroups(0, nullptr) == 0 &&
                (launch.runAsGid < 0 || setgid(static_cast<gid_t>(launch.runAsGid)) == 0) &&
                (launch.runAsUid < 0 || setuid(static_cast<uid_t>(launch.runAsUid)) == 0);
    }
    if (dropped && launch.addressSpaceLimit > 0) {
      rlimit limit{};
      // The hard limit is lowered too, so an unprivileged program cannot raise it again.
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(launch.addressSpaceLimit);
      dropped = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    if (!dropped) {
      failure = {4, errno};
    } else if (launch.workdir && chdir(launch.workdir) != 0) {
      failure = {1, errno};
    } else {
      // Returns only on failure. On success the report pipe closes by itself, and the parent reads
      // end of file.
      execve(launch.program.c_str(), launch.argv.data(), launch.envp.data());
      failure = {2, errno};
    }
  }
  ssize_t ignored = write(reportFd, &failure, sizeof failure);
  (void)ignored;
  // Not exit(): that would run the test runner's exit handlers and flush its buffered output a
  // second time from the copy.
  _exit(127);
}

}  // namespace

// The bytes the program's reads returned in all, from /proc/<pid>/io; -1 when it cannot be read.
long long BytesReadBy(pid_t pid) {
  std::FILE* io = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
  if (io == nullptr) return -1;
  long long count = -1;
  char line[128];
  while (std::fgets(line, sizeof line, io) != nullptr) {
    if (std::sscanf(line, "rchar: %lld", &count) == 1) break;
  }
  std::fclose(io);
  return count;
}

// The state letter of a process (R running, S sleeping, ...), '?' when it cannot be read.
char ProcessState(pid_t pid) {
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (stat == nullptr) return '?';
  char line[512];
  const bool got = std::fgets(line, sizeof line, stat) != nullptr;
  std::fclose(stat);
  const char* close = got ? std::strrchr(line, ')') : nullptr;
  return close != nullptr && close[1] == ' ' && close[2] != '\0' ? close[2] : '?';
}

void Session::State::CountInput(std::size_t size) {
  const long long read = reaped ? -1 : BytesReadBy(pid);
  if (read < 0) {
    inputCounted = false;
    return;
  }
  inputTarget = std::max(inputTarget, static_cast<unsigned long long>(read)) + size;
}

void Session::State::Answer(const std::string& bytes, Clock::time_point due) {
  if (heldAnswers.empty() && due <= Clock::now()) {
    CountInput(bytes.size());
    if (!WriteAll(master, bytes.data(), bytes.size(), 1000, nullptr)) {
      ADD_FAILURE() << "could not pass a terminal answer to the program: " << std::strerror(errno);
    }
    return;
  }
  // In order: never before the answer held ahead of it.
  if (!heldAnswers.empty() && due < heldAnswers.back().first) due = heldAnswers.back().first;
  heldAnswers.emplace_back(due, bytes);
}

int Session::State::SendDueAnswers() {
  while (!heldAnswers.empty() && master >= 0) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(heldAnswers.front().first - Clock::now());
    if (wait.count() > 0) return static_cast<int>(wait.count());
    const std::string bytes = heldAnswers.front().second;
    heldAnswers.pop_front();
    CountInput(bytes.size());
    if (!WriteAll(master, bytes.data(), bytes.size(), 1000, nullptr)) {
      ADD_FAILURE() << "could not pass a terminal answer to the program: " << std::strerror(errno);
    }
  }
  return -1;
}

void Session::State::FeedTerminal(const char* bytes, std::size_t count) {
  const std::size_t chunkStart = output.size() - count;
  std::size_t fed = 0;
  for (;;) {
    // The scripted question that ends first in this chunk.
    std::size_t best = scriptedAnswers.size();
    std::size_t bestEnd = std::string::npos;
    for (std::size_t i = 0; i < scriptedAnswers.size(); ++i) {
      if (scriptedAnswered[i]) continue;
      const std::size_t at = output.find(scriptedAnswers[i].question);
      if (at == std::string::npos) continue;
      const std::size_t end = at + scriptedAnswers[i].question.size();
      if (end < bestEnd) {
        bestEnd = end;
        best = i;
      }
    }
    if (best == scriptedAnswers.size()) break;
    const std::size_t upTo = bestEnd > chunkStart + fed ? bestEnd - chunkStart : fed;
    vterm_input_write(vt, bytes + fed, upTo - fed);
    fed = upTo;
    scriptedAnswered[best] = true;
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(answerDelayMs);
    for (const std::string& piece : scriptedAnswers[best].pieces) {
      Answer(piece, due);
      due += std::chrono::milliseconds(scriptedAnswers[best].pieceGapMs);
    }
  }
  vterm_input_write(vt, bytes + fed, count - fed);
}

long Session::State::ReadAvailable() {
  if (master < 0) return 0;
  long total = 0;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
      FeedTerminal(buffer, static_cast<std::size_t>(n));
      total += n;
      lastOutput = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    SendDueAnswers();
    if (n < 0 && errno == EAGAIN) return total;
    return total > 0 ? total : -1;
  }
}

long Session::State::ReadFor(int milliseconds) {
  if (master < 0) {
    if (milliseconds > 0) poll(nullptr, 0, milliseconds);
    return 0;
  }
  // A held answer due sooner ends the wait for it, and goes out.
  const int untilAnswer = SendDueAnswers();
  const int wait = untilAnswer >= 0 && (milliseconds < 0 || untilAnswer < milliseconds) ? untilAnswer : milliseconds;
  pollfd p{master, POLLIN, 0};
  int r = poll(&p, 1, wait);
  if (r <= 0) {
    SendDueAnswers();
    return 0;
  }
  long n = ReadAvailable();
  if (n < 0 && milliseconds > 0) poll(nullptr, 0, milliseconds);  // a hung-up pty polls ready at once
  return n;
}

bool Session::State::GetCell(int column, int row, VTermScreenCell& cell) const {
  if (!screen || column < 1 || column > columns || row < 1 || row > rows) return false;
  VTermPos pos;
  pos.row = row - 1;
  pos.col = column - 1;
  return vterm_screen_get_cell(screen, pos, &cell) != 0;
}

// One string per character shown from the column to the row's end; the cells covered by a wide
// character are left out, never-written cells are spaces.
std::vector<std::string> Session::State::Glyphs(int row, int fromColumn) const {
  std::vector<std::string> glyphs;
  for (int column = fromColumn; column <= columns; ++column) {
    VTermScreenCell cell;
    if (!GetCell(column, row, cell)) break;
    // libvterm marks the second cell of a wide character this way. The list can thus be shorter
    // than the row, and an index in it counts characters, not columns.
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;
    if (cell.chars[0] == 0) {
      glyphs.emplace_back(" ");
      continue;
    }
    std::string glyph;
    // A cell can hold a base character followed by combining ones; together they make one entry.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      glyph += Utf8(static_cast<char32_t>(cell.chars[i]));
    }
    glyphs.push_back(glyph);
  }
  return glyphs;
}

// A never-written cell counts as a space, so comparisons do not tell the two apart.
char32_t CellChar(const CellInfo& cell) { return cell.ch == 0 ? U' ' : cell.ch; }

// The bytes xterm sends in normal cursor-key mode. The function key numbers have gaps: F5 is 15
// but F6 is 17, and F10 is 21 but F11 is 23.
std::string KeySequence(Key key) {
  switch (key) {
    case Key::Enter: return "\r";
    case Key::Esc: return "\x1b";
    case Key::Tab: return "\t";
    case Key::ShiftTab: return "\x1b[Z";
    case Key::Up: return "\x1b[A";
    case Key::Down: return "\x1b[B";
    case Key::Right: return "\x1b[C";
    case Key::Left: return "\x1b[D";
    case Key::Home: return "\x1b[H";
    case Key::End: return "\x1b[F";
    case Key::PageUp: return "\x1b[5~";
    case Key::PageDown: return "\x1b[6~";
    case Key::Backspace: return "\x7f";
    case Key::Insert: return "\x1b[2~";
    case Key::Delete: return "\x1b[3~";
    case Key::F1: return "\x1bOP";
    case Key::F2: return "\x1bOQ";
    case Key::F3: return "\x1bOR";
    case Key::F4: return "\x1bOS";
    case Key::F5: return "\x1b[15~";
    case Key::F6: return "\x1b[17~";
    case Key::F7: return "\x1b[18~";
    case Key::F8: return "\x1b[19~";
    case Key::F9: return "\x1b[20~";
    case Key::F10: return "\x1b[21~";
    case Key::F11: return "\x1b[23~";
    case Key::F12: return "\x1b[24~";
  }
  return "";
}

Session::Session() : state_(std::make_unique<State>()) {}

// Ends a child that is still running and waits for it, so that neither a process nor a zombie
// outlives the test.
Session::~Session() {
  State& s = *state_;
  if (s.pid > 0 && !s.reaped) {
    // The child leads its own process group; whatever it started goes with it.
    kill(-s.pid, SIGKILL);
    kill(s.pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait needs no timeout; it is repeated only when a signal
    // interrupts it.
    while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (s.master >= 0) close(s.master);
  if (s.slave >= 0) close(s.slave);
  s.master = s.slave = -1;
  if (s.vt) vterm_free(s.vt);
}

const std::string& Session::LastError() const { return state_->lastError; }

// Works once per session: after a Start that got as far as opening the pty, even a failed one, a
// second call is refused. It returns true only when the program has really been executed, not just
// forked.
bool Session::Start(const RunOptions& options) {
  State& s = *state_;
  if (s.pid > 0 || s.master >= 0) {
    s.lastError = "the session was already started";
    return false;
  }
  if (options.program.empty()) {
    s.lastError = "no program to run";
    return false;
  }
  if (options.columns < 1 || options.rows < 1 || options.ptyColumns < 0 || options.ptyRows < 0 ||
      options.ptyColumns > 65535 || options.ptyRows > 65535) {
    s.lastError = "bad terminal size";
    return false;
  }
  if (!OpenTerminal(s, options)) return false;

  ChildLaunch launch;
  PrepareLaunch(options, launch);
  int report[2];
  // Close-on-exec is what signals success: a successful exec closes the child's end without a byte
  // written.
  if (pipe2(report, O_CLOEXEC) != 0) {
    s.lastError = std::string("pipe2: ") + std::strerror(errno);
    return false;
  }

  pid_t pid = fork();
  if (pid < 0) {
    s.lastError = std::string("fork: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) ExecChild(s.slave, report[1], launch);

  // Must come before the read: while the parent held a write end itself, the read would never see
  // end of file.
  close(report[1]);
  s.pid = pid;
  ChildFailure failure{0, 0};
  ssize_t n;
  // Blocks until the child has called exec (0 bytes) or has reported a failure (a full
  // ChildFailure).
  while ((n = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    // The child is about to call _exit, so this wait is short. Marking it reaped keeps the
    // destructor from killing a pid that is no longer ours.
    waitpid(pid, &status, 0);
    s.reaped = true;
    const char* what = failure.stage == 1   ? "chdir "
                       : failure.stage == 2 ? "exec "
                       : failure.stage == 3 ? "pty setup "
                                            : "user or limit for ";
    s.lastError = std::string(what) + (failure.stage == 1 ? options.workdir : options.program) + ": " +
                  std::strerror(failure.error);
    return false;
  }
  s.lastOutput = Clock::now();
  return true;
}

// Reads for the whole time, even when output arrives early.
void Session::Pump(int milliseconds) {
  State& s = *state_;
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  s.ReadAvailable();
  for (int left = MsUntil(deadline); left > 0; left = MsUntil(deadline)) s.ReadFor(left);
}

// Checks the condition first, then after each slice, and once more after the deadline, so output
// that came in the last moment still counts. With a timeout of 0 it reads and checks without
// waiting.
bool Session::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  State& s = *state_;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  s.ReadAvailable();
  if (condition()) return true;
  for (int left = MsUntil(deadline); left > 0; left = MsUntil(deadline)) {
    s.ReadFor(std::min(left, kWaitSliceMs));
    if (condition()) return true;
  }
  s.ReadAvailable();
  return condition();
}

bool Session::WaitForText(int column, int row, const std::string& utf8, int timeoutMs) {
  return WaitFor(
      [&] {
        // The row must go on with the text from that column; what follows the text does not
        // matter. An empty text matches at once.
        std::string rest;
        for (const std::string& glyph : state_->Glyphs(row, column)) rest += glyph;
        return rest.compare(0, utf8.size(), utf8) == 0;
      },
      timeoutMs);
}

// The quiet time is counted from this call, not from the last output before it, and starts again
// with each arrival. A timeout shorter than quietMs therefore gives false.
bool Session::WaitForQuiet(int quietMs, int timeoutMs) {
  State& s = *state_;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  s.ReadAvailable();
  auto quietSince = Clock::now();
  for (;;) {
    auto quietEnd = quietSince + std::chrono::milliseconds(quietMs);
    if (Clock::now() >= quietEnd) return true;
    if (Clock::now() >= deadline) return false;
    int wait = std::min(MsUntil(quietEnd), MsUntil(deadline));
    // At least 1 ms, since MsUntil rounds a remaining fraction down to 0 and the loop would spin.
    if (s.ReadFor(std::max(wait, 1)) > 0) quietSince = Clock::now();
  }
}

bool Session::WaitForInputHandled(int quietMs, int timeoutMs) {
  State& s = *state_;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const bool handled = WaitFor(
      [&] {
        int queued = 0;
        const long long read = BytesReadBy(s.pid);
        return s.inputCounted && s.heldAnswers.empty() && read >= 0 && static_cast<unsigned long long>(read) >= s.inputTarget &&
               ioctl(s.slave, FIONREAD, &queued) == 0 && queued == 0 && ProcessState(s.pid) == 'S';
      },
      timeoutMs);
  return handled && WaitForQuiet(quietMs, std::max(MsUntil(deadline), quietMs + 1));
}

int Session::Columns() const { return state_->columns; }
int Session::Rows() const { return state_->rows; }

std::string Session::RowText(int row) const {
  std::string text;
  for (const std::string& glyph : state_->Glyphs(row, 1)) text += glyph;
  return text;
}

// Counts characters, so a wide one counts once. The result is shorter when the row ends first, and
// empty for a row outside the screen.
std::string Session::TextAt(int column, int row, int count) const {
  std::vector<std::string> glyphs = state_->Glyphs(row, column);
  std::string text;
  for (int i = 0; i < count && i < static_cast<int>(glyphs.size()); ++i) text += glyphs[static_cast<std::size_t>(i)];
  return text;
}

std::string Session::ScreenText() const {
  std::string text;
  for (int row = 1; row <= state_->rows; ++row) {
    std::string line = RowText(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) text += '\n';
    text += line;
  }
  return text;
}

// Searches each row by itself; a text that wraps to the next row is not found.
bool Session::ScreenContains(const std::string& utf8) const {
  for (int row = 1; row <= state_->rows; ++row) {
    if (RowText(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

// A position outside the screen fails the test and returns a default CellInfo, so callers need not
// check for it.
CellInfo Session::Cell(int column, int row) const {
  CellInfo info;
  VTermScreenCell cell;
  if (!state_->GetCell(column, row, cell)) {
    ADD_FAILURE() << "cell " << column << "," << row << " is outside the " << state_->columns << "x"
                  << state_->rows << " screen";
    return info;
  }
  if (cell.chars[0] == static_cast<uint32_t>(-1)) {
    // Width 0 marks the cell covered by the wide character to its left.
    info.width = 0;
  } else {
    info.ch = static_cast<char32_t>(cell.chars[0]);
    info.width = cell.width;
  }
  info.fgDefault = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  info.bgDefault = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  // The default flags must be filled in before these calls, which depend on them.
  info.fg = DosColour(cell.fg, info.fgDefault, info.fgRgb, info.fgIndex);
  info.bg = DosColour(cell.bg, info.bgDefault, info.bgRgb, info.bgIndex);
  info.bold = cell.attrs.bold != 0;
  info.underline = cell.attrs.underline != 0;
  info.blink = cell.attrs.blink != 0;
  info.reverse = cell.attrs.reverse != 0;
  return info;
}

// Turned into the 1-based positions used everywhere else; 0,0 is no position and means that there
// is no terminal yet.
std::pair<int, int> Session::Cursor() const {
  if (!state_->vt) return {0, 0};
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return {pos.col + 1, pos.row + 1};
}

bool Session::CursorVisible() const { return state_->cursorVisible; }
int Session::MouseMode() const { return state_->mouseMode; }
bool Session::AltScreenUsed() const { return state_->altScreenUsed; }
bool Session::AltScreenActive() const { return state_->altScreenActive; }
int Session::ScrollbackPushes() const { return state_->pushes; }
const std::vector<std::string>& Session::ScrollbackLines() const { return state_->pushedLines; }

void Session::SendBytes(const std::string& bytes) {
  State& s = *state_;
  if (s.master < 0) {
    ADD_FAILURE() << "SendBytes before Start";
    return;
  }
  s.CountInput(bytes.size());
  // While the program's input is full, keep reading its output so that it can get on.
  if (!WriteAll(s.master, bytes.data(), bytes.size(), 5000, [&] { s.ReadFor(kWaitSliceMs); })) {
    ADD_FAILURE() << "could not write " << bytes.size() << " bytes to the program: " << std::strerror(errno);
  }
}

void Session::SendKey(Key key) {
  SendBytes(KeySequence(key));
  // The pause lets the program take the ESC as a key of its own. Sent at once, a following "[A"
  // would make it the Up key.
  if (key == Key::Esc) Pump(kEscPauseMs);
}

void Session::SendText(const std::string& utf8) { SendBytes(utf8); }

void Session::SendClick(int column, int row) {
  SendMousePress(column, row);
  Pump(kClickHoldMs);
  SendMouseRelease(column, row);
}

void Session::SendMousePress(int column, int row, int button) { SendBytes(Sgr(button, column, row, 'M')); }

void Session::SendMouseRelease(int column, int row, int button) { SendBytes(Sgr(button, column, row, 'm')); }

void Session::Resize(int columns, int rows) {
  State& s = *state_;
  if (!s.vt || columns < 1 || rows < 1) {
    ADD_FAILURE() << "bad Resize to " << columns << "x" << rows;
    return;
  }
  // Output written for the old size is decoded at the old size.
  s.ReadAvailable();
  // Shrinking can make libvterm push lines off the top; they are not the program's scrolling, so
  // OnPushLine skips them.
  s.resizing = true;
  vterm_set_size(s.vt, rows, columns);
  s.resizing = false;
  s.columns = columns;
  s.rows = rows;
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  // Comes last because it sends SIGWINCH to the program: by the time it redraws, the decoder
  // already has the new size.
  if (ioctl(s.master, TIOCSWINSZ, &ws) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

// Changes only what the program is told, also with a SIGWINCH; the decoded screen, Columns() and
// Rows() keep their size.
void Session::ResizePty(int columns, int rows) {
  State& s = *state_;
  if (s.master < 0 || columns < 1 || rows < 1 || columns > 65535 || rows > 65535) {
    ADD_FAILURE() << "bad ResizePty to " << columns << "x" << rows;
    return;
  }
  s.ReadAvailable();
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (ioctl(s.master, TIOCSWINSZ, &ws) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

void Session::Signal(int sig) {
  State& s = *state_;
  // Goes to the child alone, not to its process group as in the destructor.
  if (s.pid > 0 && !s.reaped) kill(s.pid, sig);
}

// The result of the first successful wait is kept and returned by later calls. On a timeout the
// child goes on running, the result is a default ExitInfo, and the call can be repeated.
ExitInfo Session::WaitExit(int timeoutMs) {
  State& s = *state_;
  if (s.pid <= 0) return ExitInfo{};
  if (s.reaped) return s.exit;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Read in every round: a child blocked on a full pty could never end.
    s.ReadAvailable();
    int status = 0;
    pid_t r = waitpid(s.pid, &status, WNOHANG);
    if (r == s.pid) {
      s.reaped = true;
      if (WIFEXITED(status)) {
        s.exit.exited = true;
        s.exit.code = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        s.exit.signaled = true;
        s.exit.signal = WTERMSIG(status);
      }
      // Goes on until 50 ms pass without output, so that Output() also holds the child's last
      // bytes.
      while (s.ReadFor(kDrainQuietMs) > 0) {
      }
      return s.exit;
    }
    if (r < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return ExitInfo{};
    }
    int left = MsUntil(deadline);
    if (left <= 0) return ExitInfo{};
    s.ReadFor(std::min(left, kWaitSliceMs));
  }
}

bool Session::AnswersHeld() const { return !state_->heldAnswers.empty(); }

const std::string& Session::Output() const { return state_->output; }
std::size_t Session::OutputSize() const { return state_->output.size(); }
// Sets the start of what OutputSinceMark returns; without a call that is the whole output.
void Session::MarkOutput() { state_->mark = state_->output.size(); }
std::string Session::OutputSinceMark() const { return state_->output.substr(state_->mark); }

bool Session::TermiosAtStart(termios& settings) const {
  if (!state_->haveAtStart) return false;
  settings = state_->atStart;
  return true;
}

// Asks the slave that the parent holds open, so it also works after the program has ended, to see
// what it left behind.
bool Session::TermiosNow(termios& settings) const {
  return state_->slave >= 0 && tcgetattr(state_->slave, &settings) == 0;
}

bool Session::SetTermios(const termios& settings) {
  return state_->slave >= 0 && tcsetattr(state_->slave, TCSANOW, &settings) == 0;
}

pid_t Session::Pid() const { return state_->pid; }

// Feeds the bytes to a fresh terminal and compares it with the live screen, cell by cell. An empty
// result means no difference.
std::string CompareReplay(const Session& session, const std::string& bytes, int columns, int rows) {
  // The area must lie inside the live screen, since Session::Cell fails the test outside it.
  if (columns < 1 || rows < 1 || columns > session.Columns() || rows > session.Rows()) {
    return "bad replay area " + std::to_string(columns) + "x" + std::to_string(rows);
  }
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  std::string differences;
  int shown = 0;
  constexpr int kMostShown = 8;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      VTermScreenCell cell;
      VTermPos pos;
      pos.row = row - 1;
      pos.col = column - 1;
      if (!vterm_screen_get_cell(screen, pos, &cell)) continue;
      CellInfo replayed;
      replayed.ch = cell.chars[0] == static_cast<uint32_t>(-1) ? 0 : static_cast<char32_t>(cell.chars[0]);
      // DosColour needs both, but how a colour was sent does not count here: index 1 and the
      // direct colour AA,00,00 both give DOS 4 and are equal.
      bool rgb = false;
      int index = -1;
      replayed.fg = DosColour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), rgb, index);
      replayed.bg = DosColour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), rgb, index);
      replayed.blink = cell.attrs.blink != 0;
      replayed.reverse = cell.attrs.reverse != 0;
      CellInfo live = session.Cell(column, row);
      if (CellChar(replayed) == CellChar(live) && replayed.fg == live.fg && replayed.bg == live.bg &&
          replayed.blink == live.blink && replayed.reverse == live.reverse) {
        continue;
      }
      // Goes on counting without adding text: with 11 differences, eight are listed and the last
      // line says 3 more.
      if (++shown > kMostShown) continue;
      // The bracket apart: a literal before a temporary string draws GCC 12's false -Wrestrict.
      differences += '(';
      differences += std::to_string(column) + "," + std::to_string(row) + ") replayed '" +
                     Utf8(CellChar(replayed)) + "' " + DosColourName(replayed.fg) + " on " +
                     DosColourName(replayed.bg) + ", screen '" + Utf8(CellChar(live)) + "' " +
                     DosColourName(live.fg) + " on " + DosColourName(live.bg) + "\n";
    }
  }
  vterm_free(vt);
  if (shown > kMostShown) differences += std::to_string(shown - kMostShown) + " more cells differ\n";
  return differences;
}

}  // namespace e2e
