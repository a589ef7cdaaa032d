// Writing a whole buffer: write() until done, poll() while the descriptor is full.

#include "host/write_all.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace host {

int WriteFully(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        pollfd room{fd, POLLOUT, 0};
        while (poll(&room, 1, -1) < 0 && errno == EINTR) {
        }
        continue;
      }
      return error;
    }
    // No progress and no error: give up rather than spin.
    if (written == 0) return EIO;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace host
