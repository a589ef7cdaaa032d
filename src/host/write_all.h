// The one loop that writes a whole buffer to a descriptor, for the terminal and the files alike.
#pragma once

#include <cstddef>

namespace host {

// How long a write may wait for the descriptor to take more. Without a stall it waits as long as
// it takes; with one, it gives up with ETIMEDOUT when the descriptor takes no byte for `stallMs`
// milliseconds. A `piece` keeps each write() to that many bytes, after poll() said there is
// room, so that a write to a blocking descriptor does not block for the rest; a non-blocking
// one is written whole.
struct WriteLimit {
  int stallMs = -1;      // none when negative
  std::size_t piece = 0;  // 0: all that is left in each write()
};

// Writes every byte, retrying on EINTR and short writes, and on EAGAIN once poll() says the
// descriptor takes more (a child may have left the terminal non-blocking). Returns 0 when all
// was written, else the errno of the refusal: EBADF for a negative descriptor, EIO when the
// system accepts nothing without saying why, ETIMEDOUT after a stall. Async-signal-safe: the
// signal handlers write through it too.
int WriteAll(int fd, const char* bytes, std::size_t count, WriteLimit limit = {});

}  // namespace host
