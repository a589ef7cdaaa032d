// The package's DOS programs in the real DOSBox: the compiler without a window (an MZ .EXE
// without its execute bit, a .COM before it), its output from row 8, the file it writes and
// nothing else left behind; Ctrl-C ending a compiler that waits for a key; a name that has no
// DOS name; no DOSBox at all; a DOS tool in DOSBox's window on a virtual display, and without
// a display; a Linux program of the tool's name winning over the DOS file.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

constexpr const char* kDosBox = "/usr/bin/dosbox";

// A DOS batch file (no "#!" line) that runs the compiler under another name.
constexpr const char kBatchCompiler[] = "@echo off\r\nCSREAL.EXE %1\r\n";

std::string Fixture(const std::string& name) {
  if (name == "CS.BAT") return kBatchCompiler;
  if (name == "SCRIPT") return "#!/bin/sh\nexit 0\n";
  std::ifstream in(std::string(KESTRO_DOS_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// The processes whose command line mentions the text (DOSBox's names its private directory).
std::vector<pid_t> ProcessesMentioning(const std::string& text) {
  std::vector<pid_t> found;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0) continue;
      std::ifstream in("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
      std::ostringstream line;
      line << in.rdbuf();
      if (line.str().find(text) != std::string::npos) found.push_back(pid);
    }
    closedir(proc);
  }
  return found;
}

// A package with the three tools, an SLT file, and DOSBox's surroundings of its own: a HOME
// without any DOSBox configuration (which must stay so) and a TMPDIR for the private
// directories (which must be empty again after every run).
struct DosPackage {
  e2e::Package package;
  e2e::TempDir home;
  e2e::TempDir temporary;

  explicit DosPackage(const std::string& file = "menu.slt") {
    package.AddStandardTools();
    package.dir.Write(file, "script\r\n");
  }
  void Compiler(const std::string& name, const std::string& fixture, mode_t mode = 0644) {
    package.dir.Write(name, Fixture(fixture), mode);
  }
  e2e::RunOptions Options() const {
    e2e::RunOptions options = package.Options();
    options.env.push_back({"HOME", home.Path()});
    options.env.push_back({"TMPDIR", temporary.Path()});
    return options;
  }
  // Nothing of DOSBox left: no process of its private directories, none of those directories,
  // and no configuration written to HOME.
  void ExpectNothingLeft() const {
    EXPECT_EQ(ProcessesMentioning(temporary.Path() + "/kestro-dosbox.").size(), 0u);
    EXPECT_EQ(Names(temporary.Path()).size(), 0u);
    EXPECT_EQ(Names(home.Path()).size(), 0u);
  }
};

::testing::AssertionResult ToCompileOffer(Session& session, const DosPackage& fixture,
                                          const e2e::RunOptions& options, const std::string& file = "menu.slt") {
  if (!session.Start(options)) return ::testing::AssertionFailure() << session.LastError();
  ::testing::AssertionResult main = e2e::WaitMainScreen(session);
  if (!main) return main;
  ::testing::AssertionResult picked = e2e::PickFile(session, "4", file);
  if (!picked) return picked;
  if (!session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs)) {
    return ::testing::AssertionFailure() << "no compile offer:\n" << session.ScreenText();
  }
  (void)fixture;
  return ::testing::AssertionSuccess();
}

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

struct CompilerCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // the package's name, the fixture's
};

void PrintTo(const CompilerCase& c, std::ostream* out) { *out << c.name; }

// CS.COM is tried before CS.EXE: with both, the .EXE here would wait for a key for ever.
const CompilerCase kCompilerCases[] = {
    {"MzExeWithoutExecuteBit", {{"CS.EXE", "CS.EXE"}}},
    {"ComImage", {{"CS.EXE", "WAITKEY.COM"}, {"cs.com", "CS.COM"}}},
    // A DOS batch file that runs the compiler under another name runs in DOSBox, not in
    // /bin/sh, once the CS.EXE before it (a script without its execute bit) could not start.
    {"DosBatchFile", {{"CS.EXE", "SCRIPT"}, {"CSREAL.EXE", "CS.EXE"}, {"Cs.Bat", "CS.BAT"}}},
};

class DosCompiler : public testing::TestWithParam<CompilerCase> {};

TEST_P(DosCompiler, RunsWithoutWindowItsOutputFromRow8AndOnlyItsFileIsAdded) {
  if (access(kDosBox, X_OK) != 0) GTEST_SKIP() << "DOSBox is not installed";
  DosPackage fixture;
  for (const auto& [name, source] : GetParam().files) fixture.Compiler(name, source);
  Session session;
  ASSERT_TRUE(ToCompileOffer(session, fixture, fixture.Options()));
  const std::set<std::string> before = Names(fixture.package.dir.Path());
  session.SendText("c");
  ASSERT_TRUE(e2e::WaitText(session, 5, 24, e2e::kCompileNote, 30000));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(e2e::CompareRows(session, {{5, "    If finished editing MENU.SLT , do you wish to use"},
                                       {7, Padded("         CS Compile--Yes No--return to Menu")},
                                       {8, Padded("CS: compiling MENU.SLT")},
                                       {9, Padded("CS: wrote MENU.SLC")},
                                       {10, Padded("")},
                                       {24, Padded("    " + std::string(e2e::kCompileNote))}}),
            "");
  EXPECT_EQ(e2e::CompareColours(session, 1, 8, 80, 15, 1), "");
  // The line that stood while DOSBox ran (its blanks go out as cursor moves).
  EXPECT_NE(session.Output().find("Running\x1b[CCS."), std::string::npos);
  // The file the compiler wrote, and nothing else.
  std::set<std::string> after = Names(fixture.package.dir.Path());
  std::set<std::string> added;
  for (const std::string& name : after) {
    if (before.count(name) == 0) added.insert(name);
  }
  EXPECT_EQ(added, std::set<std::string>{"MENU.SLC"});
  EXPECT_EQ(fixture.package.dir.Read("MENU.SLC"), "script\r\n");
  fixture.ExpectNothingLeft();
  // The compiler's lines are known: ESC at the note leaves the screen where it is.
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
  EXPECT_EQ(session.TextAt(1, 8, 22), "CS: compiling MENU.SLT");
  EXPECT_EQ(session.TextAt(5, 24, 60), e2e::kCompileNote);
  EXPECT_EQ(session.ScrollbackPushes(), 0);
  EXPECT_EQ(e2e::ParkProblem(session, 25), "");
}

INSTANTIATE_TEST_SUITE_P(Compilers, DosCompiler, testing::ValuesIn(kCompilerCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  std::string key;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStopCases[] = {{"CtrlC", "\x03"}, {"Esc", "\x1b"}};

class DosCompilerStop : public testing::TestWithParam<StopCase> {};

TEST_P(DosCompilerStop, WaitingForAKeyIsEndedWithinTwoSeconds) {
  if (access(kDosBox, X_OK) != 0) GTEST_SKIP() << "DOSBox is not installed";
  DosPackage fixture;
  fixture.Compiler("CS.EXE", "WAITKEY.COM");
  Session session;
  ASSERT_TRUE(ToCompileOffer(session, fixture, fixture.Options()));
  session.SendText("c");
  ASSERT_TRUE(e2e::WaitText(session, 1, 8, "Running CS.EXE in DOSBox. Ctrl-C stops it."));
  // DOSBox has started its program once its output file is there.
  ASSERT_TRUE(session.WaitFor(
      [&] {
        for (const std::string& name : Names(fixture.temporary.Path())) {
          std::ifstream out(fixture.temporary.Path() + "/" + name + "/d/OUT.TXT");
          if (out.good()) return true;
        }
        return false;
      },
      30000));
  const auto sent = std::chrono::steady_clock::now();
  session.SendBytes(GetParam().key);
  ASSERT_TRUE(e2e::WaitText(session, 5, 24, e2e::kCompileNote, 2000)) << session.ScreenText();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  ASSERT_TRUE(session.WaitForQuiet());
  // What the program printed before it waited, then the line of the stop.
  EXPECT_EQ(session.RowText(8), Padded("CS: waiting for a key"));
  EXPECT_EQ(session.RowText(9), Padded("The compile was stopped: DOSBox and CS.EXE were ended."));
  fixture.ExpectNothingLeft();
  EXPECT_FALSE(fixture.package.dir.Exists("MENU.SLC"));
  // Kestro goes on: a key at the note brings the main screen.
  session.SendKey(Key::Enter);
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  e2e::ExitFromMainScreen(session);
}

INSTANTIATE_TEST_SUITE_P(Keys, DosCompilerStop, testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A TERM while DOSBox runs ends DOSBox and its private directory first, then Kestro by it.
TEST(DosCompiler, TermWhileDosBoxRunsLeavesNothing) {
  if (access(kDosBox, X_OK) != 0) GTEST_SKIP() << "DOSBox is not installed";
  DosPackage fixture;
  fixture.Compiler("CS.EXE", "WAITKEY.COM");
  Session session;
  ASSERT_TRUE(ToCompileOffer(session, fixture, fixture.Options()));
  session.SendText("c");
  ASSERT_TRUE(e2e::WaitText(session, 1, 8, "Running CS.EXE in DOSBox. Ctrl-C stops it."));
  ASSERT_TRUE(session.WaitFor([&] { return !ProcessesMentioning(fixture.temporary.Path()).empty(); }, 30000));
  session.Signal(SIGTERM);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectEndBySignal(session, SIGTERM));
  e2e::ExpectTerminalRestored(session);
  fixture.ExpectNothingLeft();
}

TEST(DosCompiler, NameWithoutDosNameIsRefusedWithItsLine) {
  if (access(kDosBox, X_OK) != 0) GTEST_SKIP() << "DOSBox is not installed";
  DosPackage fixture("menuscripts.slt");
  fixture.Compiler("CS.EXE", "CS.EXE");
  Session session;
  ASSERT_TRUE(ToCompileOffer(session, fixture, fixture.Options(), "menuscripts.slt"));
  session.SendText("c");
  ASSERT_TRUE(e2e::WaitText(session, 5, 24, e2e::kCompileNote));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(session.RowText(8),
            Padded("MENUSCRIPTS.SLT has no DOS name (8 letters, a dot, 3): rename it to compile it"))
      << session.ScreenText();
  EXPECT_FALSE(session.ScreenContains("Unable to run"));
  EXPECT_FALSE(session.ScreenContains("Running CS.EXE"));
  EXPECT_FALSE(fixture.package.dir.Exists("MENUSCRI.SLC"));
  fixture.ExpectNothingLeft();
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

TEST(DosCompiler, WithoutDosBoxTheLineNamesIt) {
  DosPackage fixture;
  fixture.Compiler("CS.EXE", "CS.EXE");
  e2e::RunOptions options = fixture.Options();
  // PATH leads to the package's bin/ alone: no dosbox there.
  for (auto& [name, value] : options.env) {
    if (name == "PATH") value = fixture.package.dir.PathOf("bin");
  }
  Session session;
  ASSERT_TRUE(ToCompileOffer(session, fixture, options));
  session.SendText("c");
  ASSERT_TRUE(e2e::WaitText(session, 5, 24, e2e::kCompileNote));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(session.RowText(8), Padded("Unable to run CS"));
  EXPECT_EQ(session.RowText(9), Padded("CS.EXE is a DOS program: installing DOSBox (apt install dosbox) runs it"));
  EXPECT_FALSE(fixture.package.dir.Exists("MENU.SLC"));
  fixture.ExpectNothingLeft();
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

// A virtual X display of the test's own, on a display number no other server holds.
struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;

  VirtualDisplay() {
    for (int number = 70; number < 170 && pid < 0; ++number) {
      const std::string socket = std::string("/tmp/.X11-unix/X").append(std::to_string(number));
      const std::string lock = std::string("/tmp/.X").append(std::to_string(number)).append("-lock");
      if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
      const std::string display = std::string(":").append(std::to_string(number));
      pid_t child = fork();
      if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      if (child < 0) return;
      // Up when its socket is there; another server that took the number first makes it end.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      bool up = false;
      while (std::chrono::steady_clock::now() < deadline) {
        if (access(socket.c_str(), F_OK) == 0) {
          up = true;
          break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (up) {
        pid = child;
        name = display;
      } else {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
      }
    }
  }
  ~VirtualDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

struct ToolPackage : DosPackage {
  ToolPackage() : DosPackage("menu.txt") {
    package.dir.Write("vorlix.cnf", "Ted\r\nansitool\r\nviewtool\r\n");
    package.dir.Write("ted.com", Fixture("TED.COM"));
  }
};

::testing::AssertionResult OpenWithTed(Session& session, const e2e::RunOptions& options) {
  if (!session.Start(options)) return ::testing::AssertionFailure() << session.LastError();
  ::testing::AssertionResult main = e2e::WaitMainScreen(session);
  if (!main) return main;
  return e2e::PickFile(session, "2", "menu.txt");
}

TEST(DosTool, TedRunsInDosBoxWindowWithTheFilesDosName) {
  if (access(kDosBox, X_OK) != 0) GTEST_SKIP() << "DOSBox is not installed";
  VirtualDisplay display;
  if (display.pid < 0) GTEST_SKIP() << "no virtual display (Xvfb) could be started";
  ToolPackage fixture;
  e2e::RunOptions options = fixture.Options();
  options.env.push_back({"DISPLAY", display.name});
  options.unsetEnv.push_back("WAYLAND_DISPLAY");
  Session session;
  ASSERT_TRUE(OpenWithTed(session, options));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt, 30000));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_NE(session.Output().find("TED.COM runs in the DOSBox window. Ctrl-C here ends it."), std::string::npos);
  // The tool got the DOS name after its own (the command tail keeps the blank before it).
  EXPECT_EQ(fixture.package.dir.Read("TED.LOG"), " MENU.TXT");
  EXPECT_FALSE(session.ScreenContains("Could not run the tool"));
  fixture.ExpectNothingLeft();
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

// The DOS tool a command names: NAME.COM, NAME.EXE or NAME.BAT of the directory for a plain
// name, or the file its first word names.
struct NamedToolCase {
  const char* name;
  const char* command;
  const char* file;
  const char* fixture;
  const char* shown;  // the program's DOS name in the line
};

void PrintTo(const NamedToolCase& c, std::ostream* out) { *out << c.name; }

const NamedToolCase kNamedToolCases[] = {
    {"PlainNameAndItsCom", "Ted", "ted.com", "TED.COM", "TED.COM"},
    {"PlainNameAndItsMzExe", "List", "LIST.EXE", "CS.EXE", "LIST.EXE"},
    {"FileNamedItself", "TheDraw.Exe", "TheDraw.Exe", "CS.EXE", "THEDRAW.EXE"},
};

class DosToolNamed : public testing::TestWithParam<NamedToolCase> {};

TEST_P(DosToolNamed, WithoutDisplayItsLineAndNothingStarts) {
  const NamedToolCase& c = GetParam();
  DosPackage fixture("menu.txt");
  fixture.package.dir.Write("vorlix.cnf", std::string(c.command) + "\r\nansitool\r\nviewtool\r\n");
  fixture.package.dir.Write(c.file, Fixture(c.fixture));
  e2e::RunOptions options = fixture.Options();
  options.unsetEnv.push_back("DISPLAY");
  options.unsetEnv.push_back("WAYLAND_DISPLAY");
  Session session;
  ASSERT_TRUE(OpenWithTed(session, options));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  if (access(kDosBox, X_OK) == 0) {
    const std::string line = std::string(c.shown) + " is a DOS program that shows in DOSBox's window: no display is set";
    EXPECT_EQ(session.RowText(24), Padded(line)) << session.ScreenText();
  }
  EXPECT_FALSE(session.ScreenContains("Could not run the tool"));
  EXPECT_FALSE(fixture.package.dir.Exists("TED.LOG"));
  EXPECT_FALSE(fixture.package.dir.Exists("MENU.SLC"));
  fixture.ExpectNothingLeft();
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

INSTANTIATE_TEST_SUITE_P(Commands, DosToolNamed, testing::ValuesIn(kNamedToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DosTool, FileWithoutDosNameIsRefusedWithItsLine) {
  if (access(kDosBox, X_OK) != 0) GTEST_SKIP() << "DOSBox is not installed";
  ToolPackage fixture;
  fixture.package.dir.Write("release-notes.txt", "notes\r\n");
  e2e::RunOptions options = fixture.Options();
  options.env.push_back({"DISPLAY", ":0"});
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "2", "release-notes.txt"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(session.RowText(24), Padded("RELEASE-NOTES.TXT has no DOS name (8 letters, a dot, 3): rename it for TED.COM"))
      << session.ScreenText();
  EXPECT_FALSE(fixture.package.dir.Exists("TED.LOG"));
  fixture.ExpectNothingLeft();
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

TEST(DosTool, WithoutDosBoxCouldNotRunAndTheLineNamingIt) {
  ToolPackage fixture;
  e2e::RunOptions options = fixture.Options();
  for (auto& [name, value] : options.env) {
    if (name == "PATH") value = fixture.package.dir.PathOf("bin");
  }
  options.env.push_back({"DISPLAY", ":0"});
  Session session;
  ASSERT_TRUE(OpenWithTed(session, options));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(session.RowText(23), Padded("TED.COM is a DOS program: installing DOSBox (apt install dosbox) runs it"))
      << session.ScreenText();
  EXPECT_EQ(session.RowText(24), Padded("Could not run the tool: Ted"));
  EXPECT_FALSE(fixture.package.dir.Exists("TED.LOG"));
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

TEST(DosTool, LinuxProgramOnPathWinsOverTheDosFile) {
  ToolPackage fixture;
  fixture.package.AddTool("Ted");
  e2e::RunOptions options = fixture.Options();
  options.unsetEnv.push_back("DISPLAY");
  Session session;
  ASSERT_TRUE(OpenWithTed(session, options));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  EXPECT_EQ(fixture.package.ArgumentsOf("Ted"), std::vector<std::string>{"./menu.txt"});
  EXPECT_FALSE(fixture.package.dir.Exists("TED.LOG"));
  EXPECT_EQ(session.Output().find("DOSBox"), std::string::npos);
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

}  // namespace
