// Kestro inside GNU screen, driven in a pseudo-terminal: a single ESC acts within half a second
// in the screens where ESC acts. Skipped where GNU screen is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "kestro.h"

namespace {

using e2e::Session;

constexpr const char* kScreen = "/usr/bin/screen";
constexpr int kEscWithinMs = 500;

struct InsideScreen : e2e::Package {
  Session session;

  // GNU screen with a configuration of its own, its sockets in the test's directory, running
  // Kestro in the package directory.
  ::testing::AssertionResult Start() {
    AddStandardTools();
    dir.Write("NOTES.TXT", "notes\r\n");
    dir.Write("menu.slt", "script\r\n");
    AddTool("CS.EXE", "");
    dir.Write("screenrc", "startup_message off\nvbell off\nhardstatus off\n");
    const std::string sockets = dir.Mkdir("screen-sockets", 0700);
    e2e::RunOptions options = Options();
    options.program = kScreen;
    options.args = {"-q", "-c", dir.PathOf("screenrc"), "-S", "kestro-test", KESTRO_BINARY};
    options.env.push_back({"SCREENDIR", sockets});
    options.unsetEnv = {"STY", "TMUX"};
    if (!session.Start(options)) return ::testing::AssertionFailure() << session.LastError();
    return e2e::WaitText(session, 70, e2e::kBarRow, "X-eXit");
  }
  // Milliseconds from a lone ESC until the condition holds, or -1.
  long EscUntil(const std::function<bool()>& condition) {
    const auto start = std::chrono::steady_clock::now();
    session.SendBytes("\x1b");
    if (!session.WaitFor(condition, 3000)) return -1;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
  }
};

TEST(GnuScreen, ALoneEscActsWithinHalfASecond) {
  if (access(kScreen, X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
  InsideScreen kestro;
  ASSERT_TRUE(kestro.Start());
  Session& session = kestro.session;
  ASSERT_TRUE(session.WaitForQuiet(300));

  // ESC in the file list closes it: the no-file message.
  session.SendText("8");
  ASSERT_TRUE(session.WaitForText(11, 11, "\u250c", e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300));
  const long list = kestro.EscUntil([&] { return session.TextAt(10, 23, 20) == std::string(e2e::kEmptyPick).substr(0, 20); });
  EXPECT_GE(list, 0) << "ESC did not close the list:\n" << session.ScreenText();
  EXPECT_LE(list, kEscWithinMs);
  session.SendText("a");
  ASSERT_TRUE(session.WaitForText(70, e2e::kBarRow, "X-eXit", e2e::kLongWaitMs));
  ASSERT_TRUE(session.WaitForQuiet(300));

  // ESC at the row-25 prompt ends the program, and with it GNU screen.
  ASSERT_TRUE(e2e::PickFile(session, "2", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet(300));
  const long prompt = kestro.EscUntil([&] { return session.ScreenContains("[screen is terminating]"); });
  EXPECT_GE(prompt, 0) << "ESC did not end the prompt:\n" << session.ScreenText();
  EXPECT_LE(prompt, kEscWithinMs);
  EXPECT_TRUE(session.WaitExit(e2e::kLongWaitMs).exited);
}

// ESC in the compile offer goes on without compiling, to the row-25 prompt.
TEST(GnuScreen, ALoneEscInTheCompileOfferActsWithinHalfASecond) {
  if (access(kScreen, X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
  InsideScreen kestro;
  ASSERT_TRUE(kestro.Start());
  Session& session = kestro.session;
  ASSERT_TRUE(session.WaitForQuiet(300));
  ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
  ASSERT_TRUE(session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300));
  const long offer = kestro.EscUntil([&] { return session.TextAt(1, 25, 20) == std::string(e2e::kRow25Prompt).substr(0, 20); });
  EXPECT_GE(offer, 0) << "ESC did not leave the offer:\n" << session.ScreenText();
  EXPECT_LE(offer, kEscWithinMs);
  EXPECT_FALSE(kestro.Ran("CS.EXE"));
  session.SendText("x");
  ASSERT_TRUE(session.WaitForText(70, e2e::kBarRow, "X-eXit", e2e::kLongWaitMs));
  session.SendText("x");
  EXPECT_TRUE(session.WaitExit(e2e::kLongWaitMs).exited);
}

}  // namespace
