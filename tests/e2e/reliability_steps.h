// Steps shared by the reliability and bad-input tests: a package directory with fake tools, the
// key scripts that bring Kestro to each of its waits, and the checks of the terminal it leaves.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro_session.h"

namespace reliability {

// Generous: these tests run beside many others.
inline constexpr int kLongWaitMs = 15000;

inline constexpr const char* kTitle = "Kestro helps EDIT";  // column 5, row 1
inline constexpr const char* kRow25Prompt = "-----Press any key (except ESC) to return to menu----";
inline constexpr const char* kEmptyPick = "--- (pressed ESC or no file exists) ---Press any key for Menu---";
inline constexpr const char* kCompileNote = "Note any error messages, Press any key (except ESC) for Menu";
inline constexpr const char* kSetupPrompt = "Press any key (except escape) to see menu or more info.";
inline constexpr const char* kSetupInformation = "-----press any key for setup information------";
inline constexpr const char* kWritten = "Configuration file VORLIX.CNF has been written.";
inline constexpr const char* kNotWritten = "Configuration file VORLIX.CNF could not be written.";
inline constexpr const char* kClosingNotice = "Kestro: Branovex files edited outside Telix. Goodbye!";

inline constexpr int kListColumn = 12;  // file-list names start here, from row 12
inline constexpr int kListFirstRow = 12;
inline constexpr int kHighlightBg = 6;

// The package is the test's directory; fake tools and their logs live in its bin/, which the file
// list never shows (it lists plain files only).
struct Package {
  e2e::TempDir dir;

  std::string Script(const std::string& name, const std::string& body, const std::string& where = "bin") {
    return dir.Write(where.empty() ? name : where + "/" + name, "#!/bin/sh\n" + body, 0755);
  }
  std::string LogPath(const std::string& name) const { return dir.PathOf("bin/" + name); }
  std::string Log(const std::string& name) const { return dir.Read("bin/" + name); }

  // Records its argument count and its first argument, byte for byte, and draws nothing.
  void ArgumentTool(const std::string& name = "argtool") {
    Script(name, "printf '%s' \"$#\" > '" + LogPath(name + ".argc") + "'\nprintf '%s' \"$1\" > '" +
                     LogPath(name + ".arg") + "'\n");
  }
  // vorlix.cnf naming the one tool for all three commands.
  void Configure(const std::string& tool = "argtool") {
    dir.Write("vorlix.cnf", tool + "\r\n" + tool + "\r\n" + tool + "\r\n");
  }

  e2e::RunOptions Options() const {
    e2e::RunOptions options;
    options.workdir = dir.Path();
    options.env = {{"PATH", dir.PathOf("bin") + ":/usr/bin:/bin"}};
    return options;
  }
};

inline bool RowBlank(const e2e::Session& session, int row) {
  return session.RowText(row).find_first_not_of(' ') == std::string::npos;
}

// The main screen as a pass draws it: its title, its menu bar with the first item highlighted,
// nothing below the frame, and mouse reporting on.
inline bool MainScreenWaiting(const e2e::Session& session) {
  if (session.TextAt(5, 1, 17) != kTitle || session.TextAt(70, 7, 6) != "X-eXit") return false;
  if (session.Cell(3, 7).bg != kHighlightBg || session.MouseMode() == 0) return false;
  for (int row = 10; row <= 25; ++row) {
    if (!RowBlank(session, row)) return false;
  }
  return true;
}

inline ::testing::AssertionResult WaitMainScreen(e2e::Session& session) {
  if (session.WaitFor([&] { return MainScreenWaiting(session); }, kLongWaitMs)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no main screen:\n" << session.ScreenText();
}

inline ::testing::AssertionResult WaitText(e2e::Session& session, int column, int row,
                                           const std::string& text) {
  if (session.WaitForText(column, row, text, kLongWaitMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << text << "\" at " << column << "," << row << ":\n"
                                       << session.ScreenText();
}

// Types the mask item's key and waits for the list's frame; gives the number of its lines.
inline ::testing::AssertionResult OpenList(e2e::Session& session, const std::string& maskKey,
                                           int* lines = nullptr, int timeoutMs = kLongWaitMs) {
  session.SendText(maskKey);
  int bottom = 0;
  bool open = session.WaitFor(
      [&] {
        if (e2e::CellChar(session.Cell(11, 11)) != U'┌') return false;
        for (int row = kListFirstRow + 1; row <= 25; ++row) {
          if (e2e::CellChar(session.Cell(11, row)) == U'└') {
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

// The number of characters of a UTF-8 text (cells it takes on the screen, none of them wide).
inline int CharacterCount(const std::string& utf8) {
  int count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

// With the list open: moves the highlight to the line that starts with the shown text and picks it.
inline ::testing::AssertionResult PickShown(e2e::Session& session, const std::string& shown, int lines) {
  const int characters = CharacterCount(shown);
  int row = 0;
  for (int r = kListFirstRow; r < kListFirstRow + lines && row == 0; ++r) {
    if (session.TextAt(kListColumn, r, characters) == shown) row = r;
  }
  if (row == 0)
    return ::testing::AssertionFailure() << "\"" << shown << "\" not listed:\n" << session.ScreenText();
  for (int r = kListFirstRow + 1; r <= row; ++r) {
    session.SendKey(e2e::Key::Down);
    if (!session.WaitFor([&] { return session.Cell(kListColumn, r).bg == kHighlightBg; }, kLongWaitMs)) {
      return ::testing::AssertionFailure() << "the highlight did not reach row " << r;
    }
  }
  session.SendKey(e2e::Key::Enter);
  return ::testing::AssertionSuccess();
}

// The program ends by itself within the long wait, with this exit code.
inline void ExpectExitCode(e2e::Session& session, int code) {
  e2e::ExitInfo end = session.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.exited) << "still running or signalled (" << end.signal << "):\n" << session.ScreenText();
  EXPECT_EQ(end.code, code);
}

inline bool RawModeOn(const e2e::Session& session) {
  termios now{};
  return session.TermiosNow(now) && (now.c_lflag & (ICANON | ECHO)) == 0;
}

using e2e::ExpectTerminalRestored;

// "" when the bytes are what Kestro itself sends a terminal: valid UTF-8 without C0 or C1
// controls except CR, LF, the ESC of a CSI sequence of digits, ';' and '?' and Kestro's own
// resets of the character sets and the saved cursor, and with bellAllowed
// the BEL that the teletype rings for a BEL written as text. Anything else means that a name or a
// configuration line reached the terminal as a command.
inline std::string OutputProblem(const std::string& output, bool bellAllowed = false) {
  auto at = [&](std::size_t i) {
    return "at byte " + std::to_string(i) + " of " + std::to_string(output.size());
  };
  for (std::size_t i = 0; i < output.size();) {
    unsigned char byte = static_cast<unsigned char>(output[i]);
    // Kestro's own resets of what a tool may leave: the character sets, and the cursor kept
    // across the scroll region's reset.
    bool reset = false;
    for (const char* own : {"\x1b(B\x1b)B\x0f", "\x1b" "7", "\x1b" "8"}) {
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
  std::vector<e2e::CellInfo> cells;
  int columns = 0;
  int firstRow = 0;
  int lastRow = 0;
};

inline CellSnapshot Snapshot(const e2e::Session& session, int firstRow, int lastRow) {
  CellSnapshot snapshot;
  snapshot.columns = session.Columns();
  snapshot.firstRow = firstRow;
  snapshot.lastRow = lastRow;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= snapshot.columns; ++column)
      snapshot.cells.push_back(session.Cell(column, row));
  }
  return snapshot;
}

// "" when the session's cells in the snapshot's area still are as they were, else the first ones that
// changed.
inline std::string CompareSnapshot(const e2e::Session& session, const CellSnapshot& snapshot) {
  std::ostringstream out;
  int shown = 0;
  std::size_t i = 0;
  for (int row = snapshot.firstRow; row <= snapshot.lastRow; ++row) {
    for (int column = 1; column <= snapshot.columns; ++column, ++i) {
      const e2e::CellInfo& was = snapshot.cells[i];
      e2e::CellInfo now = session.Cell(column, row);
      if (e2e::CellChar(was) == e2e::CellChar(now) && was.fg == now.fg && was.bg == now.bg &&
          was.blink == now.blink && was.reverse == now.reverse && was.bold == now.bold) {
        continue;
      }
      if (shown++ < 8) {
        out << "(" << column << "," << row << ") was '" << e2e::Utf8(e2e::CellChar(was)) << "' "
            << e2e::DosColourName(was.fg) << " on " << e2e::DosColourName(was.bg) << ", now '"
            << e2e::Utf8(e2e::CellChar(now)) << "' " << e2e::DosColourName(now.fg) << " on "
            << e2e::DosColourName(now.bg) << "\n";
      }
    }
  }
  return out.str();
}

}  // namespace reliability
