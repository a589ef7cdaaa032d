// Action choice and tool launch: the picked file's name decides which menus are offered, one
// tool runs on it, an edited script may be compiled, and row 25 waits for a key.

#include "front/launch.h"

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

void RunTool(const text::FixedText& command) {
  text::CopyText(workText, command);
  RunCommand(workText, PickedName());
  console::DetectScreen();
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
  if (NameContains(appState.selectedFile, "G") && AnsiChoiceMenu() == PassEnd::newMainScreen) return;
  if (NameContains(appState.selectedFile, "DOC") && ViewChoiceMenu() == PassEnd::newMainScreen) {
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
  RunTool(appState.textEditorCommand);
  if (NameContains(appState.selectedFile, "SLT") && FileExists("CS.EXE")) return CompileOffer();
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
  console::WriteVerbatim(appState.selectedFile.chars);
  console::WriteText(" , do you wish to use");
  LineEnd();
  PrintLine(5, 6, "CS.COM to compile SLT file to an SLC file?");
  console::ClearMenuItems();
  AddBarItem("CS Compile--Yes");
  AddBarItem("No--return to Menu");
  switch (console::RunMenu(2, 10, 7)) {
    case 1:
      text::AssignText(workText, kCompilerCommand);
      RunProgram(workText, PickedName());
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
