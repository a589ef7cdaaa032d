// Start-up when memory runs out: an allocator that fails at each call of a start in turn, and an
// address-space limit swept from too small to load the program up to enough for it. Every run
// ends as one of: the main screen as an unhindered start shows it (and a clean quit), or the
// allocation-error message with exit code 8 and the terminal restored. Below the limit the
// loader needs, the loader's own failure is the one other end, and only there.
// The sanitized build cannot be preloaded or limited this way, so these run the release binary.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Package;

constexpr const char* kMessage = "Memory allocation error: Kestro cannot continue";

std::string ReleaseBinary() {
#ifdef KESTRO_RELEASE_BINARY
  if (access(KESTRO_RELEASE_BINARY, X_OK) == 0) return KESTRO_RELEASE_BINARY;
#endif
  return "";
}

std::string FailingAllocator() {
#ifdef KESTRO_FAILING_ALLOCATOR
  if (access(KESTRO_FAILING_ALLOCATOR, R_OK) == 0) return KESTRO_FAILING_ALLOCATOR;
#endif
  return "";
}

// A package whose start goes straight to the main screen: a complete vorlix.cnf and a few files.
void MakePackage(Package& package) {
  package.ArgumentTool();
  package.Configure();
  package.dir.Write("notes.txt", "notes\n");
  package.dir.Write("MAIN.SLT", "main\n");
}

// The release binary started on that package under the failing allocator, which counts the
// allocation calls into countFile.
e2e::RunOptions CountingRun(Package& package, const std::string& binary, const std::string& allocator,
                            const std::string& countFile) {
  MakePackage(package);
  e2e::RunOptions options = package.Options();
  options.program = binary;
  options.env.push_back({"LD_PRELOAD", allocator});
  options.env.push_back({"KESTRO_ALLOCATION_COUNT", countFile});
  return options;
}

std::int64_t AllocationCount(const std::string& path) {
  std::int64_t count = -1;
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  if (pread(file, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count)) count = -1;
  close(file);
  return count;
}

enum class End { mainScreen, allocationError, loaderFailure, other };

struct StartResult {
  End end = End::other;
  std::string detail;  // for failure messages: what was seen instead
  std::string screen;  // the main screen's text, when it was reached
};

bool OnlyTheMessageAfterTheRestore(const e2e::Session& session) {
  const std::string& output = session.Output();
  const std::size_t at = output.rfind(kMessage);
  return at != std::string::npos && at + std::string(kMessage).size() == output.size();
}

// Waits for the main screen or the end, whichever comes first; at the main screen, quits with X.
StartResult RunStart(e2e::Session& session, const e2e::RunOptions& options) {
  StartResult run;
  if (!session.Start(options)) {
    run.detail = "could not start: " + session.LastError();
    return run;
  }
  e2e::ExitInfo end;
  const bool settled = session.WaitFor(
      [&] {
        end = session.WaitExit(0);
        return end.exited || end.signaled || e2e::MainScreenShown(session);
      },
      e2e::kLongWaitMs);
  std::ostringstream seen;
  if (!settled) {
    seen << "neither the main screen nor an end:\n" << session.ScreenText();
    run.detail = seen.str();
    return run;
  }
  if (!end.exited && !end.signaled) {
    // Let the frame settle so that the whole main screen is compared.
    session.WaitForQuiet();
    run.screen = session.ScreenText();
    session.SendText("x");
    end = session.WaitExit(e2e::kLongWaitMs);
    if (end.exited && (end.code == 0 || end.code == 8)) {
      run.end = End::mainScreen;
      return run;
    }
    seen << "the main screen, then exit " << end.exited << " code " << end.code << " signal " << end.signal;
    run.detail = seen.str();
    return run;
  }
  termios before{}, after{};
  const bool unchanged = session.TermiosAtStart(before) && session.TermiosNow(after) &&
                         e2e::TermiosDifference(before, after).empty();
  if (end.exited && end.code == 8 && OnlyTheMessageAfterTheRestore(session)) {
    run.end = End::allocationError;
    return run;
  }
  // The loader's failures: the kernel's exec cannot finish (the process gets SIGSEGV or
  // SIGKILL), or the dynamic loader cannot map the C library or its thread data (its message,
  // exit code 127, which the program itself never exits with). The program wrote nothing of its
  // own and changed nothing then.
  const std::string& output = session.Output();
  const bool programOutput = output.find('\x1b') != std::string::npos;
  if (unchanged && !programOutput && ((end.signaled && output.empty()) || (end.exited && end.code == 127))) {
    run.end = End::loaderFailure;
    run.detail = end.signaled ? "signal " + std::to_string(end.signal) : output;
    return run;
  }
  seen << "exit " << end.exited << " code " << end.code << " signal " << end.signal << ", output "
       << output.size() << " bytes:\n"
       << session.ScreenText();
  run.detail = seen.str();
  return run;
}

// ---------------------------------------------------------------------------------------------

TEST(AllocationFailure, EveryFailingCallOfAStartEndsWithTheMessageOrIsHarmless) {
  const std::string binary = ReleaseBinary();
  const std::string allocator = FailingAllocator();
  if (binary.empty() || allocator.empty()) {
    GTEST_SKIP() << "no release binary (KESTRO_RELEASE_BINARY) or no failing allocator";
  }
  Package package;
  const std::string countFile = package.dir.PathOf("bin/allocations");
  const e2e::RunOptions options = CountingRun(package, binary, allocator, countFile);

  // An unhindered start counts the calls up to the main screen and through the quit.
  std::string mainScreen;
  std::int64_t total = 0;
  {
    e2e::Session session;
    const StartResult run = RunStart(session, options);
    ASSERT_EQ(run.end, End::mainScreen) << run.detail;
    mainScreen = run.screen;
    total = AllocationCount(countFile);
    ASSERT_GT(total, 0) << "the allocator counted nothing: is it preloaded?";
  }

  int errors = 0;
  for (std::int64_t failAt = 1; failAt <= total; ++failAt) {
    e2e::RunOptions failing = options;
    failing.env.push_back({"KESTRO_FAIL_ALLOCATION", std::to_string(failAt)});
    e2e::Session session;
    const StartResult run = RunStart(session, failing);
    SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(total) + " failing");
    ASSERT_NE(run.end, End::other) << run.detail;
    ASSERT_NE(run.end, End::loaderFailure) << "the program is loaded before the first counted call";
    if (run.end == End::mainScreen) {
      EXPECT_EQ(run.screen, mainScreen) << "a failed allocation changed the main screen";
    } else {
      ++errors;
      ASSERT_NO_FATAL_FAILURE(e2e::ExpectTerminalRestored(session));
    }
  }
  std::cout << "[ INFO     ] " << total << " allocation calls in a start and quit; " << errors
            << " of them, failing, end with the allocation-error message\n";
}

// The library calls that allocate without a `new` (opendir's buffer among them) report an
// exhausted heap only by their result: opening the file list must notice it too.
TEST(AllocationFailure, EveryFailingCallOfOpeningTheListEndsWithTheMessageOrIsHarmless) {
  const std::string binary = ReleaseBinary();
  const std::string allocator = FailingAllocator();
  if (binary.empty() || allocator.empty()) {
    GTEST_SKIP() << "no release binary (KESTRO_RELEASE_BINARY) or no failing allocator";
  }
  Package package;
  const std::string countFile = package.dir.PathOf("bin/allocations");
  const e2e::RunOptions options = CountingRun(package, binary, allocator, countFile);

  std::int64_t atMainScreen = 0;
  std::int64_t withTheList = 0;
  std::string listScreen;
  {
    e2e::Session session;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
    atMainScreen = AllocationCount(countFile);
    ASSERT_TRUE(e2e::OpenList(session, "2"));
    ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
    withTheList = AllocationCount(countFile);
    listScreen = session.ScreenText();
  }
  ASSERT_GT(withTheList, atMainScreen) << "opening the list allocated nothing";

  for (std::int64_t failAt = atMainScreen + 1; failAt <= withTheList; ++failAt) {
    e2e::RunOptions failing = options;
    failing.env.push_back({"KESTRO_FAIL_ALLOCATION", std::to_string(failAt)});
    e2e::Session session;
    SCOPED_TRACE("allocation " + std::to_string(failAt) + " failing, the list opened after " +
                 std::to_string(atMainScreen));
    ASSERT_TRUE(session.Start(failing)) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    ASSERT_TRUE(session.WaitForQuiet());
    session.SendText("2");
    e2e::ExitInfo end;
    ASSERT_TRUE(session.WaitFor(
        [&] {
          end = session.WaitExit(0);
          return end.exited || end.signaled || session.ScreenText() == listScreen;
        },
        e2e::kLongWaitMs))
        << "neither the list nor an end:\n"
        << session.ScreenText();
    if (!end.exited && !end.signaled) continue;
    ASSERT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.code, 8);
    EXPECT_TRUE(OnlyTheMessageAfterTheRestore(session)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectTerminalRestored(session));
  }
}

TEST(AllocationFailure, AnAddressSpaceLimitFromTooSmallToEnoughEndsCleanly) {
  const std::string binary = ReleaseBinary();
  if (binary.empty()) GTEST_SKIP() << "no release binary named at configure time (KESTRO_RELEASE_BINARY)";
  Package package;
  MakePackage(package);
  e2e::RunOptions options = package.Options();
  options.program = binary;

  // From far below what the loader needs: in large steps up to the first limit at which the
  // program runs, then back one large step and on in steps of one page, until the main screen
  // shows for several pages on end.
  constexpr unsigned long long kPage = 4096;
  constexpr unsigned long long kCoarseStep = 64 * 1024;
  constexpr unsigned long long kFirstLimit = 256 * 1024;
  constexpr unsigned long long kLastLimit = 64ull * 1024 * 1024;
  constexpr int kScreensToStop = 16;
  int screensInARow = 0;
  unsigned long long highestLoaderFailure = 0;
  unsigned long long lowestProgramEnd = 0;
  unsigned long long firstScreen = 0;
  int errors = 0;
  bool fine = false;
  for (unsigned long long limit = kFirstLimit; limit <= kLastLimit && screensInARow < kScreensToStop;
       limit += fine ? kPage : kCoarseStep) {
    e2e::RunOptions limited = options;
    limited.addressSpaceLimit = limit;
    e2e::Session session;
    const StartResult run = RunStart(session, limited);
    SCOPED_TRACE("address space limited to " + std::to_string(limit / 1024) + " KiB");
    ASSERT_NE(run.end, End::other) << run.detail;
    if (run.end == End::loaderFailure) {
      highestLoaderFailure = std::max(highestLoaderFailure, limit);
      screensInARow = 0;
      continue;
    }
    if (!fine) {
      fine = true;
      limit -= kCoarseStep;
      continue;
    }
    if (lowestProgramEnd == 0) lowestProgramEnd = limit;
    if (run.end == End::mainScreen) {
      if (firstScreen == 0) firstScreen = limit;
      ++screensInARow;
      continue;
    }
    screensInARow = 0;
    ++errors;
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectTerminalRestored(session));
  }
  ASSERT_EQ(screensInARow, kScreensToStop) << "no main screen up to " << kLastLimit / 1024 << " KiB";
  ASSERT_NE(highestLoaderFailure, 0u) << "the first limit is not small enough to stop the loader";
  // Once the program itself runs, a larger limit never brings the loader's failure back.
  EXPECT_LT(highestLoaderFailure, lowestProgramEnd);
  std::cout << "[ INFO     ] loader fails up to " << highestLoaderFailure / 1024 << " KiB; exit code 8 at "
            << errors << " limits from " << lowestProgramEnd / 1024 << " KiB; main screen from "
            << firstScreen / 1024 << " KiB\n";
}

}  // namespace
