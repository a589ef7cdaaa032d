// The file list's directory search: which entries of a real directory it lists, under which
// names, from which directory, and where it stops.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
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

  // Directory order is the system's; compare as sets.
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct SearchCase {
  const char* mask;
  std::vector<std::string> expected;  // sorted
};

TEST_F(DirectorySearchTest, ListsMatchingRegularFilesAsSpelledOnDisk) {
  MakeMixedDirectory();
  const std::vector<SearchCase> cases = {
      {"*.txt", {"link.txt", "notes.TXT"}},
      {"*.TXT", {"link.txt", "notes.TXT"}},
      {"*.", {"Makefile", "README", "branovex"}},
      {"*", {"Makefile", "README", "branovex"}},
      {"*.*",
       {"BRANOVEX.SLT", "Makefile", "Menu.Dir", "README", "Tools.SLT", "a.msg", "branovex",
        "link.txt", "notes.TXT", "x.slt.bak"}},
      {"*.dir", {"Menu.Dir"}},
      {"*.slt", {"BRANOVEX.SLT", "Tools.SLT"}},
      {"BRANOVEX.*", {"BRANOVEX.SLT", "branovex"}},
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
    EXPECT_EQ(Sorted(Search(c.mask)), c.expected) << "mask " << c.mask;
  }
}

TEST_F(DirectorySearchTest, AbsoluteMaskSearchesItsDirectory) {
  MakeMixedDirectory();
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(Sorted(Search(root_ + "/*.dir")), std::vector<std::string>{"Menu.Dir"});
  EXPECT_EQ(Sorted(Search(root_ + "/subdir/*.txt")), std::vector<std::string>{"Inner.txt"});
}

TEST_F(DirectorySearchTest, StopsAfterTheLimit) {
  std::set<std::string> created;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.dat", i);
    WriteFile(name);
    created.insert(name);
  }
  const std::vector<std::string> listed = Search("*.dat");
  ASSERT_EQ(listed.size(), host::kMaxListedFiles);
  const std::set<std::string> distinct(listed.begin(), listed.end());
  EXPECT_EQ(distinct.size(), listed.size());
  for (const std::string& name : listed) EXPECT_EQ(created.count(name), 1u) << name;

  // A smaller limit: the search stops there, and a new search starts the list afresh.
  std::vector<host::FileName> names;
  EXPECT_EQ(host::SearchDirectory("*.*", names, 10), 10u);
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(host::SearchDirectory("*.*", names, 0), 0u);
  EXPECT_TRUE(names.empty());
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
