// The benchmarks' pseudo-terminal driver: starts a program in a pty of its own, timestamps every
// read of its output, types keys, and samples the program's counters in /proc.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One read() of the program's output: when it returned (monotonic ns) and how many bytes.
struct Chunk {
  std::int64_t ns = 0;
  std::size_t bytes = 0;
};

struct PtySession {
  pid_t pid = -1;
  int master = -1;
  std::int64_t startNs = 0;  // monotonic, just before the program is spawned
  bool closed = false;       // the program's side of the pty is gone
  bool reaped = false;
  std::string output;  // every byte read so far
  std::vector<Chunk> chunks;
};

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string workdir;            // empty: the driver's own
  std::vector<std::string> env;   // "NAME=value" entries set over the driver's defaults
  int columns = 80;
  int rows = 25;
};

// Output that came after a quiet terminal, until the terminal was quiet again.
struct Burst {
  bool ok = false;           // output came, and then quietMs of silence, within the time allowed
  std::int64_t firstNs = 0;  // when its first and last read returned
  std::int64_t lastNs = 0;
  std::size_t offset = 0;  // where it starts in PtySession::output
  std::size_t bytes = 0;
  std::size_t reads = 0;
};

struct ProcSample {
  bool ok = false;
  long long switches = 0;  // voluntary + involuntary context switches: the times it ran again
  long long hwmKiB = 0;    // peak resident set (VmHWM)
  long long anonKiB = 0;   // resident now: private memory (RssAnon)
  long long fileKiB = 0;   // and pages of mapped files, shared libraries foremost (RssFile)
  long long cpuNs = 0;     // time spent on a CPU (first field of schedstat)
};

std::int64_t NowNs();       // CLOCK_MONOTONIC
std::int64_t RealtimeUs();  // CLOCK_REALTIME, the clock a system-call trace is stamped with

// Starts the program on a new pty of the given size with TERM=xterm-256color, a UTF-8 locale and
// no COLORTERM, NO_COLOR, COLUMNS, LINES or ESCDELAY. False when the pty cannot be had or the
// program cannot be started.
bool Spawn(const SpawnOptions& options, PtySession& session);

// Waits up to timeoutMs for output, then reads until quietMs pass without any.
Burst ReadBurst(PtySession& session, int quietMs, int timeoutMs);
// Reads whatever arrives during the whole time; returns the bytes read.
std::size_t ReadFor(PtySession& session, int milliseconds);
// Reads until the output from `offset` on contains the text, or the time is up.
bool ReadUntilContains(PtySession& session, const std::string& text, std::size_t offset,
                       int timeoutMs);
// Watches several sessions at once for the whole time, draining whatever each writes; the bytes
// each wrote during it go to `bytes`.
void WatchIdle(const std::vector<PtySession*>& sessions, int milliseconds,
               std::vector<std::size_t>& bytes);

// Writes the bytes to the pty; returns the monotonic time just before the write.
std::int64_t Send(PtySession& session, const std::string& bytes);

// The arrow keys as an xterm sends them: SS3 forms once the program asked for application
// cursor keys (DECCKM), CSI forms otherwise.
std::string DownKey(const PtySession& session);
std::string RightKey(const PtySession& session);

// Waits for the program to end by itself, reading its output meanwhile.
bool WaitExit(PtySession& session, int timeoutMs);
// Kills (SIGKILL) a program still running, reaps it and closes the pty.
void Stop(PtySession& session);

ProcSample SampleProcess(pid_t pid);
// The first process whose parent is `parent`, or -1.
pid_t FindChild(pid_t parent);

}  // namespace bench
