// Kestro driven end to end: a package directory with fake tools, the texts of its screens, the
// one test of "Kestro is at the menu", the steps that bring it to each of its waits, and the
// checks of what it sends and of the terminal it leaves behind.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace e2e {

// Generous: a start or a wait under a loaded parallel test run.
inline constexpr int kLongWaitMs = 15000;

// Texts of Kestro's screens, as they show.
inline constexpr const char* kTitle = "Kestro helps EDIT";  // column 5, row 1
inline constexpr const char* kRow25Prompt = "-----Press any key (except ESC) to return to menu----";
inline constexpr const char* kEmptyPick = "--- (pressed ESC or no file exists) ---Press any key for Menu---";
inline constexpr const char* kCompileNote = "Note any error messages, Press any key (except ESC) for Menu";
inline constexpr const char* kSetupPrompt = "Press any key (except escape) to see menu or more info.";
inline constexpr const char* kSetupInformation = "-----press any key for setup information------";
inline constexpr const char* kWritten = "Configuration file VORLIX.CNF has been written.";
inline constexpr const char* kNotWritten = "Configuration file VORLIX.CNF could not be written.";
// The start of the line on standard error after the short help's end.
inline constexpr const char* kNoEditorNote = "Kestro found no text editor: name one in VISUAL or EDITOR";
inline constexpr const char* kClosingNotice = "Kestro: Branovex files edited outside Telix. Goodbye!";

// Where things stand on the main screen and in the file list.
inline constexpr int kBarRow = 7;
inline constexpr int kFirstItemColumn = 3;
inline constexpr int kExitColumn = 70;  // "X-eXit", the bar's last item
inline constexpr int kListColumn = 12;  // names of the file list start here, from row 12
inline constexpr int kListFirstRow = 12;
inline constexpr int kHighlightBg = 6;

// Whether the cell has the highlight's background: brown, which the 16-colour mode sends as ANSI
// red (palette index 1) on every terminal but the Linux console.
bool HighlightBackground(const CellInfo& cell);

// The package directory is the test's temporary directory. Fake tools live in its bin/, which
// the file list never shows (it lists plain files only), and PATH starts there. Every file a
// fake tool leaves for the test to read is written under a temporary name in bin/ and renamed
// into place when complete, so that a test that sees it can read all of it.
struct Package {
  TempDir dir;

  // A shell script; `where` "" puts it in the package directory itself.
  std::string Script(const std::string& name, const std::string& body, const std::string& where = "bin",
                     mode_t mode = 0755);
  std::string LogPath(const std::string& name) const;
  std::string Log(const std::string& name) const;

  // A tool that writes its $0 and arguments, one a line, to <name>.log in the package directory
  // itself (where a list of all files would show it), then leaves a mark on row 24 that the
  // row-25 scroll must move up.
  std::string AddTool(const std::string& name, const std::string& where = "bin", mode_t mode = 0755);
  // The three tools, named by vorlix.cnf.
  void AddStandardTools();
  bool Ran(const std::string& tool) const;
  // The arguments an AddTool tool got, without its $0.
  std::vector<std::string> ArgumentsOf(const std::string& tool) const;

  // Records its argument count and its first argument, byte for byte, in bin/<name>.argc and
  // bin/<name>.arg (the count first), and draws nothing.
  void ArgumentTool(const std::string& name = "argtool");
  // vorlix.cnf naming the one tool for all three commands.
  void Configure(const std::string& tool = "argtool");

  // The user's own editor and pager never come from the environment the tests run in.
  RunOptions Options() const;
  // The same with a PATH that leads to the package's bin/ alone, so that no editor or pager of
  // the system is found: what the first run does with the DOS tools of the directory only.
  RunOptions OptionsWithoutUserTools() const;
};

bool RowBlank(const Session& session, int row);

// Kestro is at the menu: the bar is drawn, the highlight is on item 1 and mouse reporting is on,
// so keys sent from now on reach the menu (those typed before it was drawn were discarded).
bool AtMenu(const Session& session);

// A freshly drawn main screen at its menu: the title too, and nothing below the frame (no file
// list, no choice menu, no prompt left from the pass before).
bool MainScreenShown(const Session& session);

// The wait for the main screen before keys are sent to its menu.
::testing::AssertionResult WaitMainScreen(Session& session, int timeoutMs = kLongWaitMs);

// Kestro started as a user starts it from an interactive bash with job control: the shell gets
// the environment and directory of `options` and the prompt kJobShellPrompt, and starts the
// program `options` names on a cleared screen; the wait ends at its main screen.
inline constexpr const char* kJobShellPrompt = "jobshell$ ";
::testing::AssertionResult StartUnderJobShell(Session& session, RunOptions options);

::testing::AssertionResult WaitText(Session& session, int column, int row, const std::string& text,
                                    int timeoutMs = kLongWaitMs);

::testing::AssertionResult WaitRow25Prompt(Session& session);

// Kestro started in the test's package directory, which holds vorlix.cnf and the given files
// with a line of data each, and brought to its main screen by Start.
struct KestroSession : Package {
  Session session;

  explicit KestroSession(const std::string& configuration, const std::vector<std::string>& files = {});

  bool MenuWaiting() const;

  void Start();
};

// Names of the form ".vorlix.cnf.*" left in a directory: a new file's abandoned temporary.
std::string LeftoverConfigurationTemporaries(const std::string& directory);

// f000.txt to f299.txt: more names than the list keeps.
std::vector<std::string> ThreeHundredTextNames();

std::string RightTrimmed(std::string text);

// The three commands as row 2 shows them (each shorter than 25 characters).
std::array<std::string, 3> ShownCommands(const Session& session);

// Types the mask item's key and waits for the list's frame; gives the number of its lines.
::testing::AssertionResult OpenList(Session& session, const std::string& maskKey, int* lines = nullptr,
                                    int timeoutMs = kLongWaitMs);

// The list's frame, with its bottom corner below exactly `lines` lines.
bool ListFrameShown(const Session& session, int lines);

// The column of the list's right border: the frame's top-right corner.
int ListBorderColumn(const Session& session);

// What the list's first `lines` lines show, top line first, without the padding ("" for a
// blank line).
std::vector<std::string> ListLines(const Session& session, int lines);

// The number of characters of a UTF-8 text (cells it takes on the screen, none of them wide).
int CharacterCount(const std::string& utf8);

// With the list open: moves the highlight down line by line to the row, then picks it.
::testing::AssertionResult PickRow(Session& session, int row);

// With the list open: picks the line that starts with the shown text.
::testing::AssertionResult PickShown(Session& session, const std::string& shown, int lines);

// Types the mask item's key and picks the file of exactly that name from the list that opens.
::testing::AssertionResult PickFile(Session& session, const std::string& maskKey, const std::string& name);

// Whether a process is stopped now: the state letter after its name in /proc is 'T'.
bool Stopped(pid_t pid);

bool RawModeOn(const Session& session);

// The program ends by itself within the long wait, with this exit code.
void ExpectExitCode(Session& session, int code);

// The program ends by the signal within the long wait.
void ExpectEndBySignal(Session& session, int signal);

// Every ending leaves exit code 0 and the terminal's settings as they were.
void ExpectCleanExit(Session& session);

void ExitFromMainScreen(Session& session);

// The terminal as it was before Kestro started: its settings, mouse reporting off, the cursor
// shown, and no colour set after the last SGR reset, so that the shell's prompt is not painted
// in Kestro's colours.
void ExpectTerminalRestored(const Session& session);

// What the shell finds after an end: "" when the cursor waits at column 1 of the row and that
// row and every one below it are blank in the terminal's own colours; else what differs.
std::string ParkProblem(const Session& session, int row);

// Bytes as C escapes (a backslash too, so that two texts differ here where their bytes do).
std::string Printable(const std::string& bytes);

// "" when the bytes are what Kestro itself sends a terminal: valid UTF-8 without C0 or C1
// controls except CR, LF, the ESC of a CSI sequence of digits, ';' and '?' and Kestro's own
// resets of the character sets, the saved cursor, 8-bit controls and the kitty keyboard flags,
// and with bellAllowed
// the BEL that the teletype rings for a BEL written as text. Anything else means that a name or a
// configuration line reached the terminal as a command.
std::string OutputProblem(const std::string& output, bool bellAllowed = false);

// The cells of a screen area, for comparing before and after.
struct CellSnapshot {
  std::vector<CellInfo> cells;
  int columns = 0;
  int firstRow = 0;
  int lastRow = 0;
};

CellSnapshot Snapshot(const Session& session, int firstRow, int lastRow);

// "" when the session's cells in the snapshot's area still are as they were, else the first ones that
// changed.
std::string CompareSnapshot(const Session& session, const CellSnapshot& snapshot);

}  // namespace e2e
