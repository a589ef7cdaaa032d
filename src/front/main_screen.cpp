// The main screen and the mask menu.

#include "front/main_screen.h"

#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/menu.h"
#include "console/menu_colors.h"
#include "console/screen.h"
#include "front/app_state.h"
#include "front/bar_item.h"
#include "front/file_name.h"
#include "front/launch.h"
#include "front/printed_line.h"
#include "front/program.h"

namespace front {
namespace {

struct MaskItem {
  const char* label;
  const char* mask;  // null for the exit item
  int visibleRows;
  bool guard;
};

// Items 1, 2, 4, 6 and 7 have no closing parenthesis: that is how the menu has always looked.
constexpr MaskItem kMaskItems[] = {
    {"1(*.DIR", "*.dir", 5, false},
    {"2(*.TXT", "*.txt", 5, false},
    {"3(*.)", "*.", 5, true},
    {"4(*.SLT", "*.slt", 5, false},
    {"5(Branovex.*)", "BRANOVEX.*", 5, true},
    {"6(*.MSG", "*.MSG", 5, false},
    {"7(*.DOC", "*.DOC", 5, false},
    {"8(*.*)", "*.*", 8, true},
    {"X-eXit", nullptr, 0, false},
};

constexpr int kMaskItemCount = sizeof kMaskItems / sizeof kMaskItems[0];

constexpr const char* kForbiddenParts[] = {".COM", ".EXE", ".ZIP", ".SLC"};

// Where PickWithMask puts the file list: its frame starts one column and one row further.
constexpr int kListRow = 10;
constexpr int kListColumn = 10;
// The line under the list, and what it says while the list shows.
constexpr int kPromptColumn = 10;
constexpr int kPromptRow = 23;
constexpr const char* kListPrompt = "Press ESC for No File";

// In the file list's place when the mask's directory cannot be read: a frame as the list's,
// the reason, and a wait for any key as when no file matched; a new main screen follows. The
// list's prompt below is blanked: here ESC is just one of the keys that go back.
void ShowUnreadableDirectory(int readError) {
  char blanks[32];  // the prompt's length in blanks, in the colours it was written in
  const std::size_t promptLength = std::strlen(kListPrompt);
  std::memset(blanks, ' ', promptLength);
  blanks[promptLength] = '\0';
  console::MoveCursor(kPromptColumn, kPromptRow);
  console::WriteText(blanks);
  char reason[160];
  std::snprintf(reason, sizeof reason, "Directory cannot be read: %s", std::strerror(readError));
  const char* prompt = "Press any key for Menu";
  const int frameColumn = kListColumn + 1;
  const int frameRow = kListRow + 1;
  int width = static_cast<int>(std::strlen(reason));
  const int promptWidth = static_cast<int>(std::strlen(prompt));
  if (width < promptWidth) width = promptWidth;
  // Like the list's lines, cut to what the screen holds right of the frame's left border.
  const int widest = console::ScreenColumns() - frameColumn - 1;
  if (width > widest) {
    width = widest;
    reason[width] = '\0';
  }
  console::DrawFrame(console::FrameStyle::single, kMainScreenMenuColors.listFrameFg,
                     kMainScreenMenuColors.listFrameBg, 4, width + 2, frameColumn, frameRow);
  console::SetColors(kMainScreenMenuColors.itemFg, kMainScreenMenuColors.itemBg);
  console::MoveCursor(frameColumn + 1, frameRow + 1);
  console::WriteName(reason);
  console::MoveCursor(frameColumn + 1, frameRow + 2);
  console::WriteName(prompt);
  console::FlushAndReadKey();
}

void ShowCommand(const text::FixedText& command, int column) {
  text::CopyText(workText, command);
  PrintLine(column, 2, workText);
}

}  // namespace

void MainScreen() {
  console::SetMenuColors(kMainScreenMenuColors);
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  console::SetColors(console::kBrightCyan, console::kRed);
  PrintLine(3, 1, "  Kestro helps EDIT Branovex files without running Telix\\Branovex  ");
  console::SetColors(console::kBrightBlue, console::kBlue);
  ShowCommand(appState.textEditorCommand, 2);
  ShowCommand(appState.ansiEditorCommand, 27);
  ShowCommand(appState.viewerCommand, 52);
  console::SetColors(console::kBrightWhite, console::kBlue);
  PrintLine(2, 4, "1) Pick search MASK below.     2) Use resulting menu & select a file to ");
  PrintLine(2, 5, "3) Edit, View, etc.    Check: Are editors, viewer listed above correct? ");
  console::DrawFrame(console::FrameStyle::single, console::kBrightCyan, console::kCyan, 3, 75, 2, 6);
  if (appState.selectionError == kFlagSet) {
    PrintLine(40, 9, "Com,Exe,Zip or SLC selection ERROR");
  }
  appState.selectionError = 0;
  console::FlushKeys();
  console::DelayTicks(3);
  MaskMenu();
}

void MaskMenu() {
  console::ClearMenuItems();
  for (const MaskItem& item : kMaskItems) AddBarItem(item.label);
  int choice = console::RunMenu(kMaskItemCount, 3, 7);
  if (choice >= 1 && choice < kMaskItemCount) {
    const MaskItem& item = kMaskItems[choice - 1];
    PickWithMask(item.mask, item.visibleRows, item.guard);
  } else if (choice == kMaskItemCount) {
    ClosingScreen();
  }
}

void PickWithMask(const char* mask, int visibleRows, bool guard) {
  console::MoveCursor(kPromptColumn, kPromptRow);
  console::WriteText(kListPrompt);
  const console::FilePick pick = console::PickFile(mask, visibleRows, kListRow, kListColumn);
  appState.selectedFile = pick.shown;
  appState.pickedName = pick.name;
  if (pick.readError != 0) {
    ShowUnreadableDirectory(pick.readError);
    return;
  }
  if (guard && !ExtensionGuard()) return;
  OpenSelectedFile();
}

bool ExtensionGuard() {
  UpperCaseName(appState.selectedFile);
  appState.selectionError = 0;
  for (const char* part : kForbiddenParts) {
    // The whole on-disk name counts, not the shown copy, which may be cut.
    if (PickedNameContains(part)) {
      appState.selectionError = kFlagSet;
      return false;
    }
  }
  return true;
}

}  // namespace front
