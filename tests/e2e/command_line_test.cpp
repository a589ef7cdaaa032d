// The command line and the start-up refusals: --help and --version answer without a terminal and
// without touching one; without a terminal that can address the cursor Kestro says so in one
// line on standard error and ends with exit code 1, before it has changed anything.

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"

namespace {

const std::string kVersionLine = std::string("kestro ") + KESTRO_VERSION + "\n";

// What a run without the pseudo-terminal harness gives back.
struct PlainRun {
  bool ran = false;
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

// Runs Kestro with the given standard input (a descriptor the child gets as fd 0) and pipes for
// standard output and error; the output is small, so it is read after the child has ended.
PlainRun RunPlain(const std::vector<std::string>& args, int input) {
  PlainRun run;
  int out[2];
  int err[2];
  if (pipe(out) != 0) return run;
  if (pipe(err) != 0) return run;
  std::vector<std::string> words = {KESTRO_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(input, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    setenv("TERM", "xterm-256color", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  int status = 0;
  const bool waited = child > 0 && waitpid(child, &status, 0) == child;
  run.out = ReadAll(out[0]);
  run.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  run.ran = waited && WIFEXITED(status);
  if (run.ran) run.exitCode = WEXITSTATUS(status);
  return run;
}

struct DevNull {
  int fd = open("/dev/null", O_RDWR);
  ~DevNull() { close(fd); }
};

TEST(CommandLine, HelpAndVersionAnswerWithoutATerminal) {
  DevNull devNull;
  ASSERT_GE(devNull.fd, 0);

  const PlainRun version = RunPlain({"--version"}, devNull.fd);
  ASSERT_TRUE(version.ran);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, kVersionLine);
  EXPECT_EQ(version.err, "");

  // -h is --help.
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const PlainRun help = RunPlain({option, "ignored"}, devNull.fd);
    ASSERT_TRUE(help.ran);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: kestro [-h | --help | --version]", 0), 0u) << help.out;
    for (const char* part : {"-h, --help", "--version", "%1 to %9", "exits with 1", "kestro(1)"}) {
      EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    }
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out.back(), '\n');
    // Every line fits the 80 columns of the smallest terminal Kestro runs in.
    std::size_t lineStart = 0;
    for (std::size_t end = help.out.find('\n'); end != std::string::npos;
         lineStart = end + 1, end = help.out.find('\n', lineStart)) {
      EXPECT_LE(end - lineStart, 80u) << help.out.substr(lineStart, end - lineStart);
    }
    for (unsigned char byte : help.out) {
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f)) << "byte " << int{byte};
    }
  }
}

// In a terminal the answer is the text alone: no escape sequence, no mode changed.
TEST(CommandLine, HelpAndVersionLeaveTheTerminalAlone) {
  for (const char* option : {"--help", "-h", "--version"}) {
    e2e::Session session;
    e2e::RunOptions options;
    options.args = {option};
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    const e2e::ExitInfo end = session.WaitExit();
    ASSERT_TRUE(end.exited) << option;
    EXPECT_EQ(end.code, 0) << option;
    EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << option;
    if (std::string(option) == "--version") {
      EXPECT_EQ(session.Output(), "kestro " KESTRO_VERSION "\r\n");
    } else {
      EXPECT_EQ(session.RowText(1).rfind("Usage: kestro", 0), 0u) << session.ScreenText();
    }
    termios before{};
    termios after{};
    ASSERT_TRUE(session.TermiosAtStart(before) && session.TermiosNow(after));
    EXPECT_EQ(e2e::TermiosDifference(before, after), "") << option;
  }
}

// A compiled terminfo entry in the legacy format with bel and cr but no cup: a glass terminal.
void WriteGlassTerminfo(e2e::TempDir& dir) {
  const std::string names = "glass|a terminal without cursor addressing";
  const std::string strings("\a\0\r\0", 4);
  std::string entry;
  auto put16 = [&](int value) {
    entry.push_back(static_cast<char>(value & 0xff));
    entry.push_back(static_cast<char>((value >> 8) & 0xff));
  };
  put16(0432);                                 // the legacy format's magic number
  put16(static_cast<int>(names.size() + 1));  // names with their zero byte
  put16(0);                                    // booleans
  put16(0);                                    // numbers
  put16(3);                                    // string offsets: cbt, bel, cr
  put16(static_cast<int>(strings.size()));
  entry += names;
  entry.push_back('\0');
  if (entry.size() % 2 != 0) entry.push_back('\0');  // the offsets start on an even byte
  put16(0xffff);                                      // cbt absent
  put16(0);                                           // bel
  put16(2);                                           // cr
  entry += strings;
  dir.Write("terminfo/g/glass", entry);
}

struct Refusal {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  bool withGlassEntry;
};

TEST(CommandLine, ATerminalThatCannotAddressTheCursorIsRefused) {
  const std::string line =
      "kestro: the terminal cannot address the cursor (TERM=dumb, or no cup in terminfo)\r\n";
  const std::vector<Refusal> cases = {
      {"dumb", {{"TERM", "dumb"}}, false},
      {"entry without cup", {{"TERM", "glass"}}, true},
  };
  for (const Refusal& c : cases) {
    e2e::TempDir dir;
    dir.Write("vorlix.cnf", "Ted\r\nTed\r\nList\r\n");
    e2e::RunOptions options;
    options.workdir = dir.Path();
    options.env = c.env;
    if (c.withGlassEntry) {
      WriteGlassTerminfo(dir);
      options.env.emplace_back("TERMINFO", dir.Path() + "/terminfo");
    }
    e2e::Session session;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    const e2e::ExitInfo end = session.WaitExit();
    ASSERT_TRUE(end.exited) << c.name << "\n" << session.ScreenText();
    EXPECT_EQ(end.code, 1) << c.name;
    EXPECT_EQ(session.Output(), line) << c.name;
    termios before{};
    termios after{};
    ASSERT_TRUE(session.TermiosAtStart(before) && session.TermiosNow(after));
    EXPECT_EQ(e2e::TermiosDifference(before, after), "") << c.name;
  }
}

TEST(CommandLine, InputOrOutputThatIsNoTerminalIsRefused) {
  DevNull devNull;
  ASSERT_GE(devNull.fd, 0);
  const PlainRun noInput = RunPlain({}, devNull.fd);
  ASSERT_TRUE(noInput.ran);
  EXPECT_EQ(noInput.exitCode, 1);
  EXPECT_EQ(noInput.out, "");
  EXPECT_EQ(noInput.err,
            "kestro: standard input is not a terminal; Kestro reads its keys from one\n");

  // Standard input a terminal, standard output a pipe: the terminal is not touched either.
  int controller = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  const PlainRun noOutput = RunPlain({"word"}, terminal);
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  close(terminal);
  close(controller);
  ASSERT_TRUE(noOutput.ran);
  EXPECT_EQ(noOutput.exitCode, 1);
  EXPECT_EQ(noOutput.out, "");
  EXPECT_EQ(noOutput.err,
            "kestro: standard output is not a terminal; Kestro draws its screen on one\n");
  EXPECT_EQ(e2e::TermiosDifference(before, after), "");
}

}  // namespace
