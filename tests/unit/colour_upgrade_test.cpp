// A change of colour mode after the screen was drawn, as when the terminal answers the colour
// questions: the cells the terminal shows go out again in place, in the new mode, and nothing
// else; the questions go out at once, ahead of the cells, and leave the pen unknown.
#include <gtest/gtest.h>

#include <string>

#include "console/render.h"
#include "console/screen.h"
#include "fresh_console.h"
#include "host/terminal.h"

namespace {

std::string sent;

bool Capture(const char* bytes, std::size_t count) {
  sent.append(bytes, count);
  return true;
}

class ColourUpgrade : public testing::Test {
 protected:
  void SetUp() override {
    unit_console::ResetConsole(80, 25, false);
    host::SetOutputSink(Capture);
    console::SetColourMode(console::ColourMode::palette16);
    for (int column = 1; column <= 6; ++column) {
      console::PutCell(column, 1, 'Y', console::MakeAttribute(console::kYellow, console::kBrown));
    }
    console::Flush();
    sent.clear();
  }
  void TearDown() override { host::SetOutputSink(nullptr); }
};

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST_F(ColourUpgrade, ShownCellsGoOutAgainInPlaceInTheNewMode) {
  console::SetColourMode(console::ColourMode::direct);
  console::Flush();
  EXPECT_NE(sent.find("38;2;255;255;85;48;2;170;85;0m"), std::string::npos) << sent;
  EXPECT_EQ(Count(sent, "Y"), 6u) << sent;
  EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("93;41"), std::string::npos) << sent;
  // Once out, nothing is sent again.
  sent.clear();
  console::Flush();
  EXPECT_EQ(sent, "");
  // The same mode again changes nothing.
  console::SetColourMode(console::ColourMode::direct);
  console::Flush();
  EXPECT_EQ(sent, "");
}

// After a child drew on the terminal its cells are unknown: they are not painted over.
TEST_F(ColourUpgrade, CellsTheTerminalDoesNotShowStayUnpainted) {
  console::KeepChildScreen();
  console::SetColourMode(console::ColourMode::indexed256);
  console::Flush();
  EXPECT_EQ(Count(sent, "Y"), 0u) << sent;
  console::PutCell(3, 1, 'Z', console::MakeAttribute(console::kYellow, console::kBrown));
  console::Flush();
  EXPECT_NE(sent.find("38;5;227;48;5;130m"), std::string::npos) << sent;
  EXPECT_EQ(Count(sent, "Y"), 0u) << sent;
}

// The questions go out at once, in a write of their own ahead of the cells still to be sent;
// the pen counts as unknown after them.
TEST_F(ColourUpgrade, QuestionsGoOutAtOnceAndThePenIsSetAfresh) {
  console::PutCell(1, 2, 'A', console::MakeAttribute(console::kYellow, console::kBrown));
  console::RenderQuestions("<question>");
  EXPECT_EQ(sent, "<question>");
  console::PutCell(2, 2, 'B', console::MakeAttribute(console::kYellow, console::kBrown));
  console::Flush();
  const std::size_t a = sent.find('A');
  const std::size_t b = sent.find('B');
  ASSERT_NE(b, std::string::npos) << sent;
  EXPECT_LT(a, b);
  // The same colours as the cell written before the question, but the pen is unknown after it.
  EXPECT_NE(sent.find("\x1b[0;93;41mA"), std::string::npos) << sent;
}

}  // namespace
