// The file primitives under the configuration file and the existence test: finding a name as
// DOS would, reading a small file whole, and replacing a file atomically.
#pragma once

#include <cstddef>
#include <vector>

#include "host/directory.h"

namespace host {

// The DOS "find first": the pattern's last part is tried as written, then matched without
// regard to case and with '?' and '*' against the entries of its directory (the part before
// the last '/', the current directory when there is none). Only regular files and links to
// them match; names beginning with '.' only when includeHidden. `found` (may be null)
// receives the directory part as written followed by the entry's name as it is on disk.
bool FindFile(const char* pattern, bool includeHidden, FileName* found);

// Whether the path names a directory; "" is the current directory.
bool DirectoryExists(const char* path);

// The regular file a name stands for: the name as written, or else the entry of its directory
// that equals its last part without regard to case (a file stored as VORLIX.CNF is found
// under vorlix.cnf).
bool ResolveName(const char* name, FileName& onDisk);

// A descriptor for reading a regular file, or -1 (missing, unreadable, a directory, a device,
// a FIFO or a socket).
int OpenForReading(const char* path);

// Reads from fd until its end or until maxBytes are held; what lies beyond is left unread.
// False on a read error.
bool ReadWhole(int fd, std::vector<unsigned char>& bytes, std::size_t maxBytes);

// Writes all bytes through the one write loop (EINTR, short writes, EAGAIN); false when the
// system refuses.
bool WriteAll(int fd, const char* bytes, std::size_t count);

void CloseFile(int fd);

// A new, empty file ".<name>.XXXXXX" in the directory of path, with the mode a newly created
// file gets (0666 less the umask). Returns its descriptor, or -1 when it cannot be made.
int CreateTemporaryBeside(const char* path, FileName& temporaryPath);

// Flushes and closes the temporary file and renames it over path. On any failure the
// temporary is removed, path is left as it was, and the result is false.
bool CommitTemporary(int fd, const FileName& temporaryPath, const char* path);

// Closes and removes a temporary file that is not to be kept.
void DiscardTemporary(int fd, const FileName& temporaryPath);

}  // namespace host
