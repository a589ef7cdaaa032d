// What Kestro leaves behind however it ends: every wait ended by each fatal signal, each ending
// of its own (exit code 8 by a failed allocation too), a break typed while a tool runs, stop and
// resume, and resizes of the terminal during the menu.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Package;

// The waits a key script can bring Kestro to.
enum class Where {
  menu,
  fileList,
  emptyPick,
  choiceMenu,
  row25Prompt,
  compileOffer,
  compileNote,
  setupHelp,
  errorScreen,
  confirmation,
};

struct Place {
  const char* name;
  Where where;
};

// The menu's own signal endings are tested with the closing screen; these are the other waits.
const Place kWaits[] = {
    {"FileList", Where::fileList},         {"EmptyPickPrompt", Where::emptyPick},
    {"ChoiceMenu", Where::choiceMenu},     {"Row25Prompt", Where::row25Prompt},
    {"CompileOffer", Where::compileOffer}, {"CompileNote", Where::compileNote},
    {"SetupHelpPrompt", Where::setupHelp}, {"ErrorScreen", Where::errorScreen},
    {"Confirmation", Where::confirmation},
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

bool StartsAtSetupHelp(Where where) {
  return where == Where::setupHelp || where == Where::errorScreen || where == Where::confirmation;
}

// The package for the place: one recording tool for all three commands, a plain name, a name
// with a G (choice menu) and an SLT name with a compiler beside it; without vorlix.cnf for the
// setup help, and without ted.com too for the error screen.
void Prepare(Where where, Package& package, const std::string& tool = "argtool") {
  package.ArgumentTool();
  if (StartsAtSetupHelp(where)) {
    if (where != Where::errorScreen) package.dir.Write("ted.com", "");
    return;
  }
  package.Configure(tool);
  package.dir.Write("notes.txt", "notes\r\n");
  package.dir.Write("log.txt", "log\r\n");
  package.dir.Write("menu.slt", "script\r\n");
  package.Script("CS.EXE", "exit 0\n", "");
}

// Starts Kestro and types the keys that lead to the place, then lets it settle in its wait.
void Reach(Where where, Package& package, e2e::Session& session, const e2e::RunOptions* options = nullptr) {
  // The error screen needs a run that finds no editor of the user's either.
  const e2e::RunOptions standard =
      where == Where::errorScreen ? package.OptionsWithoutUserTools() : package.Options();
  ASSERT_TRUE(session.Start(options ? *options : standard)) << session.LastError();
  int lines = 0;
  if (StartsAtSetupHelp(where)) {
    ASSERT_TRUE(e2e::WaitText(session, 10, 24, e2e::kSetupPrompt));
    if (where == Where::errorScreen) {
      session.SendText("a");
      ASSERT_TRUE(e2e::WaitText(session, 1, 11, e2e::kSetupInformation));
    } else if (where == Where::confirmation) {
      session.SendText("a");
      ASSERT_TRUE(e2e::WaitText(session, 10, 5, e2e::kWritten));
    }
  } else {
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    switch (where) {
      case Where::menu:
        break;
      case Where::fileList:
        ASSERT_TRUE(e2e::OpenList(session, "8"));
        break;
      case Where::emptyPick:
        ASSERT_TRUE(e2e::OpenList(session, "8"));
        session.SendKey(e2e::Key::Esc);
        ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
        break;
      case Where::choiceMenu:
        ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
        ASSERT_TRUE(e2e::PickShown(session, "log.txt", lines));
        ASSERT_TRUE(e2e::WaitText(session, 30, 12, "Text Editor"));
        break;
      case Where::row25Prompt:
        ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
        ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
        ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
        break;
      case Where::compileOffer:
      case Where::compileNote:
        ASSERT_TRUE(e2e::OpenList(session, "4", &lines));
        ASSERT_TRUE(e2e::PickShown(session, "menu.slt", lines));
        ASSERT_TRUE(e2e::WaitText(session, 10, 7, "CS Compile--Yes"));
        if (where == Where::compileNote) {
          ASSERT_TRUE(session.WaitForQuiet());
          session.SendKey(e2e::Key::Enter);
          ASSERT_TRUE(e2e::WaitText(session, 5, 24, e2e::kCompileNote));
        }
        break;
      default:
        FAIL() << "no key script for this place";
    }
  }
  ASSERT_TRUE(session.WaitForQuiet());
  ASSERT_TRUE(e2e::RawModeOn(session)) << "not waiting in raw mode";
}

// The package made ready for the place, and Kestro started in it and brought there.
void PrepareAndReach(Where where, Package& package, e2e::Session& session) {
  Prepare(where, package);
  ASSERT_NO_FATAL_FAILURE(Reach(where, package, session));
}

// ---------------------------------------------------------------------------------------------
// Every wait x every fatal signal, sent by kill or typed as the terminal's INTR and QUIT keys.

struct FatalSignal {
  const char* name;
  int signal;
  const char* typed;  // nullptr: sent with kill
};

const FatalSignal kFatalSignals[] = {
    {"SIGINT", SIGINT, nullptr},   {"SIGTERM", SIGTERM, nullptr},  {"SIGHUP", SIGHUP, nullptr},
    {"SIGQUIT", SIGQUIT, nullptr}, {"TypedCtrlC", SIGINT, "\x03"}, {"TypedCtrlBackslash", SIGQUIT, "\x1c"},
};

void PrintTo(const FatalSignal& fatal, std::ostream* out) { *out << fatal.name; }

class SignalAtWait : public testing::TestWithParam<std::tuple<Place, FatalSignal>> {};

TEST_P(SignalAtWait, EndsByTheSignalWithTheTerminalRestored) {
  const auto& [place, fatal] = GetParam();
  Package package;
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(PrepareAndReach(place.where, package, session));
  if (fatal.typed) {
    session.SendBytes(fatal.typed);
  } else {
    session.Signal(fatal.signal);
  }
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectEndBySignal(session, fatal.signal));
  e2e::ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Reliability, SignalAtWait,
                         testing::Combine(testing::ValuesIn(kWaits), testing::ValuesIn(kFatalSignals)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------------
// The program's own endings: exit code 0 and the terminal as it was.

struct OwnEnd {
  const char* name;
  Where where;
  e2e::Key key;
  // What the last screen shows: the text at its place.
  int column;
  int row;
  const char* shown;
};

const OwnEnd kOwnEnds[] = {
    {"EscAtRow25Prompt", Where::row25Prompt, e2e::Key::Esc, 8, 1, e2e::kClosingNotice},
    // No closing screen: the note stays. The compiler left the cursor on row 24, so the last
    // row is free: the shell's line comes there, and nothing scrolls.
    {"EscAtCompileNote", Where::compileNote, e2e::Key::Esc, 5, 24, e2e::kCompileNote},
    {"EscAtSetupHelp", Where::setupHelp, e2e::Key::Esc, 10, 24, e2e::kSetupPrompt},
    // Any key at the error screen, ESC too, leads to the short help, which ends at once.
    {"ShortSetupHelpAfterAKey", Where::errorScreen, e2e::Key::Enter, 10, 1,
     "------ Kestro Setup and Setup Help"},
    {"ShortSetupHelpAfterEsc", Where::errorScreen, e2e::Key::Esc, 10, 1,
     "------ Kestro Setup and Setup Help"},
};

void PrintTo(const OwnEnd& c, std::ostream* out) { *out << c.name; }

class OwnEnding : public testing::TestWithParam<OwnEnd> {};

TEST_P(OwnEnding, ExitsWithCodeZeroAndTheTerminalRestored) {
  const OwnEnd& c = GetParam();
  Package package;
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(PrepareAndReach(c.where, package, session));
  session.SendKey(c.key);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_EQ(session.TextAt(c.column, c.row, e2e::CharacterCount(c.shown)), c.shown)
      << session.ScreenText();
  if (c.where == Where::errorScreen) {
    // The short help stops after row 20; below it, the shell gets the line on how to go on.
    EXPECT_TRUE(e2e::RowBlank(session, 24)) << session.ScreenText();
    EXPECT_EQ(session.TextAt(1, 21, e2e::CharacterCount(e2e::kNoEditorNote)), e2e::kNoEditorNote)
        << session.ScreenText();
  } else {
    // The cursor on the row after the last one drawn, the rows from there down the shell's.
    EXPECT_EQ(e2e::ParkProblem(session, c.where == Where::row25Prompt ? 2 : 25), "");
  }
  if (c.where != Where::row25Prompt) {
    EXPECT_FALSE(session.ScreenContains(e2e::kClosingNotice));
  }
  e2e::ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Reliability, OwnEnding, testing::ValuesIn(kOwnEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Exit code 8: an allocation that fails. The sanitized build cannot run under a small address
// space, so these run the release binary.

constexpr unsigned long long kAddressSpaceLimit = 1ull << 30;
constexpr int kHugeWindow = 65535;  // a grid of this size cannot be had in the limit above

std::string ReleaseBinary() {
#ifdef KESTRO_RELEASE_BINARY
  if (access(KESTRO_RELEASE_BINARY, X_OK) == 0) return KESTRO_RELEASE_BINARY;
#endif
  return "";
}

// The allocation-error message is one line after the restore: printable text, no line break.
void ExpectAllocationMessage(const e2e::Session& session) {
  const std::string& output = session.Output();
  std::size_t lastSequence = output.rfind("\x1b[");
  ASSERT_NE(lastSequence, std::string::npos);
  std::size_t messageStart = output.find_first_not_of("0123456789;?", lastSequence + 2);
  ASSERT_NE(messageStart, std::string::npos) << "nothing after the restore";
  std::string message = output.substr(messageStart + 1);
  ASSERT_FALSE(message.empty()) << "no message";
  EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos)
      << "the message is not one line without a break";
  for (unsigned char byte : message) EXPECT_GE(byte, 0x20) << "control byte in the message";
}

TEST(ReliabilityOutOfMemory, GridForAHugeWindowAtStartEndsWithCodeEight) {
  const std::string binary = ReleaseBinary();
  if (binary.empty()) GTEST_SKIP() << "no release binary named at configure time (KESTRO_RELEASE_BINARY)";
  Package package;
  Prepare(Where::menu, package);
  e2e::RunOptions options = package.Options();
  options.program = binary;
  options.ptyColumns = kHugeWindow;
  options.ptyRows = kHugeWindow;
  options.addressSpaceLimit = kAddressSpaceLimit;
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 8));
  ExpectAllocationMessage(session);
  e2e::ExpectTerminalRestored(session);
}

// The same failure with raw mode and mouse reporting on: the window grows while the menu waits,
// and the grid is made anew for it when a tool has run.
TEST(ReliabilityOutOfMemory, GridForAHugeWindowAfterAToolEndsWithCodeEight) {
  const std::string binary = ReleaseBinary();
  if (binary.empty()) GTEST_SKIP() << "no release binary named at configure time (KESTRO_RELEASE_BINARY)";
  Package package;
  Prepare(Where::menu, package);
  e2e::RunOptions options = package.Options();
  options.program = binary;
  options.addressSpaceLimit = kAddressSpaceLimit;
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(Reach(Where::menu, package, session, &options));
  ASSERT_NE(session.MouseMode(), 0);
  session.ResizePty(kHugeWindow, kHugeWindow);
  ASSERT_TRUE(session.WaitForQuiet());
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 8));
  EXPECT_EQ(package.Log("argtool.arg"), "./notes.txt") << "the tool did not run first";
  ExpectAllocationMessage(session);
  e2e::ExpectTerminalRestored(session);
}

// ---------------------------------------------------------------------------------------------
// A break typed while a tool runs reaches the tool, not Kestro, which takes the terminal back.

struct ToolBreak {
  const char* name;
  const char* typed;
  const char* logged;
};

const ToolBreak kToolBreaks[] = {
    {"CtrlC", "\x03", "GOT-INT"},
    // The shell dies of the quit signal at once; the tool that handles it goes on.
    {"CtrlBackslash", "\x1c", "GOT-QUIT"},
};

void PrintTo(const ToolBreak& c, std::ostream* out) { *out << c.name; }

class BreakInTool : public testing::TestWithParam<ToolBreak> {};

TEST_P(BreakInTool, ReachesTheToolAndKestroTakesTheTerminalBackWhenItEnds) {
  const ToolBreak& c = GetParam();
  Package package;
  Prepare(Where::menu, package, "trapper");
  // The tool handles the break, takes a moment to finish, and marks its end on the screen.
  const std::string log = package.LogPath("trapper.log");
  const std::string finish = "; sleep 0.3; printf \"\\033[11;1HTOOL-END\"; exit 0";
  package.Script("trapper", "trap 'printf GOT-INT >> \"" + log + "\"" + finish + "' INT\n" +
                                "trap 'printf GOT-QUIT >> \"" + log + "\"" + finish + "' QUIT\n" +
                                "printf '\\033[10;1HTOOL-READY'\n"
                                "while :; do sleep 0.05; done\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(Reach(Where::menu, package, session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 10, "TOOL-READY"));
  // The tool has the terminal as it was before Kestro started.
  termios before{}, now{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(now));
  EXPECT_EQ(e2e::TermiosDifference(before, now), "");
  EXPECT_EQ(session.MouseMode(), 0);
  EXPECT_TRUE(session.CursorVisible());

  session.MarkOutput();
  session.SendBytes(c.typed);
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(package.Log("trapper.log"), c.logged);
  // Kestro drew nothing while the tool still ran.
  const std::string since = session.OutputSinceMark();
  const std::size_t toolEnd = since.find("TOOL-END");
  ASSERT_NE(toolEnd, std::string::npos) << "the tool's end is not on the terminal";
  EXPECT_LT(toolEnd, since.find("-----Press")) << "the prompt came before the tool ended";
  EXPECT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }))
      << "raw mode and mouse reporting did not come back";
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_EQ(session.TextAt(8, 1, e2e::CharacterCount(e2e::kClosingNotice)),
            e2e::kClosingNotice);
  e2e::ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Reliability, BreakInTool, testing::ValuesIn(kToolBreaks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Stop and resume. The harness makes Kestro a session leader, so its process group is orphaned
// and the kernel discards the stop that Ctrl-Z's handler raises: what shows is the terminal put
// back, raw mode again, and the whole screen sent anew. SIGSTOP does stop it; SIGCONT resumes.

enum class Stop { ctrlZ, stopAndContinue };

struct StopCase {
  const char* name;
  Where where;
  Stop stop;
};

const StopCase kStops[] = {
    {"CtrlZAtMenu", Where::menu, Stop::ctrlZ},
    {"CtrlZAtFileList", Where::fileList, Stop::ctrlZ},
    {"CtrlZAtRow25Prompt", Where::row25Prompt, Stop::ctrlZ},
    {"CtrlZAtSetupHelp", Where::setupHelp, Stop::ctrlZ},
    {"StopContinueAtMenu", Where::menu, Stop::stopAndContinue},
    {"StopContinueAtFileList", Where::fileList, Stop::stopAndContinue},
};

// After the stop: a key that the place answers, then the way out from there.
void CarryOnAndExit(Where where, e2e::Session& session) {
  switch (where) {
    case Where::menu:
      session.SendText("x");
      break;
    case Where::fileList:
      session.SendKey(e2e::Key::Esc);
      ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
      session.SendText("a");
      ASSERT_TRUE(e2e::WaitMainScreen(session));
      session.SendText("x");
      break;
    default:
      session.SendKey(e2e::Key::Esc);
      break;
  }
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  e2e::ExpectTerminalRestored(session);
}

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopAndResume : public testing::TestWithParam<StopCase> {};

TEST_P(StopAndResume, TerminalGivenBackThenRawModeAndTheWholeScreenAgain) {
  const StopCase& c = GetParam();
  Package package;
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(PrepareAndReach(c.where, package, session));
  termios raw{};
  ASSERT_TRUE(session.TermiosNow(raw));
  const bool mouseWasOn = session.MouseMode() != 0;

  session.MarkOutput();
  if (c.stop == Stop::ctrlZ) {
    session.SendBytes("\x1a");
    // The terminal is given back first; the repaint follows.
    constexpr const char* kShown = "\x1b[?25h";
    ASSERT_TRUE(session.WaitFor([&] { return session.OutputSinceMark().find(kShown) != std::string::npos; },
                                e2e::kLongWaitMs))
        << "the cursor was not shown for the stop";
    const std::string given = session.OutputSinceMark();
    const std::size_t shownAt = given.find(kShown);
    EXPECT_NE(given.rfind("\x1b[0m", shownAt), std::string::npos) << "no SGR reset before the stop";
    if (mouseWasOn) {
      EXPECT_NE(given.rfind("\x1b[?1000l", shownAt), std::string::npos) << "mouse left on";
    }
    ASSERT_TRUE(session.WaitFor(
        [&] {
          std::string since = session.OutputSinceMark();
          return e2e::CompareReplay(session, since.substr(since.find(kShown) + std::strlen(kShown)), 80, 25)
              .empty();
        },
        e2e::kLongWaitMs))
        << e2e::CompareReplay(session, session.OutputSinceMark().substr(shownAt + std::strlen(kShown)), 80,
                              25);
  } else {
    session.Signal(SIGSTOP);
    ASSERT_TRUE(session.WaitFor([&] { return e2e::Stopped(session.Pid()); }, e2e::kLongWaitMs));
    // While it is stopped, the shell has the terminal in its own settings.
    termios cooked{};
    ASSERT_TRUE(session.TermiosAtStart(cooked));
    ASSERT_TRUE(session.SetTermios(cooked));
    session.MarkOutput();
    session.Signal(SIGCONT);
    ASSERT_TRUE(session.WaitFor(
        [&] { return e2e::CompareReplay(session, session.OutputSinceMark(), 80, 25).empty(); },
        e2e::kLongWaitMs))
        << e2e::CompareReplay(session, session.OutputSinceMark(), 80, 25);
  }
  ASSERT_TRUE(session.WaitForQuiet());
  termios now{};
  ASSERT_TRUE(session.TermiosNow(now));
  EXPECT_EQ(e2e::TermiosDifference(raw, now), "") << "raw mode did not come back";
  EXPECT_EQ(session.MouseMode() != 0, mouseWasOn);
  ASSERT_NO_FATAL_FAILURE(CarryOnAndExit(c.where, session));
}

INSTANTIATE_TEST_SUITE_P(Reliability, StopAndResume, testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A resize while the menu waits repaints the grid clipped to the new size; positions stay until
// the next time the screen is detected, and the menu goes on working.

struct ResizeCase {
  const char* name;
  int columns;
  int rows;
};

const ResizeCase kResizes[] = {
    {"Larger", 100, 30},
    {"Wider", 90, 25},
    {"Smaller", 60, 20},
    {"FewerRows", 80, 22},
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

class ResizeAtMenu : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeAtMenu, RepaintsWithoutGarbleAndKeepsWorking) {
  const ResizeCase& c = GetParam();
  Package package;
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(PrepareAndReach(Where::menu, package, session));
  const e2e::CellSnapshot menu = e2e::Snapshot(session, 1, 25);

  session.MarkOutput();
  session.Resize(c.columns, c.rows);
  const int columns = std::min(c.columns, 80);
  const int rows = std::min(c.rows, 25);
  // The repaint alone draws everything that fits, as it was.
  ASSERT_TRUE(session.WaitFor(
      [&] { return e2e::CompareReplay(session, session.OutputSinceMark(), columns, rows).empty(); },
      e2e::kLongWaitMs))
      << e2e::CompareReplay(session, session.OutputSinceMark(), columns, rows);
  ASSERT_TRUE(session.WaitForQuiet());
  std::string changed;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const e2e::CellInfo& was = menu.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
      e2e::CellInfo now = session.Cell(column, row);
      if (e2e::CellChar(was) != e2e::CellChar(now) || was.fg != now.fg || was.bg != now.bg) {
        // The bracket apart: a literal before a temporary string draws GCC 12's false -Wrestrict.
        changed += '(';
        changed += std::to_string(column) + "," + std::to_string(row) + ") ";
      }
    }
  }
  EXPECT_EQ(changed, "") << session.ScreenText();
  // Beyond the grid nothing is drawn.
  for (int row = 1; row <= c.rows; ++row) {
    for (int column = row > 25 ? 1 : 81; column <= c.columns; ++column) {
      EXPECT_EQ(e2e::CellChar(session.Cell(column, row)), U' ') << column << "," << row;
    }
  }

  // Back to the first size: the whole screen as before, and the menu answers.
  session.MarkOutput();
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitFor([&] { return e2e::CompareSnapshot(session, menu).empty(); },
                              e2e::kLongWaitMs))
      << e2e::CompareSnapshot(session, menu);
  ASSERT_TRUE(e2e::OpenList(session, "8"));
  session.SendKey(e2e::Key::Esc);
  ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  e2e::ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Reliability, ResizeAtMenu, testing::ValuesIn(kResizes),
                         [](const auto& info) { return std::string(info.param.name); });

// A resize that stays: the list opens where it did, and a tool runs and gives the prompt back.
TEST(ReliabilityResizeStays, ListAndToolWorkAfterTheTerminalGrew) {
  Package package;
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(PrepareAndReach(Where::menu, package, session));
  session.Resize(90, 25);
  ASSERT_TRUE(session.WaitForQuiet());
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(package.Log("argtool.arg"), "./notes.txt");
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  e2e::ExpectTerminalRestored(session);
}

}  // namespace
