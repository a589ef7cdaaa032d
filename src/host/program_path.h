// The running program's own path, as the system records it.
#pragma once

#include <cstddef>

namespace host {

// Writes the program's path into buffer, cut to capacity - 1 bytes and zero-ended; false (and
// an empty buffer) when the system gives none.
bool ProgramPath(char* buffer, std::size_t capacity);

// The same from the text of the system's link to the running file: the " (deleted)" it adds
// once that file was removed or replaced (as an upgrade does) is dropped, since the path the
// program started from is still its name; a file that is really named so keeps it.
bool ProgramPathFromLink(const char* link, char* buffer, std::size_t capacity);

}  // namespace host
