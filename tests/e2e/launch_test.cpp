// Opening a picked file: the choice menus, the tool that runs and the argument it gets, the
// prompt on row 25, the compile offer and how the compiler is found, and a real viewer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

const std::vector<std::string> kTools = {"tedtool", "ansitool", "viewtool"};

// Every tool and the compiler get the picked name as "./" and the name.
std::vector<std::string> FileArgument(const std::string& name) { return {"./" + name}; }

// Only the named tool ran (none for ""), and it got exactly this one argument.
void ExpectOnlyToolRan(const e2e::Package& package, const std::string& tool, const std::string& argument) {
  for (const std::string& other : kTools) {
    if (other == tool) {
      EXPECT_EQ(package.ArgumentsOf(other), std::vector<std::string>{argument}) << other;
    } else {
      EXPECT_FALSE(package.Ran(other)) << other << " ran";
    }
  }
}

void StartAtMainScreen(Session& session, const e2e::RunOptions& options) {
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
}

void StartAtMainScreen(Session& session, const e2e::Package& package) {
  StartAtMainScreen(session, package.Options());
}

// Starts at the main screen and picks the file from the list the mask item opens.
void StartAndPick(Session& session, const e2e::Package& package, const std::string& file,
                  const std::string& maskKey = "8") {
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(session, package));
  ASSERT_TRUE(e2e::PickFile(session, maskKey, file));
}

// ESC at the row-25 prompt: the closing screen and exit code 0.
void EscAtRow25Prompt(Session& session) {
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
  EXPECT_TRUE(session.ScreenContains(e2e::kClosingNotice)) << session.ScreenText();
}

TEST(Launch, PlainNameRunsTextEditorThenRow25PromptScrollsToolOutputUp) {
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("NOTES.TXT", "notes\r\n");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(session, package, "NOTES.TXT", "2"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectOnlyToolRan(package, "tedtool", "./NOTES.TXT");
  // The tool wrote its mark on row 24; the CR LF on row 25 moved it up one row.
  EXPECT_EQ(session.TextAt(1, 23, 16), "TOOLMARK tedtool");
  EXPECT_TRUE(e2e::RowBlank(session, 24)) << session.ScreenText();
  EXPECT_EQ(e2e::CompareColours(session, 1, 25, 53, 15, 1), "");
  EXPECT_EQ(session.RowText(25).substr(53), std::string(27, ' '));

  // Any other key: the main screen again, and the program goes on.
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "2", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  EscAtRow25Prompt(session);
}

// Nothing picked: a message on row 23, and any key, ESC too, brings back the main screen.
struct NoFileCase {
  const char* name;
  const char* maskKey;
  bool escInList;  // else the mask matches no file
  bool escAtMessage;
};

void PrintTo(const NoFileCase& c, std::ostream* out) { *out << c.name; }

const NoFileCase kNoFileCases[] = {
    {"EscInListThenKey", "2", true, false},
    {"EscInListThenEsc", "2", true, true},
    {"NoMatchThenEsc", "1", false, true},
};

class NoFilePicked : public testing::TestWithParam<NoFileCase> {};

TEST_P(NoFilePicked, MessageThenMainScreenAgain) {
  const NoFileCase& c = GetParam();
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("NOTES.TXT", "notes\r\n");
  Session session;
  StartAtMainScreen(session, package);
  if (c.escInList) {
    ASSERT_TRUE(e2e::OpenList(session, c.maskKey));
    session.SendKey(Key::Esc);
  } else {
    session.SendText(c.maskKey);
  }
  ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
  if (c.escAtMessage) {
    session.SendKey(Key::Esc);
  } else {
    session.SendText("a");
  }
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ExpectOnlyToolRan(package, "", "");
  e2e::ExitFromMainScreen(session);
}

INSTANTIATE_TEST_SUITE_P(Picks, NoFilePicked, testing::ValuesIn(kNoFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Menu { ansi, view };

struct ChoiceCase {
  const char* name;
  const char* file;
  std::vector<Menu> menus;  // in the order they are shown
  std::vector<std::string> keys;  // one per menu; "esc" for ESC
  const char* tool;  // "" when a quit item ends the pass
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

const ChoiceCase kChoiceCases[] = {
    {"GTextEditor", "LOGON.TXT", {Menu::ansi}, {"t"}, "tedtool"},
    {"GTextEditorCapitalKey", "LOGON.TXT", {Menu::ansi}, {"T"}, "tedtool"},
    {"GAnsiEditor", "LOGON.TXT", {Menu::ansi}, {"a"}, "ansitool"},
    {"GEscRunsTextEditor", "LOGON.TXT", {Menu::ansi}, {"esc"}, "tedtool"},
    {"GQuit", "LOGON.TXT", {Menu::ansi}, {"q"}, ""},
    {"DocTextEditor", "README.DOC", {Menu::view}, {"t"}, "tedtool"},
    {"DocView", "README.DOC", {Menu::view}, {"v"}, "viewtool"},
    {"DocEscRunsTextEditor", "README.DOC", {Menu::view}, {"esc"}, "tedtool"},
    {"DocQuit", "README.DOC", {Menu::view}, {"q"}, ""},
    {"BothAnsiThenView", "GDOC.TXT", {Menu::ansi, Menu::view}, {"a", "v"}, "viewtool"},
    {"BothAnsiThenText", "GDOC.TXT", {Menu::ansi, Menu::view}, {"a", "t"}, "tedtool"},
    {"BothAnsiThenEscKeepsAnsi", "GDOC.TXT", {Menu::ansi, Menu::view}, {"a", "esc"}, "ansitool"},
    {"BothEscThenEsc", "GDOC.TXT", {Menu::ansi, Menu::view}, {"esc", "esc"}, "tedtool"},
    {"BothAnsiThenQuit", "GDOC.TXT", {Menu::ansi, Menu::view}, {"a", "q"}, ""},
    {"BothQuitFirst", "GDOC.TXT", {Menu::ansi}, {"q"}, ""},
    {"LowerCaseNameUpperCasedForTest", "logdoc.txt", {Menu::ansi, Menu::view}, {"t", "v"}, "viewtool"},
};

// The menu's box and items, the first item highlighted.
void ExpectChoiceMenu(const Session& session, Menu menu) {
  EXPECT_EQ(e2e::CellChar(session.Cell(28, 11)), U'┌');
  EXPECT_EQ(e2e::CellChar(session.Cell(72, 11)), U'┐');
  EXPECT_EQ(e2e::CellChar(session.Cell(28, 13)), U'└');
  EXPECT_EQ(e2e::CellChar(session.Cell(72, 13)), U'┘');
  EXPECT_EQ(e2e::CompareColours(session, 28, 11, 45, 11, 3), "");
  EXPECT_EQ(session.TextAt(30, 12, 11), "Text Editor");
  EXPECT_EQ(e2e::CompareColours(session, 30, 12, 11, 14, 6), "");
  if (menu == Menu::ansi) {
    EXPECT_EQ(session.TextAt(42, 12, 11), "Ansi Editor");
    EXPECT_EQ(session.TextAt(54, 12, 12), "Quit to Menu");
  } else {
    EXPECT_EQ(session.TextAt(42, 12, 14), "View (no edit)");
    EXPECT_EQ(session.TextAt(57, 12, 12), "Quit to menu");
  }
  EXPECT_EQ(e2e::CompareColours(session, 43, 12, 10, 11, 1), "");
  EXPECT_EQ(e2e::CompareColours(session, 42, 12, 1, 10, 0), "");
}

class ChoiceMenus : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceMenus, ChoiceDecidesTheToolOrQuits) {
  const ChoiceCase& c = GetParam();
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write(c.file, "text\r\n");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(session, package, c.file));
  for (std::size_t i = 0; i < c.menus.size(); ++i) {
    const std::string second = c.menus[i] == Menu::ansi ? "Ansi Editor" : "View (no edit)";
    ASSERT_TRUE(session.WaitForText(42, 12, second, e2e::kLongWaitMs)) << session.ScreenText();
    ASSERT_TRUE(session.WaitForQuiet());
    ExpectChoiceMenu(session, c.menus[i]);
    if (c.keys[i] == "esc") {
      session.SendKey(Key::Esc);
    } else {
      session.SendText(c.keys[i]);
    }
  }
  const std::string tool = c.tool;
  if (tool.empty()) {
    // A quit item: a new main screen at once, no prompt on row 25, no tool.
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    ExpectOnlyToolRan(package, "", "");
    EXPECT_EQ(session.Output().find(e2e::kRow25Prompt), std::string::npos);
    e2e::ExitFromMainScreen(session);
    return;
  }
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectOnlyToolRan(package, tool, "./" + std::string(c.file));
  EXPECT_EQ(session.TextAt(1, 23, 9 + static_cast<int>(tool.size())), "TOOLMARK " + tool);
  // The text editor gets a bright white on blue screen, the other tools a plain one; the
  // prompt is in the main screen's bright white on blue either way.
  const bool plain = tool != "tedtool";
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(e2e::CompareColours(session, 1, row, 80, plain ? 7 : 15, plain ? 0 : 1), "") << "row " << row;
  }
  EXPECT_EQ(e2e::CompareColours(session, 1, 25, 53, 15, 1), "");
  EscAtRow25Prompt(session);
}

INSTANTIATE_TEST_SUITE_P(Names, ChoiceMenus, testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The name is one literal argument of the tool: never read by the shell, never expanded,
// never cut, never upper-cased.
struct DataCase {
  const char* name;
  std::string file;
  std::string argument;
};

void PrintTo(const DataCase& c, std::ostream* out) { *out << c.name; }

const DataCase kDataCases[] = {
    {"Semicolon", "a;touch PWNED", "./a;touch PWNED"},
    {"CommandSubstitution", "$(touch PWNED2)", "./$(touch PWNED2)"},
    {"Backquotes", "x`touch PWNED3`", "./x`touch PWNED3`"},
    {"TildeDigitsAndPercent", "~65%PATH%.txt", "./~65%PATH%.txt"},
    {"QuotesAndBlanks", "it's  \"a\" name.txt", "./it's  \"a\" name.txt"},
    {"LeadingDash", "-rf.txt", "./-rf.txt"},
    {"LongerThan128", std::string(140, 'n') + ".txt", "./" + std::string(140, 'n') + ".txt"},
    {"LowerCase", "notes.txt", "./notes.txt"},
};

class NameAsData : public testing::TestWithParam<DataCase> {};

TEST_P(NameAsData, ReachesTheToolAsOneLiteralArgument) {
  const DataCase& c = GetParam();
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write(c.file, "text\r\n");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(session, package, c.file));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ExpectOnlyToolRan(package, "tedtool", c.argument);
  for (const char* planted : {"PWNED", "PWNED2", "PWNED3"}) {
    EXPECT_FALSE(package.dir.Exists(planted)) << planted;
  }
  EscAtRow25Prompt(session);
}

INSTANTIATE_TEST_SUITE_P(Names, NameAsData, testing::ValuesIn(kDataCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The compile offer after the text editor ran on an SLT name.
::testing::AssertionResult WaitCompileOffer(Session& session) {
  if (session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs) && session.WaitForQuiet()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no compile offer:\n" << session.ScreenText();
}

// "CS Compile--Yes" chosen in the compile offer; the note shows once the compiler has ended.
::testing::AssertionResult ChooseCompile(Session& session) {
  session.SendText("c");
  if (session.WaitForText(5, 24, e2e::kCompileNote, e2e::kLongWaitMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no compile note:\n" << session.ScreenText();
}

struct CompilePackage {
  e2e::Package package;
  explicit CompilePackage(const std::string& file = "menu.slt") {
    package.AddStandardTools();
    package.dir.Write(file, "script\r\n");
    package.AddTool("CS.EXE", "");
  }
};

void StartAndEditSlt(Session& session, const e2e::Package& package, const std::string& file = "menu.slt",
                     const std::string& maskKey = "4") {
  ASSERT_NO_FATAL_FAILURE(StartAndPick(session, package, file, maskKey));
  ASSERT_TRUE(WaitCompileOffer(session));
  EXPECT_EQ(package.ArgumentsOf("tedtool"), FileArgument(file));
}

TEST(CompileOffer, ShowsUpperCasedNameAndItsMenu) {
  CompilePackage fixture;
  Session session;
  StartAndEditSlt(session, fixture.package);
  EXPECT_EQ(e2e::CompareRows(session, {{5, "    If finished editing MENU.SLT , do you wish to use"},
                                       {6, "    CS.COM to compile SLT file to an SLC file?"},
                                       {7, "         CS Compile--Yes No--return to Menu"}}),
            "");
  EXPECT_EQ(e2e::CompareColours(session, 5, 5, 49, 15, 1), "");
  EXPECT_EQ(e2e::CompareColours(session, 10, 7, 15, 14, 6), "");  // the first item highlighted
  EXPECT_EQ(session.TextAt(26, 7, 18), "No--return to Menu");
  session.SendKey(Key::Esc);
  // ESC in the compile menu goes on to the row-25 prompt; nothing is compiled.
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  EXPECT_FALSE(fixture.package.Ran("CS.EXE"));
  EscAtRow25Prompt(session);
}

TEST(CompileOffer, NoReturnsToMainScreen) {
  CompilePackage fixture;
  Session session;
  StartAndEditSlt(session, fixture.package);
  session.SendText("n");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_FALSE(fixture.package.Ran("CS.EXE"));
  EXPECT_EQ(session.Output().find(e2e::kRow25Prompt), std::string::npos);
  e2e::ExitFromMainScreen(session);
}

TEST(CompileOffer, YesCompilesThenEscAtNoteEndsWithoutClosingScreen) {
  CompilePackage fixture;
  Session session;
  StartAndEditSlt(session, fixture.package);
  ASSERT_TRUE(ChooseCompile(session));
  // The compiler gets the name as it is on disk.
  EXPECT_EQ(fixture.package.ArgumentsOf("CS.EXE"), FileArgument("menu.slt"));
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
  EXPECT_FALSE(session.ScreenContains(e2e::kClosingNotice));
  // The compiler left the cursor on row 24 (its mark there): the last row is free, and the
  // shell's line comes there without a scroll.
  EXPECT_EQ(session.TextAt(5, 24, 60), e2e::kCompileNote);
  EXPECT_EQ(session.ScrollbackPushes(), 0);
  EXPECT_EQ(e2e::ParkProblem(session, 25), "");
}

// Where the compiler leaves the cursor decides whether the end scrolls: two lines from row 8
// leave the rows below free, and ESC at the note ends without a scroll; a compiler that ends on
// the last row, or a terminal that does not say where the cursor is, gets the fresh line
// scrolled in below it.
struct CompilerEndCase {
  const char* name;
  const char* script;
  bool answersCursor;
  bool scrolls;
};

void PrintTo(const CompilerEndCase& c, std::ostream* out) { *out << c.name; }

const CompilerEndCase kCompilerEndCases[] = {
    {"TwoLinesLeaveTheBottomFree", "printf 'first compiler line\\n'\nprintf 'second compiler line\\n'\n", true,
     false},
    {"CursorLeftOnTheLastRow", "printf 'first compiler line\\n'\nprintf '\\033[25;1Hlast row line'\n", true,
     true},
    {"TerminalGivesNoAnswer", "printf 'first compiler line\\n'\nprintf 'second compiler line\\n'\n", false,
     true},
};

class CompilerEnd : public testing::TestWithParam<CompilerEndCase> {};

TEST_P(CompilerEnd, EscAtTheNoteScrollsOnlyWhenTheLastRowMayHoldTheCompilersLines) {
  const CompilerEndCase& c = GetParam();
  CompilePackage fixture;
  fixture.package.Script("CS.EXE", c.script, "");
  e2e::RunOptions options = fixture.package.Options();
  options.answersCursorReports = c.answersCursor;
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
  ASSERT_TRUE(WaitCompileOffer(session));
  ASSERT_TRUE(ChooseCompile(session));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(session.TextAt(1, 8, 19), "first compiler line");
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
  if (c.scrolls) {
    EXPECT_EQ(session.TextAt(1, 7, 19), "first compiler line") << session.ScreenText();
    EXPECT_EQ(session.TextAt(5, 23, 60), e2e::kCompileNote);
    EXPECT_EQ(session.ScrollbackPushes(), 1);
  } else {
    EXPECT_EQ(e2e::CompareRows(session, {{8, "first compiler line"}, {9, "second compiler line"},
                                         {24, "    " + std::string(e2e::kCompileNote)}}),
              "")
        << session.ScreenText();
    EXPECT_EQ(session.ScrollbackPushes(), 0);
  }
  EXPECT_EQ(e2e::ParkProblem(session, 25), "");
}

INSTANTIATE_TEST_SUITE_P(CompileOffer, CompilerEnd, testing::ValuesIn(kCompilerEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompileOffer, YesCompilesThenKeyAtNoteReturnsToMainScreen) {
  CompilePackage fixture;
  Session session;
  StartAndEditSlt(session, fixture.package);
  ASSERT_TRUE(ChooseCompile(session));
  session.SendKey(Key::Enter);
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(session.Output().find(e2e::kRow25Prompt), std::string::npos);
  e2e::ExitFromMainScreen(session);
}

// The question shows the name upper-cased and nothing else done to it; the tools get it as
// it is on disk.
TEST(CompileOffer, NameShownWithoutExpansionOrColourTags) {
  const std::string file = "<red>x%path%~1.slt";
  CompilePackage fixture(file);
  Session session;
  StartAndEditSlt(session, fixture.package, file);
  const std::string question = "If finished editing <RED>X%PATH%~1.SLT , do you wish to use";
  const int width = static_cast<int>(question.size());
  EXPECT_EQ(session.TextAt(5, 5, width), question);
  EXPECT_EQ(e2e::CompareColours(session, 5, 5, width, 15, 1), "");
  ASSERT_TRUE(ChooseCompile(session));
  EXPECT_EQ(fixture.package.ArgumentsOf("CS.EXE"), FileArgument(file));
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

struct OfferCase {
  const char* name;
  const char* file;
  const char* maskKey;
  const char* compiler;  // the file present besides the tools
  bool offered;
};

void PrintTo(const OfferCase& c, std::ostream* out) { *out << c.name; }

const OfferCase kOfferCases[] = {
    {"SltInsideName", "TESTSLT.TXT", "2", "CS.EXE", true},
    {"LowerCaseCompilerName", "menu.slt", "4", "cs.exe", true},
    {"OnlyComPresent", "menu.slt", "4", "CS.COM", false},
    {"NoSltInName", "MENU.TXT", "2", "CS.EXE", false},
};

class CompileOffered : public testing::TestWithParam<OfferCase> {};

TEST_P(CompileOffered, OnlyForSltNamesWithCsExePresent) {
  const OfferCase& c = GetParam();
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write(c.file, "script\r\n");
  package.AddTool(c.compiler, "");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(session, package, c.file, c.maskKey));
  if (c.offered) {
    ASSERT_TRUE(WaitCompileOffer(session));
    session.SendKey(Key::Esc);
  }
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  EXPECT_EQ(session.Output().find("CS Compile--Yes") != std::string::npos, c.offered);
  EXPECT_EQ(package.ArgumentsOf("tedtool"), FileArgument(c.file));
  EscAtRow25Prompt(session);
}

INSTANTIATE_TEST_SUITE_P(Names, CompileOffered, testing::ValuesIn(kOfferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A text editor that never ran on an SLT name: its line above the row-25 prompt, and no
// compile offer, since there was no edit to compile.
struct EditorNotRunCase {
  const char* name;
  const char* command;  // the text editor's command in vorlix.cnf
};

void PrintTo(const EditorNotRunCase& c, std::ostream* out) { *out << c.name; }

const EditorNotRunCase kEditorNotRunCases[] = {
    {"NotFound", "nosuchtool"},
    {"NotExecutable", "noexec"},
};

class EditorNotRun : public testing::TestWithParam<EditorNotRunCase> {};

TEST_P(EditorNotRun, OnSltNameGivesItsLineAndThePromptWithoutCompileOffer) {
  const EditorNotRunCase& c = GetParam();
  CompilePackage fixture;
  e2e::Package& package = fixture.package;
  package.dir.Write("bin/noexec", "#!/bin/sh\nexit 0\n", 0644);
  package.dir.Write("vorlix.cnf", std::string(c.command) + "\r\nansitool\r\nviewtool\r\n");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(session, package, "menu.slt", "4"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string line = std::string("Could not run the tool: ") + c.command;
  EXPECT_EQ(session.RowText(24), line + std::string(80 - line.size(), ' ')) << session.ScreenText();
  EXPECT_EQ(session.Output().find("CS Compile--Yes"), std::string::npos);
  EXPECT_EQ(session.Output().find("If finished editing"), std::string::npos);
  EXPECT_FALSE(package.Ran("CS.EXE"));
  EscAtRow25Prompt(session);
}

INSTANTIATE_TEST_SUITE_P(CompileOffer, EditorNotRun, testing::ValuesIn(kEditorNotRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A compiler that writes plain lines: they start at column 1 of the row below the offer's menu,
// which stays whole above them.
TEST(CompileOffer, CompilerOutputStartsBelowTheMenuRow) {
  CompilePackage fixture;
  fixture.package.Script("CS.EXE", "printf 'first compiler line\\n'\nprintf 'second compiler line\\n'\n", "");
  Session session;
  StartAndEditSlt(session, fixture.package);
  ASSERT_TRUE(ChooseCompile(session));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(e2e::CompareRows(session, {{5, "    If finished editing MENU.SLT , do you wish to use"},
                                       {6, "    CS.COM to compile SLT file to an SLC file?"},
                                       {7, "         CS Compile--Yes No--return to Menu" + std::string(37, ' ')},
                                       {8, "first compiler line" + std::string(61, ' ')},
                                       {9, "second compiler line" + std::string(60, ' ')},
                                       {24, "    " + std::string(e2e::kCompileNote)}}),
            "");
  EXPECT_EQ(session.ScrollbackPushes(), 0);
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

// The tests on the name (the guard, "G", "DOC", "SLT") read the whole on-disk name, however
// long: the part a FixedText would cut away counts too.
struct WholeNameCase {
  const char* name;
  std::string file;
  const char* maskKey;
  enum class Then { refused, ansiMenu, viewMenu, compileOffer } then;
};

void PrintTo(const WholeNameCase& c, std::ostream* out) { *out << c.name; }

const WholeNameCase kWholeNameCases[] = {
    {"ExeRefused", std::string(130, 'a') + ".EXE", "8", WholeNameCase::Then::refused},
    {"SlcRefusedInLowerCase", std::string(130, 'b') + ".slc", "8", WholeNameCase::Then::refused},
    {"GOffersTheAnsiMenu", std::string(130, 'c') + "g.txt", "2", WholeNameCase::Then::ansiMenu},
    {"DocOffersTheViewMenu", std::string(130, 'd') + "doc.txt", "2", WholeNameCase::Then::viewMenu},
    {"SltOffersTheCompile", std::string(130, 'e') + ".slt", "4", WholeNameCase::Then::compileOffer},
};

class WholeName : public testing::TestWithParam<WholeNameCase> {};

TEST_P(WholeName, TestsSeeTheWholeLongName) {
  const WholeNameCase& c = GetParam();
  ASSERT_GT(c.file.size(), 128u);
  CompilePackage fixture(c.file);
  e2e::Package& package = fixture.package;
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(session, package, c.file, c.maskKey));
  switch (c.then) {
    case WholeNameCase::Then::refused:
      ASSERT_TRUE(e2e::WaitText(session, 40, 9, "Com,Exe,Zip or SLC selection ERROR"));
      ASSERT_TRUE(e2e::WaitMainScreen(session));
      ExpectOnlyToolRan(package, "", "");
      e2e::ExitFromMainScreen(session);
      return;
    case WholeNameCase::Then::ansiMenu:
      ASSERT_TRUE(e2e::WaitText(session, 42, 12, "Ansi Editor"));
      session.SendText("a");
      ASSERT_TRUE(e2e::WaitRow25Prompt(session));
      ExpectOnlyToolRan(package, "ansitool", "./" + c.file);
      break;
    case WholeNameCase::Then::viewMenu:
      ASSERT_TRUE(e2e::WaitText(session, 42, 12, "View (no edit)"));
      session.SendText("v");
      ASSERT_TRUE(e2e::WaitRow25Prompt(session));
      ExpectOnlyToolRan(package, "viewtool", "./" + c.file);
      break;
    case WholeNameCase::Then::compileOffer:
      ASSERT_TRUE(WaitCompileOffer(session));
      ASSERT_TRUE(ChooseCompile(session));
      // The compiler gets the whole name too.
      EXPECT_EQ(package.ArgumentsOf("CS.EXE"), FileArgument(c.file));
      session.SendKey(Key::Esc);
      e2e::ExpectCleanExit(session);
      return;
  }
  EscAtRow25Prompt(session);
}

INSTANTIATE_TEST_SUITE_P(Names, WholeName, testing::ValuesIn(kWholeNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Which compiler "CS Compile--Yes" starts: NAME.COM, NAME.EXE, NAME.BAT in the current
// directory, then along PATH; a candidate that cannot be executed is passed over.
struct CompilerFile {
  const char* name;
  const char* where;  // "" for the package directory
  mode_t mode;
};

struct CompilerCase {
  const char* name;
  std::vector<CompilerFile> files;
  const char* runs;  // whose log shows the run; "" when nothing starts
  std::vector<std::string> messages;
  bool pathUnset = false;
};

void PrintTo(const CompilerCase& c, std::ostream* out) { *out << c.name; }

const CompilerCase kCompilerCases[] = {
    {"ExeInDirectory", {{"CS.EXE", "", 0755}}, "CS.EXE", {}},
    {"ComBeatsExe", {{"CS.EXE", "", 0755}, {"CS.COM", "", 0755}}, "CS.COM", {}},
    {"ComFoundInAnyCase", {{"CS.EXE", "", 0755}, {"cs.com", "", 0755}}, "cs.com", {}},
    {"NonExecutableExeGivesWayToBat", {{"CS.EXE", "", 0644}, {"Cs.Bat", "", 0644}}, "Cs.Bat", {}},
    {"PathSearchedAfterDirectory", {{"CS.EXE", "", 0644}, {"cs.exe", "bin", 0755}}, "cs.exe", {}},
    {"NothingStarts", {{"CS.EXE", "", 0644}}, "", {"Unable to run CS"}},
    {"PathUnset", {{"CS.EXE", "", 0644}}, "", {"Path not found.", "Unable to run CS"}, true},
};

class Compiler : public testing::TestWithParam<CompilerCase> {};

TEST_P(Compiler, FoundAndStartedWithTheFile) {
  const CompilerCase& c = GetParam();
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("menu.slt", "script\r\n");
  for (const CompilerFile& file : c.files) package.AddTool(file.name, file.where, file.mode);
  e2e::RunOptions options = package.Options();
  if (c.pathUnset) {
    // Without PATH the text editor is named by its path.
    package.dir.Write("vorlix.cnf", "bin/tedtool\r\nbin/ansitool\r\nbin/viewtool\r\n");
    options.env.clear();
    options.unsetEnv = {"PATH"};
  }
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
  ASSERT_TRUE(WaitCompileOffer(session));
  ASSERT_TRUE(ChooseCompile(session));
  ASSERT_TRUE(session.WaitForQuiet());
  for (const CompilerFile& file : c.files) {
    if (std::string(file.name) == c.runs) {
      EXPECT_EQ(package.ArgumentsOf(file.name), FileArgument("menu.slt")) << file.name;
    } else {
      EXPECT_FALSE(package.Ran(file.name)) << file.name << " ran";
    }
  }
  for (const std::string& message : c.messages) {
    EXPECT_TRUE(session.ScreenContains(message)) << message << "\n" << session.ScreenText();
  }
  if (c.messages.empty()) {
    EXPECT_FALSE(session.ScreenContains("Unable to run")) << session.ScreenText();
  }
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

INSTANTIATE_TEST_SUITE_P(Candidates, Compiler, testing::ValuesIn(kCompilerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A real viewer takes the terminal and gives it back.
TEST(RealViewer, LessShowsTheFileAndGivesTheTerminalBack) {
  if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "less is not installed";
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nless\r\n");
  package.dir.Write("README.DOC", "Hello from the readme file.\nSecond line of it.\n");
  e2e::RunOptions options = package.Options();
  options.env.push_back({"LESSHISTFILE", "-"});
  options.env.push_back({"LESS", ""});
  options.unsetEnv = {"LESSOPEN", "LESSCLOSE"};
  Session session;
  StartAtMainScreen(session, options);
  ASSERT_TRUE(e2e::PickFile(session, "7", "README.DOC"));
  ASSERT_TRUE(session.WaitForText(42, 12, "View (no edit)", e2e::kLongWaitMs)) << session.ScreenText();
  session.SendText("v");
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("Hello from the readme file."); },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  session.SendText("q");
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ExpectOnlyToolRan(package, "", "");
  // Kestro reads keys again: ESC ends the program through the closing screen.
  EscAtRow25Prompt(session);
}

}  // namespace
