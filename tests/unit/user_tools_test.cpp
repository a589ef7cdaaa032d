// The user's tools for a first run: the escaping that keeps a command as found through text
// expansion, the order of the environment and of PATH, and the values passed over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "front/user_tools.h"
#include "host/tool_search.h"
#include "temp_directory.h"
#include "text/fixed_text.h"

namespace {

// Checks how a user's editor and pager are chosen and stored. Found calls one of the search
// functions and turns its outcome into a string, while EscapeForExpansion and ExecutableOnPath are
// also tested directly. The fixture points PATH at a private bin directory and unsets the tool
// variables, so results depend on what a test creates and not on the machine. It saves the former
// values first and puts them back at the end.
std::string Str(const text::FixedText& t) { return std::string(t.chars, text::Length(t)); }

// Escaping is the inverse of expansion with tildes resolved. Two rounds are checked because the
// text is expanded twice: "100%" becomes "100~%", then "100~~~%", and each expansion takes off one
// layer.
TEST(EscapeForExpansion, ExpansionGivesTheCommandBack) {
  const char* commands[] = {
      "vi", "emacs -nw", "~/bin/ed", "ed%1x", "%EDITOR%", "100%", "% x", "%%", "~~", "~65", "a~<b", "~",
      "x~", "tab\there", "\xe9\xb0 bytes above 127", "%0 %9 ~3~4",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    text::FixedText escaped;
    // LiteralText keeps the command's own tildes and percent signs, so the escaping sees exactly
    // what the table holds.
    ASSERT_TRUE(front::EscapeForExpansion(text::LiteralText(command), text::kMaxTextLength, escaped));
    EXPECT_EQ(Str(text::ExpandText(escaped, text::TildeRule::resolved)), command);
    // Escaped once more, the expansion of the file's writing gives the once-escaped form.
    text::FixedText twice;
    ASSERT_TRUE(front::EscapeForExpansion(escaped, text::kMaxTextLength, twice));
    EXPECT_EQ(Str(text::ExpandText(twice, text::TildeRule::resolved)), Str(escaped));
  }
}

// The limit counts the escaped length, where each tilde or percent sign takes two places. Sixty
// tildes need 120 and fit in 121, while 61 percent signs need 122 and do not.
TEST(EscapeForExpansion, FailsPastTheLimit) {
  struct Case {
    std::string command;
    std::size_t limit;
    bool fits;
  };
  const Case cases[] = {
      {std::string(121, 'a'), 121, true}, {std::string(122, 'a'), 121, false},
      {std::string(60, '~'), 121, true},  {std::string(61, '%'), 121, false},
      {"a~", 3, true},                    {"a~", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Filled beforehand to show that a failure empties the output instead of leaving old text in
    // it.
    text::FixedText escaped = text::LiteralText("stale");
    EXPECT_EQ(front::EscapeForExpansion(text::LiteralText(c.command.c_str()), c.limit, escaped), c.fits);
    if (!c.fits) {
      EXPECT_EQ(Str(escaped), "");
    }
  }
}

// A PATH of a directory of the test's own, and the variables as each case sets them.
class UserToolsTest : public unit_files::TempDirectoryTest {
 protected:
  UserToolsTest() : TempDirectoryTest("kestro-usertools", 0755) {}

  void SetUp() override {
    // Runs first because the relative "bin" below and the getcwd result both depend on the working
    // directory it leaves.
    TempDirectoryTest::SetUp();
    for (const char* name : {"PATH", "VISUAL", "EDITOR", "PAGER"}) {
      const char* value = std::getenv(name);
      // An unset variable is stored as nullopt, apart from one set to an empty string, so TearDown
      // can restore either state exactly.
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ASSERT_EQ(mkdir("bin", 0755), 0);
    // With a null buffer getcwd allocates the result, which is why it is freed below.
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    bin = std::string(here) + "/bin";
    std::free(here);
    // PATH holds this directory alone, so an editor installed on the machine cannot be found by
    // accident.
    setenv("PATH", bin.c_str(), 1);
    for (const char* name : {"VISUAL", "EDITOR", "PAGER"}) unsetenv(name);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    TempDirectoryTest::TearDown();
  }

  // The mode is set by chmod after writing, so the umask has no influence on it. Passing 0644
  // gives a file that exists but cannot be run.
  void Program(const std::string& name, mode_t mode = 0755) {
    WriteFile("bin/" + name, "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(("bin/" + name).c_str(), mode), 0);
  }

  // A false return becomes "(none)", so one comparison checks both whether a tool was found and
  // which command was stored.
  static std::string Found(bool (*find)(text::FixedText&)) {
    text::FixedText command;
    return find(command) ? Str(command) : "(none)";
  }

  std::string bin;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Programs are added from the least to the most preferred, so each step must displace the previous
// winner while that one is still present. VISUAL then beats EDITOR, and either beats anything on
// PATH.
TEST_F(UserToolsTest, EnvironmentFirstThenPathInOrder) {
  EXPECT_EQ(Found(front::FindUserEditor), "(none)");
  EXPECT_EQ(Found(front::FindUserPager), "(none)");
  EXPECT_EQ(Found(front::FindUserAnsiEditor), "(none)");

  Program("vi");
  Program("more");
  EXPECT_EQ(Found(front::FindUserEditor), "vi");
  EXPECT_EQ(Found(front::FindUserPager), "more");
  Program("nano");
  Program("less");
  EXPECT_EQ(Found(front::FindUserEditor), "nano");
  EXPECT_EQ(Found(front::FindUserPager), "less");
  Program("editor");
  Program("pager");
  EXPECT_EQ(Found(front::FindUserEditor), "editor");
  EXPECT_EQ(Found(front::FindUserPager), "pager");
  Program("sensible-editor");
  Program("sensible-pager");
  Program("durdraw");
  EXPECT_EQ(Found(front::FindUserEditor), "sensible-editor");
  EXPECT_EQ(Found(front::FindUserPager), "sensible-pager");
  EXPECT_EQ(Found(front::FindUserAnsiEditor), "durdraw");

  // No program called "edited" exists in bin: a value from the environment is taken with its
  // arguments and without a search.
  setenv("EDITOR", "edited -x", 1);
  setenv("PAGER", "paged", 1);
  EXPECT_EQ(Found(front::FindUserEditor), "edited -x");
  EXPECT_EQ(Found(front::FindUserPager), "paged");
  setenv("VISUAL", "vised", 1);
  EXPECT_EQ(Found(front::FindUserEditor), "vised");
  // Stored escaped: the expansion of a run gives the value back.
  setenv("VISUAL", "~/ed %1", 1);
  EXPECT_EQ(Found(front::FindUserEditor), "~~/ed ~%1");
}

TEST_F(UserToolsTest, ValuesAndFilesThatArePassedOver) {
  // The fallback: getting "vi" back below proves that the value of VISUAL was passed over.
  Program("vi");
  struct Case {
    const char* label;
    std::string visual;
  };
  // The last two rows fail by length: 122 is one over the limit of 121, and 70 percent signs grow
  // to 140 once escaped.
  const Case cases[] = {
      {"empty", ""},
      {"blanks and tabs", " \t "},
      {"a line end", "vi\nrm -rf x"},
      {"an escape character", "vi\x1b[2J"},
      {"longer than a configuration line keeps", std::string(122, 'v')},
      {"longer once escaped", std::string(70, '%')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    setenv("VISUAL", c.visual.c_str(), 1);
    EXPECT_EQ(Found(front::FindUserEditor), "vi");
  }
  // The longest value that is still accepted, the counterpart of the 122 character row.
  setenv("VISUAL", std::string(121, 'v').c_str(), 1);
  EXPECT_EQ(Found(front::FindUserEditor), std::string(121, 'v'));
  unsetenv("VISUAL");

  // Files on PATH that cannot be run as programs, and a directory of the name.
  ASSERT_EQ(unlink("bin/vi"), 0);
  Program("nano", 0644);
  ASSERT_EQ(mkdir("bin/vi", 0755), 0);
  EXPECT_FALSE(host::ExecutableOnPath("nano"));
  EXPECT_FALSE(host::ExecutableOnPath("vi"));
  EXPECT_FALSE(host::ExecutableOnPath("bin/nano"));
  EXPECT_EQ(Found(front::FindUserEditor), "(none)");
}

// "here-tool" lies in the working directory and not in bin, so it can be found only through an
// empty entry, tried at the end, the start and the middle of PATH. The last row has no such entry
// and must fail. A directory that does not exist is skipped without ending the search.
TEST_F(UserToolsTest, PathEntriesAsTheShellReadsThem) {
  WriteFile("here-tool", "#!/bin/sh\n");
  ASSERT_EQ(chmod("here-tool", 0755), 0);
  Program("in-bin");
  struct Case {
    std::string path;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {bin, "in-bin", true},
      {"/nonexistent:" + bin, "in-bin", true},
      {bin + ":", "here-tool", true},  // an empty entry is the current directory
      {":" + bin, "here-tool", true},
      {bin + "::/nonexistent", "here-tool", true},
      {bin, "here-tool", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.name);
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(host::ExecutableOnPath(c.name), c.found);
  }
}

}  // namespace
