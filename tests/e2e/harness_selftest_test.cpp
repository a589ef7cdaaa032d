// The harness checked against ordinary programs (the shell, cat, sleep, stty), so that a failing
// end-to-end test points at the program under test and not at the harness.
#include "harness/harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using e2e::CellInfo;
using e2e::ExitInfo;
using e2e::Key;
using e2e::RunOptions;
using e2e::Session;
using e2e::TempDir;

// Programs run inside a Session, which keeps their screen, raw output, exit status and terminal
// settings for the test to compare with values worked out by hand. Checks on a finished screen go
// through RunToEnd; tests of waiting, input, signals and resizing act on the child while it still
// runs. Shell builds the options for a /bin/sh -c script. Its extra arguments follow the script,
// so the first one becomes $0 there, which lets a test pass a file path without quoting it into
// the script.
RunOptions Shell(const std::string& script, std::vector<std::string> extraArgs = {}) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  for (std::string& arg : extraArgs) options.args.push_back(arg);
  return options;
}

// Runs a script to its end and leaves the session holding its screen.
void RunToEnd(Session& session, const RunOptions& options) {
  // The ASSERT macros need a void function, so the session comes in by reference. A failure here
  // returns only from this helper, and the calling test goes on.
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ExitInfo exit = session.WaitExit();
  ASSERT_TRUE(exit.exited) << session.ScreenText();
  ASSERT_EQ(exit.code, 0) << session.ScreenText();
}

TEST(HarnessScreen, CellColoursAreDosNumbers) {
  // Colours are in DOS order, where red and blue swap places against SGR: 44 is background 1 and
  // 31 is foreground 4. A -1 stands for the terminal's default colour.
  struct Case {
    const char* sgr;
    int fg, bg;
    bool bold, blink, reverse, underline, fgRgb;
  };
  // Bright SGR colours add 8 after the swap: 94 gives 9, and 101 gives 12. An RGB value that
  // equals a DOS colour maps to its number, so 170;85;0 is 6 with fgRgb set. 1;2;3 and index 200
  // match none and give kOtherColour.
  const Case cases[] = {
      {"97;44", 15, 1, false, false, false, false, false},
      {"1;34", 1, -1, true, false, false, false, false},  // bold does not brighten in libvterm
      {"94", 9, -1, false, false, false, false, false},
      {"31;46", 4, 3, false, false, false, false, false},
      {"33;101", 6, 12, false, false, false, false, false},
      {"30;47", 0, 7, false, false, false, false, false},  // explicit black is not the default
      {"5;7", -1, -1, false, true, true, false, false},
      {"4", -1, -1, false, false, false, true, false},
      {"38;2;170;85;0;48;2;85;255;255", 6, 11, false, false, false, false, true},
      {"38;5;200;48;2;1;2;3", e2e::kOtherColour, e2e::kOtherColour, false, false, false, false, false},
      {"", -1, -1, false, false, false, false, false},
  };
  std::string script = "printf '";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Case i is drawn as one X at column 1 of row i + 1. The leading 0 resets what the case before
    // it set. The double backslash leaves the escape for the shell's printf to decode.
    script += "\\033[" + std::to_string(i + 1) + ";1H\\033[0;" + cases[i].sgr + "mX";
  }
  script += "\\033[0m'";
  Session session;
  RunToEnd(session, Shell(script));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string("SGR ") + c.sgr);
    CellInfo cell = session.Cell(1, static_cast<int>(i) + 1);
    EXPECT_EQ(cell.ch, U'X');
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    // The default flag is checked apart from the number, because "30;47" must give colour 0
    // without counting as the default.
    EXPECT_EQ(cell.fgDefault, c.fg == -1);
    EXPECT_EQ(cell.bgDefault, c.bg == -1);
    EXPECT_EQ(cell.bold, c.bold);
    EXPECT_EQ(cell.blink, c.blink);
    EXPECT_EQ(cell.reverse, c.reverse);
    EXPECT_EQ(cell.underline, c.underline);
    EXPECT_EQ(cell.fgRgb, c.fgRgb);
  }
}

TEST(HarnessScreen, WideAndNeverWrittenCells) {
  Session session;
  // The bytes are written in octal because POSIX printf does not promise \x escapes.
  RunToEnd(session, Shell("printf '\\344\\270\\255x'"));  // U+4E2D, two cells wide
  // The length 2 counts characters, not columns: the text returned covers columns 1 to 3.
  EXPECT_EQ(session.TextAt(1, 1, 2), "\xe4\xb8\xadx");
  EXPECT_EQ(session.Cell(1, 1).width, 2);
  // Width 0 marks the second half of a wide character, so x lands in column 3.
  EXPECT_EQ(session.Cell(2, 1).width, 0);
  EXPECT_EQ(session.Cell(3, 1).ch, U'x');
  CellInfo blank = session.Cell(1, 2);
  // A cell never written holds 0, not a space; CellChar is what turns it into a blank for display.
  EXPECT_EQ(blank.ch, 0u);
  EXPECT_EQ(e2e::CellChar(blank), U' ');
  EXPECT_EQ(session.RowText(2), std::string(80, ' '));
  EXPECT_EQ(session.RowText(1).substr(0, 4), "\xe4\xb8\xadx");
  EXPECT_EQ(session.RowText(1).size(), 3u + 1u + 77u);  // the wide character once, 77 blanks
}

TEST(HarnessScreen, CursorPosition) {
  // Expected values are column first, while the escape sequence names the row first: 5;10 is
  // column 10, row 5.
  struct Case {
    const char* script;
    int column, row;
  };
  const Case cases[] = {
      {"printf '\\033[5;10H'", 10, 5},
      {"printf '\\033[5;10HAB'", 12, 5},
      {"printf 'abc\\n'", 1, 2},               // the pty turns LF into CR LF
      {"printf '\\033[25;80HX'", 80, 25},      // pending wrap: the cursor stays on the last cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Session session;
    RunToEnd(session, Shell(c.script));
    EXPECT_EQ(session.Cursor(), std::make_pair(c.column, c.row));
  }
}

TEST(HarnessScreen, TerminalModes) {
  // mouseMode is 1, 2 or 3 for ?1000, ?1002 and ?1003, and 0 when off. ?1006 changes only how
  // reports are encoded, so the mode stays 1. altUsed stays true after the program leaves the
  // alternate screen, while altActive follows the current state.
  struct Case {
    const char* sequence;
    bool cursorVisible;
    int mouseMode;
    bool altUsed, altActive;
  };
  const Case cases[] = {
      {"", true, 0, false, false},
      {"\\033[?25l", false, 0, false, false},
      {"\\033[?25l\\033[?25h", true, 0, false, false},
      {"\\033[?1000h", true, 1, false, false},
      {"\\033[?1000h\\033[?1006h", true, 1, false, false},
      {"\\033[?1002h", true, 2, false, false},
      {"\\033[?1003h", true, 3, false, false},
      {"\\033[?1000h\\033[?1000l", true, 0, false, false},
      {"\\033[?1049h", true, 0, true, true},
      {"\\033[?1049h\\033[?1049l", true, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    Session session;
    RunToEnd(session, Shell(std::string("printf '") + c.sequence + "'"));
    EXPECT_EQ(session.CursorVisible(), c.cursorVisible);
    EXPECT_EQ(session.MouseMode(), c.mouseMode);
    EXPECT_EQ(session.AltScreenUsed(), c.altUsed);
    EXPECT_EQ(session.AltScreenActive(), c.altActive);
  }
}

TEST(HarnessScreen, ScrollbackCountsLinesOffTheTopButNotResizes) {
  Session session;
  RunToEnd(session, Shell("i=1; while [ $i -le 30 ]; do echo $i; i=$((i+1)); done"));
  // 30 lines and the empty line the cursor ends on need 31 rows of 25.
  EXPECT_EQ(session.ScrollbackPushes(), 6);
  EXPECT_EQ(e2e::CompareRows(session, {{1, "7 "}, {24, "30 "}, {25, "  "}}), "");
  // Ten rows cannot hold the 25 on the screen, yet the count must stay at what the program itself
  // scrolled away.
  session.Resize(80, 10);
  EXPECT_EQ(session.ScrollbackPushes(), 6);
}

TEST(HarnessScreen, GoldenComparisonsReportDifferences) {
  Session session;
  RunToEnd(session, Shell("printf '\\033[97;44mHello\\033[0m world'"));
  EXPECT_EQ(e2e::CompareRows(session, {{1, "Hello world"}, {2, "   "}}), "");
  // "Hello " fills columns 1 to 6, so the differing w is at column 7.
  std::string diff = e2e::CompareRows(session, {{1, "Hello World"}});
  EXPECT_NE(diff.find("first difference at column 7"), std::string::npos) << diff;
  EXPECT_NE(diff.find("\"Hello World\""), std::string::npos) << diff;
  EXPECT_NE(diff.find("\"Hello world\""), std::string::npos) << diff;
  EXPECT_EQ(e2e::CompareColours(session, 1, 1, 5, 15, 1), "");
  // Six cells take in the space after Hello, which was printed after the reset. Only that cell may
  // be reported, so cell 5 must not appear.
  std::string colours = e2e::CompareColours(session, 1, 1, 6, 15, 1);
  EXPECT_NE(colours.find("cell 6,1"), std::string::npos) << colours;
  EXPECT_NE(colours.find("actual default on default"), std::string::npos) << colours;
  EXPECT_EQ(colours.find("cell 5,1"), std::string::npos) << colours;
}

TEST(HarnessProcess, ExitStatus) {
  // Exactly one of exited and signaled is set; code is -1 after a signal, and signal is 0 after a
  // normal exit.
  struct Case {
    const char* script;
    bool exited, signaled;
    int code, signal;
  };
  const Case cases[] = {
      {"exit 0", true, false, 0, 0},
      {"exit 3", true, false, 3, 0},
      {"kill -TERM $$", false, true, -1, SIGTERM},
      {"kill -KILL $$", false, true, -1, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Session session;
    // RunToEnd does not fit here, since it demands exit code 0.
    ASSERT_TRUE(session.Start(Shell(c.script))) << session.LastError();
    ExitInfo exit = session.WaitExit();
    EXPECT_EQ(exit.exited, c.exited);
    EXPECT_EQ(exit.signaled, c.signaled);
    EXPECT_EQ(exit.code, c.code);
    EXPECT_EQ(exit.signal, c.signal);
  }
}

TEST(HarnessProcess, OutputBeforeExitIsKept) {
  Session session;
  // This prints about 20 KB, so the end of it may still be unread when the shell exits; the
  // session has to collect it all the same.
  RunToEnd(session, Shell("i=0; while [ $i -lt 2000 ]; do printf 'line %d\\n' $i; i=$((i+1)); done; printf END"));
  // A timeout of 0 means the text must already be on the screen once WaitExit has returned.
  EXPECT_TRUE(session.WaitForText(1, 25, "END", 0)) << session.ScreenText();
  EXPECT_EQ(session.Output().substr(session.OutputSize() - 14), "line 1999\r\nEND");
}

TEST(HarnessProcess, SignalAndTimeout) {
  RunOptions options;
  options.program = "/bin/sleep";
  options.args = {"30"};
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  // A wait that times out leaves both flags false, and the session can still be used.
  ExitInfo running = session.WaitExit(100);
  EXPECT_FALSE(running.exited);
  EXPECT_FALSE(running.signaled);
  session.Signal(SIGTERM);
  ExitInfo exit = session.WaitExit();
  EXPECT_TRUE(exit.signaled);
  EXPECT_EQ(exit.signal, SIGTERM);
}

TEST(HarnessProcess, DestructorEndsARunningChild) {
  pid_t pid = -1;
  {
    RunOptions options;
    options.program = "/bin/sleep";
    options.args = {"30"};
    Session session;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    pid = session.Pid();
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists.
    ASSERT_EQ(kill(pid, 0), 0);
  }
  errno = 0;
  // A killed child that nobody has waited for still exists as a zombie, and kill would succeed.
  // ESRCH therefore shows that the destructor both ended the child and reaped it.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(HarnessProcess, StartFailuresAreReported) {
  struct Case {
    const char* program;
    const char* workdir;
    const char* mention;
  };
  // An empty workdir means no change of directory, so the first case gets as far as exec. The
  // message must name the step that failed and its path.
  const Case cases[] = {
      {"/nonexistent/program", "", "exec /nonexistent/program"},
      {"/bin/true", "/nonexistent/dir", "chdir /nonexistent/dir"},
      {"", "", "no program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RunOptions options;
    options.program = c.program;
    options.workdir = c.workdir;
    Session session;
    EXPECT_FALSE(session.Start(options));
    EXPECT_NE(session.LastError().find(c.mention), std::string::npos) << session.LastError();
  }
}

TEST(HarnessProcess, EnvironmentAndWorkingDirectory) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unsetEnv;
    const char* expected;
  };
  // The fields are TERM, LANG, LC_ALL, E2E_PROBE and NO_COLOR. The first case shows the harness
  // defaults; the last shows that unsetEnv wins over env, as E2E_PROBE is in both and ends up
  // unset.
  const Case cases[] = {
      {{}, {}, "xterm-256color|C.UTF-8|C.UTF-8|unset|unset|"},
      {{{"TERM", "vt100"}, {"E2E_PROBE", "yes"}, {"NO_COLOR", "1"}}, {}, "vt100|C.UTF-8|C.UTF-8|yes|1|"},
      {{{"E2E_PROBE", "yes"}}, {"E2E_PROBE", "LANG"}, "xterm-256color|unset|C.UTF-8|unset|unset|"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // ${NAME-unset}, without a colon, falls back only when the variable is unset, so one that is
    // set but empty would show as empty.
    RunOptions options = Shell(
        "printf '%s|%s|%s|%s|%s|' \"$TERM\" \"${LANG-unset}\" \"$LC_ALL\" \"${E2E_PROBE-unset}\" "
        "\"${NO_COLOR-unset}\"; printf '\\n%s' \"$(pwd)\"");
    options.env = c.env;
    options.unsetEnv = c.unsetEnv;
    options.workdir = dir.Path();
    Session session;
    RunToEnd(session, options);
    EXPECT_TRUE(session.WaitForText(1, 1, c.expected, 0)) << session.ScreenText();
    // The path is looked for in the raw output because a long one would wrap on the 80-column
    // screen.
    EXPECT_NE(session.Output().find("\r\n" + dir.Path()), std::string::npos) << session.ScreenText();
  }
}

TEST(HarnessTermios, ChangesLeftByAProgram) {
  struct Case {
    const char* script;
    std::vector<const char*> mentions;  // empty: unchanged
  };
  const Case cases[] = {
      {"true", {}},
      {"stty -echo", {"c_lflag ECHO: on -> off"}},
      {"stty raw", {"c_lflag ICANON: on -> off", "c_iflag ICRNL: on -> off"}},
      {"stty -icanon min 5", {"c_cc VMIN: 1 -> 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Session session;
    RunToEnd(session, Shell(c.script));
    termios before{}, after{};
    // Both readings come after the shell has ended: the settings belong to the terminal, not to
    // the process, so what the script left can still be read.
    ASSERT_TRUE(session.TermiosAtStart(before));
    ASSERT_TRUE(session.TermiosNow(after));
    EXPECT_TRUE(before.c_lflag & ECHO);
    EXPECT_TRUE(before.c_lflag & ICANON);
    std::string diff = e2e::TermiosDifference(before, after);
    // With no mentions the loop below checks nothing, so the unchanged case needs its own check.
    if (c.mentions.empty()) {
      EXPECT_EQ(diff, "");
    }
    // Other differences are allowed, as stty raw changes more settings than the two listed.
    for (const char* mention : c.mentions) EXPECT_NE(diff.find(mention), std::string::npos) << diff;
  }
}

TEST(HarnessTermios, DifferenceNamesEachField) {
  termios a{};
  a.c_lflag = ECHO | ICANON | ISIG;
  a.c_oflag = OPOST | ONLCR;
  a.c_cc[VMIN] = 1;
  EXPECT_EQ(e2e::TermiosDifference(a, a), "");
  termios b = a;
  b.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  b.c_oflag |= TAB3;
  b.c_cc[VMIN] = 0;
  b.c_cc[VTIME] = 1;
  // Single-bit flags are reported as on or off, but TABDLY is a field of several bits and is shown
  // as its masked value. Flags that did not change, such as ISIG, are left out. The c_cc entries
  // come in index order, and on Linux VTIME comes before VMIN.
  EXPECT_EQ(e2e::TermiosDifference(a, b),
            "c_oflag TABDLY: 0x0 -> 0x1800\n"
            "c_lflag ECHO: on -> off\n"
            "c_cc VTIME: 0 -> 1\n"
            "c_cc VMIN: 1 -> 0\n");
}

TEST(HarnessWait, WaitForTextAtItsCell) {
  Session session;
  // The last sleep keeps the child alive, so the waits below are tested against a running program.
  ASSERT_TRUE(session.Start(Shell("sleep 0.3; printf '\\033[3;5Hready'; sleep 30"))) << session.LastError();
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(session.WaitForText(5, 3, "ready")) << session.ScreenText();
  // The limit is below 300 ms because the shell's sleep may have begun before the clock was read.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  // The text must start at exactly the given cell and match to its last character.
  EXPECT_FALSE(session.WaitForText(4, 3, "ready", 100));
  EXPECT_FALSE(session.WaitForText(5, 3, "ready!", 100));
}

TEST(HarnessWait, WaitForQuiet) {
  Session busy;
  ASSERT_TRUE(busy.Start(Shell("while :; do printf a; sleep 0.05; done"))) << busy.LastError();
  // Output comes about every 50 ms, so 500 ms of silence never occurs and the wait ends at its
  // 1000 ms limit.
  EXPECT_FALSE(busy.WaitForQuiet(500, 1000));
  EXPECT_GT(busy.OutputSize(), 3u);

  Session idle;
  ASSERT_TRUE(idle.Start(Shell("printf go; sleep 30"))) << idle.LastError();
  // Quiet means no new output, not the end of the program: the child is still sleeping here.
  EXPECT_TRUE(idle.WaitForQuiet(100, 2000));
  EXPECT_EQ(idle.Output(), "go");
}

// Input counts as handled once the program has read it all and what it made of it has come.
TEST(HarnessWait, WaitForInputHandled) {
  Session late;
  // The script stays silent for 0.5 s before it reads, so waiting only for 100 ms of quiet would
  // return too early. Echo is off, so the text on the screen can come only from the script's own
  // printf.
  ASSERT_TRUE(late.Start(Shell("stty -echo; printf ready; sleep 0.5; read line; printf 'got:%s' \"$line\"; sleep 30")))
      << late.LastError();
  ASSERT_TRUE(late.WaitForText(1, 1, "ready"));
  auto start = std::chrono::steady_clock::now();
  late.SendText("abc\r");
  EXPECT_TRUE(late.WaitForInputHandled(100, 5000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_TRUE(late.ScreenContains("got:abc")) << late.ScreenText();

  Session deaf;
  // exec replaces the shell with sleep, which never reads its input. The terminal still echoes the
  // text, and that echo must not count as handling it.
  ASSERT_TRUE(deaf.Start(Shell("printf ready; exec sleep 30"))) << deaf.LastError();
  ASSERT_TRUE(deaf.WaitForText(1, 1, "ready"));
  deaf.SendText("abc\r");
  EXPECT_FALSE(deaf.WaitForInputHandled(100, 500));
}

TEST(HarnessInput, CatEchoesTypedText) {
  RunOptions options;
  options.program = "/bin/cat";
  Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  session.SendText("h\xc3\xa9llo \xe2\x94\x80\r");
  // The pty's echo on row 1, what cat wrote back on row 2.
  ASSERT_TRUE(session.WaitForText(1, 2, "h\xc3\xa9llo \xe2\x94\x80")) << session.ScreenText();
  EXPECT_EQ(e2e::CompareRows(session, {{1, "h\xc3\xa9llo \xe2\x94\x80 "}}), "");
  session.MarkOutput();
  // The line goes out twice, as the terminal's echo on row 3 and as cat's copy on row 4, hence the
  // doubled text below.
  session.SendText("x\r");
  ASSERT_TRUE(session.WaitForText(1, 4, "x")) << session.ScreenText();
  EXPECT_EQ(session.OutputSinceMark(), "x\r\nx\r\n");
  // Byte 0x04 at the start of a line is the terminal's end of file, so cat reads nothing more and
  // exits with 0.
  session.SendBytes("\x04");
  ExitInfo exit = session.WaitExit();
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
}

TEST(HarnessInput, KeysAndMouseReachTheProgramAsSent) {
  struct KeyCase {
    Key key;
    const char* bytes;
  };
  const KeyCase keys[] = {
      {Key::Enter, "\r"},        {Key::Esc, "\x1b"},       {Key::Tab, "\t"},         {Key::ShiftTab, "\x1b[Z"},
      {Key::Up, "\x1b[A"},       {Key::Down, "\x1b[B"},    {Key::Right, "\x1b[C"},   {Key::Left, "\x1b[D"},
      {Key::Home, "\x1b[H"},     {Key::End, "\x1b[F"},     {Key::PageUp, "\x1b[5~"}, {Key::PageDown, "\x1b[6~"},
      {Key::Backspace, "\x7f"},  {Key::Insert, "\x1b[2~"}, {Key::Delete, "\x1b[3~"}, {Key::F1, "\x1bOP"},
      {Key::F5, "\x1b[15~"},     {Key::F12, "\x1b[24~"},
  };
  std::string expected;
  for (const KeyCase& k : keys) expected += k.bytes;
  // SGR mouse reports carry button;column;row, ending in M for a press and m for a release. The
  // click gives both for button 0.
  expected += "\x1b[<0;3;2M\x1b[<0;3;2m\x1b[<2;10;5M\x1b[<2;10;5m\xc3\xa9";

  TempDir dir;
  std::string capture = dir.PathOf("input");
  Session session;
  // Raw mode stops the terminal from turning CR into LF or waiting for a whole line. head ends
  // after exactly the expected number of bytes, so a key that sent too few would leave it waiting
  // and fail the exit check.
  ASSERT_TRUE(session.Start(Shell("stty raw -echo; printf ready; head -c " + std::to_string(expected.size()) +
                                      " > \"$0\"",
                                  {capture})))
      << session.LastError();
  // Keys sent before stty has taken effect would still be changed by the terminal.
  ASSERT_TRUE(session.WaitForText(1, 1, "ready")) << session.ScreenText();
  for (const KeyCase& k : keys) {
    auto start = std::chrono::steady_clock::now();
    session.SendKey(k.key);
    // SendKey must pause around Esc, so that a program can tell a lone Esc from the first byte of
    // a longer key sequence.
    if (k.key == Key::Esc) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    }
  }
  session.SendClick(3, 2);
  session.SendMousePress(10, 5, 2);
  session.SendMouseRelease(10, 5, 2);
  session.SendText("\xc3\xa9");
  ExitInfo exit = session.WaitExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(dir.Read("input"), expected);
}

TEST(HarnessInput, TerminalAnswersQueries) {
  TempDir dir;
  Session session;
  // The reply ESC [ 5 ; 10 R is 7 bytes and has no newline, so only raw mode lets head receive it.
  // The session has to answer while it waits for the exit.
  RunToEnd(session, Shell("stty raw -echo; printf '\\033[5;10H\\033[6n'; head -c 7 > \"$0\"", {dir.PathOf("reply")}));
  EXPECT_EQ(dir.Read("reply"), "\x1b[5;10R");
}

TEST(HarnessInput, ResizeReachesTheProgram) {
  Session session;
  // A shell runs a trap only once the current command has ended, so the loop uses short sleeps;
  // one long sleep would hold the answer back.
  ASSERT_TRUE(session.Start(Shell("trap 'stty size' WINCH; printf 'ready\\n'; while :; do sleep 0.05; done")))
      << session.LastError();
  ASSERT_TRUE(session.WaitForText(1, 1, "ready")) << session.ScreenText();
  session.Resize(100, 30);
  // Resize takes columns first, while stty size prints rows first.
  EXPECT_TRUE(session.WaitForText(1, 2, "30 100")) << session.ScreenText();
  EXPECT_EQ(session.Columns(), 100);
  EXPECT_EQ(session.Rows(), 30);
  EXPECT_EQ(session.RowText(30).size(), 100u);
  session.Resize(90, 20);
  EXPECT_TRUE(session.WaitForText(1, 3, "20 90")) << session.ScreenText();
}

TEST(HarnessTempDir, FilesAndCleanUp) {
  std::string path;
  {
    TempDir dir;
    path = dir.Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    char resolved[PATH_MAX];
    // The path must have no symbolic links left in it, as the working directory test compares it
    // with what pwd prints.
    ASSERT_NE(realpath(path.c_str(), resolved), nullptr);
    EXPECT_EQ(path, resolved);

    // The length is given because the text holds a NUL, at which the constructor would otherwise
    // stop.
    const std::string bytes("a\r\nb\0c\x1a", 7);
    std::string file = dir.Write("sub/deeper/FILE.TXT", bytes, 0666);
    EXPECT_EQ(file, path + "/sub/deeper/FILE.TXT");
    EXPECT_EQ(dir.Read("sub/deeper/FILE.TXT"), bytes);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);  // the umask does not apply

    dir.Mkdir("empty");
    EXPECT_TRUE(dir.Exists("empty"));
    dir.Symlink("missing-target", "dangling");
    // Exists looks at the link itself, so a link without a target counts as present.
    EXPECT_TRUE(dir.Exists("dangling"));
    EXPECT_FALSE(dir.Exists("missing-target"));
    // Reading a missing file gives an empty string, so Read alone cannot tell it from an empty
    // file.
    EXPECT_EQ(dir.Read("missing-target"), "");

    // The file goes in first: once the directory has mode 0, an ordinary user could no longer
    // write into it.
    dir.Write("locked/inside", "x");
    dir.Mkdir("locked", 0);  // an unreadable directory must not stop the clean-up
  }
  struct stat st;
  // The block has ended, so the destructor has run and the whole tree must be gone, the locked
  // directory included.
  EXPECT_NE(lstat(path.c_str(), &st), 0);
}

}  // namespace
