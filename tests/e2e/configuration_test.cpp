// vorlix.cnf: how its lines become the three tool commands on the main screen, how missing
// commands are filled from the tools present, and when and how the file is written.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestro.h"

namespace {

using e2e::Session;

constexpr const char* kMayNotFit = "It may not fit your configuration...edit it if necessary.";

bool ConfirmationShown(const Session& session) {
  return session.TextAt(10, 6, 57) == kMayNotFit;
}

// Without vorlix.cnf the full help comes first; a key goes on to the confirmation.
::testing::AssertionResult PassSetupHelp(Session& session) {
  if (!session.WaitFor([&] { return session.TextAt(10, 24, 15) == "Press any key ("; }, e2e::kLongWaitMs)) {
    return ::testing::AssertionFailure() << "no setup help:\n" << session.ScreenText();
  }
  session.SendKey(e2e::Key::Enter);
  if (!session.WaitFor([&] { return ConfirmationShown(session); }, e2e::kLongWaitMs)) {
    return ::testing::AssertionFailure() << "no confirmation:\n" << session.ScreenText();
  }
  return ::testing::AssertionSuccess();
}

void StartThroughSetupHelp(Session& session, const e2e::Package& package) {
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(PassSetupHelp(session));
}

struct ConfigurationCase {
  const char* name;
  std::optional<std::string> file;  // vorlix.cnf's bytes; none: no file
  std::vector<std::string> tools;   // (empty) files present besides it
  std::array<std::string, 3> commands;
  std::string written = "";  // what the run writes when there was no file
  const char* fileName = "vorlix.cnf";
};

void PrintTo(const ConfigurationCase& c, std::ostream* out) { *out << c.name; }

const ConfigurationCase kCases[] = {
    {"ThreeLines", "tedtool\r\nansitool\r\nviewtool\r\n", {}, {"tedtool", "ansitool", "viewtool"}},
    {"EmptyFile", "", {"ted.com"}, {"Ted", "Ted", "Ted"}},
    {"NoLineEnd", "C:\\Telix\\Ted.Com", {"List.Com"}, {"C:\\Telix\\Ted.Com", "C:\\Telix\\Ted.Com", "List"}},
    {"BlankFirstLine", "\r\nansitool\r\nviewtool\r\n", {"ted.com"}, {"Ted", "ansitool", "viewtool"}},
    {"CtrlZAtStartOfLine2", "tedtool\r\n\x1a" "ansitool\r\nviewtool\r\n", {"List.Com"},
     {"tedtool", "tedtool", "List"}},
    {"CtrlZAfterLastText", "tedtool\r\nansitool\r\nviewtool\x1a", {}, {"tedtool", "ansitool", "viewtool"}},
    {"CtrlZInsideFirstLine", "ted\x1atool\r\nansitool\r\nviewtool\r\n", {}, {"ted", "ted", "ted"}},
    {"UnixLineEnds", "tedtool\nansitool\nviewtool\n", {}, {"tedtool", "ansitool", "viewtool"}},
    {"LoneCarriageReturns", "tedtool\ransitool\rviewtool", {}, {"tedtool", "ansitool", "viewtool"}},
    {"FourthLineIgnored", "tedtool\r\nansitool\r\nviewtool\r\nextra\r\n", {}, {"tedtool", "ansitool", "viewtool"}},
    {"UnsetVariableCountsAsEmpty", "%NO_SUCH_VAR_X%\r\nansitool\r\nviewtool\r\n", {"ted.com"},
     {"Ted", "ansitool", "viewtool"}},
    {"CapitalFileName", "tedtool\r\nansitool\r\nviewtool\r\n", {}, {"tedtool", "ansitool", "viewtool"}, "",
     "VORLIX.CNF"},
    {"ViewerInFileBeatsListCom", "tedtool\r\n\r\nviewtool\r\n", {"List.Com", "anspaint.com"},
     {"tedtool", "anspaint.com", "viewtool"}},
    {"AnspaintBeatsTheDraw", "tedtool\r\n", {"anspaint.com", "TheDraw.Exe", "thedrawr.exe"},
     {"tedtool", "anspaint.com", "tedtool"}},
    {"TheDrawrBeatsTheDraw", "tedtool\r\n", {"TheDraw.Exe", "thedrawr.exe"}, {"tedtool", "thedrawr.exe", "tedtool"}},
    {"TheDrawAlone", "tedtool\r\n", {"THEDRAW.EXE"}, {"tedtool", "TheDRAW.EXE", "tedtool"}},
    {"NoFileTedAndList", std::nullopt, {"ted.com", "List.Com"}, {"Ted", "Ted", "List"}, "Ted\r\nTed\r\nList\r\n"},
    {"NoFileProbeNamesInOtherCase", std::nullopt, {"TED.COM", "list.com", "ANSPAINT.COM"},
     {"Ted", "anspaint.com", "List"}, "Ted\r\nanspaint.com\r\nList\r\n"},
    {"NoFileTheDrawr", std::nullopt, {"ted.com", "TheDraw.Exe", "thedrawr.exe"}, {"Ted", "thedrawr.exe", "Ted"},
     "Ted\r\nthedrawr.exe\r\nTed\r\n"},
};

class Configuration : public testing::TestWithParam<ConfigurationCase> {};

TEST_P(Configuration, CommandsOnMainScreenAndFileAfterwards) {
  const ConfigurationCase& c = GetParam();
  e2e::Package package;
  for (const std::string& tool : c.tools) package.dir.Write(tool, "");
  if (c.file) package.dir.Write(c.fileName, *c.file);
  Session session;
  // Where a DOS tool is missing and no ted.com is there, the text editor's command fills in.
  ASSERT_TRUE(session.Start(package.OptionsWithoutUserTools())) << session.LastError();
  if (!c.file) {
    ASSERT_TRUE(PassSetupHelp(session));
    session.SendText("a");
  }
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(e2e::ShownCommands(session), c.commands) << session.ScreenText();
  e2e::ExitFromMainScreen(session);
  if (c.file) {
    // An existing file is never rewritten, whatever was filled in for the run.
    EXPECT_EQ(package.dir.Read(c.fileName), *c.file);
    if (std::string(c.fileName) != "vorlix.cnf") {
      EXPECT_FALSE(package.dir.Exists("vorlix.cnf"));
    }
  } else {
    EXPECT_EQ(package.dir.Read("vorlix.cnf"), c.written);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Configuration, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long first line: its first 121 characters are the text editor command, the rest of the
// line is passed over however long it is, and lines 2 and 3 are the other two commands.
TEST(ConfigurationLongLine, FirstLineKeeps121CharactersAndSkipsItsTail) {
  // 130 characters, then lines far longer than any buffer (the longest ends past 64 KiB).
  const std::string tails[] = {"SKIPPEDXX", "SKIPPED" + std::string(100 * 1024, 'x'),
                               "SKIPPED" + std::string(64 * 1024 - 121, 'x'),
                               "SKIPPED" + std::string(2 * 1024 * 1024, 'x')};
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail.size());
    e2e::Package package;
    const std::string bytes =
        std::string(79, 'e') + std::string(42, 'f') + tail + "\r\nansitool\r\nviewtool\r\nthird\r\n";
    package.dir.Write("vorlix.cnf", bytes);
    Session session;
    ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    ASSERT_TRUE(session.WaitForQuiet());
    // The command runs from column 2 to the end of row 2 and wraps: 79 + 42 characters.
    EXPECT_EQ(session.TextAt(2, 2, 25), std::string(25, 'e'));
    EXPECT_EQ(session.TextAt(27, 2, 8), "ansitool");
    EXPECT_EQ(session.TextAt(52, 2, 8), "viewtool");
    EXPECT_EQ(session.RowText(3), std::string(42, 'f') + std::string(38, ' '));
    EXPECT_FALSE(session.ScreenContains("SKIPPED"));
    EXPECT_FALSE(session.ScreenContains("third"));
    session.SendText("x");
    e2e::ExpectCleanExit(session);
    EXPECT_EQ(package.dir.Read("vorlix.cnf"), bytes);
  }
}

TEST(ConfigurationWrite, ConfirmationScreenThenMainScreenAndExactBytes) {
  e2e::Package package;
  package.dir.Write("ted.com", "");
  package.dir.Write("List.Com", "");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartThroughSetupHelp(session, package));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(session.TextAt(10, 5, 47), e2e::kWritten);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(e2e::CompareColours(session, 1, row, 80, 15, 1), "") << "row " << row;
    if (row != 5 && row != 6) {
      EXPECT_TRUE(e2e::RowBlank(session, row)) << "row " << row;
    }
  }
  EXPECT_EQ(
      e2e::CompareRows(session, {{5, std::string(9, ' ') + e2e::kWritten}, {6, std::string(9, ' ') + kMayNotFit}}),
      "");
  // The file is there while the confirmation shows.
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), "Ted\r\nTed\r\nList\r\n");
  // The key that ends the wait is discarded by the main screen: "x" must not exit.
  session.SendText("x");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(e2e::ShownCommands(session), (std::array<std::string, 3>{"Ted", "Ted", "List"}));
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_FALSE(session.WaitExit(300).exited) << "the confirmation's key chose X-eXit";
  e2e::ExitFromMainScreen(session);
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), "Ted\r\nTed\r\nList\r\n");
}

TEST(ConfigurationWrite, ConfirmationEndsByItselfAfterAboutTenSeconds) {
  e2e::Package package;
  package.dir.Write("ted.com", "");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartThroughSetupHelp(session, package));
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(e2e::WaitMainScreen(session, 30000));
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
  EXPECT_GE(waited.count(), 9000);
  e2e::ExitFromMainScreen(session);
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), "Ted\r\nTed\r\nTed\r\n");
}

// A directory in the file's place: it is no file to read, and the rename of the new file over
// it fails even for root.
TEST(ConfigurationWrite, FileThatCannotBeWrittenIsReported) {
  e2e::Package package;
  package.dir.Write("ted.com", "");
  package.dir.Write("vorlix.cnf/keep", "kept");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartThroughSetupHelp(session, package));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(e2e::CompareRows(session,
                             {{5, std::string(9, ' ') + e2e::kNotWritten}, {6, std::string(9, ' ') + kMayNotFit}}),
            "");
  EXPECT_EQ(e2e::CompareColours(session, 10, 5, 51, 15, 1), "");
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(e2e::ShownCommands(session), (std::array<std::string, 3>{"Ted", "Ted", "Ted"}));
  e2e::ExitFromMainScreen(session);
  EXPECT_EQ(package.dir.Read("vorlix.cnf/keep"), "kept");
  EXPECT_EQ(e2e::LeftoverConfigurationTemporaries(package.dir.Path()), "");
}

}  // namespace

namespace {

// vorlix.cnf in the case its name is written is found by the one open that reads it: no look-up
// by its name before or after, up to the main screen and the end. (Under a system-call tracer,
// where one is installed.)
TEST(ConfigurationLookUp, TheFileIsOpenedOnceAndLookedUpNoMore) {
  const char* tracers[] = {"/usr/bin/strace", "/bin/strace"};
  std::string tracer;
  for (const char* path : tracers) {
    if (access(path, X_OK) == 0) tracer = path;
  }
  if (tracer.empty()) GTEST_SKIP() << "no strace";
  e2e::Package package;
  package.ArgumentTool();
  package.Configure();
  const std::string log = package.dir.PathOf("trace.log");
  e2e::RunOptions options = package.Options();
  options.args = {"-f", "-qq", "-o", log, "-e", "trace=%file", "--", options.program};
  options.program = tracer;
  // The leak check of the sanitized build cannot run under a tracer.
  options.env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session)) << session.ScreenText();
  e2e::ExitFromMainScreen(session);
  std::ifstream trace(log);
  std::vector<std::string> lookUps;
  for (std::string line; std::getline(trace, line);) {
    if (line.find("\"vorlix.cnf\"") != std::string::npos) lookUps.push_back(line);
  }
  ASSERT_EQ(lookUps.size(), 1u) << testing::PrintToString(lookUps);
  EXPECT_NE(lookUps[0].find("open"), std::string::npos) << lookUps[0];
}

}  // namespace
