// Each round runs the five scans back to back, so that they share the same cache state, in an
// order that changes from round to round.
#include "directory_bench.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/directory.h"
#include "ptydrive.h"
#include "rounds.h"

namespace bench {

namespace {

std::string FileNameAt(std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "f%06zu.txt", index);
  return name;
}

double MsSince(std::int64_t startNs) { return static_cast<double>(NowNs() - startNs) / 1e6; }

// The reference: what any listing of the whole directory must do at least.
std::size_t ReaddirLoop(const std::string& directory) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return 0;
  std::size_t count = 0;
  while (readdir(stream) != nullptr) ++count;
  closedir(stream);
  return count;
}

// The file list's work done the plain way: every entry read, the hidden ones and those of other
// types passed over, the mask and the type tested as the search tests them, and the first 250
// names of the list order kept: a heap of the 250 that sort first so far, whose last is
// replaced by any name that sorts before it, sorted once at the end.
std::size_t MatchingLoop(const std::string& directory, const char* pattern,
                         std::vector<host::FileName>& names) {
  names.clear();
  names.reserve(host::kMaxListedFiles);
  const auto before = [](const host::FileName& a, const host::FileName& b) {
    return host::CompareListOrder(a.chars, b.chars) < 0;
  };
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return 0;
  const int directoryFd = dirfd(stream);
  while (const dirent* entry = readdir(stream)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    const unsigned char type = entry->d_type;
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
    if (!host::MatchesMask(name, pattern)) continue;
    const bool full = names.size() >= host::kMaxListedFiles;
    if (full && host::CompareListOrder(name, names.front().chars) >= 0) continue;
    if (!host::IsRegularEntry(directoryFd, name, type)) continue;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof(host::FileName::chars)) continue;
    if (full) {
      std::pop_heap(names.begin(), names.end(), before);
      names.pop_back();
    }
    names.emplace_back();
    std::memcpy(names.back().chars, name, length + 1);
    std::push_heap(names.begin(), names.end(), before);
  }
  closedir(stream);
  std::sort_heap(names.begin(), names.end(), before);
  return names.size();
}

std::size_t FilesystemLoop(const std::string& directory) {
  std::error_code error;
  std::size_t count = 0;
  std::filesystem::directory_iterator entry(directory, error);
  const std::filesystem::directory_iterator end;
  while (!error && entry != end) {
    if (entry->is_regular_file(error)) ++count;
    entry.increment(error);
  }
  return count;
}

}  // namespace

bool MakeFiles(const std::string& directory, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string path = directory + "/" + FileNameAt(i);
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
  }
  return true;
}

void RemoveFiles(const std::string& directory, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) unlink((directory + "/" + FileNameAt(i)).c_str());
}

DirectoryTimes TimeDirectorySearch(const std::string& directory, int warmUps, int runs) {
  DirectoryTimes times;
  std::vector<host::FileName> names;
  const std::string all = directory + "/*.*";
  const std::string none = directory + "/*.slt";
  std::vector<double> readdirMs;
  std::vector<double> matchingMs;
  std::vector<double> allMs;
  std::vector<double> noneMs;
  std::vector<double> filesystemMs;
  std::vector<host::FileName> sortedNames;
  std::vector<host::FileName> noNames;
  RunRounds(RoundPlan{warmUps, runs}, 5, [&](std::size_t loop, int, bool kept) {
    const std::int64_t start = NowNs();
    std::vector<double>* figures = nullptr;
    switch (loop) {
      case 0:
        times.entries = ReaddirLoop(directory);
        figures = &readdirMs;
        break;
      case 1:
        times.keptCount = MatchingLoop(directory, "*.*", sortedNames);
        figures = &matchingMs;
        break;
      case 2:
        times.allCount = host::SearchDirectory(all.c_str(), names, host::kMaxListedFiles);
        figures = &allMs;
        break;
      case 3:
        times.noneCount = host::SearchDirectory(none.c_str(), noNames, host::kMaxListedFiles);
        figures = &noneMs;
        break;
      default:
        FilesystemLoop(directory);
        figures = &filesystemMs;
        break;
    }
    if (kept) figures->push_back(MsSince(start));
  });
  // The loop must keep what the search keeps: the same names in the same order.
  times.sameNames = times.keptCount == times.allCount;
  for (std::size_t i = 0; times.sameNames && i < times.allCount; ++i) {
    times.sameNames = std::strcmp(names[i].chars, sortedNames[i].chars) == 0;
  }
  times.readdirMs = Median(readdirMs);
  times.matchingMs = Median(matchingMs);
  times.allMs = Median(allMs);
  times.noneMs = Median(noneMs);
  times.filesystemMs = Median(filesystemMs);
  times.ok = times.entries > 0;
  return times;
}

}  // namespace bench
