// Host's record of the terminal's modes: the bytes each switch gives, the order in which they
// are undone and put back around a child, and the restore at the end, seen through the output
// sink.

#include <gtest/gtest.h>

#include <string>

#include "host/terminal.h"
#include "host/terminal_reset.h"

namespace {

using host::TerminalMode;

std::string written;

bool Capture(const char* bytes, std::size_t count) {
  written.append(bytes, count);
  return true;
}

class TerminalModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetOutputSink(Capture);
    host::RestoreTerminal();  // no mode left on by an earlier test
    written.clear();
  }
  void TearDown() override {
    host::RestoreTerminal();
    host::SetOutputSink(nullptr);
    written.clear();
  }
};

TEST_F(TerminalModesTest, ASwitchGivesItsBytesOnceAndHostRemembersIt) {
  EXPECT_FALSE(host::ModeOn(TerminalMode::hiddenCursor));
  EXPECT_STREQ(host::SwitchMode(TerminalMode::hiddenCursor, true), "\x1b[?25l");
  EXPECT_TRUE(host::ModeOn(TerminalMode::hiddenCursor));
  EXPECT_STREQ(host::SwitchMode(TerminalMode::hiddenCursor, true), "");
  EXPECT_STREQ(host::SwitchMode(TerminalMode::hiddenCursor, false), "\x1b[?25h");
  EXPECT_FALSE(host::ModeOn(TerminalMode::hiddenCursor));
  EXPECT_STREQ(host::SwitchMode(TerminalMode::hiddenCursor, false), "");
  EXPECT_STREQ(host::SwitchMode(TerminalMode::mouseReporting, true), "\x1b[?1000h\x1b[?1006h");
  EXPECT_STREQ(host::SwitchMode(TerminalMode::mouseReporting, false), "\x1b[?1006l\x1b[?1000l");
  // The switches only give bytes; the caller sends them in order with the screen.
  EXPECT_EQ(written, "");
}

TEST_F(TerminalModesTest, TheModesAgainInTheOrderTheyWereSet) {
  EXPECT_STREQ(host::ModesAgain(), "");
  host::SwitchMode(TerminalMode::mouseReporting, true);
  host::SwitchMode(TerminalMode::hiddenCursor, true);
  EXPECT_STREQ(host::ModesAgain(), "\x1b[?1000h\x1b[?1006h\x1b[?25l");
  host::SwitchMode(TerminalMode::mouseReporting, false);
  EXPECT_STREQ(host::ModesAgain(), "\x1b[?25l");
}

TEST_F(TerminalModesTest, AroundAChildTheModesAreUndoneNewestFirstAndPutBackAfterTheReset) {
  host::ChooseResets("xterm-256color");
  host::SwitchMode(TerminalMode::mouseReporting, true);
  host::SwitchMode(TerminalMode::hiddenCursor, true);
  host::SuspendModes();
  // The child starts in the terminal's own colours.
  EXPECT_EQ(written, "\x1b[?25h\x1b[?1006l\x1b[?1000l\x1b[0m");
  written.clear();
  host::SuspendModes();
  EXPECT_EQ(written, "") << "undone once only";

  host::ResumeModes();
  // The reset of what the child may have left comes first; Kestro's own modes follow it.
  const std::string again = "\x1b[?1000h\x1b[?1006h\x1b[?25l";
  ASSERT_GT(written.size(), again.size());
  EXPECT_EQ(written.substr(written.size() - again.size()), again);
  const std::string reset = written.substr(0, written.size() - again.size());
  for (const char* piece :
       {"\x1b F", "\x1b[?1049l", "\x1b[?1047l", "\x1b[r", "\x1b[?6l", "\x1b[4l", "\x1b[?7h", "\x1b(B\x1b)B\x0f", "\x1b[?2004l",
        "\x1b[?1004l", "\x1b[?9l", "\x1b[?1000l", "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1005l",
        "\x1b[?1006l", "\x1b[?1015l", "\x1b[0m", "\x1b[?25h"}) {
    EXPECT_NE(reset.find(piece), std::string::npos) << "no " << piece + 1 << " in the reset";
  }
  EXPECT_EQ(reset.find("\x1b" "7"), std::string::npos) << "the cursor is not kept after a child";
  EXPECT_EQ(reset.find("\x1b F"), 0u) << "7-bit controls first, so that no reply comes in C1 form";
  EXPECT_TRUE(host::ModeOn(TerminalMode::hiddenCursor));
  EXPECT_TRUE(host::ModeOn(TerminalMode::mouseReporting));
  host::ChooseResets(nullptr);
}

TEST_F(TerminalModesTest, TheEndUndoesTheModesAndKeepsTheCursorAcrossTheReset) {
  host::SwitchMode(TerminalMode::mouseReporting, true);
  host::SwitchMode(TerminalMode::hiddenCursor, true);
  host::RestoreTerminal();
  EXPECT_EQ(written.rfind("\x1b[?25h\x1b[?1006l\x1b[?1000l", 0), 0u) << "the modes are not undone first";
  const std::size_t save = written.find("\x1b" "7");
  // Leaving the alternate screen by 1049 puts the cursor back where DECSC saved it.
  const std::size_t normalScreen = written.find("\x1b[?1049l");
  const std::size_t region = written.find("\x1b[r");
  const std::size_t origin = written.find("\x1b[?6l");
  const std::size_t back = written.find("\x1b" "8");
  ASSERT_NE(save, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(save, normalScreen);
  EXPECT_LT(normalScreen, back);
  EXPECT_LT(save, region);
  EXPECT_LT(region, back);
  EXPECT_LT(origin, back);
  EXPECT_EQ(written.substr(written.size() - 10), "\x1b[0m\x1b[?25h");
  EXPECT_FALSE(host::ModeOn(TerminalMode::hiddenCursor));
  EXPECT_FALSE(host::ModeOn(TerminalMode::mouseReporting));
  EXPECT_STREQ(host::ModesAgain(), "");
}

int refusedCalls = 0;

bool RefuseAndCount(const char*, std::size_t) {
  ++refusedCalls;
  return false;
}

TEST_F(TerminalModesTest, NothingMoreIsWrittenToATerminalThatRefusedOutput) {
  refusedCalls = 0;
  host::SetOutputSink(RefuseAndCount);
  host::SwitchMode(TerminalMode::hiddenCursor, true);
  EXPECT_FALSE(host::WriteToTerminal("x", 1));
  ASSERT_TRUE(host::TerminalLost());
  host::RestoreTerminal();
  EXPECT_EQ(refusedCalls, 1);
  EXPECT_FALSE(host::ModeOn(TerminalMode::hiddenCursor));
}

// Once a frame went out, every end parks the cursor below the last drawn row and erases from
// there down, after the reset of the colours, so that the erase takes the terminal's own.
struct ParkCase {
  int lastDrawnRow;
  int rows;
  const char* park;
};

TEST_F(TerminalModesTest, TheEndParksTheCursorBelowTheLastDrawnRowAndErasesTheRest) {
  const ParkCase cases[] = {
      {1, 25, "\x1b[2H\x1b[J"},         // the closing screen's notice
      {24, 25, "\x1b[25H\x1b[J"},       // the full setup help
      {0, 25, "\x1b[1H\x1b[J"},         // nothing but the screen's colours
      {25, 25, "\x1b[25H\r\n\x1b[J"},  // below the last row a line is scrolled in
      {30, 24, "\x1b[24H\r\n\x1b[J"},
  };
  for (const ParkCase& c : cases) {
    written.clear();
    host::SetParkRow(c.lastDrawnRow, c.rows);
    host::RestoreTerminal();
    const std::string park = c.park;
    ASSERT_GE(written.size(), park.size());
    EXPECT_EQ(written.substr(written.size() - park.size()), park) << c.lastDrawnRow;
    const std::size_t colours = written.rfind("\x1b[0m");
    ASSERT_NE(colours, std::string::npos);
    EXPECT_LT(colours, written.size() - park.size()) << "the colours are not reset before the erase";
    EXPECT_EQ(written.find("\x1b" "8"), std::string::npos) << "the cursor is parked, not kept";
  }
}

TEST(StopReset, TheStopParksTheCursorTooAfterItsOwnModesAreUndone) {
  char bytes[host::kResetCapacity];
  host::SetParkRow(9, 25);
  const std::string reset(bytes, host::ComposeStopReset(bytes, sizeof bytes));
  EXPECT_EQ(reset, "\x1b[0m\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[10H\x1b[J");
}

// 8-bit controls off and the pop of the kitty keyboard flags go where the terminal skips a
// sequence it does not know; the Linux console would print their last letter.
TEST(ResetsByTerminal, SevenBitControlsAndKittyPopOnlyWhereUnknownSequencesAreSkipped) {
  const struct {
    const char* term;
    bool popped;
  } cases[] = {
      {"xterm-256color", true}, {"xterm", true},  {"tmux-256color", true}, {"screen", true},
      {"rxvt-unicode", true},   {"kitty", true},  {"foot", true},          {"linux", false},
      {"vt100", false},         {"dumb", false},  {nullptr, false},
  };
  for (const auto& c : cases) {
    host::ChooseResets(c.term);
    char bytes[host::kResetCapacity];
    const std::string reset(bytes, host::ComposeChildReset(bytes, sizeof bytes));
    const char* name = c.term ? c.term : "no TERM";
    EXPECT_EQ(reset.rfind("\x1b F", 0) == 0, c.popped) << name;
    // Only for terminals that skip what they do not know: modifyOtherKeys, the margins,
    // synchronized output, the default colours and the kitty keyboard entries.
    for (const char* skipped : {"\x1b[>4m", "\x1b[?69l", "\x1b[?2026l", "\x1b]110\x1b\\", "\x1b]111\x1b\\", "\x1b[<99u"}) {
      EXPECT_EQ(reset.find(skipped) != std::string::npos, c.popped) << name << " " << skipped + 1;
    }
    // For every terminal: the modes of the VT100 and the DEC modes.
    for (const char* always : {"\x1b[?1049l", "\x1b>", "\x1b[?1l", "\x1b[?5l", "\x1b[20l"}) {
      EXPECT_NE(reset.find(always), std::string::npos) << name << " " << always + 1;
    }
  }
  host::ChooseResets(nullptr);
}

}  // namespace
