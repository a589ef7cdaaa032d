// The terminal asked for its colours: an xterm entry names 8 colours, but the terminal may show
// 256 or direct colour and say so. The questions go out before the first frame, with a device
// attributes request after them; a terminal that answers gets its first frame once, in the
// colours it named, one that says nothing gets 16 colours after a short bound, and no answer ever
// shows or acts as a key.
#include <gtest/gtest.h>

#include <string>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

constexpr const char* kAskCo = "\x1bP+q436f\x1b\\";
constexpr const char* kAskRgb = "\x1bP+q524742\x1b\\";
constexpr const char* kAskSgr = "\x1b[48:2:1:2:3m\x1bP$qm\x1b\\";
constexpr const char* kAskAttributes = "\x1b[c";
// The highlighted first item of the menu bar, yellow on brown, as each mode sends it.
constexpr const char* kHighlightDirect = "38;2;255;255;85;48;2;170;85;0m";
constexpr const char* kHighlight256 = "38;5;227;48;5;130m";

struct Kestro : e2e::Package {
  Session session;

  e2e::RunOptions XtermOptions(bool answersStatus, const std::string& term = "xterm") {
    AddStandardTools();
    dir.Write("NOTES.TXT", "notes\r\n");
    dir.Write("MENU.SLT", "script\r\n");
    e2e::RunOptions options = Options();
    options.env.push_back({"TERM", term});
    options.answersStatusQuestions = answersStatus;
    return options;
  }
  void Start(bool answersStatus, const std::string& term = "xterm") {
    StartWith(XtermOptions(answersStatus, term));
  }
  void StartWith(const e2e::RunOptions& options) {
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
  }
  bool HighlightIsDirect(int column = e2e::kFirstItemColumn) const {
    const e2e::CellInfo item = session.Cell(column, e2e::kBarRow);
    return item.fgRgb && item.bgRgb && item.fg == 14 && item.bg == 6;
  }
  bool HighlightIs256(int column = e2e::kFirstItemColumn) const {
    const e2e::CellInfo item = session.Cell(column, e2e::kBarRow);
    return item.fgIndex == 227 && item.bgIndex == 130;
  }
  bool HighlightIs16(int column = e2e::kFirstItemColumn) const {
    const e2e::CellInfo item = session.Cell(column, e2e::kBarRow);
    // Yellow on brown, brown sent as ANSI red (index 1) outside the Linux console.
    return item.fgIndex == 11 && item.bgIndex == 1;
  }
};

// Nothing of an answer shows anywhere on the screen.
void ExpectNoAnswerShown(const Session& session) {
  const std::string screen = session.ScreenText();
  for (const char* piece : {"+r", "$r", "436", "5247", "48:2", "?1;2"}) {
    EXPECT_EQ(screen.find(piece), std::string::npos) << piece << "\n" << screen;
  }
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The questions go out once, before the first frame, the device attributes request last; the
// main screen goes out once after them, with no repaint of it later.
void ExpectAskedOnceAndOneFrame(Session& session) {
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  const std::string& sent = session.Output();
  const std::size_t question = sent.find(kAskCo);
  ASSERT_NE(question, std::string::npos) << e2e::Printable(sent);
  const std::size_t rgb = sent.find(kAskRgb);
  const std::size_t sgr = sent.find(kAskSgr);
  const std::size_t attributes = sent.find(kAskAttributes);
  ASSERT_NE(rgb, std::string::npos);
  ASSERT_NE(sgr, std::string::npos);
  ASSERT_NE(attributes, std::string::npos);
  EXPECT_LT(question, rgb);
  EXPECT_LT(rgb, sgr);
  EXPECT_LT(sgr, attributes);
  EXPECT_LT(attributes, sent.find(e2e::kTitle)) << "the first frame went out before the questions";
  EXPECT_EQ(sent.find(kAskCo, question + 1), std::string::npos) << "asked twice";
  EXPECT_EQ(Count(sent, e2e::kTitle), 1u) << "the main screen was sent again:\n" << e2e::Printable(sent);
}

// libvterm answers DECRQSS with the direct colour it was given, and the device attributes request
// after it: the first frame goes out once, in the exact VGA colours, and the keys act as before.
TEST(ColourQuestions, AnAnswerToTheSgrCheckGivesTheFirstFrameInDirectColour) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(true));
  Session& session = kestro.session;
  EXPECT_TRUE(kestro.HighlightIsDirect()) << e2e::Printable(session.Output());
  ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAndOneFrame(session));
  // The highlight's SGR in a real xterm with its default palette, TERM=xterm.
  EXPECT_NE(session.Output().find(kHighlightDirect), std::string::npos) << e2e::Printable(session.Output());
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
// colours, its RGB direct colour, from the first frame on.
TEST_P(Xtgettcap, AnswerGivesTheFirstFrameItsColours) {
  Kestro kestro;
  e2e::RunOptions options = kestro.XtermOptions(false);
  options.scriptedAnswers = {{kAskRgb, {GetParam().answer}, 0}};
  ASSERT_NO_FATAL_FAILURE(kestro.StartWith(options));
  Session& session = kestro.session;
  if (GetParam().direct) {
    EXPECT_TRUE(kestro.HighlightIsDirect()) << e2e::Printable(session.Output());
  } else {
    EXPECT_TRUE(kestro.HighlightIs256()) << e2e::Printable(session.Output());
    EXPECT_NE(session.Output().find(kHighlight256), std::string::npos);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAndOneFrame(session));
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

// The answers split across reads, with a key typed among them: the first frame still goes out
// once in the colours they gave, the key acts, and nothing of the answers is a key.
TEST(ColourQuestions, AnswersSplitAndMixedWithKeys) {
  Kestro kestro;
  e2e::RunOptions options = kestro.XtermOptions(false);
  options.scriptedAnswers = {
      {kAskRgb, {"\x1bP1+r43", "6F=3235", "36\x1b", "\\", e2e::KeySequence(Key::Right), "\x1bP0+r5247",
                 "42\x1b\\"}, 5}};
  Session& session = kestro.session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIs256(11); }, e2e::kLongWaitMs))
      << session.ScreenText() << e2e::Printable(session.Output());
  ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAndOneFrame(session));
  EXPECT_NE(session.Cell(e2e::kFirstItemColumn, e2e::kBarRow).bg, e2e::kHighlightBg);
  ExpectNoAnswerShown(session);
  session.SendKey(Key::Left);
  ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIs256(); }));
  e2e::ExitFromMainScreen(session);
}

// A terminal that answers the device attributes request alone (VTE, say): 16 colours at once,
// the screen sent once.
TEST(ColourQuestions, OnlyTheDeviceAttributesAnswerKeepsSixteenColours) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(false));
  Session& session = kestro.session;
  EXPECT_TRUE(kestro.HighlightIs16());
  ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAndOneFrame(session));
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

// A terminal that answers nothing at all: 16 colours once the short bound is over, and a key
// typed while the first frame waits acts on it.
TEST(ColourQuestions, NoAnswerGivesSixteenColoursAfterTheBoundAndKeysAct) {
  Kestro kestro;
  e2e::RunOptions options = kestro.XtermOptions(false);
  options.answersDeviceAttributes = false;
  Session& session = kestro.session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().find(kAskAttributes) != std::string::npos; },
                              e2e::kLongWaitMs));
  session.SendKey(Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIs16(11); }, e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_NO_FATAL_FAILURE(ExpectAskedOnceAndOneFrame(session));
  EXPECT_NE(session.Cell(e2e::kFirstItemColumn, e2e::kBarRow).bg, e2e::kHighlightBg);
  session.SendKey(Key::Left);
  ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIs16(); }));
  e2e::ExitFromMainScreen(session);
}

// Answers that come after the bound (a slow link): the first frame in 16 colours, then the
// screen goes over to the colours they gave, in place.
TEST(ColourQuestions, AnswersAfterTheBoundUpgradeInPlace) {
  Kestro kestro;
  e2e::RunOptions options = kestro.XtermOptions(true);
  options.answerDelayMs = 400;
  ASSERT_NO_FATAL_FAILURE(kestro.StartWith(options));
  Session& session = kestro.session;
  ASSERT_TRUE(session.WaitFor([&] { return kestro.HighlightIsDirect(); })) << e2e::Printable(session.Output());
  const std::string& sent = session.Output();
  const std::size_t upgrade = sent.find(kHighlightDirect);
  ASSERT_NE(upgrade, std::string::npos);
  EXPECT_LT(sent.find(e2e::kTitle), upgrade) << "the first frame waited for the late answers";
  EXPECT_EQ(sent.find("\x1b[2J", sent.find(e2e::kTitle)), std::string::npos) << "the upgrade cleared the screen";
  EXPECT_TRUE(e2e::MainScreenShown(session));
  ExpectNoAnswerShown(session);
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
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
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
    ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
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
