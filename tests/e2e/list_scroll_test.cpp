// The file list scrolled step by step on a terminal with a scroll region: after 20 steps down
// and 20 up the screen is, cell for cell, the one a terminal without a scroll region shows
// after the same keys (where every step is drawn again), in 16 colours, 256 colours and
// monochrome.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

// Names of lengths from 1 to 30 characters, no two alike in their first letters.
std::vector<std::string> RandomLengthNames() {
  std::vector<std::string> names;
  unsigned seed = 12345;
  for (int i = 0; i < 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int length = 1 + static_cast<int>((seed >> 16) % 30);
    std::string name(1, static_cast<char>('a' + i % 26));
    name += static_cast<char>('a' + i / 26);
    for (int k = 2; k < length; ++k) name += static_cast<char>('a' + (seed >> (k % 13)) % 26);
    names.push_back(name + ".txt");
  }
  return names;
}

// The entries of the terminals without a scroll region, compiled into <package>/terminfo.
bool CompileEntriesWithoutScrollRegion(e2e::Package& package) {
  const std::string source = package.dir.Write(
      "noscroll.src",
      "kestro-16-noscroll|xterm without a scroll region,\n\tcsr@, use=xterm,\n"
      "kestro-256-noscroll|xterm-256color without a scroll region,\n\tcsr@, use=xterm-256color,\n");
  const std::string directory = package.dir.Mkdir("terminfo");
  return std::system(("tic -x -o '" + directory + "' '" + source + "' >/dev/null 2>&1").c_str()) == 0;
}

struct ModeCase {
  const char* name;
  const char* term;           // with a scroll region
  const char* termWithout;    // the same terminal without one
  bool monochrome;
  // KESTRO_COLORS for both: an xterm entry would let the test terminal's answer to the colour
  // questions turn the first session to direct colour.
  const char* colours = nullptr;
};

const ModeCase kModes[] = {
    {"Colours16", "xterm", "kestro-16-noscroll", false, "16"},
    {"Colours256", "xterm-256color", "kestro-256-noscroll", false},
    {"Monochrome", "xterm-256color", "kestro-256-noscroll", true},
};

// "" when the two screens show the same in every cell; else the first cells that differ.
std::string ScreenDifference(const e2e::Session& a, const e2e::Session& b) {
  std::ostringstream out;
  int differences = 0;
  for (int row = 1; row <= a.Rows() && differences < 5; ++row) {
    for (int column = 1; column <= a.Columns() && differences < 5; ++column) {
      const e2e::CellInfo x = a.Cell(column, row);
      const e2e::CellInfo y = b.Cell(column, row);
      if (e2e::CellChar(x) == e2e::CellChar(y) && x.fg == y.fg && x.bg == y.bg &&
          x.bold == y.bold && x.underline == y.underline && x.reverse == y.reverse &&
          x.blink == y.blink && x.fgDefault == y.fgDefault && x.bgDefault == y.bgDefault) {
        continue;
      }
      ++differences;
      out << "cell " << column << "," << row << ": U+" << std::hex
          << static_cast<unsigned>(e2e::CellChar(x)) << " against U+"
          << static_cast<unsigned>(e2e::CellChar(y)) << std::dec << ", fg " << x.fg << "/" << y.fg
          << " bg " << x.bg << "/" << y.bg << " bold " << x.bold << "/" << y.bold << " reverse "
          << x.reverse << "/" << y.reverse << "\n";
    }
  }
  return out.str();
}

bool SetsScrollRegion(const std::string& output) {
  static const std::regex region("\x1b\\[[0-9]+;[0-9]+r");
  return std::regex_search(output, region);
}

class ListScroll : public testing::TestWithParam<ModeCase> {};

TEST_P(ListScroll, TwentyStepsDownAndUpShowWhatARedrawShows) {
  const ModeCase& mode = GetParam();
  const std::vector<std::string> names = RandomLengthNames();
  e2e::KestroSession scrolled("echo\r\necho\r\necho\r\n", names);
  e2e::KestroSession redrawn("echo\r\necho\r\necho\r\n", names);
  if (!CompileEntriesWithoutScrollRegion(redrawn)) GTEST_SKIP() << "no tic to compile a terminfo entry";
  e2e::RunOptions options = scrolled.Options();
  options.env.emplace_back("TERM", mode.term);
  e2e::RunOptions optionsWithout = redrawn.Options();
  optionsWithout.env.emplace_back("TERM", mode.termWithout);
  optionsWithout.env.emplace_back("TERMINFO", redrawn.dir.PathOf("terminfo"));
  if (mode.colours != nullptr) {
    options.env.emplace_back("KESTRO_COLORS", mode.colours);
    optionsWithout.env.emplace_back("KESTRO_COLORS", mode.colours);
  }
  if (mode.monochrome) {
    options.env.emplace_back("NO_COLOR", "1");
    optionsWithout.env.emplace_back("NO_COLOR", "1");
  }
  e2e::Session* sessions[] = {&scrolled.session, &redrawn.session};
  const e2e::RunOptions* startOptions[] = {&options, &optionsWithout};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(sessions[i]->Start(*startOptions[i])) << sessions[i]->LastError();
    // At the menu, in monochrome too (where no colour marks its highlight).
    ASSERT_TRUE(sessions[i]->WaitFor(
        [&] { return sessions[i]->TextAt(e2e::kExitColumn, e2e::kBarRow, 6) == "X-eXit" && sessions[i]->MouseMode() != 0; },
        e2e::kLongWaitMs))
        << sessions[i]->ScreenText();
    int lines = 0;
    ASSERT_TRUE(e2e::OpenList(*sessions[i], "8", &lines));
    ASSERT_EQ(lines, 8);
    ASSERT_TRUE(sessions[i]->WaitForQuiet(100, e2e::kLongWaitMs));
  }
  for (e2e::Key key : {e2e::Key::Down, e2e::Key::Up}) {
    SCOPED_TRACE(key == e2e::Key::Down ? "down" : "up");
    for (int step = 0; step < 20; ++step) {
      for (e2e::Session* session : sessions) {
        session->SendKey(key);
        ASSERT_TRUE(session->WaitForInputHandled(30, e2e::kLongWaitMs));
      }
    }
    EXPECT_EQ(ScreenDifference(scrolled.session, redrawn.session), "")
        << scrolled.session.ScreenText() << "\n----\n" << redrawn.session.ScreenText();
  }
  EXPECT_TRUE(SetsScrollRegion(scrolled.session.Output()));
  EXPECT_FALSE(SetsScrollRegion(redrawn.session.Output()));
}

INSTANTIATE_TEST_SUITE_P(Modes, ListScroll, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
