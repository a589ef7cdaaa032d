// The program's own path as the system records it, cut to the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
