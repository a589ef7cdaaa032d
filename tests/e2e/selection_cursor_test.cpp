// The hidden cursor follows the selection: after every move in the mask menu, the file list, the
// choice menus and the compile offer it stands on the first cell of the highlighted item or name,
// where a screen reader or a braille display that follows the cursor finds it.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

constexpr int kSelectedBackground = 6;  // brown

// How a case reaches its picker.
enum class Picker { maskMenu, fileList, ansiChoice, viewChoice, compileOffer };

struct Step {
  std::string bytes;  // sent as they are; empty: the picker as it first shows
  int column;         // the highlighted item's or name's first cell afterwards
  int row;
};

struct CursorCase {
  const char* name;
  Picker picker;
  std::vector<Step> steps;
};

void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }

const std::string kRight = "\x1b[C";
const std::string kLeft = "\x1b[D";
const std::string kDown = "\x1b[B";
const std::string kUp = "\x1b[A";
const std::string kTab = "\t";
const std::string kShiftTab = "\x1b[Z";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kPageDown = "\x1b[6~";
const std::string kPageUp = "\x1b[5~";
// A notch of the wheel over the list, as xterm reports it.
const std::string kWheelDown = "\x1b[<65;14;13M";
const std::string kWheelUp = "\x1b[<64;14;13M";

// The list of "*.TXT" shows five lines from row 12, its names from column 12.
const CursorCase kCases[] = {
    {"MaskMenuRightAndLeft",
     Picker::maskMenu,
     {{"", 3, 7}, {kRight, 11, 7}, {kRight, 19, 7}, {kRight, 25, 7}, {kLeft, 19, 7}, {kTab, 25, 7},
      {kShiftTab, 19, 7}}},
    {"MaskMenuRoundTheEnds", Picker::maskMenu, {{"", 3, 7}, {kLeft, 70, 7}, {kLeft, 63, 7}, {kRight, 70, 7},
                                               {kRight, 3, 7}}},
    {"FileListDownInViewAndScrolling",
     Picker::fileList,
     {{"", 12, 12}, {kDown, 12, 13}, {kDown, 12, 14}, {kDown, 12, 15}, {kDown, 12, 16},
      {kDown, 12, 16},  // scrolls: the highlight stays on the last line
      {kUp, 12, 15}}},
    {"FileListPagingKeys",
     Picker::fileList,
     {{"", 12, 12}, {kPageDown, 12, 16}, {kPageDown, 12, 16}, {kHome, 12, 12}, {kEnd, 12, 16},
      {kPageUp, 12, 12}, {kUp, 12, 12}}},
    {"FileListWheel",
     Picker::fileList,
     {{"", 12, 12}, {kWheelDown, 12, 13}, {kWheelDown, 12, 14}, {kWheelUp, 12, 13}, {kWheelUp, 12, 12},
      {kEnd, 12, 16}, {kWheelUp, 12, 15}}},
    {"AnsiChoiceMenu",
     Picker::ansiChoice,
     {{"", 30, 12}, {kRight, 42, 12}, {kRight, 54, 12}, {kRight, 30, 12}, {kLeft, 54, 12}}},
    {"ViewChoiceMenu", Picker::viewChoice, {{"", 30, 12}, {kRight, 42, 12}, {kRight, 57, 12}, {kTab, 30, 12}}},
    {"CompileOffer", Picker::compileOffer, {{"", 10, 7}, {kRight, 26, 7}, {kLeft, 10, 7}, {kTab, 26, 7}}},
};

// "" when the cell holds the highlight and the hidden cursor.
std::string CheckSelection(const Session& session, int column, int row) {
  std::string problems;
  if (session.Cell(column, row).bg != kSelectedBackground) {
    problems += "no highlight at " + std::to_string(column) + "," + std::to_string(row) + "\n";
  }
  std::pair<int, int> cursor = session.Cursor();
  if (cursor != std::make_pair(column, row)) {
    problems += "cursor at " + std::to_string(cursor.first) + "," + std::to_string(cursor.second) + "\n";
  }
  if (session.CursorVisible()) problems += "cursor shown\n";
  return problems;
}

// Brings the session to the case's picker, its first draw complete.
void OpenPicker(Session& session, e2e::Package& package, Picker picker) {
  package.AddStandardTools();
  switch (picker) {
    case Picker::maskMenu:
      break;
    case Picker::fileList:
      for (const std::string& name : e2e::ThreeHundredTextNames()) package.dir.Write(name, "data\r\n");
      break;
    case Picker::ansiChoice:
      package.dir.Write("LOGON.TXT", "text\r\n");
      break;
    case Picker::viewChoice:
      package.dir.Write("README.DOC", "text\r\n");
      break;
    case Picker::compileOffer:
      package.dir.Write("menu.slt", "script\r\n");
      package.AddTool("CS.EXE", "");
      break;
  }
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  switch (picker) {
    case Picker::maskMenu:
      break;
    case Picker::fileList:
      ASSERT_TRUE(e2e::OpenList(session, "2"));
      break;
    case Picker::ansiChoice:
      ASSERT_TRUE(e2e::PickFile(session, "2", "LOGON.TXT"));
      ASSERT_TRUE(session.WaitForText(42, 12, "Ansi Editor", e2e::kLongWaitMs)) << session.ScreenText();
      break;
    case Picker::viewChoice:
      ASSERT_TRUE(e2e::PickFile(session, "7", "README.DOC"));
      ASSERT_TRUE(session.WaitForText(42, 12, "View (no edit)", e2e::kLongWaitMs)) << session.ScreenText();
      break;
    case Picker::compileOffer:
      ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
      ASSERT_TRUE(session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs)) << session.ScreenText();
      break;
  }
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
}

class SelectionCursor : public testing::TestWithParam<CursorCase> {};

// Each step is answered by output (even a scroll that leaves the highlight on its line redraws
// the names); once that output has settled, the cursor must stand on the selection.
TEST_P(SelectionCursor, StandsOnTheHighlightAfterEveryMove) {
  const CursorCase& c = GetParam();
  e2e::Package package;
  Session session;
  ASSERT_NO_FATAL_FAILURE(OpenPicker(session, package, c.picker));
  int number = 0;
  for (const Step& step : c.steps) {
    ++number;
    if (!step.bytes.empty()) {
      session.MarkOutput();
      session.SendBytes(step.bytes);
      ASSERT_TRUE(session.WaitFor([&] { return !session.OutputSinceMark().empty(); }, e2e::kLongWaitMs))
          << "no answer to step " << number;
      ASSERT_TRUE(session.WaitForInputHandled(200, e2e::kLongWaitMs));
    }
    EXPECT_EQ(CheckSelection(session, step.column, step.row), "") << "after step " << number << ":\n"
                                                                  << session.ScreenText();
  }
}

INSTANTIATE_TEST_SUITE_P(Pickers, SelectionCursor, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key that moves nothing sends nothing, and the cursor stays on the selection.
TEST(SelectionCursorStill, KeysThatMoveNothingLeaveItOnTheSelection) {
  e2e::Package package;
  Session session;
  ASSERT_NO_FATAL_FAILURE(OpenPicker(session, package, Picker::fileList));
  session.SendBytes(kUp + kHome + kPageUp);
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_EQ(CheckSelection(session, 12, 12), "");
}

}  // namespace
