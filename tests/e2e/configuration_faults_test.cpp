// vorlix.cnf as other programs and other users leave it: lines of blanks and tabs, a UTF-8
// byte-order mark, a file that exists but cannot be read, and names that only start with
// "vorlix.cnf".

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

constexpr const char* kNotRead = "Configuration file VORLIX.CNF could not be read.";
constexpr const char* kNotReadNote = "Its commands are filled in for this run; the file is left as it is.";
constexpr const char* kSetupPrompt = "Press any key (";
constexpr int kNobody = 65534;
constexpr const char* kCommands = "tedtool\r\nansitool\r\nviewtool\r\n";

using Commands = std::array<std::string, 3>;

struct BlankCase {
  const char* name;
  std::string file;
  std::vector<std::string> tools;  // files present besides it
  Commands commands;
};

void PrintTo(const BlankCase& c, std::ostream* out) { *out << c.name; }

const BlankCase kBlankCases[] = {
    {"BlanksFirstLine", "   \r\nansitool\r\nviewtool\r\n", {"ted.com"}, {"Ted", "ansitool", "viewtool"}},
    {"TabsAndBlanksFirstLine", " \t \t\r\nansitool\r\nviewtool\r\n", {"ted.com"},
     {"Ted", "ansitool", "viewtool"}},
    {"BlanksSecondAndThirdLines", "tedtool\r\n  \r\n\t\r\n", {"List.Com", "anspaint.com"},
     {"tedtool", "anspaint.com", "List"}},
    {"BlanksLastLineWithoutLineEnd", "tedtool\r\nansitool\r\n    ", {}, {"tedtool", "ansitool", "tedtool"}},
    {"BlankBeforeACommandIsKept", " tedtool\r\nansitool\r\nviewtool\r\n", {}, {"tedtool", "ansitool", "viewtool"}},
};

class ConfigurationBlankLines : public testing::TestWithParam<BlankCase> {};

// A line of blanks and tabs is filled as an empty line is, and the file stays as it was.
TEST_P(ConfigurationBlankLines, CountAsEmpty) {
  const BlankCase& c = GetParam();
  e2e::Package package;
  for (const std::string& tool : c.tools) package.dir.Write(tool, "");
  package.dir.Write("vorlix.cnf", c.file);
  Session session;
  ASSERT_TRUE(session.Start(package.OptionsWithoutUserTools())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  Commands shown = e2e::ShownCommands(session);
  // A command's leading blank shows on row 2; only the name matters here.
  shown[0].erase(0, shown[0].find_first_not_of(' '));
  EXPECT_EQ(shown, c.commands) << session.ScreenText();
  e2e::ExitFromMainScreen(session);
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), c.file);
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigurationBlankLines, testing::ValuesIn(kBlankCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without ted.com a blank text editor line is the missing editor it stands for.
TEST(ConfigurationBlankLines, BlankEditorLineWithoutTedComShowsTheError) {
  e2e::Package package;
  package.dir.Write("vorlix.cnf", "  \t\r\nansitool\r\nviewtool\r\n");
  Session session;
  ASSERT_TRUE(session.Start(package.OptionsWithoutUserTools())) << session.LastError();
  ASSERT_TRUE(session.WaitForText(10, 10, "Text editor not in VORLIX.CNF & Ted.com not available.",
                                  e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), "  \t\r\nansitool\r\nviewtool\r\n");
}

// The mark that Windows editors write is no part of the first command, which runs as named.
TEST(ConfigurationByteOrderMark, IsSkipped) {
  e2e::Package package;
  package.AddStandardTools();
  const std::string file = "\xEF\xBB\xBFtedtool\r\nansitool\r\nviewtool\r\n";
  package.dir.Write("vorlix.cnf", file);
  package.dir.Write("NOTES.TXT", "notes\r\n");
  Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(e2e::ShownCommands(session), (Commands{"tedtool", "ansitool", "viewtool"}));
  ASSERT_TRUE(e2e::PickFile(session, "2", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  EXPECT_TRUE(package.Ran("tedtool"));
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), file);
}

struct UnreadableCase {
  const char* name;
  const char* fileName;
  std::function<void(e2e::Package&, const char* fileName)> prepare;
  bool asAnotherUser;  // the permissions must bind, which they do not for root
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

const UnreadableCase kUnreadableCases[] = {
    {"NoReadPermission", "vorlix.cnf",
     [](e2e::Package& p, const char* name) { p.dir.Write(name, kCommands, 0); }, true},
    {"NoReadPermissionOtherCase", "VORLIX.CNF",
     [](e2e::Package& p, const char* name) { p.dir.Write(name, kCommands, 0200); }, true},
    // A regular file whose every read fails (EIO), for root too.
    {"ReadFails", "vorlix.cnf",
     [](e2e::Package& p, const char* name) { p.dir.Symlink("/proc/self/mem", name); }, false},
    // Entries that are there but are no file to read: a link to a share not mounted, a link to
    // a device, a FIFO (which must not be opened in a way that waits for a writer), a socket.
    {"DanglingLink", "vorlix.cnf",
     [](e2e::Package& p, const char* name) { p.dir.Symlink("/nonexistent/share/vorlix.cnf", name); }, false},
    {"DanglingLinkOtherCase", "VORLIX.CNF",
     [](e2e::Package& p, const char* name) { p.dir.Symlink("../gone/vorlix.cnf", name); }, false},
    {"LinkToDevNull", "vorlix.cnf", [](e2e::Package& p, const char* name) { p.dir.Symlink("/dev/null", name); },
     false},
    {"Fifo", "vorlix.cnf",
     [](e2e::Package& p, const char* name) { ASSERT_EQ(mkfifo(p.dir.PathOf(name).c_str(), 0644), 0); }, false},
    {"Socket", "Vorlix.cnf",
     [](e2e::Package& p, const char* name) {
       const std::string path = p.dir.PathOf(name);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       ASSERT_LT(path.size(), sizeof address.sun_path);
       std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
       const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
       ASSERT_GE(fd, 0);
       ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
       close(fd);
     },
     false},
};

// What lstat says of an entry, and where a link leads: the entry is left exactly as it was.
std::string EntryState(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return "missing";
  std::string state = "inode " + std::to_string(status.st_ino) + " mode " + std::to_string(status.st_mode) +
                      " size " + std::to_string(status.st_size) + " changed " +
                      std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec) +
                      " modified " + std::to_string(status.st_mtim.tv_sec) + "." +
                      std::to_string(status.st_mtim.tv_nsec);
  if (S_ISLNK(status.st_mode)) {
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    state += " to " + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  return state;
}

class ConfigurationUnreadable : public testing::TestWithParam<UnreadableCase> {};

// The file is reported, the commands are filled as for an empty file, and nothing is written.
TEST_P(ConfigurationUnreadable, IsReportedThenCommandsAreFilled) {
  const UnreadableCase& c = GetParam();
  e2e::Package package;
  package.dir.Write("ted.com", "");
  package.dir.Write("List.Com", "");
  ASSERT_NO_FATAL_FAILURE(c.prepare(package, c.fileName));
  const std::string before = EntryState(package.dir.PathOf(c.fileName));
  e2e::RunOptions options = package.Options();
  if (c.asAnotherUser && geteuid() == 0) {
    options.runAsUid = kNobody;
    options.runAsGid = kNobody;
    chmod(package.dir.Path().c_str(), 0755);
  }
  Session session;
  if (!session.Start(options)) {
    if (options.runAsUid >= 0) GTEST_SKIP() << "cannot run as another user: " << session.LastError();
    FAIL() << session.LastError();
  }
  ASSERT_TRUE(session.WaitForText(10, 5, kNotRead, e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(e2e::CompareRows(session, {{5, std::string(9, ' ') + kNotRead}, {6, std::string(9, ' ') + kNotReadNote}}),
            "");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(e2e::CompareColours(session, 1, row, 80, 15, 1), "") << "row " << row;
  }
  EXPECT_FALSE(session.ScreenContains(kSetupPrompt));

  // A key goes on at once; the main screen discards it, so "x" does not end the program.
  session.SendText("x");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(e2e::ShownCommands(session), (Commands{"Ted", "Ted", "List"}));
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_FALSE(session.WaitExit(300).exited) << "the message's key chose X-eXit";
  e2e::ExitFromMainScreen(session);
  // Left as it was, and no file of another case written beside it.
  EXPECT_EQ(EntryState(package.dir.PathOf(c.fileName)), before);
  struct stat status;
  ASSERT_EQ(lstat(package.dir.PathOf(c.fileName).c_str(), &status), 0);
  if (S_ISREG(status.st_mode)) {
    EXPECT_EQ(package.dir.Read(c.fileName), kCommands);
  }
  for (const char* other : {"vorlix.cnf", "VORLIX.CNF"}) {
    if (std::string(other) != c.fileName) {
      EXPECT_FALSE(package.dir.Exists(other)) << other;
    }
  }
  EXPECT_EQ(e2e::LeftoverConfigurationTemporaries(package.dir.Path()), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigurationUnreadable, testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry of the name that appears while the setup help waits (a share mounted, another
// program's link) is there when the file would be written: nothing is written and the entry is
// left as it is; a directory that appears is no file, and the write fails and says so.
TEST(ConfigurationAppearing, EntryThatAppearedMeanwhileIsNeverReplaced) {
  struct Case {
    const char* label;
    const char* name;
    std::function<void(e2e::Package&, const char*)> make;
    bool directory;
  };
  const Case cases[] = {
      {"dangling link", "VORLIX.CNF",
       [](e2e::Package& p, const char* name) { p.dir.Symlink("/nonexistent/vorlix.cnf", name); }, false},
      {"regular file", "vorlix.cnf", [](e2e::Package& p, const char* name) { p.dir.Write(name, kCommands); },
       false},
      {"FIFO", "vorlix.cnf", [](e2e::Package& p, const char* name) { mkfifo(p.dir.PathOf(name).c_str(), 0644); },
       false},
      {"directory", "vorlix.cnf", [](e2e::Package& p, const char* name) { p.dir.Mkdir(name); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::Package package;
    package.dir.Write("ted.com", "");
    Session session;
    ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
    ASSERT_TRUE(session.WaitForText(10, 24, kSetupPrompt, e2e::kLongWaitMs)) << session.ScreenText();
    c.make(package, c.name);
    const std::string before = EntryState(package.dir.PathOf(c.name));
    session.SendKey(Key::Enter);
    if (c.directory) {
      ASSERT_TRUE(e2e::WaitText(session, 10, 5, e2e::kNotWritten));
      session.SendText("a");
    }
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    EXPECT_FALSE(session.ScreenContains(e2e::kWritten));
    EXPECT_EQ(e2e::ShownCommands(session), (Commands{"Ted", "Ted", "Ted"}));
    e2e::ExitFromMainScreen(session);
    EXPECT_EQ(EntryState(package.dir.PathOf(c.name)), before);
    if (!c.directory && std::string(c.label) == "regular file") {
      EXPECT_EQ(package.dir.Read(c.name), kCommands);
    }
    EXPECT_EQ(e2e::LeftoverConfigurationTemporaries(package.dir.Path()), "");
  }
}

// A name that has more after "vorlix.cnf" is another file: the program starts as without
// one, writes its own vorlix.cnf and leaves the other alone.
TEST(ConfigurationName, TrailingBlankIsAnotherFile) {
  e2e::Package package;
  package.dir.Write("ted.com", "");
  package.dir.Write("vorlix.cnf ", "argtool\r\nargtool\r\nargtool\r\n");
  Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(session.WaitForText(10, 24, kSetupPrompt, e2e::kLongWaitMs)) << session.ScreenText();
  session.SendKey(Key::Enter);
  ASSERT_TRUE(session.WaitForText(10, 5, "Configuration file VORLIX.CNF has been written.", e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(e2e::ShownCommands(session), (Commands{"Ted", "Ted", "Ted"}));
  e2e::ExitFromMainScreen(session);
  EXPECT_EQ(package.dir.Read("vorlix.cnf"), "Ted\r\nTed\r\nTed\r\n");
  EXPECT_EQ(package.dir.Read("vorlix.cnf "), "argtool\r\nargtool\r\nargtool\r\n");
}

// The file list holds the same rule: "a.txt " is no "*.txt" file.
TEST(ConfigurationName, ListLeavesOutNamesLongerThanTheMask) {
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("a.txt ", "data\r\n");
  package.dir.Write("b.txt", "data\r\n");
  Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("2");
  ASSERT_TRUE(session.WaitForText(e2e::kListColumn, e2e::kListFirstRow, "b.txt\u2191", e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
  EXPECT_FALSE(session.ScreenContains("a.txt")) << session.ScreenText();
  session.SendKey(Key::Enter);
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  EXPECT_EQ(package.ArgumentsOf("tedtool").size(), 1u);
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

}  // namespace
