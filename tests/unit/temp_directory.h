// A fresh directory per test, which is also the current directory while the test runs, for the
// unit tests that work on real files.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "remove_tree.h"

namespace unit_files {

class TempDirectoryTest : public ::testing::Test {
 protected:
  // The directory is made as <system temporary directory>/<prefix>-XXXXXX; a mode other than
  // 0 replaces the owner-only one it is made with.
  explicit TempDirectoryTest(const char* prefix, mode_t mode = 0) : prefix_(prefix), mode_(mode) {}

  void SetUp() override {
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    savedDirectory_ = saved;
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    if (mode_ != 0) {
      ASSERT_EQ(chmod(root_.c_str(), mode_), 0);
    }
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(savedDirectory_.c_str()), 0);
    test_support::RemoveTree(root_);
  }

  // A file of these bytes, the path relative to the test's directory.
  static void WriteFile(const std::string& path, const std::string& content = "") {
    std::ofstream out(path, std::ios::binary);
    ASSERT_TRUE(out) << path;
    out << content;
  }

  std::string root_;
  std::string savedDirectory_;

 private:
  std::string prefix_;
  mode_t mode_;
};

}  // namespace unit_files
