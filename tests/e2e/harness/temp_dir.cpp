// TempDir: one test's fixture directory, created fresh and removed with all its contents.
#include "harness/harness.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "remove_tree.h"

namespace e2e {

namespace {

// Creates each missing directory of the path up to, not including, the last component.
void MakeParents(const std::string& path) {
  // The search starts at index 1 to skip the root slash: "/tmp/t/a/b" makes "/tmp", "/tmp/t" and
  // "/tmp/t/a", and leaves "b" to the caller. Results are ignored because most prefixes already
  // exist; a parent that really could not be made shows up as the caller's own failure.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestro-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    return;
  }
  // The program under test reports its directory with links resolved; so does Path().
  char resolved[PATH_MAX];
  path_ = realpath(pattern.c_str(), resolved) ? resolved : pattern;
}

TempDir::~TempDir() {
  // path_ is empty only when mkdtemp failed, and then there is nothing to remove.
  if (!path_.empty()) test_support::RemoveTree(path_);
}

const std::string& TempDir::Path() const { return path_; }

std::string TempDir::PathOf(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::string& bytes, mode_t mode) {
  std::string path = PathOf(name);
  MakeParents(path);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    ADD_FAILURE() << "create " << path << ": " << std::strerror(errno);
    return path;
  }
  std::size_t done = 0;
  // write may take only part of the data, so each round goes on from done; empty bytes skip the
  // loop and leave an empty file.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "write " << path << ": " << std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Exactly the mode asked for, whatever the umask.
  if (fchmod(fd, mode) != 0) ADD_FAILURE() << "chmod " << path << ": " << std::strerror(errno);
  close(fd);
  return path;
}

std::string TempDir::Mkdir(const std::string& name, mode_t mode) {
  std::string path = PathOf(name);
  MakeParents(path);
  // A directory that already exists is accepted and just gets the new mode. The chmod is separate
  // because mkdir's own mode is cut by the umask.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    ADD_FAILURE() << "mkdir " << path << ": " << std::strerror(errno);
  } else if (chmod(path.c_str(), mode) != 0) {
    ADD_FAILURE() << "chmod " << path << ": " << std::strerror(errno);
  }
  return path;
}

std::string TempDir::Symlink(const std::string& target, const std::string& name) {
  std::string path = PathOf(name);
  MakeParents(path);
  // The target is stored as given, so a relative one resolves from the link's own directory and
  // may dangle. An existing name is a failure, not replaced.
  if (symlink(target.c_str(), path.c_str()) != 0) {
    ADD_FAILURE() << "symlink " << path << " -> " << target << ": " << std::strerror(errno);
  }
  return path;
}

std::string TempDir::Read(const std::string& name) const {
  int fd = open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file. A directory opens but fails here on its first read, which also
    // gives "".
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

bool TempDir::Exists(const std::string& name) const {
  struct stat st;
  // lstat looks at the link itself; stat would follow it and miss a dangling one.
  return lstat(PathOf(name).c_str(), &st) == 0;
}

}  // namespace e2e
