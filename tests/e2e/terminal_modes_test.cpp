// The terminal's modes around Kestro: every fatal signal restores the terminal and leaves the
// cursor on a fresh line below the last drawn row, and whatever mode a tool leaves switched is
// reset, so that the next screens are right and nothing is left after Kestro ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Package;

// ---------------------------------------------------------------------------------------------
// A probe of the modes a terminal is left in: the bytes are replayed on a fresh libvterm
// terminal, which is then asked (its properties, the reports it sends) and written to (what its
// cells show afterwards tells insert mode, autowrap, origin mode, the scroll region and the
// character set).

struct Modes {
  bool altScreen = false;
  bool cursorVisible = true;
  int mouseMode = 0;
  std::string mouseReport;  // what a left press at the top left cell sends
  std::string pasteStart;   // what the start of a paste sends
  std::string focusIn;      // what the terminal sends when it gains the focus
  std::string upKey;        // what the Up key sends (C1 bytes while 8-bit controls are on)
  bool originHome = true;   // CUP 1;1 reaches the top left cell
  bool insert = false;
  bool autowrap = true;
  bool asciiCharset = true;
  bool fullScrollRegion = true;  // a line feed on the last row scrolls the whole screen
  std::string keypadOne;    // what the keypad's 1 sends (SS3 q in application keypad mode)
  std::string enterKey;     // what Enter sends (CR LF in newline mode)
  bool reverseScreen = false;
  bool fullWidthLines = true;  // text runs on past column 20 (no left and right margins)

  bool operator==(const Modes&) const = default;
};

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    if (byte == 0x1b) {
      out += "\\e";
    } else if (byte < 0x20 || byte >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

void PrintTo(const Modes& m, std::ostream* out) {
  *out << "{alt " << m.altScreen << ", cursor " << m.cursorVisible << ", mouse " << m.mouseMode
       << " report \"" << Printable(m.mouseReport) << "\", paste \"" << Printable(m.pasteStart)
       << "\", focus \"" << Printable(m.focusIn) << "\", up \"" << Printable(m.upKey)
       << "\", origin home " << m.originHome << ", insert "
       << m.insert << ", autowrap " << m.autowrap << ", ascii " << m.asciiCharset
       << ", full scroll region " << m.fullScrollRegion << ", keypad 1 \"" << Printable(m.keypadOne)
       << "\", enter \"" << Printable(m.enterKey) << "\", reverse screen " << m.reverseScreen
       << ", full width lines " << m.fullWidthLines << "}";
}

struct ProbeTerminal {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  Modes modes;
  std::string sent;
  int pushes = 0;

  ProbeTerminal() {
    vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(
        vt, [](const char* bytes, size_t length, void* user) {
          static_cast<ProbeTerminal*>(user)->sent.append(bytes, length);
        },
        this);
    screen = vterm_obtain_screen(vt);
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* probe = static_cast<ProbeTerminal*>(user);
      if (prop == VTERM_PROP_ALTSCREEN) probe->modes.altScreen = value->boolean != 0;
      if (prop == VTERM_PROP_CURSORVISIBLE) probe->modes.cursorVisible = value->boolean != 0;
      if (prop == VTERM_PROP_MOUSE) probe->modes.mouseMode = value->number;
      if (prop == VTERM_PROP_REVERSE) probe->modes.reverseScreen = value->boolean != 0;
      return 1;
    };
    callbacks.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++static_cast<ProbeTerminal*>(user)->pushes;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  ~ProbeTerminal() { vterm_free(vt); }
  ProbeTerminal(const ProbeTerminal&) = delete;
  ProbeTerminal& operator=(const ProbeTerminal&) = delete;

  void Write(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
  std::string Sent(void (*ask)(VTerm*)) {
    sent.clear();
    ask(vt);
    return sent;
  }
  char32_t At(int column, int row) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell.chars[0];
  }
};

Modes ProbeModes(const std::string& output) {
  ProbeTerminal probe;
  probe.Write(output);
  Modes modes = probe.modes;
  modes.mouseReport = probe.Sent([](VTerm* vt) {
    vterm_mouse_move(vt, 0, 0, VTERM_MOD_NONE);
    vterm_mouse_button(vt, 1, true, VTERM_MOD_NONE);
    vterm_mouse_button(vt, 1, false, VTERM_MOD_NONE);
  });
  modes.pasteStart = probe.Sent([](VTerm* vt) { vterm_keyboard_start_paste(vt); });
  modes.focusIn = probe.Sent([](VTerm* vt) { vterm_state_focus_in(vterm_obtain_state(vt)); });
  modes.upKey = probe.Sent([](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_NONE); });
  modes.keypadOne = probe.Sent([](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_KP_1, VTERM_MOD_NONE); });
  modes.enterKey = probe.Sent([](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_ENTER, VTERM_MOD_NONE); });

  probe.Write("\x1b[1;1H");
  VTermPos at{};
  vterm_state_get_cursorpos(vterm_obtain_state(probe.vt), &at);
  modes.originHome = at.row == 0 && at.col == 0;
  // Erasing is the same in every mode the probe looks at.
  probe.Write("\x1b[10;1H\x1b[2K\x1b[11;1H\x1b[2K\x1b[12;1H\x1b[2K\x1b[13;1H\x1b[2K");
  probe.Write("\x1b[10;1HABCD\x1b[10;2HX");
  modes.insert = probe.At(3, 10) == U'B';
  probe.Write("\x1b[11;80HYZ");
  modes.autowrap = probe.At(1, 12) == U'Z';
  probe.Write("\x1b[13;1Hq");
  modes.asciiCharset = probe.At(1, 13) == U'q';
  probe.Write("\x1b[14;1H\x1b[2K\x1b[15;1H\x1b[2K\x1b[14;10HABCDEFGHIJKLMNO");
  modes.fullWidthLines = probe.At(21, 14) == U'L';
  probe.pushes = 0;
  probe.Write("\x1b[25;1H\n");
  modes.fullScrollRegion = probe.pushes == 1;
  return modes;
}

const Modes& FreshTerminal() {
  static const Modes fresh = ProbeModes("");
  return fresh;
}

// The probe itself tells each mode apart from a fresh terminal.
struct ProbeCase {
  const char* name;
  const char* bytes;
};

const ProbeCase kProbeCases[] = {
    {"Insert", "\x1b[4h"},
    {"ScrollRegion", "\x1b[5;10r"},
    {"Origin", "\x1b[3;20r\x1b[?6h"},
    {"AutowrapOff", "\x1b[?7l"},
    {"AlternateScreen", "\x1b[?1049h"},
    {"LineDrawingG0", "\x1b(0"},
    {"LineDrawingG1", "\x1b)0\x0e"},
    {"BracketedPaste", "\x1b[?2004h"},
    {"FocusReports", "\x1b[?1004h"},
    {"AnyMotionMouse", "\x1b[?1003h"},
    {"UrxvtMouseEncoding", "\x1b[?1000h\x1b[?1015h"},
    {"HiddenCursor", "\x1b[?25l"},
    {"EightBitControls", "\x1b G"},
    {"ApplicationKeypad", "\x1b="},
    {"ApplicationCursorKeys", "\x1b[?1h"},
    {"ReverseScreen", "\x1b[?5h"},
    {"NewlineMode", "\x1b[20h"},
    {"LeftRightMargins", "\x1b[?69h\x1b[10;20s"},
};

class ModeProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(ModeProbe, TellsTheModeFromAFreshTerminal) {
  EXPECT_FALSE(ProbeModes(GetParam().bytes) == FreshTerminal()) << "the probe misses the mode";
}

INSTANTIATE_TEST_SUITE_P(TerminalModes, ModeProbe, testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Every signal whose default action ends the process, at the menu and at the setup help: the
// terminal restored, the cursor at the start of a fresh line below the last drawn row (a row
// of any glyph or of a background other than the screen's; below the last row a line is
// scrolled in), the rows from there down in the terminal's own colours, the screen above as it
// was, and the process ended by that signal.

struct FatalCase {
  const char* name;
  int signal;
};

const FatalCase kFatalCases[] = {
    {"INT", SIGINT},   {"TERM", SIGTERM},   {"HUP", SIGHUP},    {"QUIT", SIGQUIT}, {"PIPE", SIGPIPE},
    {"ABRT", SIGABRT}, {"SEGV", SIGSEGV},   {"BUS", SIGBUS},    {"FPE", SIGFPE},   {"ILL", SIGILL},
    {"ALRM", SIGALRM}, {"USR1", SIGUSR1},   {"USR2", SIGUSR2},  {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ},
    {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"SYS", SIGSYS},  {"TRAP", SIGTRAP},
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

// The lowest row that shows something on a screen cleared to the background, 0 when none does.
int LastDrawnRow(const e2e::Session& session, int screenBackground) {
  for (int row = session.Rows(); row >= 1; --row) {
    for (int column = 1; column <= session.Columns(); ++column) {
      const e2e::CellInfo cell = session.Cell(column, row);
      if (e2e::CellChar(cell) != U' ' || cell.bg != screenBackground) return row;
    }
  }
  return 0;
}

void PrepareTool(Package& package, const std::string& body = "") {
  package.Script("modetool", body);
  package.Configure("modetool");
  package.dir.Write("notes.txt", "notes\r\n");
}

void StartAtMenu(Package& package, e2e::Session& session) {
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForQuiet());
}

// Without vorlix.cnf Kestro starts with its setup help, whose prompt is on row 24.
void StartAtSetupHelp(Package& package, e2e::Session& session) {
  package.dir.Write("ted.com", "");
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitText(session, 10, 24, e2e::kSetupPrompt));
  ASSERT_TRUE(session.WaitForQuiet());
}

// What the screen showed when the signal was sent.
struct Before {
  e2e::CellSnapshot cells;
  int lastRow = 0;
  int pushes = 0;
};

Before TakeBefore(const e2e::Session& session, int screenBackground) {
  Before before;
  before.cells = e2e::Snapshot(session, 1, session.Rows());
  before.lastRow = LastDrawnRow(session, screenBackground);
  before.pushes = session.ScrollbackPushes();
  return before;
}

// Ended by the signal with the terminal as it was and the cursor on a fresh line.
void ExpectEndedBySignal(e2e::Session& session, int signal, const Before& before) {
  e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  ASSERT_TRUE(end.signaled) << "exited " << end.exited << " code " << end.code << "\n"
                            << session.ScreenText();
  EXPECT_EQ(end.signal, signal);
  e2e::ExpectTerminalRestored(session);
  EXPECT_EQ(ProbeModes(session.Output()), FreshTerminal());
  const int rows = session.Rows();
  if (before.lastRow < rows) {
    EXPECT_EQ(e2e::ParkProblem(session, before.lastRow + 1), "");
    EXPECT_EQ(session.ScrollbackPushes(), before.pushes);
    e2e::CellSnapshot drawn = before.cells;
    drawn.cells.resize(static_cast<std::size_t>(drawn.columns * before.lastRow));
    drawn.lastRow = before.lastRow;
    EXPECT_EQ(e2e::CompareSnapshot(session, drawn), "");
  } else {
    // The screen moved up one row, and the fresh last row is blank.
    EXPECT_EQ(e2e::ParkProblem(session, rows), "");
    EXPECT_EQ(session.ScrollbackPushes(), before.pushes + 1);
    e2e::CellSnapshot moved = before.cells;
    moved.cells.erase(moved.cells.begin(), moved.cells.begin() + moved.columns);
    moved.lastRow = rows - 1;
    EXPECT_EQ(e2e::CompareSnapshot(session, moved), "");
  }
}

enum class Wait { menu, setupHelp };

class FatalSignalAt : public testing::TestWithParam<std::tuple<Wait, FatalCase>> {};

TEST_P(FatalSignalAt, RestoresTheTerminalAndLeavesTheCursorOnAFreshLine) {
  const auto& [wait, fatal] = GetParam();
  Package package;
  e2e::Session session;
  if (wait == Wait::menu) {
    PrepareTool(package);
    ASSERT_NO_FATAL_FAILURE(StartAtMenu(package, session));
  } else {
    ASSERT_NO_FATAL_FAILURE(StartAtSetupHelp(package, session));
  }
  // The menu's screen is cleared to blue, the setup help's to black; on both the rows below
  // the last drawn one are blank.
  const Before before = TakeBefore(session, wait == Wait::menu ? 1 : 0);
  ASSERT_GT(before.lastRow, 0);
  ASSERT_LT(before.lastRow, session.Rows());
  session.Signal(fatal.signal);
  ASSERT_NO_FATAL_FAILURE(ExpectEndedBySignal(session, fatal.signal, before));
}

INSTANTIATE_TEST_SUITE_P(TerminalModes, FatalSignalAt,
                         testing::Combine(testing::Values(Wait::menu, Wait::setupHelp),
                                          testing::ValuesIn(kFatalCases)),
                         [](const auto& info) {
                           const bool menu = std::get<0>(info.param) == Wait::menu;
                           return std::string(menu ? "Menu_" : "SetupHelp_") +
                                  std::get<1>(info.param).name;
                         });

// After a tool the terminal shows what the tool left, which the grid does not know: every row
// counts as drawn, and the fresh line is scrolled in below the row-25 prompt.
class FatalSignalAfterTool : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalSignalAfterTool, ScrollsAFreshLineInBelowThePrompt) {
  Package package;
  PrepareTool(package, "printf 'TOOL OUTPUT\\r\\n'\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(package, session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  ASSERT_TRUE(session.WaitForQuiet());
  Before before = TakeBefore(session, 1);
  before.lastRow = session.Rows();
  session.Signal(GetParam().signal);
  ASSERT_NO_FATAL_FAILURE(ExpectEndedBySignal(session, GetParam().signal, before));
  EXPECT_EQ(session.TextAt(1, 24, e2e::CharacterCount(e2e::kRow25Prompt)),
            e2e::kRow25Prompt);
}

INSTANTIATE_TEST_SUITE_P(TerminalModes, FatalSignalAfterTool,
                         testing::Values(FatalCase{"TERM", SIGTERM}, FatalCase{"PIPE", SIGPIPE},
                                         FatalCase{"SEGV", SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A tool that leaves a mode switched. The same steps run once with a tool that prints the same
// text and leaves nothing: the screens after the tool must be the same cell for cell, Kestro's
// own modes the same, and after Kestro's end the terminal as a fresh one.

struct LeftMode {
  const char* name;
  const char* printed;  // printf format: what the tool sends after its text
};

const LeftMode kLeftModes[] = {
    {"Insert", "\\033[4h"},
    {"ScrollRegion", "\\033[5;10r"},
    {"Origin", "\\033[3;20r\\033[?6h"},
    {"AutowrapOff", "\\033[?7l"},
    {"AlternateScreen1049", "\\033[?1049hON THE ALTERNATE SCREEN"},
    {"AlternateScreen1047", "\\033[?1047hON THE ALTERNATE SCREEN"},
    {"LineDrawingG0", "\\033(0"},
    {"LineDrawingG1", "\\033)0\\016"},
    {"BracketedPaste", "\\033[?2004h"},
    {"FocusReports", "\\033[?1004h"},
    {"AnyMotionMouse", "\\033[?1003h"},
    {"DragMouse", "\\033[?1002h"},
    {"X10Mouse", "\\033[?9h"},
    {"OtherMouseEncodings", "\\033[?1005h\\033[?1015h"},
    {"Colours", "\\033[1;5;7;31;44m"},
    {"HiddenCursor", "\\033[?25l"},
    {"EightBitControls", "\\033 G"},
    {"KittyKeyboardFlags", "\\033[>1u"},
    {"ApplicationKeypad", "\\033="},
    {"ApplicationCursorKeys", "\\033[?1h"},
    {"ReverseScreen", "\\033[?5h"},
    {"NewlineMode", "\\033[20h"},
    {"LeftRightMargins", "\\033[?69h\\033[10;20s"},
};

void PrintTo(const LeftMode& c, std::ostream* out) { *out << c.name; }

struct CellsAndModes {
  std::vector<e2e::CellInfo> cells;
  Modes modes;
  bool cursorVisible = true;
  int mouseMode = 0;
  bool altScreen = false;
};

CellsAndModes Take(const e2e::Session& session) {
  CellsAndModes taken;
  for (int row = 1; row <= session.Rows(); ++row) {
    for (int column = 1; column <= session.Columns(); ++column) {
      taken.cells.push_back(session.Cell(column, row));
    }
  }
  taken.modes = ProbeModes(session.Output());
  taken.cursorVisible = session.CursorVisible();
  taken.mouseMode = session.MouseMode();
  taken.altScreen = session.AltScreenActive();
  return taken;
}

std::string CellDifference(const CellsAndModes& want, const CellsAndModes& got, int columns) {
  std::ostringstream out;
  int shown = 0;
  for (std::size_t i = 0; i < want.cells.size() && i < got.cells.size(); ++i) {
    const e2e::CellInfo& a = want.cells[i];
    const e2e::CellInfo& b = got.cells[i];
    if (e2e::CellChar(a) == e2e::CellChar(b) && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink &&
        a.bold == b.bold && a.reverse == b.reverse && a.underline == b.underline) {
      continue;
    }
    if (shown++ < 8) {
      const std::size_t width = static_cast<std::size_t>(columns);
      out << "(" << i % width + 1 << "," << i / width + 1 << ") want '" << e2e::Utf8(e2e::CellChar(a))
          << "' " << e2e::DosColourName(a.fg) << " on " << e2e::DosColourName(a.bg) << ", got '" << e2e::Utf8(e2e::CellChar(b)) << "' "
          << e2e::DosColourName(b.fg) << " on " << e2e::DosColourName(b.bg) << "\n";
    }
  }
  return out.str();
}

bool NonBlocking(pid_t pid, int fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  std::string key;
  while (info >> key) {
    if (key == "flags:") {
      std::string octal;
      info >> octal;
      return (std::stoul(octal, nullptr, 8) & O_NONBLOCK) != 0;
    }
  }
  return false;
}

// The screens along the way: the row-25 prompt after the tool, the main screen after a key
// with the highlight moved along the bar, and the file list with its highlight moved.
struct ToolRun {
  CellsAndModes atPrompt;
  CellsAndModes atMenu;
  CellsAndModes atList;
  bool nonBlockingAtPrompt = false;
  std::string output;
};

void RunWithTool(const std::string& toolBody, ToolRun& run, e2e::Session& session, Package& package) {
  PrepareTool(package, toolBody);
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(package, session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  ASSERT_TRUE(session.WaitForQuiet());
  run.atPrompt = Take(session);
  run.nonBlockingAtPrompt = NonBlocking(session.Pid(), 0) || NonBlocking(session.Pid(), 1);

  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendKey(e2e::Key::Right);
  session.SendKey(e2e::Key::Right);
  ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
  run.atMenu = Take(session);

  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  session.SendKey(e2e::Key::Down);
  ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
  run.atList = Take(session);

  session.SendKey(e2e::Key::Esc);
  ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  if (session.AltScreenUsed()) {
    // The tool used the alternate screen; Kestro left it.
    EXPECT_FALSE(session.AltScreenActive());
    termios before{}, after{};
    ASSERT_TRUE(session.TermiosAtStart(before));
    ASSERT_TRUE(session.TermiosNow(after));
    EXPECT_EQ(e2e::TermiosDifference(before, after), "");
  } else {
    e2e::ExpectTerminalRestored(session);
  }
  run.output = session.Output();
}

void ExpectSame(const CellsAndModes& want, const CellsAndModes& got, const e2e::Session& session,
                const char* where) {
  EXPECT_EQ(CellDifference(want, got, session.Columns()), "") << where << ":\n" << session.ScreenText();
  EXPECT_EQ(got.modes, want.modes) << where;
  EXPECT_EQ(got.cursorVisible, want.cursorVisible) << where;
  EXPECT_EQ(got.mouseMode, want.mouseMode) << where;
  EXPECT_FALSE(got.altScreen) << where;
}

const std::string kToolText = "printf 'TOOL OUTPUT ON ITS OWN LINE\\r\\n'\n";

class ModeLeftByTool : public testing::TestWithParam<LeftMode> {};

TEST_P(ModeLeftByTool, NextScreensAreRightAndNothingOutlivesKestro) {
  Package cleanPackage;
  e2e::Session cleanSession;
  ToolRun clean;
  ASSERT_NO_FATAL_FAILURE(RunWithTool(kToolText, clean, cleanSession, cleanPackage));

  Package package;
  e2e::Session session;
  ToolRun left;
  ASSERT_NO_FATAL_FAILURE(
      RunWithTool(kToolText + "printf '" + GetParam().printed + "'\n", left, session, package));
  ExpectSame(clean.atPrompt, left.atPrompt, session, "at the row-25 prompt");
  ExpectSame(clean.atMenu, left.atMenu, session, "at the menu");
  ExpectSame(clean.atList, left.atList, session, "at the file list");
  EXPECT_EQ(ProbeModes(left.output), FreshTerminal()) << "after the end";
}

INSTANTIATE_TEST_SUITE_P(TerminalModes, ModeLeftByTool, testing::ValuesIn(kLeftModes),
                         [](const auto& info) { return std::string(info.param.name); });

// A tool that leaves the terminal's open file non-blocking: Kestro clears the flag again.
TEST(ModeLeftByTool, NonBlockingTerminalIsMadeBlockingAgain) {
  if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "no perl to set O_NONBLOCK with";
  Package package;
  const std::string log = package.LogPath("flags.log");
  const std::string body =
      kToolText + "perl -MFcntl -e 'fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | O_NONBLOCK)'\n" +
      "grep flags /proc/self/fdinfo/0 > '" + log + "'\n";
  e2e::Session session;
  ToolRun run;
  ASSERT_NO_FATAL_FAILURE(RunWithTool(body, run, session, package));
  // The tool did leave it so: the flags as the shell's next command saw them.
  const std::string flags = package.Log("flags.log");
  ASSERT_NE(flags.find("flags:"), std::string::npos) << flags;
  EXPECT_NE(std::stoul(flags.substr(flags.find(':') + 1), nullptr, 8) & O_NONBLOCK, 0u) << flags;
  EXPECT_FALSE(run.nonBlockingAtPrompt);
}

// A terminal that knows only 1049 of the alternate screen's modes ignores 1047: the reset after
// the tool brings its normal screen back all the same, before the row-25 prompt is drawn.
TEST(ModeLeftByTool, AlternateScreenLeftOnATerminalThatKnowsOnly1049) {
  Package package;
  e2e::Session session;
  ToolRun run;
  ASSERT_NO_FATAL_FAILURE(
      RunWithTool(kToolText + "printf '\\033[?1049hON THE ALTERNATE SCREEN'\n", run, session, package));
  // The prompt's end (its blanks may go out as cursor moves).
  const std::size_t prompt = run.output.find("menu----");
  ASSERT_NE(prompt, std::string::npos);
  std::string only1049 = run.output.substr(0, prompt);
  for (const char* mode : {"\x1b[?1047l", "\x1b[?1047h"}) {
    for (std::size_t at = only1049.find(mode); at != std::string::npos; at = only1049.find(mode)) {
      only1049.erase(at, std::strlen(mode));
    }
  }
  ASSERT_NE(only1049.find("ON THE ALTERNATE SCREEN"), std::string::npos);
  EXPECT_FALSE(ProbeModes(only1049).altScreen) << "still on the alternate screen at the prompt";
}

// The kitty keyboard flags a tool pushed are popped after it and at the end, and 8-bit controls
// turned off, where the terminal skips sequences it does not know; the Linux console, which
// would print their last letters, is sent neither.
struct KittyCase {
  const char* name;
  const char* term;
  bool popped;
};

const KittyCase kKittyCases[] = {
    {"Xterm", "xterm-256color", true},
    {"Tmux", "tmux-256color", true},
    {"Screen", "screen", true},
    {"Rxvt", "rxvt", true},
    {"LinuxConsole", "linux", false},
};

void PrintTo(const KittyCase& c, std::ostream* out) { *out << c.name; }

// A pop of more entries than any tool pushes empties the stack.
constexpr const char* kKittyPopAll = "\x1b[<99u";

class KittyFlagsLeftByTool : public testing::TestWithParam<KittyCase> {};

TEST_P(KittyFlagsLeftByTool, PoppedAfterTheToolAndAtTheEndWhereHarmless) {
  const KittyCase& c = GetParam();
  Package package;
  PrepareTool(package, kToolText + "printf '\\033[>1u\\033[>3u'\n");
  e2e::RunOptions options = package.Options();
  options.env.push_back({"TERM", c.term});
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  const std::string& output = session.Output();
  const std::size_t toolText = output.find("TOOL OUTPUT ON ITS OWN LINE");
  ASSERT_NE(toolText, std::string::npos);
  // The prompt's end (its blanks may go out as cursor moves).
  const std::size_t prompt = output.find("menu----", toolText);
  ASSERT_NE(prompt, std::string::npos);
  const std::size_t pop = output.find(kKittyPopAll, toolText);
  EXPECT_EQ(pop != std::string::npos && pop < prompt, c.popped) << "after the tool";
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.MarkOutput();
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_EQ(session.OutputSinceMark().find(kKittyPopAll) != std::string::npos, c.popped) << "at the end";
  EXPECT_EQ(output.find("\x1b F", toolText) != std::string::npos, c.popped) << "8-bit controls";
  EXPECT_EQ(e2e::OutputProblem(session.Output().substr(prompt)), "");
}

INSTANTIATE_TEST_SUITE_P(TerminalModes, KittyFlagsLeftByTool, testing::ValuesIn(kKittyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Modes the probe's terminal does not keep (modifyOtherKeys, synchronized output, the colours
// OSC 10 and 11 set, the kitty keyboard stack), and those it does, left by a tool: the bytes
// that put each back go out after the tool's output and before the row-25 prompt, and again at
// the end. Those the Linux console does not know go only to terminals that skip what they do
// not know.
struct ModeReset {
  const char* name;
  const char* printed;  // printf format: what the tool sends after its text
  const char* reset;    // what Kestro sends to put the mode back
  bool consoleToo;      // sent to the Linux console as well
};

const ModeReset kModeResets[] = {
    {"ApplicationKeypad", "\\033=", "\x1b>", true},
    {"ApplicationCursorKeys", "\\033[?1h", "\x1b[?1l", true},
    {"ReverseScreen", "\\033[?5h", "\x1b[?5l", true},
    {"NewlineMode", "\\033[20h", "\x1b[20l", true},
    {"ModifyOtherKeys", "\\033[>4;2m", "\x1b[>4m", false},
    {"LeftRightMargins", "\\033[?69h\\033[10;20s", "\x1b[?69l", false},
    {"SynchronizedOutput", "\\033[?2026h", "\x1b[?2026l", false},
    {"TextColour", "\\033]10;rgb:ff/00/00\\033\\\\", "\x1b]110\x1b\\", false},
    {"BackgroundColour", "\\033]11;rgb:00/00/ff\\007", "\x1b]111\x1b\\", false},
    {"KittyKeyboardStack", "\\033[>1u\\033[>1u\\033[>1u", "\x1b[<99u", false},
};

struct ModeResetCase {
  ModeReset mode;
  bool linuxConsole;
};

std::vector<ModeResetCase> ModeResetCases() {
  std::vector<ModeResetCase> cases;
  for (const ModeReset& mode : kModeResets) {
    for (bool linuxConsole : {false, true}) cases.push_back({mode, linuxConsole});
  }
  return cases;
}

void PrintTo(const ModeResetCase& c, std::ostream* out) {
  *out << c.mode.name << (c.linuxConsole ? "OnTheLinuxConsole" : "");
}

class ModeResetAfterTool : public testing::TestWithParam<ModeResetCase> {};

TEST_P(ModeResetAfterTool, PutBackAfterTheToolAndAtTheEnd) {
  const ModeResetCase& c = GetParam();
  const bool sent = !c.linuxConsole || c.mode.consoleToo;
  Package package;
  PrepareTool(package, kToolText + "printf '" + c.mode.printed + "'\n");
  e2e::RunOptions options = package.Options();
  options.env.push_back({"TERM", c.linuxConsole ? "linux" : "xterm-256color"});
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  const std::string output = session.Output();
  const std::size_t toolText = output.find("TOOL OUTPUT ON ITS OWN LINE");
  ASSERT_NE(toolText, std::string::npos);
  const std::size_t prompt = output.find("menu----", toolText);
  ASSERT_NE(prompt, std::string::npos);
  const std::size_t reset = output.find(c.mode.reset, toolText);
  EXPECT_EQ(reset != std::string::npos && reset < prompt, sent) << "after the tool";
  if (!sent) {
    EXPECT_EQ(output.find(c.mode.reset), std::string::npos) << "sent at some time";
  }
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.MarkOutput();
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_EQ(session.OutputSinceMark().find(c.mode.reset) != std::string::npos, sent) << "at the end";
  // Only well-formed sequences go out from the prompt on.
  EXPECT_EQ(e2e::OutputProblem(session.Output().substr(prompt)), "");
}

INSTANTIATE_TEST_SUITE_P(TerminalModes, ModeResetAfterTool, testing::ValuesIn(ModeResetCases()),
                         [](const auto& info) {
                           return std::string(info.param.mode.name) + (info.param.linuxConsole ? "OnTheLinuxConsole" : "");
                         });

}  // namespace
