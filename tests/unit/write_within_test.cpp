// The write with a time limit: a pseudo-terminal nobody reads, and one whose output an XOFF
// stopped, make it give up after the stall instead of waiting for ever; a terminal that reads
// takes everything.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "host/write_all.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) master = slave = -1;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

struct StallCase {
  const char* name;
  bool nonBlocking;  // written through a non-blocking open file, else a blocking one in pieces
  bool stoppedByXoff;
};

const StallCase kStallCases[] = {
    {"BlockingFullTerminal", false, false},
    {"NonBlockingFullTerminal", true, false},
    {"BlockingStoppedTerminal", false, true},
    {"NonBlockingStoppedTerminal", true, true},
};

class WriteAllWithin : public testing::TestWithParam<StallCase> {};

TEST_P(WriteAllWithin, GivesUpAfterTheStall) {
  const StallCase& c = GetParam();
  Pty pty;
  ASSERT_GE(pty.master, 0);
  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave, &settings), 0);
  cfmakeraw(&settings);
  if (c.stoppedByXoff) settings.c_iflag |= IXON;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &settings), 0);
  if (c.stoppedByXoff) {
    ASSERT_EQ(write(pty.master, "\x13", 1), 1);
    // The stop is taken by the line discipline's worker: wait until the slave takes nothing.
    const auto until = Clock::now() + std::chrono::seconds(5);
    int probe = open(ttyname(pty.slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(probe, 0);
    bool stopped = false;
    while (!stopped && Clock::now() < until) {
      pollfd room{probe, POLLOUT, 0};
      stopped = poll(&room, 1, 0) == 0;
      if (!stopped) std::this_thread::yield();
    }
    close(probe);
    ASSERT_TRUE(stopped) << "the XOFF did not stop the output";
  }
  int fd = pty.slave;
  if (c.nonBlocking) {
    fd = open(ttyname(pty.slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(fd, 0);
  }
  const std::string bytes(c.stoppedByXoff ? 1000 : 1 << 20, 'x');
  const auto start = Clock::now();
  const int result = host::WriteAll(fd, bytes.data(), bytes.size(), {100, c.nonBlocking ? 0u : 256u});
  const auto took = Clock::now() - start;
  if (c.nonBlocking) close(fd);
  EXPECT_EQ(result, ETIMEDOUT);
  EXPECT_LT(took, std::chrono::seconds(3));
}

INSTANTIATE_TEST_SUITE_P(WritePath, WriteAllWithin, testing::ValuesIn(kStallCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WritePath, AWriteWithAStallTakesEverythingATerminalReads) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave, &settings), 0);
  cfmakeraw(&settings);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &settings), 0);
  const std::string bytes(200000, 'y');
  std::size_t read = 0;
  std::thread reader([&] {
    char buffer[4096];
    while (read < bytes.size()) {
      const ssize_t got = ::read(pty.master, buffer, sizeof buffer);
      if (got <= 0) break;
      read += static_cast<std::size_t>(got);
    }
  });
  EXPECT_EQ(host::WriteAll(pty.slave, bytes.data(), bytes.size(), {2000, 256}), 0);
  reader.join();
  EXPECT_EQ(read, bytes.size());
}

}  // namespace
