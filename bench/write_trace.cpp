// Parses the trace lines of write() and writev(), the only calls the trace is asked for.
#include "write_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace bench {

namespace {

// Gives -1 for a character that is no hex digit, which ends the decoding in ParseLine.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "1797922510.017540 write(1, "\x1b\x5b..."..., 1175) = 1175"
bool ParseLine(const std::string& line, WriteCall& call) {
  char* end = nullptr;
  const long long seconds = std::strtoll(line.c_str(), &end, 10);
  if (end == line.c_str() || *end != '.') return false;
  const char* fraction = end + 1;
  const long long micros = std::strtoll(fraction, &end, 10);
  // Exactly six digits make the fraction whole microseconds: "017540" reads as 17540, so the
  // example's stamp becomes 1797922510017540.
  if (end - fraction != 6 || *end != ' ') return false;
  call.realUs = seconds * 1000000 + micros;

  const char* name = end + 1;
  const char* open = nullptr;
  if (std::strncmp(name, "write(", 6) == 0) {
    open = name + 6;
  } else if (std::strncmp(name, "writev(", 7) == 0) {
    open = name + 7;
    call.vectored = true;
  } else {
    return false;
  }
  // Leaves end just after the descriptor, where the search for the opening quote starts.
  call.fd = static_cast<int>(std::strtol(open, &end, 10));

  // The result follows the last ") = "; a call still unfinished has none.
  const std::size_t equals = line.rfind(") = ");
  if (equals == std::string::npos) return false;
  call.result = std::strtoll(line.c_str() + equals + 4, nullptr, 10);

  if (!call.vectored) {
    const std::size_t quote = line.find('"', static_cast<std::size_t>(end - line.c_str()));
    if (quote == std::string::npos) return false;
    // Each byte takes four characters, as in \x1b. The closing quote stops the loop, so a string
    // the trace cut short gives fewer bytes than result.
    for (std::size_t i = quote + 1; i + 3 < line.size() && line[i] == '\\' && line[i + 1] == 'x';
         i += 4) {
      const int high = HexDigit(line[i + 2]);
      const int low = HexDigit(line[i + 3]);
      if (high < 0 || low < 0) break;
      call.data.push_back(static_cast<char>(high * 16 + low));
    }
  }
  return true;
}

}  // namespace

bool ReadWriteCalls(const std::string& logPath, std::vector<WriteCall>& calls) {
  std::ifstream log(logPath);
  if (!log) return false;
  // Cleared only once the log is open, so a failed open leaves the caller's calls as they were.
  calls.clear();
  std::string line;
  while (std::getline(log, line)) {
    // A fresh call per line, since ParseLine may fill some fields before it rejects a line.
    WriteCall call;
    if (ParseLine(line, call)) calls.push_back(std::move(call));
  }
  return true;
}

WriteTally TallyWrites(const std::vector<WriteCall>& calls, std::int64_t fromUs,
                       std::int64_t toUs) {
  WriteTally tally;
  for (const WriteCall& call : calls) {
    // With the start left out and the end included, windows that share a boundary never count a
    // call twice.
    if (call.realUs <= fromUs || call.realUs > toUs) continue;
    ++tally.calls;
    // A failed call counts as a call, but its -1 must not lower the bytes.
    if (call.result > 0) tally.bytes += call.result;
    tally.data += call.data;
  }
  return tally;
}

}  // namespace bench
