// The write path: the one write loop over real descriptors (a full non-blocking pipe, a pipe
// with no reader, a hung-up pseudo-terminal), and a terminal that is gone reaching the one place
// that ends the program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "console/render.h"
#include "console/screen.h"
#include "fresh_console.h"
#include "host/terminal.h"
#include "host/write_all.h"

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

// SIGPIPE ignored while it lives, so that a write to a pipe without reader returns EPIPE.
struct NoPipeSignal {
  struct sigaction old {};
  NoPipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
  }
  ~NoPipeSignal() { sigaction(SIGPIPE, &old, nullptr); }
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(WriteAll, RetriesOnAFullNonBlockingDescriptorUntilEverythingIsWritten) {
  Pipe pipe;
  ASSERT_GE(pipe.write, 0);
  ASSERT_EQ(fcntl(pipe.write, F_SETFL, fcntl(pipe.write, F_GETFL) | O_NONBLOCK), 0);
  // Four times what a pipe holds: the loop meets EAGAIN and short writes on the way.
  const std::string sent = Pattern(4 * static_cast<std::size_t>(fcntl(pipe.write, F_GETPIPE_SZ)));
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    while (received.size() < sent.size()) {
      ssize_t got = read(pipe.read, chunk, sizeof chunk);
      if (got <= 0) break;
      received.append(chunk, static_cast<std::size_t>(got));
    }
  });
  EXPECT_EQ(host::WriteAll(pipe.write, sent.data(), sent.size()), 0);
  reader.join();
  EXPECT_EQ(received, sent);
}

TEST(WriteAll, ReportsEpipeWhenNobodyReads) {
  NoPipeSignal quiet;
  Pipe pipe;
  ASSERT_GE(pipe.write, 0);
  close(pipe.read);
  pipe.read = -1;
  EXPECT_EQ(host::WriteAll(pipe.write, "abc", 3), EPIPE);
  EXPECT_EQ(host::WriteAll(pipe.write, "abc", 3, {100, 256}), EPIPE);
}

TEST(WriteAll, ReportsEioOnAHungUpTerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  close(master);
  EXPECT_EQ(host::WriteAll(slave, "abc", 3), EIO);
  close(slave);
}

TEST(WriteAll, FilesGetEveryByte) {
  Pipe pipe;
  ASSERT_GE(pipe.write, 0);
  EXPECT_EQ(host::WriteAll(pipe.write, "line\r\n", 6), 0);
  char back[8] = {};
  EXPECT_EQ(read(pipe.read, back, sizeof back), 6);
  EXPECT_STREQ(back, "line\r\n");
  EXPECT_EQ(host::WriteAll(-1, "x", 1), EBADF);
}

bool Refuse(const char*, std::size_t) { return false; }
bool Accept(const char*, std::size_t) { return true; }

TEST(TerminalOutput, ARefusedWriteMarksTheTerminalLost) {
  host::SetOutputSink(Accept);
  EXPECT_TRUE(host::WriteToTerminal("x", 1));
  EXPECT_FALSE(host::TerminalLost());
  host::SetOutputSink(Refuse);
  EXPECT_FALSE(host::WriteToTerminal("x", 1));
  EXPECT_TRUE(host::TerminalLost());
  host::SetOutputSink(nullptr);
  EXPECT_FALSE(host::TerminalLost());
}

// Standard input a pipe that holds nothing yet, its writer kept open (so that no end of input
// is seen) unless endInput.
void InputFromPipe(bool endInput) {
  int fds[2];
  if (pipe(fds) != 0) _exit(90);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  if (endInput) close(fds[1]);
}

// After the flush, the test for a key: the wait that ends the program when the terminal is gone.
[[noreturn]] void FlushThenTestForAKey(bool (*sink)(const char*, std::size_t), bool endInput) {
  InputFromPipe(endInput);
  host::SetOutputSink(sink);
  unit_console::ResetConsole(80, 25, false);
  console::ClearScreen(7, 0);
  console::Flush();
  console::KeyWaiting();
  // Still running: the terminal was not taken for gone.
  _exit(3);
}

TEST(TerminalLostDeathTest, ARefusedFlushEndsTheProgramWithCodeZeroAtTheNextTestForAKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FlushThenTestForAKey(Refuse, false), testing::ExitedWithCode(0), "");
}

TEST(TerminalLostDeathTest, TheEndOfInputEndsTheProgramWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FlushThenTestForAKey(Accept, true), testing::ExitedWithCode(0), "");
}

TEST(TerminalLostDeathTest, AWorkingTerminalKeepsTheProgramRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FlushThenTestForAKey(Accept, false), testing::ExitedWithCode(3), "");
}

}  // namespace
