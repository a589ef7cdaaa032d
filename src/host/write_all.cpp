// Writing a whole buffer: write() until done, poll() while the descriptor is full.

#include "host/write_all.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace host {
namespace {

long long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until the descriptor takes more or the deadline passes (none when negative). False
// when the time passed.
bool WaitForRoom(int fd, long long deadline) {
  pollfd room{fd, POLLOUT, 0};
  for (;;) {
    int timeout = -1;
    if (deadline >= 0) {
      const long long left = deadline - MillisecondsNow();
      if (left <= 0) return false;
      timeout = static_cast<int>(left);
    }
    const int ready = poll(&room, 1, timeout);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // let write() tell what is wrong
  }
}

}  // namespace

int WriteAll(int fd, const char* bytes, std::size_t count, WriteLimit limit) {
  if (fd < 0) return EBADF;
  const bool limited = limit.stallMs >= 0;
  long long deadline = limited ? MillisecondsNow() + limit.stallMs : -1;
  while (count > 0) {
    if (limit.piece > 0 && !WaitForRoom(fd, deadline)) return ETIMEDOUT;
    const std::size_t chunk = limit.piece > 0 && count > limit.piece ? limit.piece : count;
    const ssize_t written = write(fd, bytes, chunk);
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        if (!WaitForRoom(fd, deadline)) return ETIMEDOUT;
        continue;
      }
      return error;
    }
    // No progress and no error: give up rather than spin.
    if (written == 0) return EIO;
    bytes += written;
    count -= static_cast<std::size_t>(written);
    if (limited) deadline = MillisecondsNow() + limit.stallMs;
  }
  return 0;
}

}  // namespace host
