// The terminal's terminfo entry as Kestro finds it: TERMINFO naming a directory of entries
// compiled by tic, in either directory layout, decides between colours and monochrome; a broken
// entry is no entry, which leaves the colours on.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Package;

// Whether any SGR sequence of the output sets a colour (30-49, 90-107, or 38/48 forms).
bool SetsAColour(const std::string& output) {
  for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
    const std::size_t final = output.find_first_not_of("0123456789;", at + 2);
    if (final == std::string::npos || output[final] != 'm') continue;
    std::size_t start = at + 2;
    while (start < final) {
      std::size_t end = output.find(';', start);
      if (end == std::string::npos || end > final) end = final;
      const int value = end > start ? std::atoi(output.substr(start, end - start).c_str()) : 0;
      if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) return true;
      start = end + 1;
    }
  }
  return false;
}

bool TicAvailable() { return std::system("command -v tic >/dev/null 2>&1") == 0; }

// Compiles the entries with tic into <package>/terminfo, the letter layout; false without tic.
bool Compile(Package& package, const std::string& source) {
  const std::string file = package.dir.Write("terminfo.src", source);
  const std::string directory = package.dir.Mkdir("terminfo");
  return std::system(("tic -x -o '" + directory + "' '" + file + "' >/dev/null 2>&1").c_str()) == 0;
}

constexpr const char* kEntries =
    "kestro-colour|eight colours,\n"
    "\tcolors#8, pairs#64, bce, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J,\n"
    "kestro-mono|no colours,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J,\n";

struct EntryCase {
  const char* name;
  const char* term;
  bool hexLayout;  // the entry moved from k/ to 6b/
  bool truncated;  // the entry's file cut in half
  bool colours;    // what the main screen must show
};

const EntryCase kEntryCases[] = {
    {"Colours", "kestro-colour", false, false, true},
    {"Monochrome", "kestro-mono", false, false, false},
    {"MonochromeInTheHexLayout", "kestro-mono", true, false, false},
    {"BrokenMonochromeIsNoEntry", "kestro-mono", false, true, true},
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class TerminfoEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(TerminfoEntry, DecidesTheColours) {
  const EntryCase& c = GetParam();
  if (!TicAvailable()) GTEST_SKIP() << "no tic to compile the entries";
  Package package;
  package.ArgumentTool();
  package.Configure();
  ASSERT_TRUE(Compile(package, kEntries));
  const std::string compiled = package.dir.PathOf(std::string("terminfo/k/") + c.term);
  if (c.hexLayout) {
    package.dir.Mkdir("terminfo/6b");
    ASSERT_EQ(rename(compiled.c_str(), package.dir.PathOf(std::string("terminfo/6b/") + c.term).c_str()), 0);
  }
  if (c.truncated) {
    struct stat status {};
    ASSERT_EQ(stat(compiled.c_str(), &status), 0);
    ASSERT_EQ(truncate(compiled.c_str(), status.st_size / 2), 0);
  }
  e2e::RunOptions options = package.Options();
  options.env.push_back({"TERM", c.term});
  options.env.push_back({"TERMINFO", package.dir.PathOf("terminfo")});
  options.env.push_back({"TERMINFO_DIRS", package.dir.PathOf("terminfo")});
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  // The menu items, drawn after the first frame, complete the main screen.
  ASSERT_TRUE(e2e::WaitText(session, 5, 1, e2e::kTitle));
  ASSERT_TRUE(e2e::WaitText(session, 70, 7, "X-eXit"));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(SetsAColour(session.Output()), c.colours);
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

INSTANTIATE_TEST_SUITE_P(Terminfo, TerminfoEntry, testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Padding in the entry's strings ("$<5>") is a delay, not bytes: the line-drawing strings of a
// terminal without UTF-8 go out without it.
TEST(TerminfoPadding, NeverSent) {
  if (!TicAvailable()) GTEST_SKIP() << "no tic to compile the entries";
  Package package;
  package.ArgumentTool();
  package.Configure();
  ASSERT_TRUE(Compile(package,
                      "kestro-padded|line drawing with padding,\n"
                      "\tcolors#8, pairs#64, bce, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J,\n"
                      "\tacsc=qqxxllkkmmjj, smacs=\\E(0$<2>, rmacs=\\E(B$<4/>, enacs=\\E)0$<1*>,\n"));
  e2e::RunOptions options = package.Options();
  options.env.push_back({"TERM", "kestro-padded"});
  options.env.push_back({"TERMINFO", package.dir.PathOf("terminfo")});
  options.env.push_back({"LANG", "C"});
  options.env.push_back({"LC_ALL", "C"});
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitText(session, 70, 7, "X-eXit"));
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string& output = session.Output();
  EXPECT_NE(output.find("\x1b)0\x1b(0"), std::string::npos);
  EXPECT_NE(output.find("\x1b(B"), std::string::npos);
  EXPECT_EQ(output.find("$<"), std::string::npos);
  EXPECT_EQ(CellChar(session.Cell(2, 6)), U'┌') << session.ScreenText();
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

}  // namespace
