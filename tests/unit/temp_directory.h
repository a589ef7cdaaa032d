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

namespace unit_files {

// A test may leave a directory unreadable on purpose; it is opened up before it is emptied.
inline void RemoveTree(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return;
  if (!S_ISDIR(status.st_mode)) {
    unlink(path.c_str());
    return;
  }
  chmod(path.c_str(), 0700);
  if (DIR* stream = opendir(path.c_str())) {
    while (dirent* entry = readdir(stream)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") RemoveTree(path + "/" + name);
    }
    closedir(stream);
  }
  rmdir(path.c_str());
}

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
    RemoveTree(root_);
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
