// Removing a test's directory with everything in it, for the fixtures of every kind of test.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace test_support {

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

}  // namespace test_support
