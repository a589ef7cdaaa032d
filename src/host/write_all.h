// The one loop that writes a whole buffer to a descriptor, for the terminal and the files alike.
#pragma once

#include <cstddef>

namespace host {

// Writes every byte, retrying on EINTR and short writes, and on EAGAIN once poll() says the
// descriptor takes more (a child may have left the terminal non-blocking). Returns 0 when all
// was written, else the errno of the refusal (EIO when the system accepts nothing without one).
// Async-signal-safe: the signal handlers write through it too.
int WriteFully(int fd, const char* bytes, std::size_t count);

// The same with a time limit: when the descriptor takes no byte for `stallMs` milliseconds, the
// write gives up with ETIMEDOUT. On a blocking descriptor each write() is kept to `piece` bytes
// after poll() said there is room, so that it does not block for the rest; a non-blocking one
// is written whole. Async-signal-safe.
int WriteWithin(int fd, const char* bytes, std::size_t count, int stallMs, std::size_t piece);

}  // namespace host
