// The configuration file's text-file operations and FileExists, on real files in a fresh
// directory: how lines are read, which names count as existing, and how a file is written
// so that a failure never leaves a partial one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "front/text_file.h"
#include "host/files.h"
#include "host/write_all.h"
#include "temp_directory.h"
#include "text/fixed_text.h"

namespace {

using front::TextFile;
using text::FixedText;

// Copies exactly text::Length(t) characters, so a failed comparison shows the text itself and not
// the rest of the fixed array.
std::string Str(const FixedText& t) { return std::string(t.chars, text::Length(t)); }

// Where a check ran: kept means in this process, which was not root; dropped means in a child that
// gave up root; unavailable means there is no result, so the caller skips its test and ignores the
// returned false.
enum class Privilege { kept, dropped, unavailable };

// Root ignores file permissions; a check of a permission failure runs in a child that has
// become an ordinary user. The child's exit code carries the check's result.
bool RunWithoutPrivilege(const std::function<bool()>& check, Privilege& how) {
  // Without root the check runs right here and its changes to memory last. In the child below they
  // are lost: only the exit code and changes on disk reach the parent, so a check returns a bool
  // instead of using gtest assertions.
  if (geteuid() != 0) {
    how = Privilege::kept;
    return check();
  }
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, because a process that has given up its root user may no longer change
    // its group. Exit code 2 is kept for this failure. _exit skips the exit handlers and the flush
    // of stdio buffers copied from the parent, which would otherwise print their content twice.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  // A failed fork is tested before waitpid is called, since waitpid(-1) would wait for any child
  // at all.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    how = Privilege::unavailable;
    return false;
  }
  // Exit code 0 gives dropped and true, 1 gives dropped and false, 2 gives unavailable and false.
  how = WEXITSTATUS(status) == 2 ? Privilege::unavailable : Privilege::dropped;
  return WEXITSTATUS(status) == 0;
}

// A fresh directory per test, which is also the current directory while the test runs.
class TextFileTest : public unit_files::TempDirectoryTest {
 protected:
  // Open to the ordinary user that permission checks run as.
  TextFileTest() : TempDirectoryTest("kestro-textfile", 0755) {}

  // The environment belongs to the whole process, so a name set by one test would still expand in
  // the next one.
  void TearDown() override {
    TempDirectoryTest::TearDown();
    unsetenv("KESTRO_TF_NAME");
  }

  // Binary, so that CR LF can be compared byte for byte. A file that cannot be opened gives the
  // same empty string as an empty file.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Names starting with a dot are included, so a temporary left behind by a write shows up in the
  // comparison. The list is sorted because readdir promises no order. A directory that cannot be
  // opened gives an empty list.
  static std::vector<std::string> Entries(const std::string& directory = ".") {
    std::vector<std::string> names;
    if (DIR* stream = opendir(directory.c_str())) {
      while (dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(stream);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Reads the configuration as start-up does: up to three lines, each only while the file
  // has not ended. Returns the lines read.
  static std::vector<std::string> ReadConfiguration(const char* name = "vorlix.cnf") {
    TextFile file;
    // The result is not needed: a record that failed to open reports its end at once, so the loop
    // stops before its first read and no lines come back.
    front::OpenTextFile(name, "r", file);
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) {
      // The end has to be asked for before each read, because ReadTextLine returns false there.
      // After "Ted\r\n" the end is already reached, so no empty second line is added.
      if (front::EndOfTextFile(file)) break;
      FixedText line;
      EXPECT_TRUE(front::ReadTextLine(line, file));
      lines.push_back(Str(line));
    }
    front::CloseTextFile(file);
    EXPECT_FALSE(file.open);
    return lines;
  }
};

// The raw bytes of a file and the lines that at most three reads must return from it.
struct ReadCase {
  const char* label;
  std::string content;
  std::vector<std::string> lines;
};

TEST_F(TextFileTest, ReadsConfigurationLines) {
  // The change of letter marks the cut: a line keeps 121 characters, so a single 'b' in the result
  // would mean the cut came too late, and a second line of 'b's would mean the excess was not
  // dropped.
  const std::string long130 = std::string(121, 'a') + std::string(9, 'b');
  // Some literals are split, as in "\x1a" "Ans", because a \x escape takes in every hexadecimal
  // digit after it and 'A' is one. Line ends are paired from the left: in "Ted\r\r\nAns" the first
  // CR ends "Ted" and the CR LF after it ends an empty line. Ctrl-Z ends the file wherever it
  // stands, so "An\x1as" gives "An" and "List" is not reached.
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"no line end", "C:\\Telix\\Ted.Com", {"C:\\Telix\\Ted.Com"}},
      {"three lines", "Ted\r\nAns\r\nList\r\n", {"Ted", "Ans", "List"}},
      {"fourth line ignored", "Ted\r\nAns\r\nList\r\nMore\r\n", {"Ted", "Ans", "List"}},
      {"blank first line", "\r\nAns\r\nList\r\n", {"", "Ans", "List"}},
      {"blanks-only first line", "   \r\nAns\r\nList\r\n", {"   ", "Ans", "List"}},
      {"tabs and blanks kept", "\tTed -x  \r\n", {"\tTed -x  "}},
      {"Ctrl-Z at the start of line 2", "Ted\r\n\x1a" "Ans\r\nList\r\n", {"Ted"}},
      {"Ctrl-Z after the last line's text", "Ted\r\nAns\r\nList\x1a", {"Ted", "Ans", "List"}},
      {"Ctrl-Z inside a line", "Ted\r\nAn\x1as\r\nList\r\n", {"Ted", "An"}},
      {"Ctrl-Z after the final line end", "Ted\r\n\x1a", {"Ted"}},
      {"Ctrl-Z as the only byte", "\x1a", {}},
      {"LF-only line ends", "Ted\nAns\nList\n", {"Ted", "Ans", "List"}},
      {"lone CR line ends", "Ted\rAns\rList", {"Ted", "Ans", "List"}},
      {"CR before another byte keeps it", "Ted\rXAns\r\nList", {"Ted", "XAns", "List"}},
      {"CR CR LF is two line ends", "Ted\r\r\nAns", {"Ted", "", "Ans"}},
      {"LF CR is two line ends", "Ted\n\rAns", {"Ted", "", "Ans"}},
      {"130-character first line", long130 + "\r\nAns\r\nList\r\n",
       {std::string(121, 'a'), "Ans", "List"}},
      {"130-character line without a line end", long130, {std::string(121, 'a')}},
      {"121-character line", std::string(121, 'c') + "\r\nAns", {std::string(121, 'c'), "Ans"}},
      {"122-character line", std::string(122, 'c') + "\nAns", {std::string(121, 'c'), "Ans"}},
      {"bytes above 127 kept", "T\xe9\xb0\r\n", {"T\xe9\xb0"}},
      {"byte-order mark skipped", "\xEF\xBB\xBFTed\r\nAns", {"Ted", "Ans"}},
      {"byte-order mark alone", "\xEF\xBB\xBF", {}},
      {"byte-order mark before a blank line", "\xEF\xBB\xBF\r\nAns", {"", "Ans"}},
      {"a mark after the start is text", "Ted\r\n\xEF\xBB\xBF" "Ans", {"Ted", "\xEF\xBB\xBF" "Ans"}},
      {"part of a mark is text", "\xEF\xBBTed", {"\xEF\xBBTed"}},
      {"a file of part of a mark", "\xEF\xBB", {"\xEF\xBB"}},
      {"a file of the mark's first byte", "\xEF", {"\xEF"}},
  };
  for (const ReadCase& c : cases) {
    WriteFile("vorlix.cnf", c.content);
    EXPECT_EQ(ReadConfiguration(), c.lines) << c.label;
  }
}

TEST_F(TextFileTest, FindsTheConfigurationUnderAnyCase) {
  // Needs a case-sensitive file system: the later WriteFile of the lower-case name must create a
  // second entry beside this one, not overwrite it.
  WriteFile("VORLIX.CNF", "Ted\r\nAns\r\nList\r\n");
  EXPECT_TRUE(front::FileExists("vorlix.cnf"));
  EXPECT_EQ(ReadConfiguration("vorlix.cnf"), (std::vector<std::string>{"Ted", "Ans", "List"}));
  EXPECT_EQ(ReadConfiguration("Vorlix.Cnf"), (std::vector<std::string>{"Ted", "Ans", "List"}));
  // The name as written wins over an entry that differs only in case.
  WriteFile("vorlix.cnf", "Exact\r\n");
  EXPECT_EQ(ReadConfiguration("vorlix.cnf"), std::vector<std::string>{"Exact"});
}

TEST_F(TextFileTest, ReadsTheLinesAfterALineOfAnyLength) {
  // Lines far longer than the reading buffer, ending on and around its edges: each keeps its
  // first 121 characters and the lines after it are read.
  const std::size_t lengths[] = {front::kTextFileBufferBytes - 2, front::kTextFileBufferBytes - 1,
                                 front::kTextFileBufferBytes, 64 * 1024, 100 * 1024, 1024 * 1024};
  for (std::size_t length : lengths) {
    SCOPED_TRACE(length);
    // With a buffer of N bytes, a length of N - 2 puts CR LF in the last two places of the first N
    // bytes, N - 1 puts the CR last and the LF first in the next N, and N puts both after the
    // edge.
    WriteFile("vorlix.cnf", std::string(length, 'x') + "\r\nAns\r\nList\r\n");
    EXPECT_EQ(ReadConfiguration(), (std::vector<std::string>{std::string(121, 'x'), "Ans", "List"}));
  }
  // A CR LF split by the buffer's edge is one line end.
  WriteFile("vorlix.cnf", std::string(front::kTextFileBufferBytes - 1, 'y') + "\r\nTail");
  // If the LF after the edge counted as a line end of its own, an empty line would stand between
  // the two.
  EXPECT_EQ(ReadConfiguration(), (std::vector<std::string>{std::string(121, 'y'), "Tail"}));
}

TEST_F(TextFileTest, ReadTextLineFailsWithAnEmptyDestination) {
  WriteFile("vorlix.cnf", "Ted\r\n");
  // The old text shows that a failed read clears its destination and does not just leave it alone.
  // It is put back before each of the three failures: a record that was not opened, the end of the
  // file, and a record open for writing.
  FixedText line = text::LiteralText("stale");
  TextFile closed;
  EXPECT_FALSE(front::ReadTextLine(line, closed));
  EXPECT_EQ(Str(line), "");

  TextFile file;
  ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "r", file));
  ASSERT_TRUE(front::ReadTextLine(line, file));
  EXPECT_EQ(Str(line), "Ted");
  // The end is known as soon as the last line has been read, unlike feof, which turns true only
  // after a read has failed.
  EXPECT_TRUE(front::EndOfTextFile(file));
  line = text::LiteralText("stale");
  EXPECT_FALSE(front::ReadTextLine(line, file));
  EXPECT_EQ(Str(line), "");
  front::CloseTextFile(file);

  TextFile writing;
  ASSERT_TRUE(front::OpenTextFile("out.cnf", "w", writing));
  line = text::LiteralText("stale");
  EXPECT_FALSE(front::ReadTextLine(line, writing));
  EXPECT_EQ(Str(line), "");
  front::CloseTextFile(writing);
}

TEST_F(TextFileTest, OpeningForReadingFails) {
  ASSERT_EQ(mkdir("dir.cnf", 0755), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so an
  // open that waited would hang the test instead of failing it.
  ASSERT_EQ(mkfifo("fifo.cnf", 0644), 0);
  ASSERT_EQ(symlink("missing", "dangling.cnf"), 0);
  struct Case {
    const char* name;
    const char* mode;
  };
  const Case cases[] = {
      {"missing.cnf", "r"},  {"dir.cnf", "r"},   {"DIR.CNF", "r"},
      {"fifo.cnf", "r"},     {"dangling.cnf", "r"}, {"", "r"},
      {"%KESTRO_TF_UNSET%", "r"},  // expands to nothing
      {"dir.cnf", "a"},
  };
  // Early enough although the table is already built: the table holds the unexpanded text, and the
  // name is expanded only inside OpenTextFile.
  unsetenv("KESTRO_TF_UNSET");
  for (const Case& c : cases) {
    TextFile file;
    EXPECT_FALSE(front::OpenTextFile(c.name, c.mode, file)) << c.name;
    EXPECT_FALSE(file.open) << c.name;
    // ReadConfiguration relies on this to stop without checking whether the open succeeded.
    EXPECT_TRUE(front::EndOfTextFile(file)) << c.name;
  }
}

TEST_F(TextFileTest, OpensALinkAndExpandsTheName) {
  WriteFile("real.cnf", "Linked\r\n");
  ASSERT_EQ(symlink("real.cnf", "vorlix.cnf"), 0);
  EXPECT_EQ(ReadConfiguration(), std::vector<std::string>{"Linked"});
  setenv("KESTRO_TF_NAME", "real", 1);
  // %KESTRO_TF_NAME% becomes "real" and ~46 becomes character 46, the dot, which gives "real.cnf".
  EXPECT_EQ(ReadConfiguration("%KESTRO_TF_NAME%~46cnf"), std::vector<std::string>{"Linked"});
}

TEST_F(TextFileTest, AnUnreadableFileDoesNotOpen) {
  WriteFile("vorlix.cnf", "Ted\r\n");
  WriteFile("locked.cnf", "Ted\r\n");
  ASSERT_EQ(chmod("locked.cnf", 0), 0);
  Privilege how = Privilege::kept;
  const bool held = RunWithoutPrivilege(
      [] {
        TextFile readable;
        TextFile locked;
        // The readable file is the control: it shows that this user can reach the directory and
        // open files in it, so the refusal of the other file comes from its permissions.
        const bool opened = front::OpenTextFile("vorlix.cnf", "r", readable);
        front::CloseTextFile(readable);
        return opened && !front::OpenTextFile("locked.cnf", "r", locked) && !locked.open;
      },
      how);
  // Must come before the expectation, since held is false when the check could not run.
  if (how == Privilege::unavailable) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_TRUE(held);
}

TEST_F(TextFileTest, AnOpenRecordCannotBeOpenedAgain) {
  WriteFile("vorlix.cnf", "First\r\n");
  WriteFile("other.cnf", "Other\r\n");
  TextFile file;
  ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "r", file));
  EXPECT_FALSE(front::OpenTextFile("other.cnf", "r", file));
  // A refused open has no side effects: the record still reads from the first file, and the list
  // of entries at the end shows neither "new.cnf" nor a temporary for it.
  EXPECT_FALSE(front::OpenTextFile("new.cnf", "w", file));
  ASSERT_TRUE(file.open);
  FixedText line;
  ASSERT_TRUE(front::ReadTextLine(line, file));
  EXPECT_EQ(Str(line), "First");
  front::CloseTextFile(file);
  front::CloseTextFile(file);  // a closed record is left alone
  EXPECT_FALSE(file.open);
  EXPECT_FALSE(front::TextFileWriteFailed(file));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"other.cnf", "vorlix.cnf"}));
}

struct ExistsCase {
  const char* name;
  bool exists;
};

TEST_F(TextFileTest, FileExistsAsDosFindsFiles) {
  WriteFile("Ted.Com", "");
  WriteFile("List.Com", "");
  WriteFile("anul", "");
  WriteFile(".anul", "");
  WriteFile(".hidden", "");
  WriteFile("a.b.c", "");
  // These two names end in a blank. "vorlix.cnf?" finds the first because its wildcard stands for
  // the blank, while "*.txt" misses the second, whose extension is "txt" and a blank.
  WriteFile("vorlix.cnf ", "");
  WriteFile("notes.txt ", "");
  ASSERT_EQ(mkdir("subdir", 0755), 0);
  ASSERT_EQ(mkdir("Docs", 0755), 0);
  // This directory and the FIFO below are the only entries with their extensions, so "*.exe" or
  // "*.bat" would turn true if a mask accepted anything but files.
  ASSERT_EQ(mkdir("Tool.exe", 0755), 0);
  WriteFile("Docs/Inner.TXT", "");
  ASSERT_EQ(mkfifo("fifo.bat", 0644), 0);
  ASSERT_EQ(symlink("Ted.Com", "link.zip"), 0);
  ASSERT_EQ(symlink("missing", "dead.zip"), 0);
  setenv("KESTRO_TF_NAME", "ted.com", 1);

  // In the NUL form the part before the last slash decides: "subdir/nul" is true because subdir is
  // a directory, "Ted.Com/nul" is false because Ted.Com is a file, and a bare "nul" is true for
  // the current directory. "%KESTRO_TF_NAME%" expands to "ted.com" and then still has to match
  // "Ted.Com" without regard to case.
  const ExistsCase cases[] = {
      {"Ted.Com", true},
      {"ted.com", true},
      {"TED.COM", true},
      {"t?d.*", true},
      {"*.com", true},
      {"T*.*", true},
      {"Ted", false},
      {"a.b.c", true},
      {"A.B.C", true},  // several dots: found by equality, not as a mask
      {"missing.com", false},
      {"", false},
      // A name with more after it (a trailing blank) is another name.
      {"vorlix.cnf", false},
      {"VORLIX.CNF", false},
      {"notes.txt", false},
      {"*.txt", false},
      {"vorlix.cnf?", true},
      // Directories, FIFOs and dangling links are never files.
      {"subdir", false},
      {"SUBDIR", false},
      {"Tool.exe", false},
      {"*.exe", false},
      {"fifo.bat", false},
      {"*.bat", false},
      {"dead.zip", false},
      {"link.zip", true},
      // The directory part is taken as written.
      {"Docs/inner.txt", true},
      {"Docs/*.txt", true},
      {"docs/inner.txt", false},
      {"Docs/", false},
      // Hidden files count, except in the NUL form.
      {".hidden", true},
      {".HIDDEN", true},
      {"anul", true},
      {".anul", false},
      {"?nul", true},    // finds "anul"
      {"?anul", false},  // only ".anul" matches, and the NUL form passes over hidden files
      {"?hidden", true},
      // The NUL form asks whether a directory exists.
      {"nul", true},
      {"NUL", true},
      {"subdir/nul", true},
      {"subdir/NuL", true},
      {"subdir/nul.nul", true},
      {"Docs/nul", true},
      {"missing/nul", false},
      {"Ted.Com/nul", false},
      {"nu", false},
      // Expansion comes first.
      {"Ted~46Com", true},
      {"%KESTRO_TF_NAME%", true},
      {"%KESTRO_TF_UNSET%", false},
  };
  unsetenv("KESTRO_TF_UNSET");
  for (const ExistsCase& c : cases) {
    EXPECT_EQ(front::FileExists(c.name), c.exists) << c.name;
  }
}

TEST_F(TextFileTest, FindFileReportsTheNameOnDisk) {
  WriteFile("VORLIX.CNF", "");
  ASSERT_EQ(mkdir("Docs", 0755), 0);
  WriteFile("Docs/Inner.TXT", "");
  struct Case {
    const char* pattern;
    const char* found;
  };
  const Case cases[] = {
      {"vorlix.cnf", "VORLIX.CNF"},
      {"VORLIX.CNF", "VORLIX.CNF"},
      {"*.cnf", "VORLIX.CNF"},
      {"Docs/inner.*", "Docs/Inner.TXT"},
  };
  for (const Case& c : cases) {
    host::FileName found;
    ASSERT_TRUE(host::FindFile(c.pattern, false, &found)) << c.pattern;
    // The result keeps the directory part of the pattern and takes the last part from the disk, so
    // "Docs/inner.*" gives "Docs/Inner.TXT".
    EXPECT_STREQ(found.chars, c.found) << c.pattern;
  }
  host::FileName onDisk;
  ASSERT_TRUE(host::ResolveName("Docs/INNER.txt", onDisk));
  EXPECT_STREQ(onDisk.chars, "Docs/Inner.TXT");
  EXPECT_FALSE(host::ResolveName("Docs/*.txt", onDisk));  // no wildcards when opening
  // The only entry that matches in another case is a directory, which is not a file to open.
  EXPECT_FALSE(host::ResolveName("docs", onDisk));
}

TEST_F(TextFileTest, DirectoryExists) {
  ASSERT_EQ(mkdir("subdir", 0755), 0);
  WriteFile("file", "");
  // The empty name stands for the current directory.
  EXPECT_TRUE(host::DirectoryExists(""));
  EXPECT_TRUE(host::DirectoryExists("subdir"));
  EXPECT_TRUE(host::DirectoryExists("subdir/"));
  // Unlike the last part of a file name, a directory name is compared exactly as written.
  EXPECT_FALSE(host::DirectoryExists("SUBDIR"));
  EXPECT_FALSE(host::DirectoryExists("file"));
  EXPECT_FALSE(host::DirectoryExists("missing"));
}

TEST_F(TextFileTest, WritesTheConfigurationLines) {
  TextFile file;
  ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "w", file));
  // The result counts the text and its CR LF: 3 + 2 = 5 for "Ted" and 4 + 2 = 6 for "List". The
  // record's size adds them up, 5 + 5 + 6 = 16.
  EXPECT_EQ(front::WriteTextLine(text::LiteralText("Ted"), 128, file), 5);
  EXPECT_EQ(front::WriteTextLine(text::LiteralText("Ted"), 128, file), 5);
  EXPECT_EQ(front::WriteTextLine(text::LiteralText("List"), 128, file), 6);
  EXPECT_EQ(file.size, 16u);
  // Nothing appears under the real name before the close.
  EXPECT_FALSE(front::FileExists("vorlix.cnf"));
  front::CloseTextFile(file);
  EXPECT_FALSE(front::TextFileWriteFailed(file));
  EXPECT_EQ(ReadFile("vorlix.cnf"), "Ted\r\nTed\r\nList\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"vorlix.cnf"});

  // Created with the mode any new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat status;
  ASSERT_EQ(stat("vorlix.cnf", &status), 0);
  // With a mask of 022 this is 0644. A temporary that kept the private mode mkstemp gives would
  // show 0600.
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(TextFileTest, WriteTextLineExpandsAndCuts) {
  struct Case {
    const char* text;
    int limit;
    std::string written;
  };
  // Expansion comes before the cut: "%KESTRO_TF_NAME%.com" becomes "anspaint.com", and a limit of
  // 4 leaves "ansp", where cutting first would have left "%KES". The limit covers the text alone,
  // so a limit of zero or less still writes the line end.
  const Case cases[] = {
      {"abcdef", 3, "abc\r\n"},
      {"abcdef", 0, "\r\n"},
      {"abcdef", -4, "\r\n"},
      {"~34Ted~34", 128, "\"Ted\"\r\n"},
      {"%KESTRO_TF_NAME%.com", 128, "anspaint.com\r\n"},
      {"%KESTRO_TF_NAME%.com", 4, "ansp\r\n"},
  };
  setenv("KESTRO_TF_NAME", "anspaint", 1);
  for (const Case& c : cases) {
    unlink("out.cnf");  // a new file is never put in place of an existing one
    TextFile file;
    ASSERT_TRUE(front::OpenTextFile("out.cnf", "w", file));
    EXPECT_EQ(front::WriteTextLine(text::LiteralText(c.text), c.limit, file),
              static_cast<int>(c.written.size()))
        << c.text;
    front::CloseTextFile(file);
    EXPECT_EQ(ReadFile("out.cnf"), c.written) << c.text;
  }
}

TEST_F(TextFileTest, WriteTextLineNeedsARecordOpenForWriting) {
  WriteFile("vorlix.cnf", "Ted\r\n");
  TextFile closed;
  // Zero is free to mean failure, because a successful write returns at least 2 for its line end.
  EXPECT_EQ(front::WriteTextLine(text::LiteralText("x"), 128, closed), 0);
  TextFile reading;
  ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "r", reading));
  EXPECT_EQ(front::WriteTextLine(text::LiteralText("x"), 128, reading), 0);
  front::CloseTextFile(reading);
  EXPECT_EQ(ReadFile("vorlix.cnf"), "Ted\r\n");
}

TEST_F(TextFileTest, AppearsOnlyAtTheClose) {
  TextFile file;
  ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "w", file));
  EXPECT_EQ(front::WriteTextLine(text::LiteralText("new"), 128, file), 5);
  EXPECT_FALSE(front::FileExists("vorlix.cnf"));
  front::CloseTextFile(file);
  // Ask after the close: putting the file under its real name is part of closing, so a failure of
  // that step is not known earlier.
  EXPECT_FALSE(front::TextFileWriteFailed(file));
  EXPECT_EQ(ReadFile("vorlix.cnf"), "new\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"vorlix.cnf"});
}

// An entry that appeared while the new file was written is never replaced: the write fails
// and the entry stays exactly as it was.
TEST_F(TextFileTest, NeverReplacesAnEntryThatAppearedMeanwhile) {
  struct Case {
    const char* label;
    // An ASSERT inside one of these functions leaves only that function. The lstat right after the
    // call stops the test if no entry was made.
    void (*make)();
  };
  const Case cases[] = {
      {"regular file", [] { WriteFile("vorlix.cnf", "old content\r\n"); }},
      {"dangling link", [] { ASSERT_EQ(symlink("/nonexistent/share/vorlix.cnf", "vorlix.cnf"), 0); }},
      {"link to /dev/null", [] { ASSERT_EQ(symlink("/dev/null", "vorlix.cnf"), 0); }},
      {"FIFO", [] { ASSERT_EQ(mkfifo("vorlix.cnf", 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TextFile file;
    ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "w", file));
    EXPECT_EQ(front::WriteTextLine(text::LiteralText("new"), 128, file), 5);
    // Made between the open and the close, so the name was free when writing began and is taken
    // when the file should appear.
    c.make();
    struct stat before;
    // lstat looks at the entry itself. stat would fail on the dangling link and would describe the
    // device behind the link to /dev/null.
    ASSERT_EQ(lstat("vorlix.cnf", &before), 0);
    front::CloseTextFile(file);
    EXPECT_TRUE(front::TextFileWriteFailed(file));
    struct stat after;
    ASSERT_EQ(lstat("vorlix.cnf", &after), 0);
    // A replaced entry would have another inode; the mode and size below show that it was not
    // changed in place either.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(Entries(), std::vector<std::string>{"vorlix.cnf"});
    ASSERT_EQ(unlink("vorlix.cnf"), 0);
  }
}

// Any entry of the name but a directory exists, in any case, whether or not it can be read.
TEST_F(TextFileTest, EntryExistsForEveryKindButADirectory) {
  unlink("vorlix.cnf");
  EXPECT_FALSE(host::EntryExists("vorlix.cnf"));
  ASSERT_EQ(symlink("/nonexistent/vorlix.cnf", "VORLIX.CNF"), 0);
  EXPECT_TRUE(host::EntryExists("vorlix.cnf"));
  // The same link is an entry but not a file: EntryExists looks at the link, FileExists at what it
  // leads to.
  EXPECT_FALSE(front::FileExists("vorlix.cnf"));
  ASSERT_EQ(unlink("VORLIX.CNF"), 0);
  ASSERT_EQ(mkfifo("Vorlix.Cnf", 0644), 0);
  EXPECT_TRUE(host::EntryExists("vorlix.cnf"));
  ASSERT_EQ(unlink("Vorlix.Cnf"), 0);
  ASSERT_EQ(mkdir("vorlix.cnf", 0755), 0);
  EXPECT_FALSE(host::EntryExists("vorlix.cnf"));
  ASSERT_EQ(symlink("vorlix.cnf", "VORLIX.CNF"), 0);
  // Both entries now match the name, one a directory and the other a link to it, and neither
  // counts.
  EXPECT_FALSE(host::EntryExists("vorlix.cnf"));
  WriteFile("vOrlix.cnf", "");
  // A directory under the exact name does not end the search: the file that differs in case is
  // still found.
  EXPECT_TRUE(host::EntryExists("vorlix.cnf"));
}

TEST_F(TextFileTest, AFailedWriteLeavesNoFile) {
  WriteFile("readonly.dat", "");
  struct Case {
    const char* label;
    const char* path;  // what the file's descriptor is turned into after the first line
    int flags;
  };
  // A full disk, and a descriptor that refuses writes but could still be flushed and renamed.
  const Case cases[] = {
      {"full device", "/dev/full", O_WRONLY},
      {"descriptor not open for writing", "readonly.dat", O_RDONLY},
  };
  for (const Case& c : cases) {
    const int failing = open(c.path, c.flags | O_CLOEXEC);
    // Not an ASSERT, so that the other case still runs.
    if (failing < 0) {
      ADD_FAILURE() << "cannot open " << c.path;
      continue;
    }
    WriteFile("vorlix.cnf", "old\r\n");
    TextFile file;
    ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "w", file)) << c.label;
    ASSERT_EQ(front::WriteTextLine(text::LiteralText("Ted"), 128, file), 5) << c.label;
    // The record keeps its descriptor number, but the number now refers to the failing file, so
    // the next write fails without the record having been told. The first line was written before
    // this and went into the real temporary. The spare descriptor can be closed, because dup2 made
    // an independent one.
    ASSERT_GE(dup2(failing, file.fd), 0);
    close(failing);
    EXPECT_EQ(front::WriteTextLine(text::LiteralText("Ted"), 128, file), 0) << c.label;
    EXPECT_EQ(front::WriteTextLine(text::LiteralText("List"), 128, file), 0) << c.label;
    // Only the first line counts, 3 + 2 = 5; the failed writes add nothing.
    EXPECT_EQ(file.size, 5u) << c.label;
    front::CloseTextFile(file);
    EXPECT_FALSE(file.open) << c.label;
    // The failure outlives the close, which is when a caller asks for it.
    EXPECT_TRUE(front::TextFileWriteFailed(file)) << c.label;
    EXPECT_EQ(ReadFile("vorlix.cnf"), "old\r\n") << c.label;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"readonly.dat", "vorlix.cnf"})) << c.label;

    // The next use of the record starts without the failure.
    ASSERT_EQ(unlink("vorlix.cnf"), 0) << c.label;
    ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "w", file)) << c.label;
    EXPECT_FALSE(front::TextFileWriteFailed(file)) << c.label;
    front::CloseTextFile(file);
    EXPECT_FALSE(front::TextFileWriteFailed(file)) << c.label;
    // Opening and closing without writing a line makes an empty file.
    EXPECT_EQ(ReadFile("vorlix.cnf"), "") << c.label;
  }
}

TEST_F(TextFileTest, AFailedCommitIsReported) {
  // A directory in the way makes the final rename fail.
  ASSERT_EQ(mkdir("vorlix.cnf", 0755), 0);
  TextFile file;
  // The directory does not disturb the open or the write, because the real name is not touched
  // until the close.
  ASSERT_TRUE(front::OpenTextFile("vorlix.cnf", "w", file));
  EXPECT_EQ(front::WriteTextLine(text::LiteralText("Ted"), 128, file), 5);
  front::CloseTextFile(file);
  EXPECT_TRUE(front::TextFileWriteFailed(file));
  EXPECT_EQ(Entries(), std::vector<std::string>{"vorlix.cnf"});
  EXPECT_TRUE(host::DirectoryExists("vorlix.cnf"));
}

TEST_F(TextFileTest, CommitRemovesTheTemporaryWhenTheFlushFails) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no device that is always full";
  // Confirms that the device refuses data here before the test relies on it; WriteAll returns 0
  // only on success.
  EXPECT_NE(host::WriteAll(full, "x", 1), 0);

  host::FileName temporary;
  const int fd = host::CreateTemporaryBeside("vorlix.cnf", temporary);
  ASSERT_GE(fd, 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix. The leading dot
  // makes the temporary a hidden file.
  EXPECT_EQ(std::string(temporary.chars).rfind(".vorlix.cnf.", 0), 0u) << temporary.chars;
  ASSERT_EQ(host::WriteAll(fd, "Ted\r\n", 5), 0);
  // A device cannot be flushed to disk, so the commit fails at its fsync.
  ASSERT_GE(dup2(full, fd), 0);
  close(full);
  EXPECT_FALSE(host::CommitTemporary(fd, temporary, "vorlix.cnf"));
  // Neither the temporary nor the target remains.
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(TextFileTest, TemporaryLiesBesideTheTarget) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  host::FileName temporary;
  const int fd = host::CreateTemporaryBeside("sub/vorlix.cnf", temporary);
  ASSERT_GE(fd, 0);
  // The temporary must lie in the target's own directory, because rename cannot move a file from
  // one file system to another.
  EXPECT_EQ(std::string(temporary.chars).rfind("sub/.vorlix.cnf.", 0), 0u) << temporary.chars;
  EXPECT_EQ(Entries("sub").size(), 1u);
  host::DiscardTemporary(fd, temporary);
  EXPECT_EQ(Entries("sub"), std::vector<std::string>{});
}

TEST_F(TextFileTest, OpeningForWritingFailsWhereNoFileCanBeMade) {
  {
    TextFile file;
    EXPECT_FALSE(front::OpenTextFile("missing/vorlix.cnf", "w", file));
    EXPECT_FALSE(file.open);
    EXPECT_EQ(front::WriteTextLine(text::LiteralText("Ted"), 128, file), 0);
  }
  ASSERT_EQ(mkdir("readonly", 0555), 0);
  ASSERT_EQ(mkdir("writable", 0777), 0);
  // mkdir takes the umask out of its mode, so 0777 under a mask of 022 becomes 0755, and the
  // ordinary user could not create a file there. chmod ignores the umask.
  ASSERT_EQ(chmod("writable", 0777), 0);
  Privilege how = Privilege::kept;
  const bool held = RunWithoutPrivilege(
      [] {
        TextFile refused;
        TextFile allowed;
        const bool refusedOpened = front::OpenTextFile("readonly/vorlix.cnf", "w", refused);
        // The control for the refusal above: the same user can create a file where the directory
        // allows it.
        const bool allowedOpened = front::OpenTextFile("writable/vorlix.cnf", "w", allowed);
        front::CloseTextFile(allowed);
        return !refusedOpened && !refused.open && allowedOpened;
      },
      how);
  if (how == Privilege::unavailable) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_TRUE(held);
  EXPECT_EQ(Entries("readonly"), std::vector<std::string>{});
  // The child's file is visible here because the disk is shared, unlike memory. The name without a
  // temporary beside it shows that the close in the child completed the write.
  EXPECT_EQ(Entries("writable"), std::vector<std::string>{"vorlix.cnf"});
}

}  // namespace
