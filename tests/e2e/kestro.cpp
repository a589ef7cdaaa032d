// Kestro driven end to end: the package, the waits and the checks kestro.h declares.
#include "kestro.h"

#include <dirent.h>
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
#include <utility>
#include <vector>

namespace e2e {

// Builds package directories with fake shell-script tools, drives a terminal session through a
// menu, a file list and prompts, and checks the bytes sent and the terminal left behind. Package
// writes the scripts and turns its directory into the options a session starts with; the scripts
// answer through files whose appearance tells a test that they are complete. Steps return an
// AssertionResult that carries the screen text on failure, while the Expect functions assert
// directly and the Problem functions return "" when nothing differs. A session must be started and
// at its main screen before OpenList or PickFile types a key.
bool HighlightBackground(const CellInfo& cell) { return cell.bg == kHighlightBg || cell.bgIndex == 1; }

std::string Package::Script(const std::string& name, const std::string& body, const std::string& where,
                            mode_t mode) {
  return dir.Write(where.empty() ? name : where + "/" + name, "#!/bin/sh\n" + body, mode);
}

std::string Package::LogPath(const std::string& name) const { return dir.PathOf("bin/" + name); }

std::string Package::Log(const std::string& name) const { return dir.Read("bin/" + name); }

namespace {

// A shell line that writes the output of `command` to `path` through a hidden temporary beside
// it, renamed into place once complete (by the system's mv, which a PATH of bin/ alone misses).
std::string WrittenThenRenamed(const std::string& command, const std::string& path) {
  // The temporary stays in the target's own directory, so mv is a plain rename and readers never
  // meet a half-written file: /t/bin/a.log goes through /t/bin/.a.log.partial. Without a slash,
  // npos + 1 wraps to 0 and the whole path is taken as the name. Both paths end up in single
  // quotes, so neither may contain one.
  const std::size_t slash = path.rfind('/');
  const std::string partial = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".partial";
  // The && keeps a failed command from producing the final file.
  return command + " > '" + partial + "' && /bin/mv -f '" + partial + "' '" + path + "'\n";
}

}  // namespace

std::string Package::AddTool(const std::string& name, const std::string& where, mode_t mode) {
  // printf reuses its format for each operand, which gives $0 and every argument a line of its
  // own. The mark is printed after the rename, so a test that sees TOOLMARK on the screen can
  // already read the log.
  const std::string body =
      WrittenThenRenamed("printf '%s\\n' \"$0\" \"$@\"", dir.PathOf(name + ".log")) +
      "printf '\\033[24;1HTOOLMARK " + name + "'\n";
  return Script(name, body, where, mode);
}

void Package::AddStandardTools() {
  for (const char* tool : {"tedtool", "ansitool", "viewtool"}) AddTool(tool);
  dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nviewtool\r\n");
}

bool Package::Ran(const std::string& tool) const { return dir.Exists(tool + ".log"); }

std::vector<std::string> Package::ArgumentsOf(const std::string& tool) const {
  std::vector<std::string> lines;
  std::istringstream log(dir.Read(tool + ".log"));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // The first line is the tool's $0. Erasing from an empty vector is undefined, hence the check. A
  // tool run without arguments gives an empty result, as an empty log does; Ran tells whether
  // there is a log at all.
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

void Package::ArgumentTool(const std::string& name) {
  // The count is renamed into place before the argument, so a test that waits for the .arg file
  // finds .argc complete too. Neither printf adds a newline, which lets tests compare the exact
  // bytes. Called without arguments, the tool leaves "0" and an empty .arg.
  Script(name, WrittenThenRenamed("printf '%s' \"$#\"", LogPath(name + ".argc")) +
                   WrittenThenRenamed("printf '%s' \"$1\"", LogPath(name + ".arg")));
}

void Package::Configure(const std::string& tool) {
  dir.Write("vorlix.cnf", tool + "\r\n" + tool + "\r\n" + tool + "\r\n");
}

RunOptions Package::Options() const {
  RunOptions options;
  options.workdir = dir.Path();
  // bin/ comes first so that a fake tool wins over a system command of the same name, while the
  // system directories still supply what the scripts call, such as cat or dd.
  options.env = {{"PATH", dir.PathOf("bin") + ":/usr/bin:/bin"}};
  options.unsetEnv = {"VISUAL", "EDITOR", "PAGER"};
  return options;
}

RunOptions Package::OptionsWithoutUserTools() const {
  RunOptions options = Options();
  // This replaces the whole list, not just PATH: a variable added to the environment in Options
  // has to be repeated here. The unset variables carry over.
  options.env = {{"PATH", dir.PathOf("bin")}};
  return options;
}

bool RowBlank(const Session& session, int row) {
  // Only characters count: a row of spaces painted in a colour is blank here, whereas ParkProblem
  // would report it.
  return session.RowText(row).find_first_not_of(' ') == std::string::npos;
}

bool AtMenu(const Session& session) {
  return session.TextAt(kExitColumn, kBarRow, 6) == "X-eXit" &&
         HighlightBackground(session.Cell(kFirstItemColumn, kBarRow)) && session.MouseMode() != 0;
}

bool MainScreenShown(const Session& session) {
  if (!AtMenu(session) || session.TextAt(5, 1, 17) != kTitle) return false;
  for (int row = 10; row <= 25; ++row) {
    if (!RowBlank(session, row)) return false;
  }
  return true;
}

::testing::AssertionResult WaitMainScreen(Session& session, int timeoutMs) {
  if (session.WaitFor([&] { return MainScreenShown(session); }, timeoutMs)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no main screen:\n" << session.ScreenText();
}

::testing::AssertionResult StartUnderJobShell(Session& session, RunOptions options) {
  // Taken out before bash replaces it in this copy of the options. The arguments are replaced as
  // well, so the program is started without any.
  const std::string kestro = options.program;
  options.program = "/bin/bash";
  options.args = {"--norc", "--noprofile", "-i"};
  options.env.push_back({"PS1", kJobShellPrompt});
  // Keeps the commands typed into this shell out of the user's own history file.
  options.env.push_back({"HISTFILE", "/dev/null"});
  if (!session.Start(options)) return ::testing::AssertionFailure() << session.LastError();
  if (!session.WaitFor([&] { return session.ScreenContains(kJobShellPrompt); }, kLongWaitMs)) {
    return ::testing::AssertionFailure() << "no shell prompt:\n" << session.ScreenText();
  }
  session.SendText("clear; '" + kestro + "'\r");
  return WaitMainScreen(session);
}

::testing::AssertionResult WaitText(Session& session, int column, int row, const std::string& text,
                                    int timeoutMs) {
  if (session.WaitForText(column, row, text, timeoutMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << text << "\" at " << column << "," << row << ":\n"
                                       << session.ScreenText();
}

::testing::AssertionResult WaitRow25Prompt(Session& session) { return WaitText(session, 1, 25, kRow25Prompt); }

KestroSession::KestroSession(const std::string& configuration, const std::vector<std::string>& files) {
  dir.Write("vorlix.cnf", configuration);
  for (const std::string& file : files) dir.Write(file, "data\r\n");
}

bool KestroSession::MenuWaiting() const { return AtMenu(session); }

void KestroSession::Start() {
  // A failed ASSERT returns from Start only, so the calling test goes on unless it checks for a
  // fatal failure itself.
  ASSERT_TRUE(session.Start(Options())) << session.LastError();
  ASSERT_TRUE(WaitMainScreen(session));
}

std::string LeftoverConfigurationTemporaries(const std::string& directory) {
  std::string found;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      // rfind limited to position 0 is a prefix test. A directory that can't be opened gives the
      // same "" as one without leftovers.
      if (std::string(entry->d_name).rfind(".vorlix.cnf.", 0) == 0) {
        found += entry->d_name;
        found += ' ';
      }
    }
    closedir(dir);
  }
  return found;
}

std::vector<std::string> ThreeHundredTextNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    names.push_back(name);
  }
  return names;
}

std::string RightTrimmed(std::string text) {
  // For text of blanks only, or empty text, find_last_not_of gives npos, and npos + 1 is 0, so
  // everything is erased. For "ab  " it gives 1, and the erase starts at 2.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::array<std::string, 3> ShownCommands(const Session& session) {
  // The three fields adjoin: columns 2 to 26, 27 to 51 and 52 to 80.
  return {RightTrimmed(session.TextAt(2, 2, 25)), RightTrimmed(session.TextAt(27, 2, 25)),
          RightTrimmed(session.TextAt(52, 2, 29))};
}

::testing::AssertionResult OpenList(Session& session, const std::string& maskKey, int* lines,
                                    int timeoutMs) {
  session.SendText(maskKey);
  int bottom = 0;
  bool open = session.WaitFor(
      [&] {
        if (CellChar(session.Cell(11, 11)) != U'┌') return false;
        // The search for the bottom corner starts one row below the first name, so an open list
        // has at least one line. A corner on row 15 means names on rows 12 to 14, that is 3 lines.
        // The list may still be growing, so the count holds for the moment the frame was seen.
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

bool ListFrameShown(const Session& session, int lines) {
  return CellChar(session.Cell(11, 11)) == U'┌' && CellChar(session.Cell(11, kListFirstRow + lines)) == U'└';
}

int ListBorderColumn(const Session& session) {
  // Without a corner the loop ends at the last column, so the result stays within the screen.
  int column = kListColumn;
  while (column < session.Columns() && CellChar(session.Cell(column, 11)) != U'┐') ++column;
  return column;
}

std::vector<std::string> ListLines(const Session& session, int lines) {
  const int border = ListBorderColumn(session);
  std::vector<std::string> shown;
  for (int row = kListFirstRow; row < kListFirstRow + lines; ++row) {
    shown.push_back(RightTrimmed(session.TextAt(kListColumn, row, border - kListColumn)));
  }
  return shown;
}

int CharacterCount(const std::string& utf8) {
  int count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped; C3 A9 counts once, for its
  // lead byte.
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

::testing::AssertionResult PickRow(Session& session, int row) {
  // Relies on the highlight being on the list's first row, as no key is sent for that one: row 14
  // takes two Downs, row 12 only the Enter. Waiting after each Down keeps keys from running ahead
  // of the screen and lets the failure name the row where it stuck.
  for (int r = kListFirstRow + 1; r <= row; ++r) {
    session.SendKey(Key::Down);
    if (!session.WaitFor([&] { return HighlightBackground(session.Cell(kListColumn, r)); }, kLongWaitMs)) {
      return ::testing::AssertionFailure() << "the highlight did not reach row " << r;
    }
  }
  session.SendKey(Key::Enter);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PickShown(Session& session, const std::string& shown, int lines) {
  const int characters = CharacterCount(shown);
  int row = 0;
  // The topmost match wins, and 0 can stand for "not found" because screen rows start at 1. Only
  // the start of the line is compared; PickFile also checks where the name ends.
  for (int r = kListFirstRow; r < kListFirstRow + lines && row == 0; ++r) {
    if (session.TextAt(kListColumn, r, characters) == shown) row = r;
  }
  if (row == 0)
    return ::testing::AssertionFailure() << "\"" << shown << "\" not listed:\n" << session.ScreenText();
  return PickRow(session, row);
}

::testing::AssertionResult PickFile(Session& session, const std::string& maskKey, const std::string& name) {
  ::testing::AssertionResult open = OpenList(session, maskKey);
  if (!open) return open;
  // From column 12 an 80-column screen has room for 68 characters, so a 70-character name is
  // compared by its first 68.
  const int shown = static_cast<int>(std::min<std::size_t>(name.size(), 80 - kListColumn));
  const std::string visible = name.substr(0, static_cast<std::size_t>(shown));
  // A listed name is padded with blanks up to the list's width and followed by the border's
  // arrow or shade cell; a name too long for the screen is cut at its right edge.
  auto endsThere = [&](int r) {
    // Without a look at the next cell, A.TXT would also match a line showing A.TXT2. A cut name
    // has no next cell to look at.
    if (shown < static_cast<int>(name.size())) return true;
    const std::string next = session.TextAt(kListColumn + shown, r, 1);
    return next == " " || next == "\u2191" || next == "\u2193" || next == "\u2592";
  };
  // The list grows as names are found: the name may still be on its way.
  int row = 0;
  session.WaitFor(
      [&] {
        // The left border in column 11 bounds the scan: it stops at the bottom corner, so text
        // below the list can't match.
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

bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The process name stands in parentheses and may itself hold spaces or ")", so the last ")" is
  // the one that closes it; the state letter follows after one space. A process that is gone
  // leaves the line empty, which gives false.
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

bool RawModeOn(const Session& session) {
  termios now{};
  return session.TermiosNow(now) && (now.c_lflag & (ICANON | ECHO)) == 0;
}

void ExpectExitCode(Session& session, int code) {
  ExitInfo end = session.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.exited) << "still running or signalled (" << end.signal << "):\n" << session.ScreenText();
  EXPECT_EQ(end.code, code);
}

void ExpectEndBySignal(Session& session, int signal) {
  ExitInfo end = session.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.signaled) << "exited " << end.exited << " code " << end.code << "\n" << session.ScreenText();
  EXPECT_EQ(end.signal, signal);
}

void ExpectCleanExit(Session& session) {
  // ExpectExitCode's ASSERT leaves only that function. The wrapper stops here too, before the
  // settings of a program that may still be running are compared. A wrong exit code alone isn't
  // fatal, so the comparison still follows.
  ASSERT_NO_FATAL_FAILURE(ExpectExitCode(session, 0));
  termios before{}, after{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(after));
  EXPECT_EQ(TermiosDifference(before, after), "");
}

void ExitFromMainScreen(Session& session) {
  ASSERT_TRUE(WaitMainScreen(session));
  session.SendText("x");
  ExpectCleanExit(session);
  EXPECT_TRUE(session.ScreenContains(kClosingNotice)) << session.ScreenText();
}

void ExpectTerminalRestored(const Session& session) {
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
  // Starts past the four bytes of the reset and finds each later sequence's final byte by skipping
  // its parameters. ESC[?25h ends in 'h' and passes; ESC[31m ends in 'm' and fails. Only the exact
  // form ESC[0m counts as the reset, so a later ESC[m fails as well.
  for (std::size_t at = output.find("\x1b[", lastReset + 4); at != std::string::npos;
       at = output.find("\x1b[", at + 2)) {
    std::size_t final = output.find_first_not_of("0123456789;?", at + 2);
    ASSERT_NE(final, std::string::npos);
    EXPECT_NE(output[final], 'm') << "colours set after the final reset";
  }
}

std::string ParkProblem(const Session& session, int row) {
  std::ostringstream out;
  if (session.Cursor() != std::make_pair(1, row)) {
    out << "cursor at " << session.Cursor().first << "," << session.Cursor().second << ", expected 1," << row
        << "\n";
  }
  int shown = 0;
  for (int r = row; r <= session.Rows(); ++r) {
    for (int column = 1; column <= session.Columns(); ++column) {
      const CellInfo cell = session.Cell(column, r);
      // A blank in another colour, or in reverse video, still shows as a coloured block, so a
      // space alone isn't enough.
      if (CellChar(cell) == U' ' && cell.fgDefault && cell.bgDefault && !cell.reverse) continue;
      // Four cells are enough to recognise the trouble; the whole screen follows below.
      if (shown++ < 4) {
        out << "cell " << column << "," << r << " '" << Utf8(CellChar(cell)) << "' " << DosColourName(cell.fg)
            << " on " << DosColourName(cell.bg) << "\n";
      }
    }
  }
  if (!out.str().empty()) out << session.ScreenText();
  return out.str();
}

std::string Printable(const std::string& bytes) {
  std::string out;
  // The unsigned type matters: a negative char would be widened and print as \xffffff.. instead of
  // two digits. A BEL becomes \x07, while the four typed characters \x07 become \x5cx07.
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

std::string OutputProblem(const std::string& output, bool bellAllowed) {
  auto at = [&](std::size_t i) {
    return "at byte " + std::to_string(i) + " of " + std::to_string(output.size());
  };
  for (std::size_t i = 0; i < output.size();) {
    unsigned char byte = static_cast<unsigned char>(output[i]);
    // Kestro's own resets of what a tool may leave: the character sets, the cursor kept
    // across the scroll region's reset, 7-bit controls, the numeric keypad, modifyOtherKeys, the
    // default colours and the pops of the kitty keyboard flags.
    bool reset = false;
    // Tried before the general rules, which would reject all of these: most aren't a CSI, and '<'
    // and '>' aren't among the parameters accepted below. None is the start of another, so their
    // order is free. "\x1b" "7" is split because a hex escape would otherwise swallow the digit.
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
      // A '<' or '>' also stops the parameter scan and lies below 0x40, so a private sequence not
      // listed above ends here.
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
    // The number of continuation bytes the lead byte calls for. C0, C1 and F5 upwards never occur
    // in valid UTF-8, and 80 to BF can't start a character, so they all give -1.
    int extra = byte >= 0xF0 && byte <= 0xF4   ? 3
                : byte >= 0xE0 && byte <= 0xEF ? 2
                : byte >= 0xC2 && byte <= 0xDF ? 1
                                               : -1;
    if (extra < 0) return "invalid UTF-8 lead byte " + std::to_string(byte) + " " + at(i);
    // The shift leaves just the lead byte's payload: masks 1F, 0F and 07 for one, two and three
    // further bytes. C2 9B gives 2, then 2 * 64 + 1B hex = 9B hex, which the C1 check below
    // rejects although its encoding is valid.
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

CellSnapshot Snapshot(const Session& session, int firstRow, int lastRow) {
  CellSnapshot snapshot;
  snapshot.columns = session.Columns();
  snapshot.firstRow = firstRow;
  snapshot.lastRow = lastRow;
  // Row by row, left to right; CompareSnapshot walks its index in the same order, so the two loops
  // must change together.
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= snapshot.columns; ++column) snapshot.cells.push_back(session.Cell(column, row));
  }
  return snapshot;
}

std::string CompareSnapshot(const Session& session, const CellSnapshot& snapshot) {
  std::ostringstream out;
  int shown = 0;
  std::size_t i = 0;
  for (int row = snapshot.firstRow; row <= snapshot.lastRow; ++row) {
    for (int column = 1; column <= snapshot.columns; ++column, ++i) {
      const CellInfo& was = snapshot.cells[i];
      CellInfo now = session.Cell(column, row);
      // The default-colour flags aren't compared. The report names characters and colours only, so
      // a change in blink, reverse or bold alone prints the same text for before and now.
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
