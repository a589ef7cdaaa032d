// The one loop that writes a whole buffer to a descriptor, for the terminal and the files alike.
#pragma once

#include <cstddef>

namespace host {

// Writes every byte, retrying on EINTR and short writes, and on EAGAIN once poll() says the
// descriptor takes more (a child may have left the terminal non-blocking). Returns 0 when all
// was written, else the errno of the refusal (EIO when the system accepts nothing without one).
// Async-signal-safe: the signal handlers write through it too.
int WriteFully(int fd, const char* bytes, std::size_t count);

}  // namespace host
