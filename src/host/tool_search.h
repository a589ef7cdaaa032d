// Finding the user's tools on PATH and the files installed beside the program.
#pragma once

#include <string>

#include "host/directory.h"

namespace host {

// The directories of a PATH list in order, as the shell reads it (an empty entry is the current
// directory): the next one from `rest`, which moves past it and becomes null after the last.
// False once the list is done.
bool NextPathDirectory(const char*& rest, std::string& directory);

// Whether the path names a regular file this program may execute.
bool ExecutableFile(const char* path);

// Whether a program of that bare name is an executable file in one of PATH's directories, as
// the shell would find it (an empty entry is the current directory; with no PATH at all, the
// system's default path is searched).
bool ExecutableOnPath(const char* name);

// The path of a file installed under the program's prefix (the directory above the one the
// program lies in), from a path relative to that prefix. False when the program's own path is
// unknown, the result does not fit, or no regular file lies there.
bool InstalledFile(const char* relativePath, FileName& path);

}  // namespace host
