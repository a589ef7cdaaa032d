// What the console sends a real terminal: colours, glyphs, scrolling, key decoding and waits,
// through a small driver program built from the console library.

#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"
#include "host/cp437.h"

namespace {

// Each test runs its own console_driver process with a named scenario, waits for its mark on row 1
// and for quiet output, then reads the terminal's cells or sends bytes and reads back the key code
// the driver prints. The checks while starting are non-fatal, so after a failed start the test
// body still runs and adds its own failures.
struct Driver {
  e2e::Session session;
  explicit Driver(const char* scenario, std::vector<std::pair<std::string, std::string>> env = {},
                  int readyColumn = 60, const char* readyText = "ready") {
    e2e::RunOptions options;
    options.program = std::string(KESTRO_DRIVER_DIR) + "/console_driver";
    options.args = {scenario};
    options.env = std::move(env);
    EXPECT_TRUE(session.Start(options)) << session.LastError();
    EXPECT_TRUE(session.WaitForText(readyColumn, 1, readyText)) << session.ScreenText();
    // The mark stands on row 1, so it goes out before the rows below it in the same frame: the
    // rest of the frame may still be on its way when the mark shows.
    EXPECT_TRUE(session.WaitForQuiet()) << session.ScreenText();
  }
  // The result of the wait is dropped on purpose of the callers' comparison: on a timeout the text
  // standing at column 60 is returned and shows up in the failed check. Twelve columns take in the
  // padding, so expected values carry trailing spaces.
  std::string KeyResult() {
    session.WaitFor([&] { return session.TextAt(60, 1, 3) == "key"; });
    return session.TextAt(60, 1, 12);
  }
};

TEST(ConsoleColours, EveryDosPairAndBlinkReachTheTerminal) {
  Driver driver("colours");
  for (int blink = 0; blink < 2; ++blink) {
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < 16; ++foreground) {
        // Foreground picks the column, background the row, and blinking cells stand ten rows
        // lower: 14 on 1 blinking is column 15, row 12, letter O.
        e2e::CellInfo cell = driver.session.Cell(foreground + 1, background + 1 + blink * 10);
        EXPECT_EQ(e2e::CellChar(cell), static_cast<char32_t>('A' + foreground));
        EXPECT_EQ(cell.fg, foreground) << "bg " << background << " blink " << blink;
        EXPECT_EQ(cell.bg, background) << "fg " << foreground << " blink " << blink;
        EXPECT_EQ(cell.blink, blink == 1);
        // Foregrounds 8 to 15 must arrive as colour numbers of their own, not as bold.
        EXPECT_FALSE(cell.bold);
      }
    }
  }
}

TEST(ConsoleColours, MonochromeSendsAttributesButNoColours) {
  Driver driver("colours", {{"NO_COLOR", "1"}});
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      e2e::CellInfo cell = driver.session.Cell(foreground + 1, background + 1);
      EXPECT_EQ(cell.fg, e2e::kDefaultColour);
      EXPECT_EQ(cell.bg, e2e::kDefaultColour);
      // Foreground 8 stays plain; bold starts at 9.
      EXPECT_EQ(cell.bold, foreground >= 9) << foreground;
      EXPECT_EQ(cell.underline, foreground == 1) << foreground;
      EXPECT_EQ(cell.reverse, foreground == 0 && background == 7);
    }
  }
  EXPECT_TRUE(driver.session.Cell(1, 11).blink);
}

TEST(ConsoleGlyphs, EveryCodePage437ByteShowsAsItsGlyph) {
  Driver driver("glyphs");
  for (int byte = 0; byte < 256; ++byte) {
    // The table has 32 bytes to a row: byte 201 is at column 10, row 7.
    char32_t shown = e2e::CellChar(driver.session.Cell(byte % 32 + 1, byte / 32 + 1));
    char utf8[4];
    const std::size_t length = host::Cp437ToUtf8(static_cast<unsigned char>(byte), utf8);
    EXPECT_EQ(e2e::Utf8(shown), std::string(utf8, length)) << "byte " << byte;
    // The comparison above would also pass if both sides held a control character; this check
    // rules that out.
    EXPECT_GE(shown, U' ') << "byte " << byte;
  }
  // Control bytes in cells never move the cursor: the key prompt is still where it was drawn.
  EXPECT_EQ(driver.session.TextAt(60, 1, 5), "ready");
}

TEST(ConsoleScroll, CrLfOnTheLastRowScrollsTheTerminalItself) {
  Driver driver("scroll");
  EXPECT_EQ(driver.session.TextAt(1, 24, 5), "first");
  EXPECT_EQ(driver.session.TextAt(1, 25, 6), "second");
  EXPECT_EQ(driver.session.TextAt(1, 1, 8), "        ");
  // Repainting the rows would give the same text but push nothing into the scrollback.
  EXPECT_GE(driver.session.ScrollbackPushes(), 1);
  // The row scrolled in keeps the screen's colours.
  EXPECT_EQ(driver.session.Cell(40, 25).bg, 1);
}

// A key without a character gives its PC scan code times 256, so Up is 72 * 256 = 18432; other
// keys give their code page 437 byte, so é is 130.
struct KeyCase {
  const char* name;
  std::string bytes;
  const char* result;
};

class ConsoleKeys : public testing::TestWithParam<KeyCase> {};

// An unknown sequence must be swallowed whole, so that only the "a" after it is reported.
TEST_P(ConsoleKeys, DecodesToPcKeyCodes) {
  Driver driver("glyphs");
  driver.session.SendBytes(GetParam().bytes);
  EXPECT_EQ(driver.KeyResult(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ConsoleKeys,
    testing::Values(KeyCase{"LoneEsc", "\x1b", "key 27      "},
                    KeyCase{"Up", "\x1b[A", "key 18432   "},
                    KeyCase{"AppModeHome", "\x1bOH", "key 18176   "},
                    KeyCase{"TmuxEnd", "\x1b[4~", "key 20224   "},
                    KeyCase{"ShiftTab", "\x1b[Z", "key 3840    "},
                    KeyCase{"UnknownSequenceThenA", "\x1b[99~a", "key 97      "},
                    KeyCase{"Enter", "\r", "key 13      "},
                    KeyCase{"Utf8EAcute", "\xc3\xa9", "key 130     "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleDelay, AKeyEndsTheWaitAndStaysForTheNextRead) {
  Driver driver("delay", {}, 1, "waiting");
  driver.session.SendText("k");
  EXPECT_EQ(driver.KeyResult(), "key 107     ");
  // Row 2 shows that the wait noticed the key without consuming it; the read then still got 107,
  // the "k".
  EXPECT_EQ(driver.session.TextAt(1, 2, 11), "key waiting");
}

}  // namespace
