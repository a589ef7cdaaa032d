// Bad input from the package directory: configuration files that are binary, not files or not
// readable, a directory that cannot be written, one of 100,000 files, and file names made of
// control bytes, terminal commands, shell syntax, invalid UTF-8 or 255 bytes. Nothing may crash
// or hang, reach the shell or the terminal as code, or lose, cut or add a file.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "host/cp437.h"
#include "kestro.h"

namespace {

using e2e::Package;

// The glyphs the screen shows for the bytes, each as its code page 437 character.
std::string Glyphs(const std::string& bytes, std::size_t count = std::string::npos) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < count; ++i) {
    char utf8[4];
    out.append(utf8, host::Cp437ToUtf8(static_cast<unsigned char>(bytes[i]), utf8));
  }
  return out;
}

// What the directory holds, below it too, except the tools' bin/: each entry's type and mode, a
// file's bytes, a link's target. Files are read as the test's user, FIFOs never opened.
void Describe(const std::string& path, const std::string& prefix, std::map<std::string, std::string>& out) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || (prefix.empty() && name == "bin")) continue;
    std::string full = path + "/" + name;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) continue;
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
    std::string& description = out[prefix + name];
    description = mode;
    if (S_ISDIR(st.st_mode)) {
      description += "directory";
      Describe(full, prefix + name + "/", out);
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = readlink(full.c_str(), target, sizeof target);
      description += "link to " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
      int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC);
      std::string bytes;
      char buffer[4096];
      for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
      }
      if (fd >= 0) close(fd);
      description += "file " + e2e::Printable(bytes);
    } else {
      description += "other";
    }
  }
  closedir(dir);
}

std::map<std::string, std::string> DirectoryState(const e2e::TempDir& dir) {
  std::map<std::string, std::string> state;
  Describe(dir.Path(), "", state);
  return state;
}

std::string StateDifference(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [name, was] : before) {
    auto now = after.find(name);
    if (now == after.end()) {
      out += "lost " + e2e::Printable(name) + "\n";
    } else if (now->second != was) {
      out +=
          "changed " + e2e::Printable(name) + ": " + was.substr(0, 80) + " -> " + now->second.substr(0, 80) + "\n";
    }
  }
  for (const auto& [name, now] : after) {
    if (!before.count(name)) out += "added " + e2e::Printable(name) + ": " + now.substr(0, 80) + "\n";
  }
  return out;
}

// Permissions bind root only through another user: as root the child runs as nobody, and the
// directory is opened to it.
constexpr int kNobody = 65534;

void RunAsAnotherUserIfRoot(e2e::RunOptions& options, const e2e::TempDir& dir) {
  if (geteuid() != 0) return;
  options.runAsUid = kNobody;
  options.runAsGid = kNobody;
  struct stat st;
  if (stat(dir.Path().c_str(), &st) == 0) chmod(dir.Path().c_str(), (st.st_mode & 07777) | 0055);
}

// ---------------------------------------------------------------------------------------------
// The package directory's bad states.

enum class FirstScreen { mainScreen, setupHelp, notReadMessage };

struct PackageCase {
  const char* name;
  std::function<void(Package&)> prepare;
  bool permissions;  // the case needs permissions that bind (another user when run as root)
  FirstScreen first;
  // After the setup help: nullptr to end there with ESC; else a key and this confirmation at
  // column 10, row 5, then the main screen.
  const char* confirmation;
  std::array<const char*, 3> commands;  // what row 2 shows; nullptr: not checked
};

// A configuration that no editor wrote: terminal commands, NUL, C1 bytes and noise.
const std::string kBinaryEditorLine = std::string("\x1b[31mRED\x1b]0;TITLE\x07\x1b[2J");
std::string BinaryConfiguration() {
  std::string bytes = kBinaryEditorLine + "\r\n";
  bytes += std::string(
               "ab\0\x01\x9b\x1b"
               "c\xff",
               8) +
           "\r\n";
  std::uint32_t seed = 12345;
  for (int i = 0; i < 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    char byte = static_cast<char>((seed >> 16) & 0xff);
    bytes += byte == '\r' ? '\n' : byte;
  }
  bytes += "\r\n";
  bytes += std::string(
      "\0\x1b[?1049h\x1b"
      "c",
      10);  // past the third line: never read
  return bytes;
}

const PackageCase kPackageCases[] = {
    {"BinaryConfiguration",
     [](Package& p) { p.dir.Write("vorlix.cnf", BinaryConfiguration()); },
     false,
     FirstScreen::mainScreen,
     nullptr,
     {nullptr, nullptr, nullptr}},
    // Not a file: the setup help; the file cannot take the directory's place.
    {"DirectoryNamedLikeTheConfiguration",
     [](Package& p) {
       p.dir.Write("ted.com", "");
       p.dir.Write("vorlix.cnf/keep", "kept");
     },
     false,
     FirstScreen::setupHelp,
     e2e::kNotWritten,
     {"Ted", "Ted", "Ted"}},
    // Found but not readable: said so, nothing is read, the commands are filled, the file is
    // left alone.
    {"UnreadableConfiguration",
     [](Package& p) {
       p.dir.Write("ted.com", "");
       p.dir.Write("vorlix.cnf", "argtool\r\nargtool\r\nargtool\r\n", 0);
     },
     true,
     FirstScreen::notReadMessage,
     nullptr,
     {"Ted", "Ted", "Ted"}},
    {"ReadOnlyPackageDirectory",
     [](Package& p) {
       p.dir.Write("ted.com", "");
       chmod(p.dir.Path().c_str(), 0555);
     },
     true,
     FirstScreen::setupHelp,
     e2e::kNotWritten,
     {"Ted", "Ted", "Ted"}},
    // A FIFO or a device is there but is no file to read (opening a FIFO would wait for a
    // writer, and reading a device never ends): said so, and left as it is.
    {"FifoNamedLikeTheConfiguration",
     [](Package& p) {
       p.dir.Write("ted.com", "");
       mkfifo(p.dir.PathOf("vorlix.cnf").c_str(), 0644);
     },
     false,
     FirstScreen::notReadMessage,
     nullptr,
     {"Ted", "Ted", "Ted"}},
    {"DeviceNamedLikeTheConfiguration",
     [](Package& p) {
       p.dir.Write("ted.com", "");
       p.dir.Symlink("/dev/zero", "vorlix.cnf");
     },
     false,
     FirstScreen::notReadMessage,
     nullptr,
     {"Ted", "Ted", "Ted"}},
};

void PrintTo(const PackageCase& c, std::ostream* out) { *out << c.name; }

class BadPackage : public testing::TestWithParam<PackageCase> {};

TEST_P(BadPackage, NoCrashNoHangNoLeakAndNothingChanged) {
  const PackageCase& c = GetParam();
  Package package;
  package.ArgumentTool();
  c.prepare(package);
  e2e::RunOptions options = package.Options();
  if (c.permissions) RunAsAnotherUserIfRoot(options, package.dir);
  const auto before = DirectoryState(package.dir);

  e2e::Session session;
  if (!session.Start(options)) {
    if (options.runAsUid >= 0)
      GTEST_SKIP() << "user " << options.runAsUid << " cannot start the program: " << session.LastError();
    FAIL() << session.LastError();
  }
  bool toMainScreen = c.first == FirstScreen::mainScreen;
  if (c.first == FirstScreen::notReadMessage) {
    ASSERT_TRUE(e2e::WaitText(session, 10, 5, "Configuration file VORLIX.CNF could not be read."));
    session.SendText("a");
    toMainScreen = true;
  }
  if (c.first == FirstScreen::setupHelp) {
    ASSERT_TRUE(e2e::WaitText(session, 10, 24, e2e::kSetupPrompt));
    if (c.confirmation) {
      session.SendText("a");
      ASSERT_TRUE(e2e::WaitText(session, 10, 5, c.confirmation));
      session.SendText("a");
      toMainScreen = true;
    } else {
      session.SendKey(e2e::Key::Esc);
    }
  }
  if (toMainScreen) {
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    const int columns[] = {2, 27, 52};
    for (int i = 0; i < 3; ++i) {
      if (!c.commands[static_cast<std::size_t>(i)]) continue;
      const std::string want = c.commands[static_cast<std::size_t>(i)];
      EXPECT_EQ(session.TextAt(columns[i], 2, e2e::CharacterCount(want) + 1), want + " ")
          << session.ScreenText();
    }
    session.SendText("x");
  }
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  if (toMainScreen) {
    EXPECT_TRUE(session.ScreenContains(e2e::kClosingNotice));
  }
  // The commands are written as text, and a BEL in text rings the bell.
  EXPECT_EQ(e2e::OutputProblem(session.Output(), true), "");
  e2e::ExpectTerminalRestored(session);
  EXPECT_EQ(StateDifference(before, DirectoryState(package.dir)), "");
}

INSTANTIATE_TEST_SUITE_P(BadInput, BadPackage, testing::ValuesIn(kPackageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A binary configuration's editor line shows byte for byte as glyphs in a command's colours, and
// the other rows are those of a plain configuration: the title, the instructions and the framed
// menu are intact.
TEST(BadInputConfiguration, BinaryLinesShowAsGlyphsAndLeaveTheRestOfTheMainScreenIntact) {
  auto mainScreenOf = [](const std::string& configuration, e2e::CellSnapshot& rows1,
                         e2e::CellSnapshot& rows4to25, e2e::CellSnapshot* row2) {
    Package package;
    package.dir.Write("vorlix.cnf", configuration);
    e2e::Session session;
    ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    ASSERT_TRUE(session.WaitForQuiet());
    rows1 = e2e::Snapshot(session, 1, 1);
    rows4to25 = e2e::Snapshot(session, 4, 25);
    if (row2) *row2 = e2e::Snapshot(session, 2, 2);
  };
  e2e::CellSnapshot plainTitle, plainRest, plainCommands, badTitle, badRest, badCommands;
  ASSERT_NO_FATAL_FAILURE(mainScreenOf("Ted\r\nTed\r\nTed\r\n", plainTitle, plainRest, &plainCommands));
  ASSERT_NO_FATAL_FAILURE(mainScreenOf(BinaryConfiguration(), badTitle, badRest, &badCommands));
  // Column 2 on: every byte of the editor's line as its glyph, in the colours "Ted" has; only a
  // BEL takes no cell, as text rings the bell for it.
  const e2e::CellInfo commandCell = plainCommands.cells[1];
  std::vector<std::string> shown;
  for (unsigned char byte : kBinaryEditorLine) {
    char utf8[4];
    if (byte != 7) shown.emplace_back(utf8, host::Cp437ToUtf8(byte, utf8));
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const e2e::CellInfo& cell = badCommands.cells[1 + i];
    EXPECT_EQ(e2e::Utf8(e2e::CellChar(cell)), shown[i]) << "column " << i + 2;
    EXPECT_TRUE(cell.fg == commandCell.fg && cell.bg == commandCell.bg && !cell.blink && !cell.reverse)
        << "column " << i + 2 << ": " << e2e::DosColourName(cell.fg) << " on " << e2e::DosColourName(cell.bg);
  }
  auto differing = [](const e2e::CellSnapshot& a, const e2e::CellSnapshot& b) {
    std::string out;
    for (std::size_t i = 0; i < a.cells.size() && i < b.cells.size(); ++i) {
      const e2e::CellInfo& x = a.cells[i];
      const e2e::CellInfo& y = b.cells[i];
      if (e2e::CellChar(x) != e2e::CellChar(y) || x.fg != y.fg || x.bg != y.bg || x.blink != y.blink) {
        // The bracket apart: a literal before a temporary string draws GCC 12's false -Wrestrict.
        out += '(';
        out += std::to_string(static_cast<int>(i) % a.columns + 1) + "," +
               std::to_string(static_cast<int>(i) / a.columns + a.firstRow) + ") ";
      }
    }
    return out;
  };
  EXPECT_EQ(differing(plainTitle, badTitle), "");
  EXPECT_EQ(differing(plainRest, badRest), "");
}

// ---------------------------------------------------------------------------------------------
// Odd file names: listed as their characters or glyphs, picked, and handed to the tool byte for byte as one argument.

struct NameCase {
  const char* label;
  std::string name;
  std::string shownAs = "";  // how the list shows the name in a UTF-8 locale; "" its bytes' glyphs
};

const NameCase kNames[] = {
    {"ControlBytes", std::string("ctl\x01\x02\x03\x04\x08\x7f.txt")},
    {"TabAndNewline", "tab\there\nnext line"},
    {"SgrSequence", "\x1b[31mred"},
    {"TitleSequence", "\x1b]0;title\x07"},
    {"ClearAndReset",
     "\x1b[2J\x1b[H\x1b"
     "c\x1b[?1049h"},
    {"C1Bytes",
     "c1\x85\x9b"
     "31m\x9d.txt"},
    {"Semicolon", "a;touch PWNED"},
    {"CommandSubstitution", "$(touch PWNED2)"},
    {"Backquotes", "`touch PWNED3`"},
    {"PipeAndRedirections", "x|y&z>w"},
    {"QuotesAndWildcards", "it's \"q\" \\ *?[x] {a,b}"},
    {"ExpansionAndTags", "%PATH%~1<red>x"},
    {"InvalidUtf8", "\xff\xfe.txt"},
    {"Utf8", "\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt"},
    {"Blanks", "  two  blanks  "},
    {"TwoHundredFiftyFiveBytes", std::string(251, 'n') + ".txt"},
};

// What may not appear: files the shell would make if it read a name as code.
const char* const kPlanted[] = {"PWNED", "PWNED2", "PWNED3", "w"};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class BadName : public testing::TestWithParam<NameCase> {};

TEST_P(BadName, ListedAsGlyphsAndPassedByteForByte) {
  const std::string& name = GetParam().name;
  const std::string& shownAs = GetParam().shownAs;
  Package package;
  package.ArgumentTool();
  package.Configure();
  const char kContent[] = "content of the file\r\n\x1b[0m\0end";
  const std::string content(kContent, sizeof kContent - 1);
  package.dir.Write(name, content);
  const auto before = DirectoryState(package.dir);

  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForQuiet());
  // The menu bar's row changes its highlight when the list opens; the rest of the top stays.
  const e2e::CellSnapshot top = e2e::Snapshot(session, 1, 6);
  const e2e::CellSnapshot frame = e2e::Snapshot(session, 8, 9);
  const std::string menuBar = session.RowText(7);

  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "8", &lines));
  ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
  // A long name is cut at the screen's edge; these many glyphs always show.
  const std::string shown = shownAs.empty() ? Glyphs(name, 60) : shownAs;
  int row = 0;
  for (int r = e2e::kListFirstRow; r < e2e::kListFirstRow + lines && row == 0; ++r) {
    if (session.TextAt(e2e::kListColumn, r, e2e::CharacterCount(shown)) == shown) row = r;
  }
  ASSERT_NE(row, 0) << "not listed as " << shown << ":\n" << session.ScreenText();
  // No byte of the name changed colours, moved the cursor or cleared anything.
  const e2e::CellInfo first = session.Cell(e2e::kListColumn, row);
  for (int i = 0; i < e2e::CharacterCount(shown); ++i) {
    e2e::CellInfo cell = session.Cell(e2e::kListColumn + i, row);
    EXPECT_TRUE(cell.fg == first.fg && cell.bg == first.bg && !cell.blink && !cell.bold && !cell.underline &&
                !cell.reverse)
        << "cell " << i << " of the name";
  }
  EXPECT_EQ(e2e::CompareSnapshot(session, top), "");
  EXPECT_EQ(e2e::CompareSnapshot(session, frame), "");
  EXPECT_EQ(session.RowText(7), menuBar);

  ASSERT_TRUE(e2e::PickShown(session, shown, lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(package.Log("argtool.argc"), "1");
  EXPECT_EQ(e2e::Printable(package.Log("argtool.arg")), e2e::Printable("./" + name));
  for (const char* planted : kPlanted) {
    EXPECT_FALSE(package.dir.Exists(planted)) << planted;
  }
  EXPECT_EQ(StateDifference(before, DirectoryState(package.dir)), "");

  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  // The tool draws nothing: every byte the terminal got is Kestro's, none of them a command.
  EXPECT_EQ(e2e::OutputProblem(session.Output()), "");
  e2e::ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(BadInput, BadName, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// A directory of 100,000 files: the list opens in good time, and the first 250 are reachable.

constexpr int kManyFiles = 100000;
constexpr int kHarnessDefaultWaitMs = 5000;

// The names a "*.*" list can show, in the order the system returns them: regular files, not hidden.
std::vector<std::string> ListedOrder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    bool regular = entry->d_type == DT_REG;
    struct stat st;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      regular = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// Many empty files, made and removed with one system call each: the directory's own removal
// would look at each of them first.
struct ManyFiles {
  int dir = -1;
  int made = 0;
  explicit ManyFiles(const std::string& path) : dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~ManyFiles() {
    char name[32];
    for (int i = 0; i < made; ++i) {
      std::snprintf(name, sizeof name, "file%06d.txt", i);
      unlinkat(dir, name, 0);
    }
    if (dir >= 0) close(dir);
  }
  bool Make(int count) {
    char name[32];
    for (; made < count; ++made) {
      std::snprintf(name, sizeof name, "file%06d.txt", made);
      int fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      close(fd);
    }
    return true;
  }
};

std::string ShownLine(const e2e::Session& session, int row, int width) {
  std::string text = session.TextAt(e2e::kListColumn, row, width);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(BadInputDirectory, HundredThousandFilesListQuicklyAndTheFirst250AreReachable) {
  Package package;
  package.ArgumentTool();
  package.Configure();
  ManyFiles files(package.dir.Path());
  ASSERT_TRUE(files.Make(kManyFiles)) << "file " << files.made << ": " << std::strerror(errno);
  // The list is in name order; with every name in lower case that is their byte order.
  std::vector<std::string> order = ListedOrder(package.dir.Path());
  std::sort(order.begin(), order.end());
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kManyFiles + 1));  // and vorlix.cnf
  const int width = 14;                                               // the longest name, "file000000.txt"

  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  int lines = 0;
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(e2e::OpenList(session, "8", &lines, kHarnessDefaultWaitMs));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  RecordProperty("list_ms", static_cast<int>(took.count()));
  ASSERT_GT(lines, 0);
  ASSERT_TRUE(session.WaitFor([&] {
    return ShownLine(session, e2e::kListFirstRow, width) == order[0];
  })) << session.ScreenText();
  for (int i = 0; i < lines; ++i) {
    EXPECT_EQ(ShownLine(session, e2e::kListFirstRow + i, width), order[static_cast<std::size_t>(i)]);
  }

  std::string downs;
  for (int i = 0; i < 260; ++i) downs += e2e::KeySequence(e2e::Key::Down);
  session.SendBytes(downs);
  const int lastRow = e2e::kListFirstRow + lines - 1;
  ASSERT_TRUE(session.WaitFor(
      [&] {
        return ShownLine(session, lastRow, width) == order[249] &&
               session.Cell(e2e::kListColumn, lastRow).bg == e2e::kHighlightBg;
      },
      e2e::kLongWaitMs))
      << "want " << order[249] << " last\n"
      << session.ScreenText();
  for (int i = 0; i < lines; ++i) {
    EXPECT_EQ(ShownLine(session, e2e::kListFirstRow + i, width),
              order[static_cast<std::size_t>(250 - lines + i)]);
  }
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(package.Log("argtool.arg"), "./" + order[249]);
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_EQ(ListedOrder(package.dir.Path()).size(), static_cast<std::size_t>(kManyFiles + 1));
}

// A flood of mouse reports while Kestro waits on the clock (the ten seconds of the confirmation)
// must neither stop it from reading keys nor keep it busy: the key still ends the wait at once.
TEST(BadInputFlood, MouseReportsDuringTheConfirmationLeaveKeysWorking) {
  e2e::Package package;
  package.dir.Write("ted.com", "");
  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitText(session, 10, 24, e2e::kSetupPrompt));
  session.SendText("k");
  ASSERT_TRUE(e2e::WaitText(session, 10, 5, e2e::kWritten));
  std::string wheel;
  for (int i = 0; i < 300; ++i) wheel += "\x1b[<65;40;12M";
  session.SendBytes(wheel);
  session.SendText("k");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
      << "the key did not end the ten-second wait";
  session.SendText("x");
  EXPECT_EQ(session.WaitExit(e2e::kLongWaitMs).code, 0);
}

}  // namespace
