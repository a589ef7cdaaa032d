// The pseudo-terminal driver behind every terminal measurement.
#include "ptydrive.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs a program on a pseudo-terminal, sends it keys and records what it prints and when. Spawn
// fills a PtySession; from then on the reading functions poll its master side and pass through
// ReadOnce, which appends to both the output and the list of stamped chunks. Callers remember
// positions in that output to tell new text from old. Waiting uses deadlines on the monotonic
// clock, so an interrupted poll resumes with the time that is left. Stop must end each started
// session to reap the process and close the descriptor. Memory and CPU figures are read separately
// from /proc by process ID.
extern char** environ;

namespace bench {

namespace {

constexpr std::size_t kReadSize = 65536;

std::int64_t ClockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  // The cast comes before the multiplication, so the product is computed in 64 bits.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Variables that would let the driver's own terminal change what the program draws or how long
// it waits for the rest of an escape sequence.
bool IsDroppedVariable(const char* entry) {
  // The "=" belongs to the prefix: "TERM=" drops TERM but lets TERMINFO through.
  static const char* const kDropped[] = {
      "TERM=",     "COLORTERM=", "NO_COLOR=", "COLUMNS=", "LINES=",
      "ESCDELAY=", "LANG=",      "LC_ALL=",   "DIALOGRC="};
  for (const char* prefix : kDropped) {
    if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

// Reads what one poll() reported; false once the program's side is closed.
bool ReadOnce(PtySession& session) {
  char buffer[kReadSize];
  for (;;) {
    const ssize_t got = read(session.master, buffer, sizeof buffer);
    if (got > 0) {
      // Chunks and output grow together, one chunk per successful read, which lets ReadBurst count
      // reads and bytes from the two sizes. The stamp is taken after the read returns.
      session.chunks.push_back(Chunk{NowNs(), static_cast<std::size_t>(got)});
      session.output.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    // The master does not block, so this means nothing to read yet; the session is still open.
    if (got < 0 && errno == EAGAIN) return true;
    // EIO: every descriptor of the program's side is closed.
    session.closed = true;
    return false;
  }
}

int RemainingMs(std::int64_t deadlineNs) {
  const std::int64_t left = deadlineNs - NowNs();
  if (left <= 0) return 0;
  // Rounded up, so that a wait never ends before its deadline: 1 ns left gives 1 ms, and 1,500,000
  // ns give 2 ms.
  return static_cast<int>((left + 999999) / 1000000);
}

// The later of the two switches counts. A program that has sent neither is in the normal mode.
bool ApplicationCursorKeys(const PtySession& session) {
  const std::size_t on = session.output.rfind("\x1b[?1h");
  const std::size_t off = session.output.rfind("\x1b[?1l");
  if (on == std::string::npos) return false;
  return off == std::string::npos || on > off;
}

long long FieldValue(const char* text, const char* name) {
  const char* at = std::strstr(text, name);
  if (at == nullptr) return -1;
  return std::strtoll(at + std::strlen(name), nullptr, 10);
}

}  // namespace

std::int64_t NowNs() { return ClockNs(CLOCK_MONOTONIC); }

std::int64_t RealtimeUs() { return ClockNs(CLOCK_REALTIME) / 1000; }

// The session is reset first, so one still running must be stopped before its object is used
// again, or its process and descriptor are lost.
bool Spawn(const SpawnOptions& options, PtySession& session) {
  session = PtySession{};
  if (options.argv.empty()) return false;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int master = -1;
  int slave = -1;
  char slaveName[128];
  // The size is set before the program starts, so its first query already sees it.
  if (openpty(&master, &slave, slaveName, nullptr, &size) != 0) return false;
  // Sessions left open side by side must not leak into each other's programs.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // With a blocking master, Send could hang on a full pty while the program itself waits for its
  // output to be read.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  std::vector<std::string> env{"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!IsDroppedVariable(*entry)) env.emplace_back(*entry);
  }
  for (const std::string& wanted : options.env) {
    // The name keeps its "=", so "TERM=dumb" removes the "TERM=" entry and takes its place. Each
    // wanted entry must hold a "=": without one the name is empty and matches every variable.
    const std::string name = wanted.substr(0, wanted.find('=') + 1);
    std::erase_if(env, [&name](const std::string& entry) { return entry.compare(0, name.size(), name) == 0; });
    env.push_back(wanted);
  }
  // These pointers lead into the strings of env and args, so neither vector may change until
  // posix_spawn has returned.
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // posix_spawn (a vfork) rather than fork(): copying the driver's address space would be timed
  // as the program's start. The new session's leader opens the pty by name, which makes it its
  // controlling terminal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: descriptor 0 must be open before it is copied to 1
  // and 2.
  posix_spawn_file_actions_addopen(&actions, 0, slaveName, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  if (!options.workdir.empty()) {
    // The directory changes before the program is executed, so a relative program path is resolved
    // from workdir. posix_spawn does not search PATH.
    posix_spawn_file_actions_addchdir_np(&actions, options.workdir.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session leader without a terminal gets one by opening it, so the new session is what makes
  // the open above take effect as intended.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  pid_t pid = -1;
  // Read as late as possible, to keep the preparation of the pty and the environment out of the
  // start time.
  session.startNs = NowNs();
  const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While the driver held this side open, reading the master would not report that the program had
  // closed its own.
  close(slave);
  // posix_spawn returns the error number itself instead of setting errno.
  if (failed != 0) {
    close(master);
    return false;
  }
  session.pid = pid;
  session.master = master;
  return true;
}

// Waits up to timeoutMs for the first output, then until quietMs pass without more. Output already
// read before the call is not part of the burst, but bytes still waiting in the pty are.
Burst ReadBurst(PtySession& session, int quietMs, int timeoutMs) {
  Burst burst;
  burst.offset = session.output.size();
  const std::size_t firstChunk = session.chunks.size();
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
  while (!session.closed) {
    const bool started = session.chunks.size() > firstChunk;
    int wait = RemainingMs(deadline);
    // With a quiet time of 50 ms and 30 ms left, the wait stays at 30 and the burst is not ok,
    // even if nothing more arrives.
    if (started && wait > quietMs) wait = quietMs;
    pollfd watch{session.master, POLLIN, 0};
    const int ready = poll(&watch, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // A wait cut short by the deadline is no proof of quiet.
      burst.ok = started && wait == quietMs;
      break;
    }
    if (!ReadOnce(session)) break;
  }
  if (session.chunks.size() > firstChunk) {
    burst.firstNs = session.chunks[firstChunk].ns;
    // The stamp of the last read, so the silence that proves the end is not counted in the burst's
    // duration.
    burst.lastNs = session.chunks.back().ns;
    burst.reads = session.chunks.size() - firstChunk;
    burst.bytes = session.output.size() - burst.offset;
  }
  // A program that prints and exits has finished its burst, with no silence needed as proof.
  if (session.closed && burst.reads > 0) burst.ok = true;
  return burst;
}

// Listens until the time is up even when output arrives, unlike ReadBurst. It ends early if the
// program's side closes.
std::size_t ReadFor(PtySession& session, int milliseconds) {
  const std::size_t before = session.output.size();
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(milliseconds) * 1000000;
  while (!session.closed) {
    const int wait = RemainingMs(deadline);
    if (wait <= 0) break;
    pollfd watch{session.master, POLLIN, 0};
    const int ready = poll(&watch, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) break;
    if (!ReadOnce(session)) break;
  }
  return session.output.size() - before;
}

bool ReadUntilContains(PtySession& session, const std::string& text, std::size_t offset,
                       int timeoutMs) {
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
  for (;;) {
    // The whole output from the offset is searched again after each read, so a text split between
    // two reads is found. Text that is already there succeeds without waiting.
    if (session.output.find(text, offset) != std::string::npos) return true;
    if (session.closed) return false;
    const int wait = RemainingMs(deadline);
    if (wait <= 0) return false;
    pollfd watch{session.master, POLLIN, 0};
    const int ready = poll(&watch, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return session.output.find(text, offset) != std::string::npos;
    if (!ReadOnce(session)) return session.output.find(text, offset) != std::string::npos;
  }
}

// Polls all sessions together, so that they idle through the same period, and keeps reading them
// so none is held up by a full pty. Entry i of bytes belongs to session i.
void WatchIdle(const std::vector<PtySession*>& sessions, int milliseconds,
               std::vector<std::size_t>& bytes) {
  std::vector<std::size_t> before;
  for (const PtySession* session : sessions) before.push_back(session->output.size());
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(milliseconds) * 1000000;
  for (;;) {
    const int wait = RemainingMs(deadline);
    if (wait <= 0) break;
    std::vector<pollfd> watch;
    // Closed sessions are passed over, so positions in watch can differ from those in sessions;
    // this vector runs parallel to watch.
    std::vector<PtySession*> watched;
    for (PtySession* session : sessions) {
      if (session->closed) continue;
      watch.push_back(pollfd{session->master, POLLIN, 0});
      watched.push_back(session);
    }
    if (watch.empty()) break;
    const int ready = poll(watch.data(), watch.size(), wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (std::size_t i = 0; i < watch.size(); ++i) {
      // The result can be ignored, since a session that closes is marked and left out of the next
      // poll.
      if (watch[i].revents != 0) ReadOnce(*watched[i]);
    }
  }
  bytes.clear();
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    bytes.push_back(sessions[i]->output.size() - before[i]);
  }
}

std::int64_t Send(PtySession& session, const std::string& bytes) {
  // Taken before the first write, so a response time measured from it includes the sending.
  const std::int64_t at = NowNs();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t done = write(session.master, bytes.data() + sent, bytes.size() - sent);
    if (done > 0) {
      sent += static_cast<std::size_t>(done);
      continue;
    }
    if (done < 0 && (errno == EINTR || errno == EAGAIN)) {
      // The program may be stuck writing its own output and not reading keys; taking that output
      // lets it go on. What is read is recorded in the session as usual.
      ReadFor(session, 1);  // a full pty drains as the program reads
      continue;
    }
    break;
  }
  return at;
}

// A terminal sends ESC O B in application mode and ESC [ B otherwise. The mode is taken from the
// output read so far, so the program's start-up output must be read before asking.
std::string DownKey(const PtySession& session) {
  return ApplicationCursorKeys(session) ? "\x1bOB" : "\x1b[B";
}

std::string RightKey(const PtySession& session) {
  return ApplicationCursorKeys(session) ? "\x1bOC" : "\x1b[C";
}

bool WaitExit(PtySession& session, int timeoutMs) {
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
  for (;;) {
    int status = 0;
    // The flag prevents a second waitpid on a process already reaped, whose ID may by then belong
    // to another.
    if (!session.reaped && waitpid(session.pid, &status, WNOHANG) == session.pid) {
      session.reaped = true;
    }
    if (session.reaped) {
      ReadFor(session, 0);
      return true;
    }
    // Checked after waitpid, so even a timeout of zero notices a program that has ended. On false
    // the process is still running and is left to Stop.
    if (RemainingMs(deadline) <= 0) return false;
    if (session.closed) {
      // ReadFor returns at once on a closed session, so without this sleep the loop would spin
      // until the process exits.
      usleep(1000);
    } else {
      // Reading while waiting lets a program that still has output to write finish and exit.
      ReadFor(session, 5);
    }
  }
}

// May be called again on the same session: the reaped flag and the -1 keep it from signalling a
// reused process ID or closing a reused descriptor. The recorded output stays available.
void Stop(PtySession& session) {
  if (session.pid > 0 && !session.reaped) {
    kill(session.pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait has no deadline; it is repeated when a signal
    // interrupts it.
    while (waitpid(session.pid, &status, 0) < 0 && errno == EINTR) {
    }
    session.reaped = true;
  }
  if (session.master >= 0) {
    close(session.master);
    session.master = -1;
  }
  session.closed = true;
}

ProcSample SampleProcess(pid_t pid) {
  ProcSample sample;
  char path[64];
  char text[8192];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  FILE* status = std::fopen(path, "r");
  if (status == nullptr) return sample;
  const std::size_t length = std::fread(text, 1, sizeof text - 1, status);
  std::fclose(status);
  // fread adds no terminator, and the search for fields needs one; the read left a byte free for
  // it.
  text[length] = '\0';
  // The leading newline ties the name to the start of a line, as "voluntary_ctxt_switches:" is
  // also the tail of the nonvoluntary line.
  const long long voluntary = FieldValue(text, "\nvoluntary_ctxt_switches:");
  const long long involuntary = FieldValue(text, "\nnonvoluntary_ctxt_switches:");
  sample.hwmKiB = FieldValue(text, "\nVmHWM:");
  sample.anonKiB = FieldValue(text, "\nRssAnon:");
  sample.fileKiB = FieldValue(text, "\nRssFile:");

  std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
  FILE* schedstat = std::fopen(path, "r");
  if (schedstat == nullptr) return sample;
  long long onCpu = -1;
  // The first number in schedstat is the time spent on the CPU, in nanoseconds.
  const int fields = std::fscanf(schedstat, "%lld", &onCpu);
  std::fclose(schedstat);
  sample.cpuNs = onCpu;
  sample.switches = voluntary + involuntary;
  // A field that is absent reads as -1, so a sample lacking a switch count or the peak memory is
  // not ok.
  sample.ok = fields == 1 && voluntary >= 0 && involuntary >= 0 && sample.hwmKiB >= 0;
  return sample;
}

// Returns the first match in the order /proc lists processes, so it suits a parent with a single
// child, and -1 when there is none.
pid_t FindChild(pid_t parent) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char path[300];
    std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
    FILE* stat = std::fopen(path, "r");
    // A process can end between the listing and the open, so a missing file is passed over.
    if (stat == nullptr) continue;
    char text[1024];
    const std::size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // The command name may hold blanks and parentheses: the fields resume after the last ')'.
    const char* end = std::strrchr(text, ')');
    if (end == nullptr) continue;
    char state = 0;
    int ppid = -1;
    // The state letter and the parent's ID follow the name: "42 (a) b) S 7" gives state S and
    // parent 7.
    if (std::sscanf(end + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      found = static_cast<pid_t>(std::atoi(entry->d_name));
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace bench
