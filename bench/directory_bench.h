// The directory search of the file list timed in-process, beside plain loops over the same
// directory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// Medians in milliseconds.
struct DirectoryTimes {
  bool ok = false;
  std::size_t entries = 0;    // what one readdir() pass saw
  std::size_t allCount = 0;   // names the "*.*" search returned
  std::size_t noneCount = 0;  // names the "*.slt" search returned
  std::size_t keptCount = 0;  // names the matching loop kept
  double readdirMs = 0;       // opendir, readdir to the end, closedir
  // A readdir loop to the end that matches "*.*" and keeps the first 250 names of the list
  // order in a heap, the same filters and copies as the search: what it is held against.
  double matchingMs = 0;
  bool sameNames = false;     // the loop kept the names the search kept, in the same order
  double allMs = 0;           // the search for "*.*", sorted, the first 250 kept
  double noneMs = 0;          // the search for "*.slt", which matches no name
  double filesystemMs = 0;    // std::filesystem::directory_iterator over the same directory
};

// Creates `count` empty regular files "f000000.txt" ... in the directory; false on a failure.
bool MakeFiles(const std::string& directory, std::size_t count);
// Removes what MakeFiles made.
void RemoveFiles(const std::string& directory, std::size_t count);

DirectoryTimes TimeDirectorySearch(const std::string& directory, int warmUps, int runs);

}  // namespace bench
