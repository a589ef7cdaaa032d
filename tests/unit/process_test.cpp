// The wait for a child program: how it ended as RunAndWait reports it, a child that cannot be
// started, a background process that outlives its shell, and the rest of a job whose shell a
// signal ended.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "host/process.h"
#include "temp_directory.h"

namespace {

class ProcessTest : public unit_files::TempDirectoryTest {
 protected:
  ProcessTest() : TempDirectoryTest("kestro-process") {}

  // Runs the script with /bin/sh -c in the test's directory.
  static host::ChildStatus RunShell(const std::string& script) {
    std::vector<std::string> words = {"sh", "-c", script};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return host::RunAndWait("/bin/sh", argv.data());
  }

  static std::string Read(const std::string& name) {
    std::ifstream file(name);
    std::string text;
    std::getline(file, text);
    return text;
  }
};

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

struct EndCase {
  const char* name;
  const char* script;
  host::ChildOutcome outcome;
  int exitCode;
  int signalNumber;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

const EndCase kEnds[] = {
    {"ExitZero", "exit 0", host::ChildOutcome::exited, 0, 0},
    {"ExitThree", "exit 3", host::ChildOutcome::exited, 3, 0},
    {"NotFound", "nosuchcommand-kestro 2>/dev/null", host::ChildOutcome::exited, 127, 0},
    {"KilledShell", "kill -KILL $$", host::ChildOutcome::killedBySignal, 0, SIGKILL},
    {"TerminatedShell", "kill -USR1 $$", host::ChildOutcome::killedBySignal, 0, SIGUSR1},
    // The shell reports a command that a signal ended by the status 128 + the signal.
    {"KilledCommand", "exec 2>/dev/null; sh -c 'kill -KILL $$'", host::ChildOutcome::exited,
     128 + SIGKILL, 0},
};

class ChildEnd : public ProcessTest, public testing::WithParamInterface<EndCase> {};

TEST_P(ChildEnd, IsReportedAsItHappened) {
  const EndCase& c = GetParam();
  host::ChildStatus status = RunShell(c.script);
  EXPECT_EQ(status.outcome, c.outcome);
  EXPECT_EQ(status.exitCode, c.exitCode);
  EXPECT_EQ(status.signalNumber, c.signalNumber);
}

INSTANTIATE_TEST_SUITE_P(Process, ChildEnd, testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessTest, ProgramThatCannotBeStartedIsNotStarted) {
  char* argv[] = {const_cast<char*>("missing"), nullptr};
  EXPECT_EQ(host::RunAndWait("./missing-program", argv).outcome, host::ChildOutcome::notStarted);
  std::ofstream("plain") << "not a program\n";
  chmod("plain", 0644);
  EXPECT_EQ(host::RunAndWait("./plain", argv).outcome, host::ChildOutcome::notStarted);
}

// The shell's normal end ends the wait: what it left in the background keeps running.
TEST_F(ProcessTest, BackgroundProcessOutlivesTheWait) {
  host::ChildStatus status = RunShell("sleep 30 & echo $! > sleeper.pid");
  EXPECT_EQ(status.outcome, host::ChildOutcome::exited);
  const pid_t sleeper = static_cast<pid_t>(std::stol(Read("sleeper.pid")));
  EXPECT_TRUE(Alive(sleeper));
  kill(sleeper, SIGKILL);
}

// A signal ends the shell while the command it started goes on: the wait lasts until the rest
// of the job has ended, and reports how the last of it ended.
TEST_F(ProcessTest, RestOfTheJobIsWaitedForWhenTheShellWasKilled) {
  host::ChildStatus status = RunShell(
      "sh -c 'trap \"\" TERM; sleep 0.3; echo done > rest.out; exit 4' & sleep 0.05; kill -TERM $$");
  EXPECT_EQ(Read("rest.out"), "done");
  EXPECT_EQ(status.outcome, host::ChildOutcome::exited);
  EXPECT_EQ(status.exitCode, 4);
}

}  // namespace
