// The file primitives under the configuration file and the existence test: finding a name as
// DOS would, reading a file in chunks, and putting a new file in place whole.
#pragma once

#include <cstddef>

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

// Whether an entry of that name exists that is no directory: the name as written or, ignoring
// case, an entry of its directory, of any kind (a dangling link, a FIFO, a socket, a device
// or a link to one, a regular file). Entries are looked at without being opened.
bool EntryExists(const char* name);

// Reads up to capacity bytes at fd's position; the count, 0 at the end, -1 on a read error.
long ReadChunk(int fd, unsigned char* buffer, std::size_t capacity);

void CloseFile(int fd);

// A new, empty file ".<name>.XXXXXX" in the directory of path, with the mode a newly created
// file gets (0666 less the umask). Returns its descriptor, or -1 when it cannot be made.
int CreateTemporaryBeside(const char* path, FileName& temporaryPath);

// Flushes and closes the temporary file and gives it the name path, only while no entry of
// that name exists: an entry that appeared meanwhile is never replaced. On any failure the
// temporary is removed, path is left as it was, and the result is false.
bool CommitTemporary(int fd, const FileName& temporaryPath, const char* path);

// Closes and removes a temporary file that is not to be kept.
void DiscardTemporary(int fd, const FileName& temporaryPath);

}  // namespace host
