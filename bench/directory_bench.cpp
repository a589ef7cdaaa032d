// Each round runs the five scans back to back, so that they share the same cache state.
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

// The file list's work without its order: every entry read, the hidden ones and those of other
// types passed over, the mask and the type tested as the search tests them, and the first 250
// names copied.
std::size_t MatchingLoop(const std::string& directory, const char* pattern,
                         std::vector<host::FileName>& names) {
  names.clear();
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return 0;
  const int directoryFd = dirfd(stream);
  while (const dirent* entry = readdir(stream)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    const unsigned char type = entry->d_type;
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
    if (names.size() >= host::kMaxListedFiles || !host::MatchesMask(name, pattern)) continue;
    if (!host::IsRegularEntry(directoryFd, name, type)) continue;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof(host::FileName::chars)) continue;
    names.emplace_back();
    std::memcpy(names.back().chars, name, length + 1);
  }
  closedir(stream);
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

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
  for (int round = 0; round < warmUps + runs; ++round) {
    const bool kept = round >= warmUps;
    std::int64_t start = NowNs();
    times.entries = ReaddirLoop(directory);
    if (kept) readdirMs.push_back(MsSince(start));

    start = NowNs();
    times.keptCount = MatchingLoop(directory, "*.*", names);
    if (kept) matchingMs.push_back(MsSince(start));

    start = NowNs();
    times.allCount = host::SearchDirectory(all.c_str(), names, host::kMaxListedFiles);
    if (kept) allMs.push_back(MsSince(start));

    start = NowNs();
    times.noneCount = host::SearchDirectory(none.c_str(), names, host::kMaxListedFiles);
    if (kept) noneMs.push_back(MsSince(start));

    start = NowNs();
    FilesystemLoop(directory);
    if (kept) filesystemMs.push_back(MsSince(start));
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
