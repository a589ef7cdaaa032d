// Where an end leaves the cursor, as the renderer tells host at every flush: below the last row
// that shows a glyph or a blank in colours other than those the screen was cleared to.

#include <gtest/gtest.h>

#include <string>

#include "console/render.h"
#include "console/screen.h"
#include "fresh_console.h"
#include "host/terminal.h"

namespace {

std::string written;

bool Capture(const char* bytes, std::size_t count) {
  written.append(bytes, count);
  return true;
}

// The park the end sends after what the screen drew.
std::string ParkAfter(void (*draw)()) {
  unit_console::ResetConsole(80, 25, false);
  host::SetOutputSink(Capture);
  draw();
  console::Flush();
  written.clear();
  host::RestoreTerminal();
  host::SetOutputSink(nullptr);
  const std::size_t park = written.rfind("\x1b[?25h");
  return park == std::string::npos ? written : written.substr(park + 6);
}

struct ParkCase {
  const char* name;
  void (*draw)();
  const char* park;
};

const ParkCase kParkCases[] = {
    // The closing screen: only its notice's row holds text; the blue below is the screen's.
    {"TextOnRowOne",
     [] {
       console::ClearScreen(15, 1);
       console::MoveCursor(8, 1);
       console::WriteText("notice");
     },
     "\x1b[2H\x1b[J"},
    // A blank in another background counts: a menu bar's padding, a shadow.
    {"BlankInAnotherBackground",
     [] {
       console::ClearScreen(15, 1);
       console::MoveCursor(3, 3);
       console::WriteText("text");
       console::PutCell(40, 9, ' ', console::kShadowAttribute);
     },
     "\x1b[10H\x1b[J"},
    // A blank whose foreground alone differs shows nothing.
    {"BlankInAnotherForegroundOnly",
     [] {
       console::ClearScreen(10, 0);
       console::MoveCursor(5, 4);
       console::WriteText("help");
       console::PutCell(1, 12, ' ', console::MakeAttribute(14, 0));
     },
     "\x1b[5H\x1b[J"},
    // The plain clear of the ANSI editor's and viewer's launch is the screen's colours too.
    {"PlainClear",
     [] {
       console::ClearScreen(15, 1);
       console::ClearScreenPlain();
       console::MoveCursor(1, 6);
       console::WriteText("x");
     },
     "\x1b[7H\x1b[J"},
    // Text on the last row: a fresh line is scrolled in below it.
    {"TextOnTheLastRow",
     [] {
       console::ClearScreen(15, 1);
       console::PutCell(80, 25, 'x', console::MakeAttribute(15, 1));
     },
     "\x1b[25H\r\n\x1b[J"},
    // Nothing but the screen's colours: the whole screen is the shell's.
    {"NothingDrawn", [] { console::ClearScreen(15, 1); }, "\x1b[1H\x1b[J"},
};

void PrintTo(const ParkCase& c, std::ostream* out) { *out << c.name; }

class EndPark : public testing::TestWithParam<ParkCase> {};

TEST_P(EndPark, BelowTheLastRowThatShowsSomething) {
  EXPECT_EQ(ParkAfter(GetParam().draw), GetParam().park);
}

INSTANTIATE_TEST_SUITE_P(Renderer, EndPark, testing::ValuesIn(kParkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// While a child has the terminal what it shows is not known: an end parks below the last row.
TEST(EndParkAroundAChild, BelowTheLastRowWhileTheChildRuns) {
  unit_console::ResetConsole(80, 25, false);
  host::SetOutputSink(Capture);
  console::ClearScreen(15, 1);
  console::PrepareTerminalForChild();
  written.clear();
  host::RestoreTerminal();
  host::SetOutputSink(nullptr);
  const std::string park = "\x1b[25H\r\n\x1b[J";
  ASSERT_GE(written.size(), park.size());
  EXPECT_EQ(written.substr(written.size() - park.size()), park);
}

}  // namespace
