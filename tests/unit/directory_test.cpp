// The file list's directory search: which entries of a real directory it lists, under which
// names, from which directory, in which order, and which it keeps of a larger directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/directory.h"
#include "temp_directory.h"

namespace {

// A fresh directory per test, which is also the current directory while the test runs.
class DirectorySearchTest : public unit_files::TempDirectoryTest {
 protected:
  DirectorySearchTest() : TempDirectoryTest("kestro-dir") {}

  // The fixture's mix of entries: only the regular files and the link to one may be listed.
  static void MakeMixedDirectory() {
    for (const char* name : {"README", "Makefile", "notes.TXT", "Menu.Dir", "Tools.SLT",
                             "x.slt.bak", "BRANOVEX.SLT", "branovex", "a.msg"}) {
      WriteFile(name);
    }
    ASSERT_EQ(mkdir("subdir", 0755), 0);
    ASSERT_EQ(mkdir("DIRNAME.TXT", 0755), 0);
    WriteFile("subdir/Inner.txt");
    WriteFile("subdir/other.doc");
    ASSERT_EQ(symlink("notes.TXT", "link.txt"), 0);
    ASSERT_EQ(symlink("missing-target", "dangling.txt"), 0);
    ASSERT_EQ(symlink("subdir", "dirlink.txt"), 0);
    ASSERT_EQ(mkfifo("pipe.txt", 0644), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    WriteFile(".hidden.txt");
    WriteFile(".profile");
  }

  static std::vector<std::string> Search(const std::string& mask,
                                         std::size_t limit = host::kMaxListedFiles) {
    std::vector<host::FileName> names;
    const std::size_t count = host::SearchDirectory(mask.c_str(), names, limit);
    EXPECT_EQ(names.size(), count);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < count; ++i) result.emplace_back(names[i].chars);
    return result;
  }

  // The names in list order as the test states it: lower-cased ASCII first, then the bytes.
  static std::vector<std::string> InListOrder(std::vector<std::string> names) {
    auto key = [](const std::string& name) {
      std::string lower = name;
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      return std::make_pair(lower, name);
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return names;
  }
};

struct SearchCase {
  const char* mask;
  std::vector<std::string> expected;  // in list order
};

TEST_F(DirectorySearchTest, ListsMatchingRegularFilesAsSpelledOnDisk) {
  MakeMixedDirectory();
  const std::vector<SearchCase> cases = {
      {"*.txt", {"link.txt", "notes.TXT"}},
      {"*.TXT", {"link.txt", "notes.TXT"}},
      {"*.", {"branovex", "Makefile", "README"}},
      {"*", {"branovex", "Makefile", "README"}},
      {"*.*",
       {"a.msg", "branovex", "BRANOVEX.SLT", "link.txt", "Makefile", "Menu.Dir", "notes.TXT",
        "README", "Tools.SLT", "x.slt.bak"}},
      {"*.dir", {"Menu.Dir"}},
      {"*.slt", {"BRANOVEX.SLT", "Tools.SLT"}},
      {"BRANOVEX.*", {"branovex", "BRANOVEX.SLT"}},
      {"*.MSG", {"a.msg"}},
      {"readme", {"README"}},
      {"NOSUCH.*", {}},
      // The part before the last '/' is the directory; the names come back bare.
      {"subdir/*.*", {"Inner.txt", "other.doc"}},
      {"subdir/*.TXT", {"Inner.txt"}},
      {"dirlink.txt/*.doc", {"other.doc"}},
      {"missing/*.*", {}},
      {"subdir/", {}},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(Search(c.mask), c.expected) << "mask " << c.mask;
  }
}

TEST_F(DirectorySearchTest, AbsoluteMaskSearchesItsDirectory) {
  MakeMixedDirectory();
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(Search(root_ + "/*.dir"), std::vector<std::string>{"Menu.Dir"});
  EXPECT_EQ(Search(root_ + "/subdir/*.txt"), std::vector<std::string>{"Inner.txt"});
}

// A directory that cannot be opened is told apart from one where nothing matches: the search
// gives the reason and no names.
TEST_F(DirectorySearchTest, ReportsADirectoryThatCannotBeRead) {
  WriteFile("plain.txt");
  ASSERT_EQ(mkdir("empty", 0755), 0);
  ASSERT_EQ(mkdir("closed", 0755), 0);
  WriteFile("closed/inside.txt");
  ASSERT_EQ(chmod("closed", 0), 0);
  const bool permissionsBind = geteuid() != 0;
  struct Case {
    const char* mask;
    int error;
    std::size_t count;
  };
  const Case cases[] = {
      {"*.txt", 0, 1},
      {"*.none", 0, 0},
      {"empty/*.*", 0, 0},
      {"missing/*.*", ENOENT, 0},
      {"plain.txt/*.*", ENOTDIR, 0},
      {"closed/*.*", permissionsBind ? EACCES : 0, permissionsBind ? 0u : 1u},
  };
  for (const Case& c : cases) {
    std::vector<host::FileName> names(3);
    int error = -1;
    EXPECT_EQ(host::SearchDirectory(c.mask, names, host::kMaxListedFiles, error), c.count) << c.mask;
    EXPECT_EQ(error, c.error) << c.mask;
    EXPECT_EQ(names.size(), c.count) << c.mask;
  }
  ASSERT_EQ(chmod("closed", 0755), 0);
}

TEST_F(DirectorySearchTest, OrdersByFoldedBytesThenByBytes) {
  const std::vector<std::string> expected = {"0",  "[1]", "_x",    "A",     "a", "a b",
                                             "AB", "Ab",  "aB",    "ab",    "b", "B.txt",
                                             "b.TXT", "Z", "~z", "\xc3\xa9t"};
  // Made in reverse, so that no creation order gives the answer by chance.
  for (auto name = expected.rbegin(); name != expected.rend(); ++name) WriteFile(*name);
  EXPECT_EQ(Search("*.*"), expected);
  EXPECT_EQ(InListOrder(expected), expected);  // the test's own order agrees
}

// 300 names, 100 of them spelled three ways: the first 250 of the list order are kept, and
// names equal but for case come in byte order.
TEST_F(DirectorySearchTest, KeepsTheFirst250InListOrder) {
  std::vector<std::string> created;
  for (int i = 99; i >= 0; --i) {
    char name[16];
    for (const char* format : {"n%03d.dat", "N%03d.DAT", "n%03d.Dat"}) {
      std::snprintf(name, sizeof name, format, i);
      WriteFile(name);
      created.emplace_back(name);
    }
  }
  std::vector<std::string> expected = InListOrder(created);
  expected.resize(host::kMaxListedFiles);
  const std::vector<std::string> listed = Search("*.dat");
  ASSERT_EQ(listed.size(), host::kMaxListedFiles);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed[0], "N000.DAT");
  EXPECT_EQ(listed[1], "n000.Dat");
  EXPECT_EQ(listed[2], "n000.dat");
  EXPECT_EQ(listed.back(), "N083.DAT");

  // A smaller limit keeps the first names of the same order, and a new search starts afresh.
  std::vector<host::FileName> names;
  EXPECT_EQ(host::SearchDirectory("*.*", names, 10), 10u);
  ASSERT_EQ(names.size(), 10u);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].chars, expected[i]);
  EXPECT_EQ(host::SearchDirectory("*.*", names, 0), 0u);
  EXPECT_TRUE(names.empty());
}

TEST(CompareListOrder, FoldsAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABD", -1}, {"ABC", "abc", -1}, {"abc", "abc", 0},  {"ab", "ABC", -1},
      {"Z", "_", 1},      {"z", "[", 1},      {"[", "A", -1},     {"~", "\xc3", -1}, {"\xc3\xa9", "\xc3\x89", 1},
      {"", "a", -1},      {"a", "", 1},
  };
  for (const Case& c : cases) {
    const int result = host::CompareListOrder(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " " << c.b;
  }
}

TEST_F(DirectorySearchTest, LongNamesComeBackWhole) {
  const std::string longest = std::string(251, 'n') + ".txt";  // NAME_MAX characters
  WriteFile(longest);
  EXPECT_EQ(Search("*.txt"), std::vector<std::string>{longest});
  EXPECT_EQ(Search(std::string(251, 'N') + ".TXT"), std::vector<std::string>{longest});
}

TEST(PathParts, DirectoryAndLastPart) {
  struct Case {
    const char* path;
    const char* directory;
    const char* last;
  };
  const Case cases[] = {
      {"name.txt", ".", "name.txt"},  {"dir/name.txt", "dir", "name.txt"},
      {"/name.txt", "/", "name.txt"}, {"a/b/*.*", "a/b", "*.*"},
      {"dir/", "dir", ""},
  };
  for (const Case& c : cases) {
    host::FileName directory;
    ASSERT_TRUE(host::DirectoryOf(c.path, directory)) << c.path;
    EXPECT_STREQ(directory.chars, c.directory) << c.path;
    EXPECT_STREQ(host::LastPathPart(c.path), c.last) << c.path;
  }
  host::FileName directory;
  EXPECT_FALSE(host::DirectoryOf((std::string(300, 'd') + "/x").c_str(), directory));
}

}  // namespace
