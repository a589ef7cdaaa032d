// The event queue under scripted input: keys are never dropped, a flood of mouse reports never
// stalls them, waits end on the clock, and a lone ESC settles after its timeout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/input_source.h"
#include "console/keyboard.h"
#include "console/mouse.h"
#include "fresh_console.h"
#include "scripted_input.h"

namespace {

using unit_input::Arrival;
using unit_input::milliseconds;
using unit_input::Press;
using unit_input::Release;
using unit_input::Times;

class InputQueue : public testing::Test {
 protected:
  void SetUp() override {
    unit_console::ResetConsole(80, 25, false);
    console::mouse.detectionDone = true;
    console::mouse.present = true;
  }
  void TearDown() override {
    EXPECT_EQ(unit_input::script.ranOut, 0) << "the script ended before the reading did";
    unit_input::EndScript();
  }
  static milliseconds Elapsed() {
    return std::chrono::duration_cast<milliseconds>(unit_input::script.now - unit_input::script.start);
  }
};

TEST_F(InputQueue, KeysBehindAFloodOfMouseReportsAreAllRead) {
  unit_input::StartScript({{milliseconds(0), Times(Press(5, 5, 2) + Release(5, 5, 2), 300) + "xyz"}});
  EXPECT_EQ(console::WaitKey(), 'x');
  EXPECT_EQ(console::WaitKey(), 'y');
  EXPECT_EQ(console::WaitKey(), 'z');
}

TEST_F(InputQueue, MoreKeysThanTheQueueHoldsComeInOrder) {
  std::string keys;
  for (int i = 0; i < 300; ++i) keys += static_cast<char>('a' + i % 26);
  unit_input::StartScript({{milliseconds(0), keys}});
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(console::WaitKey(), 'a' + i % 26) << "key " << i;
  }
}

// A full queue drops the oldest mouse reports: the newest ones and the key after them stay.
TEST_F(InputQueue, AFullQueueDropsTheOldestMouseReports) {
  unit_console::ResetConsole(200, 25, false);  // every report on the screen
  std::string reports;
  for (int column = 1; column <= 200; ++column) reports += Press(column, 3, 2);
  unit_input::StartScript({{milliseconds(0), reports + "k"}});
  ASSERT_TRUE(console::WaitForEvent(-1));
  EXPECT_TRUE(console::KeyWaiting());
  std::vector<int> columns;
  host::InputEvent event;
  while (console::TakeMouseEvent(event)) columns.push_back(event.column);
  ASSERT_FALSE(columns.empty());
  EXPECT_LT(columns.size(), 200u);
  EXPECT_EQ(columns.back(), 200);
  for (std::size_t i = 1; i < columns.size(); ++i) EXPECT_EQ(columns[i], columns[i - 1] + 1);
  ASSERT_TRUE(console::NextEventIsKey());
  EXPECT_EQ(console::WaitKey(), 'k');
}

TEST_F(InputQueue, MouseReportsDoNotEndADelay) {
  std::vector<Arrival> arrivals;
  for (int at = 0; at < 1000; at += 5) arrivals.push_back({milliseconds(at), Press(5, 5, 2) + Release(5, 5, 2)});
  arrivals.push_back({milliseconds(1000), "q"});
  unit_input::StartScript(arrivals);
  console::DelayTicks(3);
  EXPECT_GE(Elapsed(), milliseconds(164));
  EXPECT_LE(Elapsed(), milliseconds(170));
  EXPECT_FALSE(console::KeyWaiting());
  EXPECT_EQ(console::WaitKey(), 'q');
}

TEST_F(InputQueue, AKeyEndsADelayEarly) {
  unit_input::StartScript({{milliseconds(20), "q"}});
  console::DelayTicks(18);
  EXPECT_EQ(Elapsed(), milliseconds(20));
  EXPECT_TRUE(console::KeyWaiting());
  EXPECT_EQ(console::WaitKey(), 'q');
}

TEST_F(InputQueue, ALoneEscSettlesAfterItsTimeout) {
  unit_input::StartScript({{milliseconds(0), "\x1b"}, {milliseconds(200), "\x1b"}, {milliseconds(210), "[A"}});
  EXPECT_EQ(console::WaitKey(), host::kKeyEsc);
  EXPECT_TRUE(console::EscPressed());
  EXPECT_EQ(Elapsed(), host::kLoneEscTimeout);
  // The rest of a sequence that comes within the timeout makes it a key of its own.
  EXPECT_EQ(console::WaitKey(), host::kKeyUp);
  EXPECT_FALSE(console::EscPressed());
}

TEST_F(InputQueue, ALeftPressIsEnterToAKeyReader) {
  unit_input::StartScript({{milliseconds(0), Press(7, 9) + Release(7, 9) + "a"}});
  EXPECT_EQ(console::WaitKey(), host::kKeyEnter);
  EXPECT_EQ(console::WaitKey(), 'a');
  int column = 0;
  int row = 0;
  EXPECT_FALSE(console::MouseLeftDown(column, row));
  EXPECT_EQ(column, 7);
  EXPECT_EQ(row, 9);
}

// Presses reported outside the 80x25 screen, in SGR and X10 form: no Enter to a key reader, no
// event to a picker, and the button does not count as held.
TEST_F(InputQueue, APressOutsideTheScreenIsNoClick) {
  const std::string outside = Press(301, 5) + Press(81, 1) + Press(1, 26) + Press(99999, 99999) +
                              "\x1b[M" "\xff\xff" "\xff" + Press(0, 0);
  unit_input::StartScript({{milliseconds(0), outside + "a"}, {milliseconds(100), outside}});
  EXPECT_EQ(console::WaitKey(), 'a');
  int column = 0;
  int row = 0;
  EXPECT_FALSE(console::MouseLeftDown(column, row));
  EXPECT_FALSE(console::WaitForEvent(500));
  // The last cells of the screen still count.
  unit_input::EndScript();
  unit_input::StartScript({{milliseconds(0), Press(80, 25) + Release(80, 25)}});
  EXPECT_EQ(console::WaitKey(), host::kKeyEnter);
}

TEST_F(InputQueue, FlushKeysDropsKeysAndMouseReportsTypedAhead) {
  unit_input::StartScript({{milliseconds(0), "abc" + Press(7, 9) + "d"}, {milliseconds(500), "e"}});
  console::FlushKeys();
  EXPECT_FALSE(console::KeyWaiting());
  EXPECT_EQ(console::WaitKey(), 'e');
}

}  // namespace
