// The first run in an ordinary directory: the commands the DOS tools of the directory cannot give
// come from the user's editor and pager (VISUAL, EDITOR, PAGER) or the tools found on PATH, are
// written to vorlix.cnf so that they run as they stand, and without any editor the program ends
// with a line on standard error.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kestro.h"

namespace {

using e2e::Session;
using Commands = std::array<std::string, 3>;
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kMayNotFit = "It may not fit your configuration...edit it if necessary.";

struct FirstRunCase {
  const char* name;
  Environment env;                       // VISUAL, EDITOR, PAGER as the user set them
  std::vector<std::string> onPath;       // programs in the PATH's one directory
  std::vector<std::string> dosTools;     // (empty) files in the package directory
  std::optional<std::string> file;       // an existing vorlix.cnf; none: the first run writes one
  Commands commands;                     // as row 2 shows them
  std::string written = "";              // the file afterwards when there was none
};

void PrintTo(const FirstRunCase& c, std::ostream* out) { *out << c.name; }

const std::string kLongValue = std::string(122, 'v');

const FirstRunCase kFirstRuns[] = {
    // The environment: VISUAL before EDITOR, each only when set and not blank; PAGER.
    {"VisualEditorAndPager", {{"VISUAL", "vised"}, {"EDITOR", "edited"}, {"PAGER", "paged"}}, {}, {}, {},
     {"vised", "vised", "paged"}, "vised\r\nvised\r\npaged\r\n"},
    {"EditorWhenVisualIsEmpty", {{"VISUAL", ""}, {"EDITOR", "edited"}}, {}, {}, {},
     {"edited", "edited", "edited"}, "edited\r\nedited\r\nedited\r\n"},
    {"EditorWhenVisualIsBlank", {{"VISUAL", "  \t"}, {"EDITOR", "edited"}, {"PAGER", " "}}, {"more"}, {}, {},
     {"edited", "edited", "more"}, "edited\r\nedited\r\nmore\r\n"},
    {"ValuesWithArgumentsAsWritten", {{"EDITOR", "emacs -nw"}, {"PAGER", "less -R"}}, {}, {}, {},
     {"emacs -nw", "emacs -nw", "less -R"}, "emacs -nw\r\nemacs -nw\r\nless -R\r\n"},
    {"VisualTooLongIsPassedOver", {{"VISUAL", kLongValue}, {"EDITOR", "edited"}}, {}, {}, {},
     {"edited", "edited", "edited"}, "edited\r\nedited\r\nedited\r\n"},
    {"ControlCharacterIsPassedOver", {{"VISUAL", "vi\r\nrm -rf x"}, {"EDITOR", "edited"}}, {}, {}, {},
     {"edited", "edited", "edited"}, "edited\r\nedited\r\nedited\r\n"},
    {"EnvironmentBeatsPath", {{"EDITOR", "edited"}, {"PAGER", "paged"}}, {"nano", "less"}, {}, {},
     {"edited", "edited", "paged"}, "edited\r\nedited\r\npaged\r\n"},
    // Only on PATH: the first of each list that is there.
    {"SensibleEditorFirst", {}, {"vi", "nano", "editor", "sensible-editor", "more", "less", "pager", "sensible-pager"},
     {}, {}, {"sensible-editor", "sensible-editor", "sensible-pager"},
     "sensible-editor\r\nsensible-editor\r\nsensible-pager\r\n"},
    {"EditorThenPager", {}, {"vi", "nano", "editor", "more", "less", "pager"}, {}, {},
     {"editor", "editor", "pager"}, "editor\r\neditor\r\npager\r\n"},
    {"NanoThenLess", {}, {"vi", "nano", "more", "less"}, {}, {}, {"nano", "nano", "less"},
     "nano\r\nnano\r\nless\r\n"},
    {"ViThenMore", {}, {"vi", "more"}, {}, {}, {"vi", "vi", "more"}, "vi\r\nvi\r\nmore\r\n"},
    {"NoPagerTakesTheEditor", {}, {"vi"}, {}, {}, {"vi", "vi", "vi"}, "vi\r\nvi\r\nvi\r\n"},
    {"Durdraw", {{"EDITOR", "edited"}}, {"durdraw", "less"}, {}, {}, {"edited", "durdraw", "less"},
     "edited\r\ndurdraw\r\nless\r\n"},
    // The DOS tools keep their place where they are in the directory.
    {"TedComBeatsTheUsersTools", {{"VISUAL", "vised"}, {"PAGER", "paged"}}, {"durdraw"}, {"ted.com"}, {},
     {"Ted", "Ted", "Ted"}, "Ted\r\nTed\r\nTed\r\n"},
    {"ListAndAnspaintBeatTheUsersTools", {{"VISUAL", "vised"}, {"PAGER", "paged"}}, {"durdraw"},
     {"List.Com", "anspaint.com"}, {}, {"vised", "anspaint.com", "List"}, "vised\r\nanspaint.com\r\nList\r\n"},
    {"TheDrawrBeatsDurdraw", {{"VISUAL", "vised"}}, {"durdraw", "less"}, {"TheDraw.Exe", "thedrawr.exe"}, {},
     {"vised", "thedrawr.exe", "less"}, "vised\r\nthedrawr.exe\r\nless\r\n"},
    // Missing lines of an existing file are filled for the run; the file stays as it is.
    {"MissingLinesOfAFile", {{"PAGER", "paged"}}, {"durdraw", "nano"}, {}, "tedtool\r\n",
     {"tedtool", "durdraw", "paged"}},
    {"EmptyEditorLineOfAFile", {{"EDITOR", "edited"}}, {}, {}, "\r\nansitool\r\n",
     {"edited", "ansitool", "edited"}},
    {"FileOfTedWithoutTedCom", {}, {"less"}, {}, "Ted\r\n", {"Ted", "Ted", "less"}},
};

// Sets the variables, which the package's options otherwise remove from the environment.
void SetVariables(e2e::RunOptions& options, const Environment& variables) {
  for (const auto& variable : variables) {
    options.env.push_back(variable);
    std::erase(options.unsetEnv, variable.first);
  }
}

class FirstRun : public testing::TestWithParam<FirstRunCase> {};

TEST_P(FirstRun, CommandsOnMainScreenAndFileAfterwards) {
  const FirstRunCase& c = GetParam();
  e2e::Package package;
  for (const std::string& program : c.onPath) package.Script(program, "exit 0\n");
  for (const std::string& tool : c.dosTools) package.dir.Write(tool, "");
  if (c.file) package.dir.Write("vorlix.cnf", *c.file);
  e2e::RunOptions options = package.OptionsWithoutUserTools();
  SetVariables(options, c.env);
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  if (!c.file) {
    ASSERT_TRUE(e2e::WaitText(session, 10, 24, e2e::kSetupPrompt));
    session.SendText("a");
    ASSERT_TRUE(e2e::WaitText(session, 10, 5, e2e::kWritten));
    EXPECT_EQ(session.TextAt(10, 6, 57), kMayNotFit);
    session.SendText("a");
  }
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(e2e::ShownCommands(session), c.commands) << session.ScreenText();
  e2e::ExitFromMainScreen(session);
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), c.file ? *c.file : c.written);
}

INSTANTIATE_TEST_SUITE_P(Environments, FirstRun, testing::ValuesIn(kFirstRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A command of the user's with '~' and '%' in it runs as the user wrote it, in this run and in
// the next one, which reads it back from the file written: the shell, not Kestro, gives the
// leading tilde its meaning (the home directory), and "%1" is no reference to the program's
// command line.
TEST(FirstRunValues, TildeAndPercentRunAsWritten) {
  e2e::Package package;
  const std::string log = package.dir.PathOf("edited.log");
  package.Script("ed%1x~2", "printf '%s\\n' \"$0\" \"$@\" > '" + log + "'\n");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::RunOptions options = package.OptionsWithoutUserTools();
  SetVariables(options, {{"HOME", package.dir.Path()}, {"VISUAL", "~/bin/ed%1x~2"}});

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Session session;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    if (run == 1) {
      ASSERT_TRUE(e2e::WaitText(session, 10, 24, e2e::kSetupPrompt));
      session.SendText("a");
      ASSERT_TRUE(e2e::WaitText(session, 10, 5, e2e::kWritten));
      session.SendText("a");
    }
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    EXPECT_EQ(e2e::ShownCommands(session)[0], "~/bin/ed%1x~2") << session.ScreenText();
    ASSERT_TRUE(e2e::PickFile(session, "2", "notes.txt"));
    ASSERT_TRUE(e2e::WaitRow25Prompt(session)) << session.ScreenText();
    EXPECT_EQ(package.dir.Read("edited.log"), package.dir.PathOf("bin/ed%1x~2") + "\n./notes.txt\n");
    package.dir.Write("edited.log", "");
    session.SendText("a");
    e2e::ExitFromMainScreen(session);
    // Stored escaped, so that the expansion of the next run gives the value back.
    EXPECT_EQ(package.dir.Read("vorlix.cnf"), "~~/bin/ed~%1x~~2\r\n~~/bin/ed~%1x~~2\r\n~~/bin/ed~%1x~~2\r\n");
  }
}

// No editor anywhere: the full help, the error screen and the short help as without ted.com;
// after the terminal is restored, one line on standard error says how to go on.
TEST(FirstRunWithoutEditor, EndsAsDescribedThenSaysHowToGoOn) {
  const std::string note =
      "Kestro found no text editor: name one in VISUAL or EDITOR (for example EDITOR=nano), or copy "
      "/usr/share/doc/kestro/examples/VORLIX.TXT to vorlix.cnf and edit it.\r\n";
  struct Case {
    const char* label;
    Environment env;
    std::vector<std::string> onPath;
  };
  // Pagers and an ANSI editor are no text editor; nor is a value that cannot be taken, nor a
  // file on PATH that cannot be executed.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"pagers only", {{"PAGER", "less"}, {"VISUAL", ""}, {"EDITOR", ""}}, {"less", "more", "durdraw"}},
      {"unusable values", {{"VISUAL", "   "}, {"EDITOR", "ed\x1b[2J"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::Package package;
    for (const std::string& program : c.onPath) package.Script(program, "exit 0\n");
    package.Script("nano", "exit 0\n", "bin", 0644);
    e2e::RunOptions options = package.OptionsWithoutUserTools();
    SetVariables(options, c.env);
    Session session;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(e2e::WaitText(session, 10, 24, e2e::kSetupPrompt));
    session.SendText("a");
    ASSERT_TRUE(e2e::WaitText(session, 10, 10, "Text editor not in VORLIX.CNF & Ted.com not available."));
    ASSERT_TRUE(e2e::WaitText(session, 1, 11, e2e::kSetupInformation));
    session.SendText("a");
    e2e::ExpectCleanExit(session);
    ASSERT_TRUE(e2e::WaitText(session, 10, 1, "------ Kestro Setup and Setup Help"));
    EXPECT_EQ(session.TextAt(1, 21, e2e::CharacterCount(e2e::kNoEditorNote)), e2e::kNoEditorNote)
        << session.ScreenText();
    // The line comes last, after everything that restored the terminal.
    const std::string& output = session.Output();
    ASSERT_GE(output.size(), note.size());
    EXPECT_EQ(output.substr(output.size() - note.size()), note);
    EXPECT_EQ(output.find("Kestro found no text editor"), output.size() - note.size());
    e2e::ExpectTerminalRestored(session);
    EXPECT_FALSE(package.dir.Exists("vorlix.cnf"));
  }
}

}  // namespace
