// Action choice and tool launch: the picked file's name decides which menus are offered, one
// tool runs on it, an edited script may be compiled, and row 25 waits for a key.

#include "front/launch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/child_cursor.h"
#include "console/keyboard.h"
#include "console/menu.h"
#include "console/screen.h"
#include "front/app_state.h"
#include "front/bar_item.h"
#include "front/file_name.h"
#include "front/printed_line.h"
#include "front/program.h"
#include "front/run_command.h"
#include "front/text_file.h"

namespace front {
namespace {

constexpr const char* kCompilerCommand = "CS.EXE ";
constexpr int kCompileMenuRow = 7;
constexpr int kCompilerOutputRow = kCompileMenuRow + 1;
// How long the terminal has to say where the compiler left the cursor; without an answer the
// rows below count as the compiler's.
constexpr int kCursorAnswerMs = 300;

// The two choice menus differ in their second item, its action, and the quit item's case.
PassEnd ChoiceMenu(const char* secondItem, std::int16_t secondAction, const char* quitItem) {
  console::DrawFrame(console::FrameStyle::single, console::kBrightCyan, console::kCyan, 3, 45, 28, 11);
  console::ClearMenuItems();
  AddBarItem("Text Editor");
  AddBarItem(secondItem);
  AddBarItem(quitItem);
  switch (console::RunMenu(3, 30, 12)) {
    case 1:
      appState.action = kEditText;
      break;
    case 2:
      appState.action = secondAction;
      break;
    case 3:
      return PassEnd::newMainScreen;
    default:
      break;  // ESC keeps the action chosen so far
  }
  return PassEnd::goOn;
}

const char* PickedName() { return appState.pickedName.chars; }

// The shell's exit statuses for a command it could not run: found but not executable (126),
// not found (127); and the statuses above 128 by which it reports a command a signal ended.
constexpr int kCannotExecute = 126;
constexpr int kNotFound = 127;
constexpr int kSignalStatusBase = 128;
constexpr int kLastStandardSignal = 31;
constexpr int kPromptRow = 25;

// The signal that ended the tool, or 0: the shell itself, or the shell's report of the tool.
int EndingSignal(const host::ChildStatus& status) {
  if (status.outcome == host::ChildOutcome::killedBySignal) return status.signalNumber;
  if (status.outcome != host::ChildOutcome::exited) return 0;
  int signalNumber = status.exitCode - kSignalStatusBase;
  return signalNumber >= 1 && signalNumber <= kLastStandardSignal ? signalNumber : 0;
}

// Whether the tool never ran: the shell could not be started, or it found no such command
// (127) or could not execute the one it found (126).
bool ToolNotRun(const host::ChildStatus& status) {
  return status.outcome == host::ChildOutcome::notStarted ||
         (status.outcome == host::ChildOutcome::exited &&
          (status.exitCode == kCannotExecute || status.exitCode == kNotFound));
}

// A line that stands just above the row-25 prompt (a shell's own message on row 1 would be
// scrolled away), `above` rows higher; it never wraps. Row 25 is the last row on a screen of 25
// rows, and the prompt's CR LF scrolls it up one; on a taller screen nothing scrolls, and row
// 24 stands above the prompt.
void LineAbovePrompt(text::FixedText line, int above, bool asName) {
  const int room = console::ScreenColumns() - 1;
  if (room >= 0 && text::Length(line) > static_cast<std::size_t>(room)) line.chars[room] = '\0';
  console::MoveCursor(1, (console::ScreenRows() > kPromptRow ? kPromptRow - 1 : kPromptRow) - above);
  console::ResetTextColors();
  if (asName) {
    console::WriteName(line.chars);
  } else {
    console::WriteText(line);
  }
  console::ResetTextColors();
}

// A DOS tool's note may hold the picked file's name: it is written as it is, no tags read.
void NoteAbovePrompt(const std::string& note, int above) {
  text::FixedText line;
  const std::size_t length = std::min(note.size(), sizeof line.chars - 1);
  std::memcpy(line.chars, note.data(), length);
  line.chars[length] = '\0';
  LineAbovePrompt(line, above, true);
}

// A tool that could not be run or that a signal ended leaves one line above the prompt; the
// command is shown as on the main screen. A DOS tool's note stands there instead, or above it.
void ReportToolEnd(const host::ChildStatus& status, const text::FixedText& command, const DosToolNote& note) {
  if (!note.line.empty() && !note.withReport) {
    NoteAbovePrompt(note.line, 0);
    return;
  }
  text::FixedText line;
  const int signalNumber = EndingSignal(status);
  if (ToolNotRun(status)) {
    text::AssignText(line, "Could not run the tool: ");
  } else if (signalNumber != 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", signalNumber);
    text::AssignText(line, "The tool was ended by signal ");
    text::AppendText(number, line);
    const char* name = sigabbrev_np(signalNumber);
    if (name != nullptr) {
      text::AppendText(" (SIG", line);
      text::AppendText(name, line);
      text::AppendText(")", line);
    }
    text::AppendText(": ", line);
  } else {
    return;
  }
  text::FixedText shown;
  text::CopyText(shown, command);
  text::AppendText(shown, line);
  if (!note.line.empty()) NoteAbovePrompt(note.line, 1);
  LineAbovePrompt(line, 0, false);
}

// Runs one tool on the picked file; false when the tool could not be run at all.
bool RunTool(const text::FixedText& command) {
  text::CopyText(workText, command);
  DosToolNote note;
  host::ChildStatus status = RunCommand(workText, PickedName(), note);
  console::DetectScreen();
  ReportToolEnd(status, command, note);
  return !ToolNotRun(status);
}

}  // namespace

void OpenSelectedFile() {
  appState.action = kEditText;
  if (text::IsEmpty(appState.selectedFile)) {
    console::MoveCursor(10, 23);
    console::WritePlain("--- (pressed ESC or no file exists) ---Press any key for Menu---\r\n");
    console::FlushAndReadKey();
    return;
  }
  UpperCaseName(appState.selectedFile);
  if (PickedNameContains("G") && AnsiChoiceMenu() == PassEnd::newMainScreen) return;
  if (PickedNameContains("DOC") && ViewChoiceMenu() == PassEnd::newMainScreen) {
    return;
  }
  if (appState.action == kEditText && LaunchTextEditor() == PassEnd::newMainScreen) return;
  if (appState.action == kEditAnsi) LaunchAnsiEditor();
  if (appState.action == kView) LaunchViewer();
  // CR LF on the last row scrolls the tool's last screen up and leaves row 25 blank.
  console::MoveCursor(1, 25);
  console::WritePlain("\r\n");
  console::ResetTextColors();
  console::MoveCursor(1, 25);
  console::WriteText("-----Press any key (except ESC) to return to menu----");
  console::WaitKey();
  if (console::EscPressed()) ClosingScreen();
}

PassEnd AnsiChoiceMenu() { return ChoiceMenu("Ansi Editor", kEditAnsi, "Quit to Menu"); }

PassEnd ViewChoiceMenu() { return ChoiceMenu("View (no edit)", kView, "Quit to menu"); }

PassEnd LaunchTextEditor() {
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  // A file the editor never had is not offered for compiling: its line and the row-25 prompt
  // follow instead.
  if (!RunTool(appState.textEditorCommand)) return PassEnd::goOn;
  if (PickedNameContains("SLT") && FileExists("CS.EXE")) return CompileOffer();
  return PassEnd::goOn;
}

void LaunchAnsiEditor() {
  console::ClearScreenPlain();
  RunTool(appState.ansiEditorCommand);
}

void LaunchViewer() {
  console::ClearScreenPlain();
  RunTool(appState.viewerCommand);
}

PassEnd CompileOffer() {
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  console::MoveCursor(5, 5);
  console::WriteText("If finished editing ");
  console::WriteName(appState.selectedFile.chars);
  console::WriteText(" , do you wish to use");
  LineEnd();
  PrintLine(5, 6, "CS.COM to compile SLT file to an SLC file?");
  console::ClearMenuItems();
  AddBarItem("CS Compile--Yes");
  AddBarItem("No--return to Menu");
  switch (console::RunMenu(2, 10, kCompileMenuRow)) {
    case 1:
      // The compiler writes from the row below the menu, so that its first lines stand clear
      // of the question and the items.
      console::MoveCursor(1, kCompilerOutputRow);
      text::AssignText(workText, kCompilerCommand);
      // Where a compiler on the terminal stopped tells whether the rows below are still free,
      // so that ESC at the note ends without scrolling its lines away.
      console::AskChildCursor();
      RunProgram(workText, PickedName());
      console::TakeChildCursor(kCursorAnswerMs);
      console::DetectScreen();
      console::MoveCursor(5, 24);
      console::WriteText("Note any error messages, Press any key (except ESC) for Menu");
      console::WaitKey();
      if (console::EscPressed()) EndProgram(0);
      return PassEnd::newMainScreen;
    case 2:
      return PassEnd::newMainScreen;
    default:
      return PassEnd::goOn;
  }
}

}  // namespace front
