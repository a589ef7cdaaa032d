// The colour modes: the 16 palette colours, the nearest of 256 colours, the exact VGA values in
// direct colour, and no colours at all, where the highlight shows in reverse video. Checked from
// the bytes Kestro sends and from the cells the terminal shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

constexpr int kYellow = 14, kBrown = 6, kBrightCyan = 11, kRed = 4;

enum class Mode { palette16, indexed256, direct, monochrome };

struct ModeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  Mode mode;
  std::size_t mostMoveBytes;  // a highlight move in the menu bar
  // Whether the terminal answers the status question: libvterm's answer says it shows direct
  // colour, so the 16-colour cases of an xterm entry use a terminal that says nothing.
  bool answers = true;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

const ModeCase kModes[] = {
    {"Palette16", {{"TERM", "xterm"}}, Mode::palette16, 64, false},
    {"Indexed256", {{"TERM", "xterm-256color"}}, Mode::indexed256, 128},
    {"DirectTruecolor", {{"COLORTERM", "truecolor"}}, Mode::direct, 128},
    {"Direct24bit", {{"TERM", "xterm"}, {"COLORTERM", "24bit"}}, Mode::direct, 128},
    {"NoColor", {{"NO_COLOR", "1"}}, Mode::monochrome, 64},
    {"Vt100", {{"TERM", "vt100"}}, Mode::monochrome, 64},
    // Inside tmux and GNU screen 256 colours, whatever TERM says; elsewhere TERM=screen and the
    // Linux console keep their entries' 8 (shown as 16), and are asked nothing.
    {"TmuxWithTermScreen", {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-1000/default,4242,0"}},
     Mode::indexed256, 128},
    {"GnuScreenWithTermScreen", {{"TERM", "screen"}, {"STY", "4242.pts-1.host"}}, Mode::indexed256,
     128},
    {"TermScreenAlone", {{"TERM", "screen"}}, Mode::palette16, 64},
    {"LinuxConsole", {{"TERM", "linux"}}, Mode::palette16, 64},
    // The user's override wins over the entry and the environment, never over monochrome.
    {"Override16", {{"KESTRO_COLORS", "16"}, {"COLORTERM", "truecolor"}}, Mode::palette16, 64},
    {"Override256", {{"TERM", "xterm"}, {"KESTRO_COLORS", "256"}}, Mode::indexed256, 128},
    {"OverrideDirect", {{"TERM", "screen"}, {"KESTRO_COLORS", "direct"}}, Mode::direct, 128},
    {"OverrideKeepsMonochrome", {{"NO_COLOR", "1"}, {"KESTRO_COLORS", "direct"}},
     Mode::monochrome, 64},
};

// Whether the case's terminal is the Linux console, whose colours 0-15 are the PC's.
bool PcPalette(const ModeCase& c) {
  for (const auto& variable : c.env) {
    if (variable.first == "TERM" && variable.second == "linux") return true;
  }
  return false;
}

// The DOS colour that the highlight's background shows as: brown, but in 16 colours red
// except on the Linux console.
int HighlightBackground(const ModeCase& c) {
  return c.mode == Mode::palette16 && !PcPalette(c) ? kRed : kBrown;
}

// The VGA values, by DOS colour, and the nearest of the 256 colours.
struct Rgb {
  int red, green, blue;
};
constexpr Rgb kVga[16] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170}, {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};
constexpr int kNearest256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// The parameter lists of every SGR sequence in the bytes.
std::vector<std::vector<int>> SgrSequences(const std::string& bytes) {
  std::vector<std::vector<int>> sequences;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::vector<int> parameters;
    int value = 0;
    bool any = false;
    for (std::size_t j = i + 2; j <= end; ++j) {
      if (j == end || bytes[j] == ';') {
        parameters.push_back(any ? value : 0);
        value = 0;
        any = false;
      } else {
        value = value * 10 + (bytes[j] - '0');
        any = true;
      }
    }
    sequences.push_back(parameters);
    i = end;
  }
  return sequences;
}

bool IsVga(int red, int green, int blue) {
  for (const Rgb& c : kVga) {
    if (c.red == red && c.green == green && c.blue == blue) return true;
  }
  return false;
}

bool IsNearest256(int index) {
  for (int n : kNearest256) {
    if (n == index) return true;
  }
  return false;
}

// Every colour parameter the bytes hold is of the mode's form, and no default colour is asked
// for; "" when so, else what is out of place.
std::string SgrProblems(const std::string& bytes, Mode mode) {
  std::string problems;
  for (const std::vector<int>& p : SgrSequences(bytes)) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      int n = p[i];
      if (n == 38 || n == 48) {
        if (i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size()) {
          if (mode != Mode::indexed256 || !IsNearest256(p[i + 2])) {
            problems += n == 38 ? "fg" : "bg";
            problems += " 5;" + std::to_string(p[i + 2]) + " ";
          }
          i += 2;
        } else if (i + 1 < p.size() && p[i + 1] == 2 && i + 4 < p.size()) {
          if (mode != Mode::direct || !IsVga(p[i + 2], p[i + 3], p[i + 4])) {
            problems += "rgb " + std::to_string(p[i + 2]) + "," + std::to_string(p[i + 3]) + "," +
                        std::to_string(p[i + 4]) + " ";
          }
          i += 4;
        } else {
          problems += "a broken 38/48 ";
        }
        continue;
      }
      bool palette = (n >= 30 && n <= 37) || (n >= 90 && n <= 97) || (n >= 40 && n <= 47) ||
                     (n >= 100 && n <= 107);
      if (palette && mode != Mode::palette16) problems += "palette " + std::to_string(n) + " ";
      if (n == 39 || n == 49) problems += "default colour " + std::to_string(n) + " ";
      bool attributes = n == 0 || n == 1 || n == 4 || n == 5 || n == 7 || n == 22 || n == 24 ||
                        n == 25 || n == 27;
      if (!palette && !attributes) problems += "unknown " + std::to_string(n) + " ";
    }
  }
  return problems;
}

struct Kestro {
  e2e::TempDir dir;
  e2e::Session session;

  void Start(const ModeCase& c) {
    dir.Write("vorlix.cnf", "Ted\r\nTed\r\nList\r\n");
    e2e::RunOptions options;
    options.workdir = dir.Path();
    options.env = c.env;
    options.answersStatusQuestions = c.answers;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    // Inside GNU screen the program runs without the mouse.
    bool mouse = true;
    for (const auto& variable : c.env) mouse = mouse && variable.first != "STY";
    ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(70, 7, 6) == "X-eXit" && (session.MouseMode() != 0) == mouse; },
                                e2e::kLongWaitMs))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
  }
};

class ColourMode : public testing::TestWithParam<ModeCase> {};

TEST_P(ColourMode, SendsEachColourInTheModesFormAndTheCellsShowIt) {
  const ModeCase& c = GetParam();
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(c));
  e2e::Session& session = kestro.session;
  EXPECT_EQ(SgrProblems(session.Output(), c.mode), "");
  // Only an xterm-like terminal with fewer than 256 colours is asked for its colours.
  const bool asked = c.name == std::string("Palette16");
  EXPECT_EQ(session.Output().find("\x1bP+q") != std::string::npos, asked);

  // The highlighted first item of the menu bar: yellow on brown, and the title bright cyan on
  // red (column 5 of row 1).
  e2e::CellInfo item = session.Cell(3, 7);
  e2e::CellInfo title = session.Cell(5, 1);
  switch (c.mode) {
    case Mode::palette16:
      EXPECT_EQ(item.fgIndex, 11);  // ANSI bright yellow
      // ANSI yellow is the PC's brown on the Linux console only; elsewhere brown goes as red.
      EXPECT_EQ(item.bgIndex, PcPalette(c) ? 3 : 1);
      EXPECT_EQ(title.fgIndex, 14);
      EXPECT_EQ(title.bgIndex, 1);
      break;
    case Mode::indexed256:
      EXPECT_EQ(item.fgIndex, 227);
      EXPECT_EQ(item.bgIndex, 130);
      EXPECT_EQ(title.fgIndex, 87);
      EXPECT_EQ(title.bgIndex, 124);
      break;
    case Mode::direct:
      EXPECT_TRUE(item.fgRgb && item.bgRgb && title.fgRgb && title.bgRgb);
      break;
    case Mode::monochrome:
      EXPECT_TRUE(item.fgDefault && item.bgDefault && title.fgDefault && title.bgDefault);
      EXPECT_TRUE(item.reverse);
      EXPECT_FALSE(session.Cell(11, 7).reverse);  // the second item
      EXPECT_TRUE(title.bold);
      break;
  }
  if (c.mode != Mode::monochrome) {
    EXPECT_EQ(item.fg, kYellow);
    EXPECT_EQ(item.bg, HighlightBackground(c));
    EXPECT_EQ(title.fg, kBrightCyan);
    EXPECT_EQ(title.bg, kRed);
    EXPECT_FALSE(item.reverse);
  }
}

TEST_P(ColourMode, AHighlightMoveShowsAndStaysSmall) {
  const ModeCase& c = GetParam();
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(c));
  e2e::Session& session = kestro.session;
  session.MarkOutput();
  session.SendKey(e2e::Key::Right);
  // The second item, "2(*.TXT" from column 11, takes the highlight.
  ASSERT_TRUE(session.WaitFor(
      [&] {
        e2e::CellInfo second = session.Cell(11, 7);
        return c.mode == Mode::monochrome ? second.reverse : second.bg == HighlightBackground(c);
      },
      e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  const std::string sent = session.OutputSinceMark();
  EXPECT_LE(sent.size(), c.mostMoveBytes);
  EXPECT_EQ(SgrProblems(sent, c.mode), "");
  e2e::CellInfo first = session.Cell(3, 7);
  if (c.mode == Mode::monochrome) {
    EXPECT_FALSE(first.reverse);
    EXPECT_TRUE(session.Cell(17, 7).reverse);  // the whole item, to its last character
  } else {
    EXPECT_NE(first.bg, HighlightBackground(c));
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, ColourMode, testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// In the list too, a monochrome highlight moves in reverse video.
TEST(MonochromeList, TheHighlightedLineIsReverseAndMoves) {
  e2e::TempDir dir;
  dir.Write("vorlix.cnf", "Ted\r\nTed\r\nList\r\n");
  dir.Write("A.TXT", "a\r\n");
  dir.Write("B.TXT", "b\r\n");
  e2e::RunOptions options;
  options.workdir = dir.Path();
  options.env = {{"NO_COLOR", "yes"}};
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitForText(70, 7, "X-eXit", e2e::kLongWaitMs)) << session.ScreenText();
  session.SendText("2");
  ASSERT_TRUE(session.WaitForText(12, 13, "B.TXT", e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_TRUE(session.Cell(12, 12).reverse);
  EXPECT_FALSE(session.Cell(12, 13).reverse);
  session.SendKey(e2e::Key::Down);
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(12, 13).reverse; }, e2e::kLongWaitMs)) << session.ScreenText();
  EXPECT_FALSE(session.Cell(12, 12).reverse);
}

}  // namespace

// The terminfo entry's RGB flag alone announces direct colour, without COLORTERM.
TEST(DirectColour, AnnouncedByTheTerminfoEntry) {
  e2e::TempDir dir;
  dir.Write("kestro-direct.src", "kestro-direct|xterm with direct colour,\n\tuse=xterm-256color, RGB,\n");
  const std::string compile = "TERMINFO='" + dir.PathOf("terminfo") + "' tic -x '" +
                              dir.PathOf("kestro-direct.src") + "' 2>/dev/null";
  if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "no tic to compile a terminfo entry";
  dir.Write("vorlix.cnf", "Ted\r\nTed\r\nList\r\n");
  e2e::RunOptions options;
  options.workdir = dir.Path();
  options.env = {{"TERM", "kestro-direct"}, {"TERMINFO", dir.PathOf("terminfo")}};
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitForText(70, 7, "X-eXit", e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(SgrProblems(session.Output(), Mode::direct), "");
  e2e::CellInfo item = session.Cell(3, 7);
  EXPECT_TRUE(item.fgRgb && item.bgRgb);
  EXPECT_EQ(item.fg, kYellow);
  EXPECT_EQ(item.bg, kBrown);
}
