// The program's own path as the system records it, cut to the caller's buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>

#include "host/program_path.h"

namespace {

TEST(ProgramPath, IsTheRunningFileCutToTheBuffer) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  ASSERT_GT(self.size(), 4u);

  char whole[4096];
  ASSERT_TRUE(host::ProgramPath(whole, sizeof whole));
  EXPECT_EQ(whole, self);

  char small[5];
  std::memset(small, 'x', sizeof small);
  ASSERT_TRUE(host::ProgramPath(small, sizeof small));
  EXPECT_EQ(std::string(small), self.substr(0, 4));

  // No room for a single character: an empty path, and no byte written without room for one.
  char none[1] = {'x'};
  EXPECT_FALSE(host::ProgramPath(none, 1));
  EXPECT_EQ(none[0], '\0');
  none[0] = 'x';
  EXPECT_FALSE(host::ProgramPath(none, 0));
  EXPECT_EQ(none[0], 'x');
}

// After an upgrade replaced the running file the link ends in " (deleted)": the program's path
// is still the one it started from. A file that is really named so keeps its whole name.
TEST(ProgramPath, DropsTheMarkOfAReplacedFile) {
  char path[64];
  ASSERT_TRUE(host::ProgramPathFromLink("/no/such/dir/kestro (deleted)", path, sizeof path));
  EXPECT_STREQ(path, "/no/such/dir/kestro");

  const std::string named = testing::TempDir() + "kestro (deleted)";
  { std::ofstream file(named); }
  char whole[4096];
  ASSERT_TRUE(host::ProgramPathFromLink(named.c_str(), whole, sizeof whole));
  EXPECT_EQ(whole, named);
  std::remove(named.c_str());

  char small[5];
  ASSERT_TRUE(host::ProgramPathFromLink("/no/kestro (deleted)", small, sizeof small));
  EXPECT_STREQ(small, "/no/");
  EXPECT_FALSE(host::ProgramPathFromLink("", small, sizeof small));
  EXPECT_STREQ(small, "");
}

}  // namespace
