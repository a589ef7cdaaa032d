// The running program's own path, as the system records it.
#pragma once

#include <cstddef>

namespace host {

// Writes the program's path into buffer, cut to capacity - 1 bytes and zero-ended; false (and
// an empty buffer) when the system gives none.
bool ProgramPath(char* buffer, std::size_t capacity);

}  // namespace host
