// What a DOS program is, DOS's rules for a name, and what Kestro gives DOSBox: its
// configuration, its command line, its command, and the private directory of a run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_program.h"
#include "host/dosbox.h"
#include "temp_directory.h"

namespace {

// An environment variable set for one test and put back as it was afterwards.
class ScopedVariable {
 public:
  // A null value unsets the variable, which is not the same as setting it to an empty string. The
  // old value is copied before the change, because the pointer from getenv may not survive it.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  // Nested objects for one variable unwind in reverse order, so an inner one gives back the value
  // the outer one had set.
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // The pointer is kept, not the characters, so the name must outlive the object; the tests pass
  // string literals.
  const char* name_;
  // Empty when the variable was not set before, so that the destructor unsets it instead of
  // leaving an empty value.
  std::optional<std::string> old_;
};

struct HeadCase {
  const char* what;
  const char* name;
  std::string head;
  bool dos;
};

// Neither the name nor the bytes are enough alone: MZ under .DLL is refused, and so is an ELF head
// under .EXE. A .COM has no signature to look for, so even an empty one passes, while a #! head
// rules out a .BAT.
TEST(DosProgram, TheNameAndTheFirstBytesTell) {
  // The ELF literal is split after \x7f because E is a hex digit and would become part of the
  // escape.
  const HeadCase cases[] = {
      {"an MZ executable", "CS.EXE", "MZ\x90\x01", true},
      {"an MZ executable in lower case", "cs.exe", "MZ\x90\x01", true},
      {"a .COM image", "TED.COM", "\xb4\x09\xba\x0c", true},
      {"a .COM image of any case", "List.Com", "\xe9\x00\x01\x90", true},
      {"a DOS batch file", "CS.BAT", "@ech", true},
      {"an empty .COM", "EMPTY.COM", "", true},
      {"a one-byte .COM", "RET.COM", "\xc3", true},
      {"an ELF executable named .EXE", "CS.EXE", "\x7f" "ELF", false},
      {"a script named .EXE", "CS.EXE", "#!/b", false},
      {"a shell batch file", "CS.BAT", "#!/b", false},
      {"an MZ file of another name", "CS.DLL", "MZ\x90\x01", false},
      {"a name that is all extension", ".EXE", "MZ\x90\x01", false},
      {"a name without an extension", "CSEXE", "MZ\x90\x01", false},
  };
  for (const HeadCase& c : cases) {
    // The size is passed along with the pointer, so the head needs no terminator and the empty
    // .COM arrives as zero bytes.
    const auto* head = reinterpret_cast<const unsigned char*>(c.head.data());
    EXPECT_EQ(host::LooksLikeDosProgram(c.name, head, c.head.size()), c.dos) << c.what;
  }
}

class DosProgramFile : public unit_files::TempDirectoryTest {
 protected:
  DosProgramFile() : TempDirectoryTest("kestro-dos-program") {}
};

// Runs the same judgement on real files, by relative and by absolute path. The execute bit changes
// nothing: CS.EXE passes before and after chmod, and ELF.EXE fails although it is executable. A
// directory and a missing file give false, not an error.
TEST_F(DosProgramFile, ReadsTheFileItselfWithOrWithoutTheExecuteBit) {
  // The explicit length of 6 keeps the two zero bytes, at which a plain literal would end.
  WriteFile("CS.EXE", std::string("MZ\x90\x01\x00\x00", 6));
  WriteFile("cs.com", "#!/bin/sh\necho\n");
  WriteFile("ELF.EXE", "\x7f" "ELF\x02\x01");
  ASSERT_EQ(chmod("ELF.EXE", 0755), 0);
  ASSERT_EQ(mkdir("DIR.EXE", 0755), 0);
  EXPECT_TRUE(host::IsDosProgram("CS.EXE"));
  EXPECT_TRUE(host::IsDosProgram((root_ + "/CS.EXE").c_str()));
  ASSERT_EQ(chmod("CS.EXE", 0755), 0);
  EXPECT_TRUE(host::IsDosProgram("CS.EXE"));
  EXPECT_FALSE(host::IsDosProgram("cs.com"));
  EXPECT_FALSE(host::IsDosProgram("ELF.EXE"));
  EXPECT_FALSE(host::IsDosProgram("DIR.EXE"));
  EXPECT_FALSE(host::IsDosProgram("MISSING.EXE"));
}

// A binfmt_misc entry as the kernel shows it: a handler counts only when it is enabled and
// takes MZ's magic or the file's extension.
TEST_F(DosProgramFile, BinfmtEntryTakesDosProgramsOnlyWhenEnabledForThem) {
  // The extension is given without its dot, while the entry's own line has it: EXE must match
  // "extension .exe" whatever the case.
  struct Case {
    const char* entry;
    const char* extension;
    bool takes;
  };
  // The magic is written in hex: 4d5a is MZ and 7f454c46 is the ELF signature. An entry with MZ's
  // magic takes a .COM as well, but one that goes by extension takes just its own, so .exe refuses
  // both COM and an empty extension.
  const Case cases[] = {
      {"enabled\ninterpreter /usr/bin/dosemu\nflags: \noffset 0\nmagic 4d5a\n", "COM", true},
      {"disabled\ninterpreter /usr/bin/dosemu\nflags: \noffset 0\nmagic 4d5a\n", "EXE", false},
      {"enabled\ninterpreter /usr/bin/wine\nflags: \nextension .exe\n", "EXE", true},
      {"enabled\ninterpreter /usr/bin/wine\nflags: \nextension .exe\n", "COM", false},
      {"enabled\ninterpreter /usr/bin/wine\nflags: \nextension .exe\n", "", false},
      {"enabled\ninterpreter /usr/bin/qemu\nflags: OCF\noffset 0\nmagic 7f454c46\n", "EXE", false},
      {"enabled\nmagic 4d5a", "EXE", true},  // no line end after the last line
  };
  for (const Case& c : cases) {
    // The same file is rewritten for each case, which stands in for the kernel's entry.
    WriteFile("entry", c.entry);
    EXPECT_EQ(host::BinfmtHandlerTakes("entry", c.extension), c.takes) << c.entry << " / " << c.extension;
  }
  // An entry that cannot be read counts as no handler.
  EXPECT_FALSE(host::BinfmtHandlerTakes("no-such-entry", "EXE"));
}

// A command becomes a DOS tool when its first word, with or without the extension and in any case,
// names a DOS program in the current directory. The rest is split at blanks into words. What is
// refused here is left for the shell.
TEST_F(DosProgramFile, ToolCommandNamesADosToolOfTheDirectory) {
  WriteFile("ted.com", std::string("\xb4\x09", 2));
  WriteFile("LIST.EXE", std::string("MZ\x90\x01", 4));
  WriteFile("TheDraw.Exe", std::string("MZ\x90\x01", 4));
  WriteFile("SCRIPT.COM", "#!/bin/sh\n");
  ASSERT_EQ(mkdir("bin", 0755), 0);
  WriteFile("bin/list", "#!/bin/sh\n");
  // Without the execute bit bin/list would not be a program on PATH, and the case "list" would
  // find LIST.EXE instead.
  ASSERT_EQ(chmod("bin/list", 0755), 0);
  // PATH is replaced as a whole, so a program installed on the machine, such as a real ted, cannot
  // change the results.
  ScopedVariable path("PATH", (root_ + "/bin").c_str());
  struct ToolCase {
    const char* command;
    const char* tool;  // null: no DOS tool
    std::vector<std::string> words;
  };
  const ToolCase cases[] = {
      {"Ted", "ted.com", {}},
      {"  ted  /b  -x ", "ted.com", {"/b", "-x"}},
      {"TED.COM", "ted.com", {}},
      {"TheDraw.Exe", "TheDraw.Exe", {}},
      {"thedraw", "TheDraw.Exe", {}},
      {"list", nullptr, {}},        // a program on PATH wins
      {"LIST.EXE", "LIST.EXE", {}},  // not the name PATH's program answers to
      {"script", nullptr, {}},       // a shell script named .COM is no DOS program
      {"./ted.com", nullptr, {}},    // a path goes to the shell
      {"ted;rm", nullptr, {}},       // shell syntax goes to the shell
      {"$EDITOR", nullptr, {}},
      {"nosuch", nullptr, {}},
      {"", nullptr, {}},
  };
  for (const ToolCase& c : cases) {
    host::FileName tool;
    // Filled beforehand to show that a successful search replaces the words and does not add to
    // them: for "Ted" the result must be empty.
    std::vector<std::string> words{"left over"};
    const bool found = host::FindDosTool(c.command, tool, words);
    EXPECT_EQ(found, c.tool != nullptr) << c.command;
    // The tool and words are compared after a success; after a refusal the test asks nothing of
    // them. STREQ holds the tool to its spelling on disk, so "thedraw" must give TheDraw.Exe.
    if (found && c.tool != nullptr) {
      EXPECT_STREQ(tool.chars, c.tool) << c.command;
      EXPECT_EQ(words, c.words) << c.command;
    }
  }
}

struct NameCase {
  const char* name;
  const char* dosName;  // null: no DOS name
};

// A name that fits comes back in upper case. One that does not is refused outright, not shortened:
// MENUSCRIPTS.SLT does not turn into a ~1 name, though a name already spelled like LONGNA~1.SLT is
// accepted.
TEST(DosName, EightDotThreeOfTheCharactersDosAllows) {
  const NameCase cases[] = {
      {"MENU.SLT", "MENU.SLT"},
      {"menu.slt", "MENU.SLT"},
      {"Menu.Slt", "MENU.SLT"},
      {"README", "README"},
      {"A", "A"},
      {"ABCDEFGH.IJK", "ABCDEFGH.IJK"},
      {"LONGNA~1.SLT", "LONGNA~1.SLT"},
      {"X_1-2!#$.&'(", "X_1-2!#$.&'("},
      {"a@b^c{d}.`~)", "A@B^C{D}.`~)"},
      {"MENU.S", "MENU.S"},
      {"MENUSCRIPTS.SLT", nullptr},  // nine or more before the dot
      {"MENU.SLTX", nullptr},        // four after it
      {"MENU.", nullptr},
      {".SLT", nullptr},
      {"", nullptr},
      {"A.B.C", nullptr},
      {"MY MENU.SLT", nullptr},
      {"A>B.SLT", nullptr},
      {"A<B.SLT", nullptr},
      {"A|B.SLT", nullptr},
      {"%PATH%.SLT", nullptr},
      {"A/B.SLT", nullptr},
      {"A\\B.SLT", nullptr},
      {"A\"B.SLT", nullptr},
      {"A;B.SLT", nullptr},
      {"A,B.SLT", nullptr},
      {"A=B.SLT", nullptr},
      {"A+B.SLT", nullptr},
      {"A*B.SLT", nullptr},
      {"A?B.SLT", nullptr},
      {"A[B].SLT", nullptr},
      {"A:B.SLT", nullptr},
      {"A\tB.SLT", nullptr},
      {"MEN\xc3\xbc.SLT", nullptr},  // a byte above 127
  };
  for (const NameCase& c : cases) {
    // The buffer starts with other text so the check below can tell that a refused name leaves an
    // empty string, not old contents.
    char dosName[host::kDosNameSize] = "garbage";
    const bool fits = host::DosName(c.name, dosName);
    EXPECT_EQ(fits, c.dosName != nullptr) << c.name;
    EXPECT_STREQ(dosName, c.dosName == nullptr ? "" : c.dosName) << c.name;
  }
}

TEST(DosBoxConfiguration, NoSoundNoUserSettingsAndTheCyclesOfTheRun) {
  for (host::DosBoxWindow window : {host::DosBoxWindow::hidden, host::DosBoxWindow::shown}) {
    const std::string configuration = host::DosBoxConfiguration(window);
    for (const char* line : {"nosound=true\n", "sbtype=none\n", "pcspeaker=false\n", "mpu401=none\n",
                             "gus=false\n", "tandy=off\n", "joysticktype=none\n", "fullscreen=false\n"}) {
      // The line end is part of what is searched for, so a longer value that merely starts the
      // same way does not match.
      EXPECT_NE(configuration.find(line), std::string::npos) << line;
    }
    // The hidden run is tied to the highest speed, the shown one to DOSBox's automatic choice.
    const char* cycles = window == host::DosBoxWindow::hidden ? "cycles=max\n" : "cycles=auto\n";
    EXPECT_NE(configuration.find(cycles), std::string::npos);
    // Nothing runs from the configuration: the command line says what runs.
    EXPECT_EQ(configuration.substr(configuration.size() - 11), "[autoexec]\n");
  }
}

struct ArgumentsCase {
  const char* what;
  // In order: the window mode, the run's private directory, the program, whether it comes from a
  // PATH directory, its words, and the file to work on.
  host::DosBoxRequest request;
  std::vector<std::string> expected;
};

// The order matters, since DOSBox carries out the -c commands in turn: drives are mounted before
// c: is made current, and exit comes last. Drive E is mounted just for a program from a PATH
// directory, which is then called as E:\CS.COM. Hidden runs send their output to D:\OUT.TXT, while
// shown ones keep it on the screen. The mount paths are quoted, and an empty file name adds no
// trailing blank.
TEST(DosBoxArguments, ConfigurationDrivesProgramAndExit) {
  const ArgumentsCase cases[] = {
      {"the compiler without a window",
       {host::DosBoxWindow::hidden, "/tmp/kestro-dosbox.abc", "CS.EXE", false, {}, "MENU.SLT"},
       {"-conf", "/tmp/kestro-dosbox.abc/dosbox.conf", "-c", "mount c \"/tmp/kestro-dosbox.abc/c\"", "-c",
        "mount d \"/tmp/kestro-dosbox.abc/d\"", "-c", "c:", "-c", "CS.EXE MENU.SLT > D:\\OUT.TXT", "-c",
        "exit"}},
      {"a compiler of a PATH directory, with words",
       {host::DosBoxWindow::hidden, "/t/k", "CS.COM", true, {"/Q", "-x"}, "MENU.SLT"},
       {"-conf", "/t/k/dosbox.conf", "-c", "mount c \"/t/k/c\"", "-c", "mount d \"/t/k/d\"", "-c",
        "mount e \"/t/k/e\"", "-c", "c:", "-c", "E:\\CS.COM /Q -x MENU.SLT > D:\\OUT.TXT", "-c", "exit"}},
      {"a tool in the window",
       {host::DosBoxWindow::shown, "/t/k", "TED.COM", false, {"/B"}, "README.TXT"},
       {"-conf", "/t/k/dosbox.conf", "-c", "mount c \"/t/k/c\"", "-c", "mount d \"/t/k/d\"", "-c", "c:", "-c",
        "TED.COM /B README.TXT", "-c", "exit"}},
      {"a DOS batch file, in a shell of its own",
       {host::DosBoxWindow::hidden, "/t/k", "CS.BAT", false, {}, "MENU.SLT"},
       {"-conf", "/t/k/dosbox.conf", "-c", "mount c \"/t/k/c\"", "-c", "mount d \"/t/k/d\"", "-c", "c:", "-c",
        "COMMAND /C CS.BAT MENU.SLT > D:\\OUT.TXT", "-c", "exit"}},
      {"a tool without a file",
       {host::DosBoxWindow::shown, "/t/k", "THEDRAW.EXE", false, {}, ""},
       {"-conf", "/t/k/dosbox.conf", "-c", "mount c \"/t/k/c\"", "-c", "mount d \"/t/k/d\"", "-c", "c:", "-c",
        "THEDRAW.EXE", "-c", "exit"}},
  };
  for (const ArgumentsCase& c : cases) EXPECT_EQ(host::DosBoxArguments(c.request), c.expected) << c.what;
}

class DosBoxCommand : public unit_files::TempDirectoryTest {
 protected:
  DosBoxCommand() : TempDirectoryTest("kestro-dosbox-command") {}
  void Program(const std::string& path) {
    WriteFile(path, "#!/bin/sh\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
};

// The blocks share one PATH, bin before other, and change KESTRO_DOSBOX. A set variable decides
// alone; without it the name dosbox is looked up along PATH.
TEST_F(DosBoxCommand, KestroDosBoxFirstThenDosBoxAlongPath) {
  ASSERT_EQ(mkdir("bin", 0755), 0);
  ASSERT_EQ(mkdir("other", 0755), 0);
  Program("bin/dosbox");
  Program("other/dosbox-x");
  const std::string bin = root_ + "/bin";
  ScopedVariable path("PATH", (bin + ":" + root_ + "/other").c_str());
  // Shared by the blocks below, so each success must replace what the one before left in it.
  std::vector<std::string> command;
  {
    ScopedVariable named("KESTRO_DOSBOX", nullptr);
    ASSERT_TRUE(host::FindDosBox(command));
    EXPECT_EQ(command, std::vector<std::string>{bin + "/dosbox"});
  }
  {
    // Blanks alone count as not set, so the search along PATH still takes place.
    ScopedVariable named("KESTRO_DOSBOX", "  ");
    ASSERT_TRUE(host::FindDosBox(command));
    EXPECT_EQ(command, std::vector<std::string>{bin + "/dosbox"});
  }
  {
    // The value is split at blanks: the first word is looked up along PATH and replaced by its
    // full path, the rest stay as arguments.
    ScopedVariable named("KESTRO_DOSBOX", "dosbox-x  -fastlaunch");
    ASSERT_TRUE(host::FindDosBox(command));
    EXPECT_EQ(command, (std::vector<std::string>{root_ + "/other/dosbox-x", "-fastlaunch"}));
  }
  {
    ScopedVariable named("KESTRO_DOSBOX", (root_ + "/other/dosbox-x").c_str());
    ASSERT_TRUE(host::FindDosBox(command));
    EXPECT_EQ(command, std::vector<std::string>{root_ + "/other/dosbox-x"});
  }
  {
    // A name that is not found does not fall back to bin/dosbox, although that exists, and the
    // command is emptied.
    ScopedVariable named("KESTRO_DOSBOX", "nosuchdosbox");
    EXPECT_FALSE(host::FindDosBox(command));
    EXPECT_TRUE(command.empty());
  }
  {
    // With the variable unset, dosbox-x on PATH is not accepted in place of dosbox.
    ScopedVariable named("KESTRO_DOSBOX", nullptr);
    ScopedVariable onlyOther("PATH", (root_ + "/other").c_str());
    EXPECT_FALSE(host::FindDosBox(command));
  }
}

TEST_F(DosBoxCommand, PrivateDirectoryHoldsItsPartsAndGoesWhole) {
  ASSERT_EQ(mkdir("tmp", 0755), 0);
  // The slash at the end is deliberate: the prefix expected below has a single slash before
  // kestro-dosbox.
  ScopedVariable temporary("TMPDIR", (root_ + "/tmp/").c_str());
  std::string directory;
  ASSERT_TRUE(host::MakeDosBoxDirectory(host::DosBoxWindow::hidden, "/usr/bin", directory));
  // rfind with position 0 can match at the start alone, so this tests for a prefix; the rest of
  // the name differs from run to run.
  EXPECT_EQ(directory.rfind(root_ + "/tmp/kestro-dosbox.", 0), 0u) << directory;
  struct stat status;
  ASSERT_EQ(stat(directory.c_str(), &status), 0);
  // The mask drops the file type bits. What remains must give the owner full access and others
  // none.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  char target[4096] = {};
  // readlink writes no terminator. The zeroed buffer and the one byte held back supply it.
  ASSERT_GT(readlink((directory + "/c").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), root_);
  // Cleared because the next target may be shorter than this one, and the end of the old path
  // would then stay behind it.
  std::fill(std::begin(target), std::end(target), '\0');
  ASSERT_GT(readlink((directory + "/e").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), "/usr/bin");
  ASSERT_EQ(stat((directory + "/d").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  std::ifstream configuration(directory + "/dosbox.conf");
  // The extra parentheses round the first argument keep the line from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(configuration)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, host::DosBoxConfiguration(host::DosBoxWindow::hidden));
  // What a DOS program left on D:, a directory of it too, goes with the rest.
  WriteFile(directory + "/d/OUT.TXT", "CS: compiling\r\n");
  ASSERT_EQ(mkdir((directory + "/d/SUB").c_str(), 0755), 0);
  WriteFile(directory + "/d/SUB/X.TXT", "x");
  EXPECT_EQ(host::ReadDosBoxOutput(directory, 1000), "CS: compiling\r\n");
  // The limit keeps the end of the output, not its beginning: the last 6 bytes are "ling" and the
  // line end.
  EXPECT_EQ(host::ReadDosBoxOutput(directory, 6), "ling\r\n");
  std::string longOutput;
  // This makes 53890 bytes, to try the limit on output far longer than the one line asked for
  // next.
  for (int line = 0; line < 5000; ++line) longOutput += "line " + std::to_string(line) + "\r\n";
  WriteFile(directory + "/d/OUT.TXT", longOutput);
  EXPECT_EQ(host::ReadDosBoxOutput(directory, 11), "line 4999\r\n");
  EXPECT_EQ(host::ReadDosBoxOutput(directory, longOutput.size()), longOutput);
  // Removal has to go down into d and its SUB, but must delete c and e as links: following c would
  // empty the test's own directory.
  host::RemoveDosBoxDirectory(directory);
  EXPECT_NE(access(directory.c_str(), F_OK), 0);
  // The current directory the link led to is untouched.
  EXPECT_EQ(access(root_.c_str(), F_OK), 0);
}

// The mount commands put the path between double quotes, so a quote inside it would end the path
// early. The directory is then made under /tmp instead of failing.
TEST_F(DosBoxCommand, TemporaryPathDosBoxCouldMisreadGivesWayToTmp) {
  ASSERT_EQ(mkdir("a \"b", 0755), 0);
  ScopedVariable temporary("TMPDIR", (root_ + "/a \"b").c_str());
  std::string directory;
  // The empty program directory means that no drive E is needed, so no link e may exist.
  ASSERT_TRUE(host::MakeDosBoxDirectory(host::DosBoxWindow::shown, "", directory));
  EXPECT_EQ(directory.rfind("/tmp/kestro-dosbox.", 0), 0u) << directory;
  EXPECT_NE(access((directory + "/e").c_str(), F_OK), 0);
  // This directory lies in /tmp, outside the test's own root, so the test has to remove it itself.
  host::RemoveDosBoxDirectory(directory);
  EXPECT_NE(access(directory.c_str(), F_OK), 0);
}

TEST(DosBoxDisplay, DisplayOrWaylandDisplaySetAndNotEmpty) {
  struct Case {
    const char* display;
    const char* wayland;
    bool available;
  };
  for (const Case& c : {Case{":1", nullptr, true}, Case{nullptr, "wayland-0", true}, Case{"", "", false},
                        Case{nullptr, nullptr, false}}) {
    // Both variables are set or unset for each case, so the display of the machine running the
    // tests has no influence.
    ScopedVariable display("DISPLAY", c.display);
    ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
    // A null pointer must not be streamed as a string, so an unset variable is printed as a dash.
    EXPECT_EQ(host::DisplayAvailable(), c.available) << (c.display ? c.display : "-") << " "
                                                     << (c.wayland ? c.wayland : "-");
  }
}

}  // namespace
