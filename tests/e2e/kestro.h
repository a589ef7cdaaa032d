// Kestro driven end to end: a package directory with fake tools, the texts of its screens, the
// one test of "Kestro is at the menu", the steps that bring it to each of its waits, and the
// checks of what it sends and of the terminal it leaves behind.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace e2e {

// Generous: a start or a wait under a loaded parallel test run.
inline constexpr int kLongWaitMs = 15000;

// Texts of Kestro's screens, as they show.
inline constexpr const char* kTitle = "Kestro helps EDIT";  // column 5, row 1
inline constexpr const char* kRow25Prompt = "-----Press any key (except ESC) to return to menu----";
inline constexpr const char* kEmptyPick = "--- (pressed ESC or no file exists) ---Press any key for Menu---";
inline constexpr const char* kCompileNote = "Note any error messages, Press any key (except ESC) for Menu";
inline constexpr const char* kSetupPrompt = "Press any key (except escape) to see menu or more info.";
inline constexpr const char* kSetupInformation = "-----press any key for setup information------";
inline constexpr const char* kWritten = "Configuration file VORLIX.CNF has been written.";
inline constexpr const char* kNotWritten = "Configuration file VORLIX.CNF could not be written.";
// The start of the line on standard error after the short help's end.
inline constexpr const char* kNoEditorNote = "Kestro found no text editor: name one in VISUAL or EDITOR";
inline constexpr const char* kClosingNotice = "Kestro: Branovex files edited outside Telix. Goodbye!";

// Where things stand on the main screen and in the file list.
inline constexpr int kBarRow = 7;
inline constexpr int kFirstItemColumn = 3;
inline constexpr int kExitColumn = 70;  // "X-eXit", the bar's last item
inline constexpr int kListColumn = 12;  // names of the file list start here, from row 12
inline constexpr int kListFirstRow = 12;
inline constexpr int kHighlightBg = 6;

// Whether the cell has the highlight's background: brown, which the 16-colour mode sends as ANSI
// red (palette index 1) on every terminal but the Linux console.
inline bool HighlightBackground(const CellInfo& cell) { return cell.bg == kHighlightBg || cell.bgIndex == 1; }

// The package directory is the test's temporary directory. Fake tools live in its bin/, which
// the file list never shows (it lists plain files only), and PATH starts there.
struct Package {
  TempDir dir;

  // A shell script; `where` "" puts it in the package directory itself.
  std::string Script(const std::string& name, const std::string& body, const std::string& where = "bin",
                     mode_t mode = 0755) {
    return dir.Write(where.empty() ? name : where + "/" + name, "#!/bin/sh\n" + body, mode);
  }
  std::string LogPath(const std::string& name) const { return dir.PathOf("bin/" + name); }
  std::string Log(const std::string& name) const { return dir.Read("bin/" + name); }

  // A tool that writes its $0 and arguments, one a line, to <name>.log in the package directory
  // itself (where a list of all files would show it), then leaves a mark on row 24 that the
  // row-25 scroll must move up.
  std::string AddTool(const std::string& name, const std::string& where = "bin", mode_t mode = 0755) {
    const std::string body = "printf '%s\\n' \"$0\" \"$@\" > '" + dir.PathOf(name + ".log") + "'\n" +
                             "printf '\\033[24;1HTOOLMARK " + name + "'\n";
    return Script(name, body, where, mode);
  }
  // The three tools, named by vorlix.cnf.
  void AddStandardTools() {
    for (const char* tool : {"tedtool", "ansitool", "viewtool"}) AddTool(tool);
    dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nviewtool\r\n");
  }
  bool Ran(const std::string& tool) const { return dir.Exists(tool + ".log"); }
  // The arguments an AddTool tool got, without its $0.
  std::vector<std::string> ArgumentsOf(const std::string& tool) const {
    std::vector<std::string> lines;
    std::istringstream log(dir.Read(tool + ".log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  // Records its argument count and its first argument, byte for byte, in bin/<name>.argc and
  // bin/<name>.arg, and draws nothing.
  void ArgumentTool(const std::string& name = "argtool") {
    Script(name, "printf '%s' \"$#\" > '" + LogPath(name + ".argc") + "'\nprintf '%s' \"$1\" > '" +
                     LogPath(name + ".arg") + "'\n");
  }
  // vorlix.cnf naming the one tool for all three commands.
  void Configure(const std::string& tool = "argtool") {
    dir.Write("vorlix.cnf", tool + "\r\n" + tool + "\r\n" + tool + "\r\n");
  }

  // The user's own editor and pager never come from the environment the tests run in.
  RunOptions Options() const {
    RunOptions options;
    options.workdir = dir.Path();
    options.env = {{"PATH", dir.PathOf("bin") + ":/usr/bin:/bin"}};
    options.unsetEnv = {"VISUAL", "EDITOR", "PAGER"};
    return options;
  }
  // The same with a PATH that leads to the package's bin/ alone, so that no editor or pager of
  // the system is found: what the first run does with the DOS tools of the directory only.
  RunOptions OptionsWithoutUserTools() const {
    RunOptions options = Options();
    options.env = {{"PATH", dir.PathOf("bin")}};
    return options;
  }
};

inline bool RowBlank(const Session& session, int row) {
  return session.RowText(row).find_first_not_of(' ') == std::string::npos;
}

// Kestro is at the menu: the bar is drawn, the highlight is on item 1 and mouse reporting is on,
// so keys sent from now on reach the menu (those typed before it was drawn were discarded).
inline bool AtMenu(const Session& session) {
  return session.TextAt(kExitColumn, kBarRow, 6) == "X-eXit" &&
         HighlightBackground(session.Cell(kFirstItemColumn, kBarRow)) && session.MouseMode() != 0;
}

// A freshly drawn main screen at its menu: the title too, and nothing below the frame (no file
// list, no choice menu, no prompt left from the pass before).
inline bool MainScreenShown(const Session& session) {
  if (!AtMenu(session) || session.TextAt(5, 1, 17) != kTitle) return false;
  for (int row = 10; row <= 25; ++row) {
    if (!RowBlank(session, row)) return false;
  }
  return true;
}

// The wait for the main screen before keys are sent to its menu.
inline ::testing::AssertionResult WaitMainScreen(Session& session, int timeoutMs = kLongWaitMs) {
  if (session.WaitFor([&] { return MainScreenShown(session); }, timeoutMs)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no main screen:\n" << session.ScreenText();
}

// Kestro started as a user starts it from an interactive bash with job control: the shell gets
// the environment and directory of `options` and the prompt kJobShellPrompt, and starts the
// program `options` names on a cleared screen; the wait ends at its main screen.
inline constexpr const char* kJobShellPrompt = "jobshell$ ";
inline ::testing::AssertionResult StartUnderJobShell(Session& session, RunOptions options) {
  const std::string kestro = options.program;
  options.program = "/bin/bash";
  options.args = {"--norc", "--noprofile", "-i"};
  options.env.push_back({"PS1", kJobShellPrompt});
  options.env.push_back({"HISTFILE", "/dev/null"});
  if (!session.Start(options)) return ::testing::AssertionFailure() << session.LastError();
  if (!session.WaitFor([&] { return session.ScreenContains(kJobShellPrompt); }, kLongWaitMs)) {
    return ::testing::AssertionFailure() << "no shell prompt:\n" << session.ScreenText();
  }
  session.SendText("clear; '" + kestro + "'\r");
  return WaitMainScreen(session);
}

inline ::testing::AssertionResult WaitText(Session& session, int column, int row, const std::string& text,
                                           int timeoutMs = kLongWaitMs) {
  if (session.WaitForText(column, row, text, timeoutMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << text << "\" at " << column << "," << row << ":\n"
                                       << session.ScreenText();
}

inline ::testing::AssertionResult WaitRow25Prompt(Session& session) { return WaitText(session, 1, 25, kRow25Prompt); }

// Kestro started in the test's package directory, which holds vorlix.cnf and the given files
// with a line of data each, and brought to its main screen by Start.
struct KestroSession : Package {
  Session session;

  explicit KestroSession(const std::string& configuration, const std::vector<std::string>& files = {}) {
    dir.Write("vorlix.cnf", configuration);
    for (const std::string& file : files) dir.Write(file, "data\r\n");
  }

  bool MenuWaiting() const { return AtMenu(session); }

  void Start() {
    ASSERT_TRUE(session.Start(Options())) << session.LastError();
    ASSERT_TRUE(WaitMainScreen(session));
  }
};

// Names of the form ".vorlix.cnf.*" left in a directory: a new file's abandoned temporary.
inline std::string LeftoverConfigurationTemporaries(const std::string& directory) {
  std::string found;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::string(entry->d_name).rfind(".vorlix.cnf.", 0) == 0) {
        found += entry->d_name;
        found += ' ';
      }
    }
    closedir(dir);
  }
  return found;
}

// f000.txt to f299.txt: more names than the list keeps.
inline std::vector<std::string> ThreeHundredTextNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    names.push_back(name);
  }
  return names;
}

inline std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The three commands as row 2 shows them (each shorter than 25 characters).
inline std::array<std::string, 3> ShownCommands(const Session& session) {
  return {RightTrimmed(session.TextAt(2, 2, 25)), RightTrimmed(session.TextAt(27, 2, 25)),
          RightTrimmed(session.TextAt(52, 2, 29))};
}

// Types the mask item's key and waits for the list's frame; gives the number of its lines.
inline ::testing::AssertionResult OpenList(Session& session, const std::string& maskKey, int* lines = nullptr,
                                           int timeoutMs = kLongWaitMs) {
  session.SendText(maskKey);
  int bottom = 0;
  bool open = session.WaitFor(
      [&] {
        if (CellChar(session.Cell(11, 11)) != U'┌') return false;
        for (int row = kListFirstRow + 1; row <= session.Rows(); ++row) {
          if (CellChar(session.Cell(11, row)) == U'└') {
            bottom = row;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  if (!open) return ::testing::AssertionFailure() << "no file list:\n" << session.ScreenText();
  if (lines) *lines = bottom - kListFirstRow;
  return ::testing::AssertionSuccess();
}

// The list's frame, with its bottom corner below exactly `lines` lines.
inline bool ListFrameShown(const Session& session, int lines) {
  return CellChar(session.Cell(11, 11)) == U'┌' && CellChar(session.Cell(11, kListFirstRow + lines)) == U'└';
}

// The column of the list's right border: the frame's top-right corner.
inline int ListBorderColumn(const Session& session) {
  int column = kListColumn;
  while (column < session.Columns() && CellChar(session.Cell(column, 11)) != U'┐') ++column;
  return column;
}

// What the list's first `lines` lines show, top line first, without the padding ("" for a
// blank line).
inline std::vector<std::string> ListLines(const Session& session, int lines) {
  const int border = ListBorderColumn(session);
  std::vector<std::string> shown;
  for (int row = kListFirstRow; row < kListFirstRow + lines; ++row) {
    shown.push_back(RightTrimmed(session.TextAt(kListColumn, row, border - kListColumn)));
  }
  return shown;
}

// The number of characters of a UTF-8 text (cells it takes on the screen, none of them wide).
inline int CharacterCount(const std::string& utf8) {
  int count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

// With the list open: moves the highlight down line by line to the row, then picks it.
inline ::testing::AssertionResult PickRow(Session& session, int row) {
  for (int r = kListFirstRow + 1; r <= row; ++r) {
    session.SendKey(Key::Down);
    if (!session.WaitFor([&] { return HighlightBackground(session.Cell(kListColumn, r)); }, kLongWaitMs)) {
      return ::testing::AssertionFailure() << "the highlight did not reach row " << r;
    }
  }
  session.SendKey(Key::Enter);
  return ::testing::AssertionSuccess();
}

// With the list open: picks the line that starts with the shown text.
inline ::testing::AssertionResult PickShown(Session& session, const std::string& shown, int lines) {
  const int characters = CharacterCount(shown);
  int row = 0;
  for (int r = kListFirstRow; r < kListFirstRow + lines && row == 0; ++r) {
    if (session.TextAt(kListColumn, r, characters) == shown) row = r;
  }
  if (row == 0)
    return ::testing::AssertionFailure() << "\"" << shown << "\" not listed:\n" << session.ScreenText();
  return PickRow(session, row);
}

// Types the mask item's key and picks the file of exactly that name from the list that opens.
inline ::testing::AssertionResult PickFile(Session& session, const std::string& maskKey, const std::string& name) {
  ::testing::AssertionResult open = OpenList(session, maskKey);
  if (!open) return open;
  const int shown = static_cast<int>(std::min<std::size_t>(name.size(), 80 - kListColumn));
  const std::string visible = name.substr(0, static_cast<std::size_t>(shown));
  // A listed name is padded with blanks up to the list's width and followed by the border's
  // arrow or shade cell; a name too long for the screen is cut at its right edge.
  auto endsThere = [&](int r) {
    if (shown < static_cast<int>(name.size())) return true;
    const std::string next = session.TextAt(kListColumn + shown, r, 1);
    return next == " " || next == "\u2191" || next == "\u2193" || next == "\u2592";
  };
  // The list grows as names are found: the name may still be on its way.
  int row = 0;
  session.WaitFor(
      [&] {
        for (int r = kListFirstRow; r <= session.Rows() && CellChar(session.Cell(11, r)) == U'│'; ++r) {
          if (session.TextAt(kListColumn, r, shown) == visible && endsThere(r)) {
            row = r;
            break;
          }
        }
        return row != 0;
      },
      kLongWaitMs);
  if (row == 0) return ::testing::AssertionFailure() << name << " not listed:\n" << session.ScreenText();
  return PickRow(session, row);
}

// Whether a process is stopped now: the state letter after its name in /proc is 'T'.
inline bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

inline bool RawModeOn(const Session& session) {
  termios now{};
  return session.TermiosNow(now) && (now.c_lflag & (ICANON | ECHO)) == 0;
}

// The program ends by itself within the long wait, with this exit code.
inline void ExpectExitCode(Session& session, int code) {
  ExitInfo end = session.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.exited) << "still running or signalled (" << end.signal << "):\n" << session.ScreenText();
  EXPECT_EQ(end.code, code);
}

// The program ends by the signal within the long wait.
inline void ExpectEndBySignal(Session& session, int signal) {
  ExitInfo end = session.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.signaled) << "exited " << end.exited << " code " << end.code << "\n" << session.ScreenText();
  EXPECT_EQ(end.signal, signal);
}

// Every ending leaves exit code 0 and the terminal's settings as they were.
inline void ExpectCleanExit(Session& session) {
  ASSERT_NO_FATAL_FAILURE(ExpectExitCode(session, 0));
  termios before{}, after{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(after));
  EXPECT_EQ(TermiosDifference(before, after), "");
}

inline void ExitFromMainScreen(Session& session) {
  ASSERT_TRUE(WaitMainScreen(session));
  session.SendText("x");
  ExpectCleanExit(session);
  EXPECT_TRUE(session.ScreenContains(kClosingNotice)) << session.ScreenText();
}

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

// What the shell finds after an end: "" when the cursor waits at column 1 of the row and that
// row and every one below it are blank in the terminal's own colours; else what differs.
inline std::string ParkProblem(const Session& session, int row) {
  std::ostringstream out;
  if (session.Cursor() != std::make_pair(1, row)) {
    out << "cursor at " << session.Cursor().first << "," << session.Cursor().second << ", expected 1," << row
        << "\n";
  }
  int shown = 0;
  for (int r = row; r <= session.Rows(); ++r) {
    for (int column = 1; column <= session.Columns(); ++column) {
      const CellInfo cell = session.Cell(column, r);
      if (CellChar(cell) == U' ' && cell.fgDefault && cell.bgDefault && !cell.reverse) continue;
      if (shown++ < 4) {
        out << "cell " << column << "," << r << " '" << Utf8(CellChar(cell)) << "' " << DosColourName(cell.fg)
            << " on " << DosColourName(cell.bg) << "\n";
      }
    }
  }
  if (!out.str().empty()) out << session.ScreenText();
  return out.str();
}

// Bytes as C escapes (a backslash too, so that two texts differ here where their bytes do).
inline std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

// "" when the bytes are what Kestro itself sends a terminal: valid UTF-8 without C0 or C1
// controls except CR, LF, the ESC of a CSI sequence of digits, ';' and '?' and Kestro's own
// resets of the character sets, the saved cursor, 8-bit controls and the kitty keyboard flags,
// and with bellAllowed
// the BEL that the teletype rings for a BEL written as text. Anything else means that a name or a
// configuration line reached the terminal as a command.
inline std::string OutputProblem(const std::string& output, bool bellAllowed = false) {
  auto at = [&](std::size_t i) {
    return "at byte " + std::to_string(i) + " of " + std::to_string(output.size());
  };
  for (std::size_t i = 0; i < output.size();) {
    unsigned char byte = static_cast<unsigned char>(output[i]);
    // Kestro's own resets of what a tool may leave: the character sets, the cursor kept
    // across the scroll region's reset, 7-bit controls, the numeric keypad, modifyOtherKeys, the
    // default colours and the pops of the kitty keyboard flags.
    bool reset = false;
    for (const char* own : {"\x1b(B\x1b)B\x0f", "\x1b" "7", "\x1b" "8", "\x1b F", "\x1b[<u", "\x1b[<99u", "\x1b>",
                            "\x1b[>4m", "\x1b]110\x1b\\", "\x1b]111\x1b\\"}) {
      if (output.compare(i, std::strlen(own), own) == 0) {
        i += std::strlen(own);
        reset = true;
        break;
      }
    }
    if (reset) continue;
    if (byte == 0x1b) {
      if (i + 1 >= output.size() || output[i + 1] != '[') return "an ESC not starting a CSI " + at(i);
      std::size_t final = output.find_first_not_of("0123456789;?", i + 2);
      if (final == std::string::npos) return "an unfinished CSI " + at(i);
      unsigned char f = static_cast<unsigned char>(output[final]);
      if (f < 0x40 || f > 0x7e) return "a CSI with an odd final byte " + at(i);
      i = final + 1;
      continue;
    }
    if (byte == '\r' || byte == '\n' || (bellAllowed && byte == 7)) {
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7f) return "control byte " + std::to_string(byte) + " " + at(i);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    int extra = byte >= 0xF0 && byte <= 0xF4   ? 3
                : byte >= 0xE0 && byte <= 0xEF ? 2
                : byte >= 0xC2 && byte <= 0xDF ? 1
                                               : -1;
    if (extra < 0) return "invalid UTF-8 lead byte " + std::to_string(byte) + " " + at(i);
    char32_t ch = byte & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<std::size_t>(k) >= output.size()) return "a cut UTF-8 sequence " + at(i);
      unsigned char next = static_cast<unsigned char>(output[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return "invalid UTF-8 " + at(i);
      ch = (ch << 6) | (next & 0x3F);
    }
    if (ch >= 0x80 && ch <= 0x9f) return "a C1 control " + at(i);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return "";
}

// The cells of a screen area, for comparing before and after.
struct CellSnapshot {
  std::vector<CellInfo> cells;
  int columns = 0;
  int firstRow = 0;
  int lastRow = 0;
};

inline CellSnapshot Snapshot(const Session& session, int firstRow, int lastRow) {
  CellSnapshot snapshot;
  snapshot.columns = session.Columns();
  snapshot.firstRow = firstRow;
  snapshot.lastRow = lastRow;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= snapshot.columns; ++column) snapshot.cells.push_back(session.Cell(column, row));
  }
  return snapshot;
}

// "" when the session's cells in the snapshot's area still are as they were, else the first ones that
// changed.
inline std::string CompareSnapshot(const Session& session, const CellSnapshot& snapshot) {
  std::ostringstream out;
  int shown = 0;
  std::size_t i = 0;
  for (int row = snapshot.firstRow; row <= snapshot.lastRow; ++row) {
    for (int column = 1; column <= snapshot.columns; ++column, ++i) {
      const CellInfo& was = snapshot.cells[i];
      CellInfo now = session.Cell(column, row);
      if (CellChar(was) == CellChar(now) && was.fg == now.fg && was.bg == now.bg && was.blink == now.blink &&
          was.reverse == now.reverse && was.bold == now.bold) {
        continue;
      }
      if (shown++ < 8) {
        out << "(" << column << "," << row << ") was '" << Utf8(CellChar(was)) << "' " << DosColourName(was.fg)
            << " on " << DosColourName(was.bg) << ", now '" << Utf8(CellChar(now)) << "' "
            << DosColourName(now.fg) << " on " << DosColourName(now.bg) << "\n";
      }
    }
  }
  return out.str();
}

}  // namespace e2e
