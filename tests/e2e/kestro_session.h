// Kestro started in a package directory of its own and brought to its menu, and the check of
// the terminal it leaves behind when it ends.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace e2e {

inline constexpr int kLongWaitMs = 15000;  // a start under a loaded parallel test run

// The test's temporary directory holds vorlix.cnf and the given files, with a line of data each.
struct KestroSession {
  TempDir dir;
  Session session;

  explicit KestroSession(const std::string& configuration, const std::vector<std::string>& files = {}) {
    dir.Write("vorlix.cnf", configuration);
    for (const std::string& file : files) dir.Write(file, "data\r\n");
  }

  // The bar is drawn and the menu reads keys: keys sent from now on reach it.
  bool MenuWaiting() const {
    return session.TextAt(70, 7, 6) == "X-eXit" && session.Cell(3, 7).bg == 6 &&
           session.MouseMode() != 0;
  }

  void Start() {
    RunOptions options;
    options.workdir = dir.Path();
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(session.WaitFor([&] { return MenuWaiting(); }, kLongWaitMs)) << session.ScreenText();
  }
};

// The terminal as it was before Kestro started: its settings, mouse reporting off, the cursor
// shown, and no colour set after the last SGR reset, so that the shell's prompt is not painted
// in Kestro's colours.
inline void ExpectTerminalRestored(const Session& session) {
  termios before{}, after{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(after));
  EXPECT_EQ(TermiosDifference(before, after), "");
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.MouseMode(), 0);
  EXPECT_FALSE(session.AltScreenUsed());
  const std::string& output = session.Output();
  std::size_t lastReset = output.rfind("\x1b[0m");
  ASSERT_NE(lastReset, std::string::npos) << "no SGR reset at all";
  for (std::size_t at = output.find("\x1b[", lastReset + 4); at != std::string::npos;
       at = output.find("\x1b[", at + 2)) {
    std::size_t final = output.find_first_not_of("0123456789;?", at + 2);
    ASSERT_NE(final, std::string::npos);
    EXPECT_NE(output[final], 'm') << "colours set after the final reset";
  }
}

}  // namespace e2e
