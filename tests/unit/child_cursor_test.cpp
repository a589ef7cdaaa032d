// The cursor position report after a child program, as the console takes it from scripted
// input: never a key, and taken only while it is awaited.

#include <gtest/gtest.h>

#include "console/child_cursor.h"
#include "console/keyboard.h"
#include "fresh_console.h"
#include "host/terminal.h"
#include "scripted_input.h"

namespace {

using unit_input::milliseconds;

class ChildCursor : public testing::Test {
 protected:
  void SetUp() override { unit_console::ResetConsole(80, 25, false); }
  void TearDown() override {
    EXPECT_EQ(unit_input::script.ranOut, 0) << "the script ended before the reading did";
    unit_input::EndScript();
  }
  // The child ran: the terminal is asked where it left the cursor as it is taken back.
  static void RunChild() {
    console::AskChildCursor();
    host::SuspendModes();
    host::ResumeModes(true);
  }
};

TEST_F(ChildCursor, TheReportAfterTheChildGivesItsRow) {
  unit_input::StartScript({{milliseconds(20), "\x1b[7;1R"}});
  RunChild();
  EXPECT_EQ(console::TakeChildCursor(500), 7);
  // Once taken, the next wait asks nothing.
  EXPECT_EQ(console::TakeChildCursor(500), 0);
}

TEST_F(ChildCursor, NoReportGivesNoRowWhenTheTimeIsUp) {
  unit_input::StartScript({{milliseconds(900), "\x1b[7;1R" "a"}});
  RunChild();
  EXPECT_EQ(console::TakeChildCursor(300), 0);
  // The late report is no key either.
  EXPECT_EQ(console::WaitKey(), 'a');
}

// A report (or xterm's Shift-F3, CSI 1;2R, which looks like one) that comes while none is
// awaited is no key and no answer to a later question.
TEST_F(ChildCursor, AReportNotAwaitedIsDropped) {
  unit_input::StartScript({{milliseconds(0), "\x1b[1;2R" "a"}, {milliseconds(50), "b"}});
  EXPECT_EQ(console::WaitKey(), 'a');
  RunChild();
  EXPECT_EQ(console::TakeChildCursor(100), 0);
  EXPECT_EQ(console::WaitKey(), 'b');
}

}  // namespace
