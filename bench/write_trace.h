// The write() calls of a traced program, read back from a system-call trace log written with
// realtime stamps (-ttt) and every byte in hex (-xx).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct WriteCall {
  std::int64_t realUs = 0;  // when the call was entered, CLOCK_REALTIME in microseconds
  int fd = -1;
  long long result = -1;  // bytes written, or -1
  bool vectored = false;  // writev: counted, its bytes not decoded
  std::string data;       // the bytes of a plain write
};

struct WriteTally {
  std::size_t calls = 0;
  long long bytes = 0;
  std::string data;
};

// False when the log cannot be read.
bool ReadWriteCalls(const std::string& logPath, std::vector<WriteCall>& calls);

// The calls entered after fromUs and up to toUs, to any descriptor.
WriteTally TallyWrites(const std::vector<WriteCall>& calls, std::int64_t fromUs, std::int64_t toUs);

}  // namespace bench
