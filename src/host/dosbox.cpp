// DOSBox for the package's DOS programs: its configuration, its command line, its private
// directory and its run in the background of the terminal.
#include "host/dosbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/memory.h"
#include "host/spawn_set_up.h"
#include "host/tool_search.h"
#include "host/write_all.h"
#include "text/ascii_case.h"

extern char** environ;

namespace host {
namespace {

constexpr const char* kDosBoxName = "dosbox";
constexpr const char* kDosBoxVariable = "KESTRO_DOSBOX";
constexpr const char* kDirectoryTemplate = "kestro-dosbox.XXXXXX";
constexpr const char* kFallbackTemporary = "/tmp";

// The settings both kinds of run share: no sound device of any kind, no joystick, and the
// keyboard layout DOSBox has built in, so that nothing outside the configuration is read.
constexpr const char* kCommonSettings =
    "[sdl]\n"
    "fullscreen=false\n"
    "autolock=false\n"
    "[dosbox]\n"
    "machine=svga_s3\n"
    "[mixer]\n"
    "nosound=true\n"
    "[sblaster]\n"
    "sbtype=none\n"
    "[gus]\n"
    "gus=false\n"
    "[speaker]\n"
    "pcspeaker=false\n"
    "tandy=off\n"
    "disney=false\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[joystick]\n"
    "joysticktype=none\n"
    "[dos]\n"
    "keyboardlayout=none\n";

// A compiler runs as fast as the machine allows; a tool at the speed DOSBox picks for it, so
// that its keys and delays behave as on a PC.
constexpr const char* kHiddenCpu = "[cpu]\ncycles=max\n";
constexpr const char* kShownCpu = "[cpu]\ncycles=auto\n";

// A path DOSBox's mount command takes inside its quotes as it is.
bool PlainPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    if (!plain) return false;
  }
  return true;
}

std::string Joined(const std::string& directory, const char* name) {
  std::string path = directory;
  path.push_back('/');
  path.append(name);
  return path;
}

bool IsExecutableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// The program's path: as written when it holds a "/", else the first executable along PATH.
bool ResolveProgram(std::string& word) {
  if (word.find('/') != std::string::npos) return IsExecutableFile(word);
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string directory;
  while (NextPathDirectory(path, directory)) {
    std::string candidate = Joined(directory, word.c_str());
    if (IsExecutableFile(candidate)) {
      word = candidate;
      return true;
    }
  }
  return false;
}

bool WriteWholeFile(const std::string& path, const std::string& contents) {
  int fd = -1;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, contents.data(), contents.size()) == 0;
  return close(fd) == 0 && ok;
}

// Removes a directory's entries and then the directory: the private directory and what a DOS
// program made on D:, a few levels deep at most.
void RemoveTree(const std::string& path, int depth) {
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      const std::string inner = Joined(path, entry->d_name);
      struct stat status;
      if (lstat(inner.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && depth > 0) {
        RemoveTree(inner, depth - 1);
      } else {
        unlink(inner.c_str());
      }
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

constexpr int kRemovalDepth = 8;

// The signals the wait takes itself: a child's end, the keyboard's two ending keys, and the
// two requests to end that must not leave DOSBox running.
sigset_t WaitSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : {SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&signals, signalNumber);
  return signals;
}

// How long DOSBox has after the TERM of a stop before it is killed.
constexpr std::chrono::milliseconds kStopGrace{300};

sigset_t ChildEndSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGCHLD);
  return signals;
}

constexpr const char* kBinfmtDirectory = "/proc/sys/fs/binfmt_misc";
// An MZ executable's first two bytes as binfmt_misc shows a handler's magic.
constexpr const char* kMzMagic = "4d5a";

// A binfmt_misc entry is a few short lines; more than this is no entry of the kernel's.
constexpr std::size_t kBinfmtEntryLimit = 4096;

// Whether an enabled binfmt_misc handler takes DOS programs: MZ's magic, or the file's
// extension (any case). Read with plain system calls: the C++ streams would bring their locale
// machinery into every start of the program.
}  // namespace

bool BinfmtHandlerTakes(const std::string& entry, const char* extension) {
  const int fd = open(entry.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string contents(kBinfmtEntryLimit, '\0');
  std::size_t length = 0;
  for (;;) {
    const ssize_t got = read(fd, contents.data() + length, contents.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
    if (length == contents.size()) break;
  }
  close(fd);
  contents.resize(length);
  bool enabled = false;
  bool takes = false;
  for (std::size_t start = 0; start < contents.size();) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    const std::string line = contents.substr(start, end - start);
    start = end + 1;
    if (line == "enabled") enabled = true;
    if (line.rfind("magic ", 0) == 0 && line.compare(6, 4, kMzMagic) == 0) takes = true;
    if (line.rfind("extension .", 0) == 0 && *extension != '\0' &&
        text::EqualIgnoringCase(line.c_str() + 11, extension)) {
      takes = true;
    }
  }
  return enabled && takes;
}

namespace {

// Whether DOSBox has ended; its exit is taken.
bool Reaped(DosBoxRun& run) {
  if (!run.running) return true;
  int status = 0;
  pid_t got = 0;
  do {
    got = waitpid(run.pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == run.pid || (got < 0 && errno == ECHILD)) run.running = false;
  return !run.running;
}

}  // namespace

std::string DosBoxConfiguration(DosBoxWindow window) {
  std::string configuration = kCommonSettings;
  configuration += window == DosBoxWindow::hidden ? kHiddenCpu : kShownCpu;
  configuration += "[autoexec]\n";
  return configuration;
}

std::vector<std::string> DosBoxArguments(const DosBoxRequest& request) {
  // DOSBox runs the command line as a batch file does, and a batch file started from one
  // without CALL never gives control back: a batch program runs in a shell of its own.
  const std::size_t length = request.program.size();
  const bool batch = length > 4 && text::EqualIgnoringCase(request.program.c_str() + length - 4, ".BAT");
  std::string command = batch ? "COMMAND /C " : "";
  if (request.programOnDriveE) command += "E:\\";
  command += request.program;
  for (const std::string& word : request.words) {
    command.push_back(' ');
    command.append(word);
  }
  if (!request.file.empty()) {
    command.push_back(' ');
    command.append(request.file);
  }
  if (request.window == DosBoxWindow::hidden) {
    command.append(" > D:\\");
    command.append(kDosBoxOutputName);
  }
  std::vector<std::string> arguments = {"-conf", Joined(request.directory, kDosBoxConfigurationName)};
  auto mount = [&](const char* drive, const char* link) {
    arguments.emplace_back("-c");
    arguments.push_back(std::string("mount ") + drive + " \"" + Joined(request.directory, link) + "\"");
  };
  mount("c", kDosBoxDriveC);
  mount("d", kDosBoxDriveD);
  if (request.programOnDriveE) mount("e", kDosBoxDriveE);
  for (const std::string& step : {std::string("c:"), command, std::string("exit")}) {
    arguments.emplace_back("-c");
    arguments.push_back(step);
  }
  return arguments;
}

bool FindDosBox(std::vector<std::string>& command) {
  command.clear();
  if (const char* named = std::getenv(kDosBoxVariable)) {
    const char* cursor = named;
    while (*cursor != '\0') {
      while (*cursor == ' ' || *cursor == '\t') ++cursor;
      const char* start = cursor;
      while (*cursor != '\0' && *cursor != ' ' && *cursor != '\t') ++cursor;
      if (cursor > start) command.emplace_back(start, cursor);
    }
  }
  if (command.empty()) command.emplace_back(kDosBoxName);
  if (ResolveProgram(command[0])) return true;
  command.clear();
  return false;
}

bool MakeDosBoxDirectory(DosBoxWindow window, const std::string& programDirectory, std::string& directory) {
  directory.clear();
  const char* temporary = std::getenv("TMPDIR");
  std::string base = temporary != nullptr && PlainPath(temporary) ? temporary : kFallbackTemporary;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = Joined(base, kDirectoryTemplate);
  if (mkdtemp(pattern.data()) == nullptr) return false;
  directory = pattern;
  char current[4096];
  const bool made = getcwd(current, sizeof current) != nullptr &&
                    mkdir(Joined(directory, kDosBoxDriveD).c_str(), 0700) == 0 &&
                    symlink(current, Joined(directory, kDosBoxDriveC).c_str()) == 0 &&
                    WriteWholeFile(Joined(directory, kDosBoxConfigurationName), DosBoxConfiguration(window)) &&
                    (programDirectory.empty() ||
                     symlink(programDirectory.c_str(), Joined(directory, kDosBoxDriveE).c_str()) == 0);
  if (!made) {
    RemoveDosBoxDirectory(directory);
    directory.clear();
  }
  return made;
}

void RemoveDosBoxDirectory(const std::string& directory) {
  if (!directory.empty()) RemoveTree(directory, kRemovalDepth);
}

bool StartDosBox(const std::vector<std::string>& command, const std::vector<std::string>& arguments,
                 DosBoxWindow window, const std::string& directory, DosBoxRun& run) {
  run = DosBoxRun{};
  std::vector<std::string> words = command;
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // SDL's drivers: no sound device ever, and no window for a hidden run.
  std::vector<std::string> settings;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const bool video = std::strncmp(*variable, "SDL_VIDEODRIVER=", 16) == 0;
    const bool audio = std::strncmp(*variable, "SDL_AUDIODRIVER=", 16) == 0;
    if (audio || (video && window == DosBoxWindow::hidden)) continue;
    settings.emplace_back(*variable);
  }
  settings.emplace_back("SDL_AUDIODRIVER=dummy");
  if (window == DosBoxWindow::hidden) settings.emplace_back("SDL_VIDEODRIVER=dummy");
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (!PrepareOwnGroupSpawn(defaults, attributes, actions)) return false;
  const std::string log = Joined(directory, kDosBoxLogName);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

  // Blocked from before the start, so that an end at once, or a Ctrl-C, is still seen; a
  // blocked signal stays pending whatever its action, and the wait takes it.
  const sigset_t waitSignals = WaitSignals();
  sigprocmask(SIG_BLOCK, &waitSignals, &run.savedMask);
  run.maskSaved = true;

  pid_t child = 0;
  const int error = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error == ENOMEM) AllocationFailed();
  if (error != 0) {
    FinishDosBox(run);
    return false;
  }
  run.pid = child;
  run.running = true;
  return true;
}

DosBoxState WaitDosBox(DosBoxRun& run, int timeoutMs) {
  if (Reaped(run)) return DosBoxState::ended;
  const sigset_t waitSignals = WaitSignals();
  timespec span{};
  span.tv_sec = timeoutMs / 1000;
  span.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
  siginfo_t info{};
  const int got = sigtimedwait(&waitSignals, &info, &span);
  if (got == SIGINT || got == SIGQUIT) return DosBoxState::interrupted;
  if (got == SIGTERM || got == SIGHUP) {
    if (run.endingSignal == 0) run.endingSignal = got;
    StopDosBox(run);
    return DosBoxState::ended;
  }
  return Reaped(run) ? DosBoxState::ended : DosBoxState::running;
}

void StopDosBox(DosBoxRun& run) {
  if (!run.running) return;
  // TERM first: DOSBox then writes out what its program wrote to files (the output kept on
  // D:) at once, though it takes a second to end; the kill follows soon after.
  kill(-run.pid, SIGTERM);
  const sigset_t childEnd = ChildEndSignal();
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  while (!Reaped(run)) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec span{};
    span.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    span.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    siginfo_t info{};
    sigtimedwait(&childEnd, &info, &span);
  }
  if (!run.running) return;
  kill(-run.pid, SIGKILL);
  kill(run.pid, SIGKILL);
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.running = false;
}

void FinishDosBox(DosBoxRun& run) {
  StopDosBox(run);
  if (!run.maskSaved) return;
  // The keyboard's keys taken during the run are spent; a request to end is raised again.
  const sigset_t waitSignals = WaitSignals();
  const timespec none{};
  siginfo_t info{};
  int got = 0;
  while ((got = sigtimedwait(&waitSignals, &info, &none)) > 0) {
    if ((got == SIGTERM || got == SIGHUP) && run.endingSignal == 0) run.endingSignal = got;
  }
  sigprocmask(SIG_SETMASK, &run.savedMask, nullptr);
  run.maskSaved = false;
  if (run.endingSignal != 0) raise(run.endingSignal);
}

std::string ReadDosBoxOutput(const std::string& directory, std::size_t limit) {
  std::string output;
  const std::string path = Joined(Joined(directory, kDosBoxDriveD), kDosBoxOutputName);
  int fd = -1;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
    // Only the end is kept: what is read beyond twice the limit pushes the start out.
    if (output.size() > 2 * limit) output.erase(0, output.size() - limit);
  }
  close(fd);
  if (output.size() > limit) output.erase(0, output.size() - limit);
  return output;
}

bool KernelMayStart(const char* path) {
  if (faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) != 0) return false;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash == nullptr ? path : slash + 1;
  const char* dot = std::strrchr(name, '.');
  DIR* handlers = opendir(kBinfmtDirectory);
  if (handlers == nullptr) return false;
  bool matched = false;
  while (dirent* entry = readdir(handlers)) {
    if (matched || entry->d_name[0] == '.' || std::strcmp(entry->d_name, "register") == 0 ||
        std::strcmp(entry->d_name, "status") == 0) {
      continue;
    }
    matched = BinfmtHandlerTakes(Joined(kBinfmtDirectory, entry->d_name), dot == nullptr ? "" : dot + 1);
  }
  closedir(handlers);
  return matched;
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace host
