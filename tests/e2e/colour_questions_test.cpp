// The terminal asked for its colours: an xterm entry names 8 colours, but the terminal may show
// 256 or direct colour and say so. Answers upgrade the screen in place, a terminal that says
// nothing keeps 16 colours without any wait, and no answer ever shows or acts as a key.
#include <gtest/gtest.h>

#include <string>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

constexpr const char* kAskCo = "\x1bP+q436f\x1b\\";
constexpr const char* kAskRgb = "\x1bP+q524742\x1b\\";
constexpr const char* kAskSgr = "\x1b[48:2:1:2:3m\x1bP$qm\x1b\\";
// The highlighted first item of the menu bar, yellow on brown, as each mode sends it.
constexpr const char* kHighlightDirect = "38;2;255;255;85;48;2;170;85;0m";
constexpr const char* kHighlight256 = "38;5;227;48;5;130m";

struct Kestro : e2e::Package {
  Session session;

  void Start(bool answersStatus, const std::string& term = "xterm") {
    AddStandardTools();
    dir.Write("NOTES.TXT", "notes\r\n");
    dir.Write("MENU.SLT", "script\r\n");
    e2e::RunOptions options = Options();
    options.env.push_back({"TERM", term});
    options.answersStatusQuestions = answersStatus;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
  }
  bool HighlightIsDirect() const {
    const e2e::CellInfo item = session.Cell(e2e::kFirstItemColumn, e2e::kBarRow);
    return item.fgRgb && item.bgRgb && item.fg == 14 && item.bg == 6;
  }
  bool HighlightIs256() const {
    const e2e::CellInfo item = session.Cell(e2e::kFirstItemColumn, e2e::kBarRow);
    return item.fgIndex == 227 && item.bgIndex == 130;
  }
  bool HighlightIs16() const {
    const e2e::CellInfo item = session.Cell(e2e::kFirstItemColumn, e2e::kBarRow);
    // Yellow on brown, brown sent as ANSI red (index 1) outside the Linux console.
    return item.fgIndex == 11 && item.bgIndex == 1;
  }
};

// Nothing of an answer shows anywhere on the screen.
void ExpectNoAnswerShown(const Session& session) {
  const std::string screen = session.ScreenText();
  for (const char* piece : {"+r", "$r", "436", "5247", "48:2"}) {
    EXPECT_EQ(screen.find(piece), std::string::npos) << piece << "\n" << screen;
  }
}

// The questions go out once, after the first frame: the main screen's title is sent before them.
void ExpectAskedOnceAfterTheFirstFrame(const Session& session) {
  const std::string& sent = session.Output();
  const std::size_t question = sent.find(kAskCo);
  ASSERT_NE(question, std::string::npos) << e2e::Printable(sent);
  EXPECT_LT(sent.find("Kestro helps EDIT"), question);
  EXPECT_NE(sent.find(kAskRgb), std::string::npos);
  EXPECT_NE(sent.find(kAskSgr), std::string::npos);
  EXPECT_EQ(sent.find(kAskCo, question + 1), std::string::npos) << "asked twice";
}

// libvterm answers DECRQSS with the direct colour it was given: the screen goes over to the
// exact VGA colours, cell by cell in place (no clear), and the keys act as before.
TEST(ColourQuestions, AnAnswerToTheSgrCheckUpgradesToDirectColour) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(true));
  Session& session = kestro.session;
  ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIsDirect(); })) << e2e::Printable(session.Output());
  ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAfterTheFirstFrame(session));
  const std::string& sent = session.Output();
  const std::string afterQuestions = sent.substr(sent.find(kAskSgr));
  EXPECT_EQ(afterQuestions.find("\x1b[2J"), std::string::npos) << "the upgrade cleared the screen";
  EXPECT_EQ(afterQuestions.find("\x1b[J"), std::string::npos) << "the upgrade cleared the screen";
  // The highlight's SGR in a real xterm with its default palette, TERM=xterm.
  EXPECT_NE(afterQuestions.find(kHighlightDirect), std::string::npos) << e2e::Printable(afterQuestions);
  EXPECT_TRUE(e2e::MainScreenShown(session));
  ExpectNoAnswerShown(session);
  session.SendKey(Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return e2e::HighlightBackground(session.Cell(11, e2e::kBarRow)); })) << session.ScreenText();
  EXPECT_TRUE(session.Cell(11, e2e::kBarRow).bgRgb);
  session.SendKey(Key::Left);
  e2e::ExitFromMainScreen(session);
}

struct XtgettcapCase {
  const char* name;
  const char* answer;
  bool direct;
};

class Xtgettcap : public testing::TestWithParam<XtgettcapCase> {};

// A terminal that answers XTGETTCAP (kitty, foot, WezTerm) and not DECRQSS: its Co gives 256
// colours, its RGB direct colour.
TEST_P(Xtgettcap, AnswerUpgradesTheColours) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(false));
  Session& session = kestro.session;
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().find(kAskCo) != std::string::npos; }));
  EXPECT_TRUE(kestro.HighlightIs16());
  session.SendBytes(GetParam().answer);
  if (GetParam().direct) {
    ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIsDirect(); })) << e2e::Printable(session.Output());
  } else {
    ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIs256(); })) << e2e::Printable(session.Output());
    EXPECT_NE(session.Output().find(kHighlight256), std::string::npos);
  }
  EXPECT_TRUE(e2e::MainScreenShown(session));
  ExpectNoAnswerShown(session);
  e2e::ExitFromMainScreen(session);
}

const XtgettcapCase kXtgettcapCases[] = {
    {"Co256", "\x1bP1+r436F=323536\x1b\\\x1bP0+r524742\x1b\\", false},
    {"Rgb", "\x1bP1+r436F=323536\x1b\\\x1bP1+r524742=38\x1b\\", true},
    {"EightBitForm", "\x90" "1+r436F=323536\x9c", false},
};

INSTANTIATE_TEST_SUITE_P(ColourQuestions, Xtgettcap, testing::ValuesIn(kXtgettcapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that answers nothing (VTE, say): 16 colours, the first frame and the keys come as
// without the questions, and a key typed at once acts at once.
TEST(ColourQuestions, NoAnswerKeepsSixteenColoursAndAddsNoWait) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(false));
  Session& session = kestro.session;
  ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAfterTheFirstFrame(session));
  session.SendKey(Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return e2e::HighlightBackground(session.Cell(11, e2e::kBarRow)); }, 1000)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300));
  EXPECT_EQ(session.Cell(11, e2e::kBarRow).bgIndex, 1);
  ASSERT_TRUE(e2e::OpenList(session, "2"));
  EXPECT_EQ(session.Cell(e2e::kListColumn, e2e::kListFirstRow).bgIndex, 1);
  session.SendKey(Key::Esc);
  ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
  session.SendText("a");
  e2e::ExitFromMainScreen(session);
}

// An answer that comes late, in the file list: no key, no pick, and the list goes over to the
// new colours where it stands.
TEST(ColourQuestions, ALateAnswerInTheListIsNoKey) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(false));
  Session& session = kestro.session;
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "8", &lines));
  ASSERT_TRUE(session.WaitForQuiet(300));
  session.SendBytes("\x1bP1+r436F=323536\x1b\\");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Cell(e2e::kListColumn, e2e::kListFirstRow).bgIndex == 130;
  })) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300));
  EXPECT_TRUE(e2e::ListFrameShown(session, lines));
  EXPECT_FALSE(e2e::HighlightBackground(session.Cell(e2e::kListColumn, e2e::kListFirstRow + 1)));
  ExpectNoAnswerShown(session);
  session.SendKey(Key::Down);
  ASSERT_TRUE(session.WaitFor([&] { return e2e::HighlightBackground(session.Cell(e2e::kListColumn, e2e::kListFirstRow + 1)); }));
  session.SendKey(Key::Esc);
  ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
  session.SendText("a");
  e2e::ExitFromMainScreen(session);
}

// Nothing is asked of the Linux console, of tmux or screen, of a monochrome or unknown entry,
// of an entry that has 256 colours already, or when the user chose the colours.
TEST(ColourQuestions, NotAskedWhereTheyDoNotBelong) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Case cases[] = {
      {"linux", {{"TERM", "linux"}}},
      {"screen", {{"TERM", "screen"}}},
      {"tmux", {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-1000/default,1,0"}}},
      {"xterm in tmux", {{"TERM", "xterm"}, {"TMUX", "/tmp/tmux-1000/default,1,0"}}},
      {"vt100", {{"TERM", "vt100"}}},
      {"unknown", {{"TERM", "kestro-no-such-terminal"}}},
      {"xterm-256color", {{"TERM", "xterm-256color"}}},
      {"override", {{"TERM", "xterm"}, {"KESTRO_COLORS", "16"}}},
      {"no colour", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Package package;
    package.AddStandardTools();
    e2e::RunOptions options = package.Options();
    for (const auto& variable : c.env) options.env.push_back(variable);
    Session session;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(session.WaitForText(70, 7, "X-eXit", e2e::kLongWaitMs)) << session.ScreenText();
    ASSERT_TRUE(session.WaitForQuiet(300));
    EXPECT_EQ(session.Output().find("\x1bP"), std::string::npos) << e2e::Printable(session.Output());
    EXPECT_EQ(session.Output().find("48:2"), std::string::npos);
    session.SendText("x");
    EXPECT_TRUE(session.WaitExit(e2e::kLongWaitMs).exited);
  }
}

// With standard input no terminal (a pipe) nobody could read the answers: Kestro says it needs
// a terminal and ends, and nothing is asked.
TEST(ColourQuestions, NotAskedWhenStandardInputIsNoTerminal) {
  e2e::Package package;
  package.AddStandardTools();
  e2e::RunOptions options = package.Options();
  options.env.push_back({"TERM", "xterm"});
  options.program = "/bin/sh";
  options.args = {"-c", std::string("sleep 1 | exec '") + KESTRO_BINARY + "'"};
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  EXPECT_TRUE(session.WaitExit(e2e::kLongWaitMs).exited);
  EXPECT_TRUE(session.ScreenContains("standard input is not a terminal")) << session.ScreenText();
  EXPECT_EQ(session.Output().find("\x1bP"), std::string::npos) << e2e::Printable(session.Output());
}

}  // namespace
