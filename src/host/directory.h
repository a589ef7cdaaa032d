// The file list's directory search and the DOS rules by which a mask matches a file name.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

// The file list holds at most this many names: the first of them in list order.
constexpr std::size_t kMaxListedFiles = 250;

// A whole on-disk name (NAME_MAX characters and a zero byte), carried uncut.
struct FileName {
  char chars[256] = {};
};

// DOS matching without regard to case: the mask's name and extension (split at its first '.')
// against the name's (split at its last '.'); in both, a leading '.' belongs to the name. In
// each part '?' matches any one character or none at the part's end, '*' the rest of the part.
bool MatchesMask(const char* name, const char* mask);

// Lists the regular files (and links to them) of the mask's directory whose names match the
// mask's last part, skipping names that begin with '.', in list order: by their bytes with
// ASCII letters folded to lower case, names equal so ordered by their bytes. Keeps the first
// `limit` names of that order, each as it is on disk, in one pass over the directory that
// never holds more than `limit` names; returns the count.
std::size_t SearchDirectory(const char* mask, std::vector<FileName>& names, std::size_t limit);
// The same; readError gets the errno by which the directory could not be opened or read to its
// end (and no names are kept then), or 0 when it was read.
std::size_t SearchDirectory(const char* mask, std::vector<FileName>& names, std::size_t limit,
                            int& readError);

// The list order: negative when a comes before b, 0 for equal names, positive after.
int CompareListOrder(const char* a, const char* b);

// Where a path's last part begins: after its last '/', or at its start when it has none.
const char* LastPathPart(const char* path);

// The directory a path's last part lies in, ready for opendir: the part before the last '/'
// ("/" for a name right under the root, "." when the path has no '/'). False when it does not
// fit in a FileName.
bool DirectoryOf(const char* path, FileName& directory);

// Whether a directory entry is a regular file or a link to one. The entry's type from readdir
// decides where it can; only links and entries of unknown type cost a stat.
bool IsRegularEntry(int directoryFd, const char* name, unsigned char type);

}  // namespace host
