// The highlight in the 16-colour mode, read as the common terminals' default palettes show it:
// the highlighted item of the menu bar, the highlighted line of the file list and the
// highlighted item of the compile offer read at 4.5:1 or better (WCAG contrast) in xterm's,
// PuTTY's, VTE's (Tango) and Windows Terminal's colours 0-15. The Linux console, whose palette
// is the PC's, keeps bright yellow on brown as SGR 93 on 43.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

// The default colours 0-15 (ANSI order) of each terminal, as 0xRRGGBB.
struct Palette {
  const char* name;
  unsigned colours[16];
};

const Palette kPalettes[] = {
    {"xterm",
     {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00,
      0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff}},
    {"PuTTY",
     {0x000000, 0xbb0000, 0x00bb00, 0xbbbb00, 0x0000bb, 0xbb00bb, 0x00bbbb, 0xbbbbbb, 0x555555, 0xff5555, 0x55ff55,
      0xffff55, 0x5555ff, 0xff55ff, 0x55ffff, 0xffffff}},
    {"VTE Tango",
     {0x000000, 0xcc0000, 0x4e9a06, 0xc4a000, 0x3465a4, 0x75507b, 0x06989a, 0xd3d7cf, 0x555753, 0xef2929, 0x8ae234,
      0xfce94f, 0x729fcf, 0xad7fa8, 0x34e2e2, 0xeeeeec}},
    {"Windows Terminal",
     {0x0c0c0c, 0xc50f1f, 0x13a10e, 0xc19c00, 0x0037da, 0x881798, 0x3a96dd, 0xcccccc, 0x767676, 0xe74856, 0x16c60c,
      0xf9f1a5, 0x3b78ff, 0xb4009e, 0x61d6d6, 0xf2f2f2}},
};

constexpr double kLeastContrast = 4.5;

// WCAG's relative luminance of an sRGB colour.
double Luminance(unsigned rgb) {
  auto channel = [](unsigned value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

double Contrast(unsigned a, unsigned b) {
  double lighter = Luminance(a);
  double darker = Luminance(b);
  if (lighter < darker) std::swap(lighter, darker);
  return (lighter + 0.05) / (darker + 0.05);
}

// "" when the cell's colours are two of the 16 palette colours and read at the least contrast
// in every palette; else what falls short.
std::string ContrastProblems(const e2e::CellInfo& cell) {
  if (cell.fgIndex < 0 || cell.fgIndex > 15 || cell.bgIndex < 0 || cell.bgIndex > 15) {
    return "not two of the 16 colours: " + std::to_string(cell.fgIndex) + " on " + std::to_string(cell.bgIndex);
  }
  std::string problems;
  for (const Palette& palette : kPalettes) {
    const double ratio = Contrast(palette.colours[cell.fgIndex], palette.colours[cell.bgIndex]);
    if (ratio >= kLeastContrast) continue;
    char line[96];
    std::snprintf(line, sizeof line, "%s: ANSI %d on %d reads at %.2f:1\n", palette.name, cell.fgIndex, cell.bgIndex,
                  ratio);
    problems += line;
  }
  return problems;
}

// The contrast itself: bright yellow on ANSI 3 is what cannot be read, on ANSI 1 what can.
TEST(HighlightContrast, ThePalettesTellYellowOnAnsiThreeFromYellowOnRed) {
  for (const Palette& palette : kPalettes) {
    SCOPED_TRACE(palette.name);
    EXPECT_LT(Contrast(palette.colours[11], palette.colours[3]), 2.5);
    EXPECT_GE(Contrast(palette.colours[11], palette.colours[1]), 4.7);
  }
  EXPECT_NEAR(Contrast(0xffffff, 0x000000), 21.0, 1e-9);
}

struct Terminal {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
};

void PrintTo(const Terminal& t, std::ostream* out) { *out << t.name; }

// Terminals that end in 16 colours: an xterm entry that answers none of the colour questions
// (PuTTY's default), the README's override, rxvt's and PuTTY's own entries.
const Terminal kSixteenColourTerminals[] = {
    {"XtermWithoutAnswers", {{"TERM", "xterm"}}},
    {"Override16", {{"KESTRO_COLORS", "16"}}},
    {"Rxvt", {{"TERM", "rxvt"}}},
    {"Putty", {{"TERM", "putty"}}},
};

// A package with the three tools and a compiler, started on a terminal that does not answer the
// colour questions.
struct CompileKestro {
  e2e::Package package;
  e2e::Session session;

  void Start(const std::vector<std::pair<std::string, std::string>>& env) {
    package.AddStandardTools();
    package.dir.Write("menu.slt", "script\r\n");
    package.AddTool("CS.EXE", "");
    e2e::RunOptions options = package.Options();
    for (const auto& variable : env) options.env.push_back(variable);
    options.answersStatusQuestions = false;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    ASSERT_TRUE(session.WaitForQuiet(200, e2e::kLongWaitMs));
  }
};

class SixteenColours : public testing::TestWithParam<Terminal> {};

TEST_P(SixteenColours, TheHighlightReadsInEveryCommonPalette) {
  CompileKestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(GetParam().env));
  e2e::Session& session = kestro.session;
  SCOPED_TRACE("the mask menu's first item");
  EXPECT_EQ(ContrastProblems(session.Cell(e2e::kFirstItemColumn, e2e::kBarRow)), "");

  ASSERT_TRUE(e2e::OpenList(session, "4"));
  ASSERT_TRUE(session.WaitForQuiet(100, e2e::kLongWaitMs));
  {
    SCOPED_TRACE("the file list's first line");
    EXPECT_EQ(ContrastProblems(session.Cell(e2e::kListColumn, e2e::kListFirstRow)), "");
  }
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(100, e2e::kLongWaitMs));
  {
    SCOPED_TRACE("the compile offer's first item");
    EXPECT_EQ(ContrastProblems(session.Cell(10, 7)), "");
  }
  session.SendText("n");
  ASSERT_NO_FATAL_FAILURE(e2e::ExitFromMainScreen(session));
}

INSTANTIATE_TEST_SUITE_P(Terminals, SixteenColours, testing::ValuesIn(kSixteenColourTerminals),
                         [](const auto& info) { return std::string(info.param.name); });

// On the Linux console the PC's own palette makes ANSI 3 brown: the highlight stays bright
// yellow on it, SGR 93 on 43, in the menu and the list alike.
TEST(LinuxConsole, TheHighlightStaysYellowOnBrown) {
  CompileKestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start({{"TERM", "linux"}}));
  e2e::Session& session = kestro.session;
  const e2e::CellInfo item = session.Cell(e2e::kFirstItemColumn, e2e::kBarRow);
  EXPECT_EQ(item.fgIndex, 11);
  EXPECT_EQ(item.bgIndex, 3);
  ASSERT_TRUE(e2e::OpenList(session, "4"));
  ASSERT_TRUE(session.WaitForQuiet(100, e2e::kLongWaitMs));
  const e2e::CellInfo line = session.Cell(e2e::kListColumn, e2e::kListFirstRow);
  EXPECT_EQ(line.fgIndex, 11);
  EXPECT_EQ(line.bgIndex, 3);
  const std::string& output = session.Output();
  EXPECT_TRUE(output.find(";93;43m") != std::string::npos || output.find("[93;43m") != std::string::npos)
      << e2e::Printable(output.substr(0, 400));
  session.SendKey(e2e::Key::Esc);
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains(e2e::kEmptyPick); }, e2e::kLongWaitMs));
}

}  // namespace
