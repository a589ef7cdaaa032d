// The end-to-end test harness: runs a program in a pseudo-terminal, decodes what it draws with
// libvterm, and lets a test type keys, click, resize, and read back cells, termios and exit status.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The build names the program under test for the test sources; the harness library itself is
// compiled without it, so it never constructs a RunOptions on its own.
#ifdef KESTRO_BINARY
#define E2E_DEFAULT_PROGRAM KESTRO_BINARY
#else
#define E2E_DEFAULT_PROGRAM ""
#endif

namespace e2e {

struct RunOptions {
  std::string program = E2E_DEFAULT_PROGRAM;  // path of the binary
  std::vector<std::string> args;              // argv[1..]; argv[0] is the program path
  std::string workdir;                        // the child changes to it before exec (empty: keep)
  // Set or override these. Unless named here, the child gets TERM=xterm-256color,
  // LANG=LC_ALL=C.UTF-8, and no COLORTERM, NO_COLOR, COLUMNS, LINES, TMUX, STY or KESTRO_COLORS,
  // so that a developer's own terminal settings cannot change what the program draws.
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unsetEnv;  // removed after env is applied
  int columns = 80;  // the decoded screen's size, and the pty's unless set below
  int rows = 25;
  // The window size the pty reports to the program (TIOCGWINSZ); 0 takes columns and rows. A
  // size far beyond the decoded screen lets a test see what the program does with a huge window.
  int ptyColumns = 0;
  int ptyRows = 0;
  // The child's RLIMIT_AS in bytes, set just before exec (0: inherited).
  unsigned long long addressSpaceLimit = 0;
  // The child drops to this user and group before it changes directory (-1: stays as it is),
  // so that permissions are checked even when the tests run as root.
  int runAsUid = -1;
  int runAsGid = -1;
  // Whether the decoding terminal reads UTF-8; without it, it reads single bytes and its
  // character sets (ESC ( 0, SO and SI), as a terminal in a locale that is not UTF-8 does.
  bool utf8Terminal = true;
  // Whether the terminal answers the status questions (DECRQSS, "DCS $ q ... ST") as libvterm
  // does; false drops its answers, as from a terminal that knows no such question (VTE, say).
  bool answersStatusQuestions = true;
  // Whether the terminal answers a primary device attributes request (CSI c) as libvterm does;
  // false drops that answer, as from a terminal that says nothing at all.
  bool answersDeviceAttributes = true;
  // Every answer the terminal gives goes back to the program this long after its question came,
  // in order, as over a slow link (0: at once).
  int answerDelayMs = 0;
  // Answers libvterm does not give itself (XTGETTCAP, say): the first time the program's output
  // holds `question`, the pieces go back in order, each `pieceGapMs` after the one before, ahead
  // of any answer to what the program wrote after the question. A piece may hold typed keys too.
  struct ScriptedAnswer {
    std::string question;
    std::vector<std::string> pieces;
    int pieceGapMs = 0;
  };
  std::vector<ScriptedAnswer> scriptedAnswers;
  // Whether the terminal answers DSR 6 with its cursor position report (CSI row ; column R);
  // false drops the reports, as from a terminal that gives none.
  bool answersCursorReports = true;
};

// Colour values of CellInfo besides the DOS numbers 0-15.
inline constexpr int kDefaultColour = -1;  // the terminal's default colour (never set, or SGR 39/49)
// A 256-colour index above 15 that is not the nearest of a VGA colour, or an RGB value off the
// VGA palette.
inline constexpr int kOtherColour = -2;

struct CellInfo {
  char32_t ch = 0;  // 0 for a cell never written or erased; see CellChar
  int fg = kDefaultColour;  // DOS colour number 0-15 (libvterm's ANSI index reordered)
  int bg = kDefaultColour;
  bool blink = false;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool fgDefault = true;
  bool bgDefault = true;
  bool fgRgb = false;  // the colour came as 24-bit RGB; fg then names the VGA colour it equals
  bool bgRgb = false;
  // The palette index as the terminal holds it (0-255), or -1 for an RGB or default colour; an
  // index of the 256-colour cube or grey ramp nearest to a VGA colour gives that colour in fg.
  int fgIndex = -1;
  int bgIndex = -1;
  int width = 1;  // 2 for a wide character, 0 for the cell a wide character covers on its right
};

// The character of a cell as shown: a never-written cell shows as a space.
char32_t CellChar(const CellInfo& cell);

struct ExitInfo {
  bool exited = false;    // ended with exit()
  bool signaled = false;  // ended by a signal
  int code = -1;
  int signal = 0;
};

enum class Key {
  Enter, Esc, Tab, ShiftTab,
  Up, Down, Left, Right, Home, End, PageUp, PageDown,
  Backspace, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// The bytes an xterm in normal cursor mode sends for the key.
std::string KeySequence(Key key);

class Session {
 public:
  Session();
  ~Session();  // kills (SIGKILL) and reaps a still-running child, closes the pty, frees the terminal
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the program in a new pty of the given size. False (and LastError) when the pty cannot
  // be had, the working directory cannot be entered, or the program cannot be executed.
  bool Start(const RunOptions& options);
  const std::string& LastError() const;

  // Reads output for the whole given time (0: only what is there now), feeding the terminal.
  void Pump(int milliseconds);
  // Pumps until the condition holds or the time is up; returns the condition's last value.
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
  // Column and row are 1-based; true once the row holds the text starting at that cell.
  bool WaitForText(int column, int row, const std::string& utf8, int timeoutMs = 5000);
  // True once no output has arrived for quietMs; false if that did not happen within timeoutMs.
  bool WaitForQuiet(int quietMs = 150, int timeoutMs = 5000);
  // True once the program has read every byte sent to it (keys and the terminal's answers, as
  // the bytes its reads returned count them), sleeps, and no output has arrived for quietMs
  // since: what it makes of that input has been drawn. Before a check that some input changed
  // nothing. A program that reads anything else meanwhile may seem to have read its input sooner.
  bool WaitForInputHandled(int quietMs = 150, int timeoutMs = 5000);

  int Columns() const;
  int Rows() const;
  // UTF-8 of a whole row (1-based), never-written cells as blanks, a wide character once.
  std::string RowText(int row) const;
  // UTF-8 of `count` characters of a row from a column on (a wide character counts once).
  std::string TextAt(int column, int row, int count) const;
  // All rows without their trailing blanks, joined with '\n' (for failure messages).
  std::string ScreenText() const;
  bool ScreenContains(const std::string& utf8) const;
  CellInfo Cell(int column, int row) const;  // 1-based column, row
  std::pair<int, int> Cursor() const;        // 1-based column, row

  // Terminal modes as the program last set them. The mouse mode is libvterm's property (0 off,
  // 1 click, 2 drag, 3 move): libvterm 0.1.4 would report mouse events even with reporting off,
  // so only this property tells whether the program asked for them.
  bool CursorVisible() const;
  int MouseMode() const;
  bool AltScreenUsed() const;    // the program switched to the alternate screen at some time
  bool AltScreenActive() const;  // and is on it now
  int ScrollbackPushes() const;  // lines the program scrolled off the top (not counting resizes)
  // The text of those lines, oldest first, without their trailing blanks.
  const std::vector<std::string>& ScrollbackLines() const;

  void SendBytes(const std::string& bytes);  // one write to the pty (continued only if the pty is full)
  // A lone Esc is followed by a pause longer than any lone-ESC timeout, so that the next input
  // cannot be read as the rest of a sequence.
  void SendKey(Key key);
  void SendText(const std::string& utf8);
  // SGR mouse reports (1-based cell); button 0 left, 1 middle, 2 right.
  void SendClick(int column, int row);  // press, about 30 ms, release
  void SendMousePress(int column, int row, int button = 0);
  void SendMouseRelease(int column, int row, int button = 0);

  void Resize(int columns, int rows);  // the terminal's size and the pty's (which sends SIGWINCH)
  void ResizePty(int columns, int rows);  // the pty's alone; the decoded screen keeps its size
  void Signal(int sig);
  // Pumps output while waiting, so the child never blocks on a full pty, then reads what is left.
  // A child still running at the timeout gives an ExitInfo with neither exited nor signaled.
  ExitInfo WaitExit(int timeoutMs = 5000);

  // Whether terminal answers are still held back, to go to the program later (answerDelayMs,
  // pieceGapMs); once not, every answer to what the program wrote so far has gone to it.
  bool AnswersHeld() const;

  const std::string& Output() const;  // every byte the program wrote so far
  std::size_t OutputSize() const;
  void MarkOutput();
  std::string OutputSinceMark() const;

  // The pty's settings before the program started, and now (also after it ended).
  bool TermiosAtStart(termios& settings) const;
  bool TermiosNow(termios& settings) const;
  // Changes the pty's settings as another program on the terminal would (a shell while the
  // program is stopped, say).
  bool SetTermios(const termios& settings);
  pid_t Pid() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The settings a program could leave changed (input, output, control and local flags, speeds,
// control characters) as readable lines "c_lflag ECHO: on -> off", or "" when they are equal.
std::string TermiosDifference(const termios& before, const termios& after);

// A directory of its own for one test, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const;  // absolute, symbolic links resolved
  std::string PathOf(const std::string& name) const;
  // Names are relative to Path(); missing parent directories are created. Each returns the full path.
  std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644);
  std::string Mkdir(const std::string& name, mode_t mode = 0755);
  std::string Symlink(const std::string& target, const std::string& name);
  std::string Read(const std::string& name) const;  // "" when it cannot be read
  bool Exists(const std::string& name) const;        // a dangling symbolic link exists too

 private:
  std::string path_;
};

// Golden rows: each {row, text} is compared from column 1 for as many characters as the text
// has. Returns "" on a match, else each differing row as expected and actual text.
std::string CompareRows(const Session& session, const std::vector<std::pair<int, std::string>>& rows);
// Checks `count` cells from a cell on for the colours (kDefaultColour allowed); "" on a match,
// else the cells that differ.
std::string CompareColours(const Session& session, int column, int row, int count, int fg, int bg);

// Decodes the bytes on a fresh, blank terminal and compares its cells (character, colours,
// blink, reverse) in the area of `columns` x `rows` from the top left with the session's screen:
// "" when they agree, else the first differing cells. Whether a repaint alone holds the whole
// screen: pass what the program wrote since a mark.
std::string CompareReplay(const Session& session, const std::string& bytes, int columns, int rows);

const char* DosColourName(int colour);  // "blue", "light grey", "default", ...
std::string Utf8(char32_t ch);
std::string Utf8(const std::u32string& text);

}  // namespace e2e
