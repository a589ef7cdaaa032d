// File names as cells in the user's encoding, the strict UTF-8 reading underneath, and what the
// renderer sends for wide characters, in each colour mode and without UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/name_cells.h"
#include "console/render.h"
#include "console/screen.h"
#include "fresh_console.h"
#include "host/cp437.h"
#include "host/locale.h"
#include "host/terminal.h"
#include "host/utf8.h"

namespace {

using console::CellAt;
using console::state;

std::string sent;

bool Capture(const char* bytes, std::size_t count) {
  sent.append(bytes, count);
  return true;
}

// What a locale's name promises of its code set, before the locale is read.
TEST(LocaleName, SaysUtf8ByItsCodeSetInAnySpelling) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", true},          {"en_US.UTF-8", true},        {"en_US.utf8", true},
      {"de_DE.UTF-8@euro", true}, {"sr_RS.utf-8@latin", true},  {"xx.Utf_8", true},
      {"C", false},               {"POSIX", false},             {"", false},
      {"en_US", false},           {"en_US.ISO-8859-1", false},  {"ja_JP.eucJP", false},
      {"en_US@utf8", false},      {"en_US.UTF-88", false},      {"en_US.UTF-8-MAC-LONGER", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::LocaleNameSaysUtf8(c.name), c.utf8) << c.name;
  EXPECT_FALSE(host::LocaleNameSaysUtf8(nullptr));
}

// Runs with the named locale, and puts the colour mode and the locale back afterwards.
class InLocale : public testing::Test {
 protected:
  void Use(const char* locale) {
    setenv("LC_ALL", locale, 1);
    host::ReadLocale();
  }
  void SetUp() override {
    const char* before = std::getenv("LC_ALL");
    hadLocale_ = before != nullptr;
    if (hadLocale_) savedLocale_ = before;
    Use("C.UTF-8");
    unit_console::ResetConsole(80, 25, false);
    sent.clear();
    host::SetOutputSink(Capture);
  }
  void TearDown() override {
    host::SetOutputSink(nullptr);
    console::SetColourMode(console::ColourMode::palette16);
    if (hadLocale_) {
      setenv("LC_ALL", savedLocale_.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
    host::ReadLocale();
  }

 private:
  bool hadLocale_ = false;
  std::string savedLocale_;
};

// ---------------------------------------------------------------------------------------------

TEST(Utf8, ReadsWellFormedCharactersOnly) {
  struct Case {
    const char* bytes;
    std::size_t length;
    char32_t character;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xc3\xa9", 2, U'é'},
      {"\xe6\x97\xa5", 3, U'日'},
      {"\xf0\x9f\x98\x80", 4, U'\U0001F600'},
      {"\xc0\xaf", 0, 0},          // overlong
      {"\xe0\x80\xaf", 0, 0},      // overlong
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\x80", 0, 0},              // a lone continuation byte
      {"\xc3", 0, 0},              // cut short by the end
      {"\xe6\x97", 0, 0},
      {"\xff", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    char32_t character = 0;
    EXPECT_EQ(host::DecodeUtf8(c.bytes, character), c.length);
    if (c.length != 0) {
      EXPECT_EQ(character, c.character);
      char back[4];
      EXPECT_EQ(std::string(back, host::EncodeUtf8(character, back)), c.bytes);
    }
  }
}

TEST(Cp437WithoutUtf8, EveryGlyphHasAPrintableLookAlike) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    char c = host::Cp437LookAlike(static_cast<unsigned char>(b));
    EXPECT_GE(c, 0x20);
    EXPECT_LT(c, 0x7F);
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, static_cast<char>(b));
    }
  }
  EXPECT_EQ(host::Cp437LineDrawingLetter(0xC9), 'l');  // ╔ as ┌
  EXPECT_EQ(host::Cp437LineDrawingLetter(0xCD), 'q');
  EXPECT_EQ(host::Cp437LineDrawingLetter(0xB3), 'x');
  EXPECT_EQ(host::Cp437LineDrawingLetter('A'), '\0');
}

TEST_F(InLocale, NamesTakeTheirCellsInUtf8) {
  struct Case {
    const char* name;
    int width;
  };
  const Case cases[] = {
      {"plain.txt", 9},
      {"caf\xc3\xa9.txt", 8},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", 8},  // two wide characters
      {"e\xcc\x81", 1},                    // a combining mark shares the cell before it
      {"e\xcc\x81" "cole", 5},                // "école" in decomposed form
      {"a\xcc\x81\xcc\x88\xcc\xa3\xcc\x83\xcc\x84\xcc\x85", 1},  // more marks than a cell keeps
      {"\xe6\x97\xa5\xcc\x81", 2},            // a mark on a wide character
      {"\xcc\x81" "e", 2},                    // a mark with nothing before it: a placeholder
      {"\x01\xcc\x81", 2},                // nor after a control's glyph
      {"e\xe2\x80\x8b", 2},               // a zero width space is no mark: a placeholder
      {"bad\xff", 4},                      // an invalid byte: its glyph
      {"c1\xc2\x9b", 4},                   // a C1 control: the glyphs of both bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(console::NameWidth(c.name), c.width);
  }
}

// The mark goes into the cell of the character before it, and out to the terminal right after
// that character, so that the terminal draws both in the one cell.
TEST_F(InLocale, ACombiningMarkIsDrawnInTheCellOfTheCharacterBeforeIt) {
  console::Flush();
  sent.clear();
  console::PutName(1, 1, "e\xcc\x81" "cole", 6, 0x07);
  EXPECT_EQ(CellAt(1, 1).character, 'e');
  EXPECT_EQ(CellAt(2, 1).character, 'c');
  EXPECT_EQ(CellAt(5, 1).character, 'e');
  EXPECT_EQ(CellAt(6, 1).character, ' ');
  char utf8[console::kMaxNameCharacterBytes];
  EXPECT_EQ(std::string(utf8, console::NameCharacterUtf8(CellAt(1, 1).unicode, utf8)), "e\xcc\x81");
  console::Flush();
  EXPECT_NE(sent.find("e\xcc\x81" "cole "), std::string::npos) << sent;
  // The same character with the same marks is the same cell wherever it shows, so that the
  // renderer sends it only where something changed.
  console::PutName(1, 2, "e\xcc\x81", 1, 0x07);
  EXPECT_EQ(CellAt(1, 2), CellAt(1, 1));
  console::PutName(1, 3, "e\xcc\x80", 1, 0x07);
  EXPECT_NE(CellAt(1, 3).unicode, CellAt(1, 1).unicode);
  EXPECT_EQ(std::string(utf8, console::NameCharacterUtf8(CellAt(1, 3).unicode, utf8)), "e\xcc\x80");
  // On a wide character the marks stay in its left cell.
  console::PutName(1, 4, "\xe6\x97\xa5\xcc\x81x", 3, 0x07);
  EXPECT_EQ(std::string(utf8, console::NameCharacterUtf8(CellAt(1, 4).unicode, utf8)), "\xe6\x97\xa5\xcc\x81");
  EXPECT_TRUE(CellAt(2, 4).wideRight);
  EXPECT_EQ(CellAt(3, 4).character, 'x');
}

TEST_F(InLocale, NamesAreQuestionMarksAboveAsciiWithoutUtf8) {
  Use("C");
  ASSERT_FALSE(host::LocaleIsUtf8());
  console::PutName(1, 1, "caf\xc3\xa9\x01", 8, 0x07);
  std::string shown;
  for (int column = 1; column <= 8; ++column) shown += static_cast<char>(CellAt(column, 1).character);
  EXPECT_EQ(shown, "caf???  ");
  EXPECT_EQ(CellAt(4, 1).unicode, 0u);
}

TEST_F(InLocale, AWideNameIsCutOnAWholeCharacter) {
  // "x日日" is five cells; four give "x日" and a blank, never half of the second.
  console::PutName(1, 1, "x\xe6\x97\xa5\xe6\x97\xa5", 4, 0x1E, true);
  EXPECT_EQ(CellAt(1, 1).character, 'x');
  EXPECT_EQ(CellAt(2, 1).unicode, U'日');
  EXPECT_TRUE(CellAt(3, 1).wideRight);
  EXPECT_EQ(CellAt(4, 1).character, ' ');
  EXPECT_EQ(CellAt(4, 1).unicode, 0u);
  EXPECT_FALSE(CellAt(4, 1).wideRight);
  for (int column = 1; column <= 4; ++column) {
    EXPECT_EQ(CellAt(column, 1).attribute, 0x1E);
    EXPECT_TRUE(CellAt(column, 1).highlight);
  }
}

TEST_F(InLocale, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
  console::PutName(1, 1, "\xe6\x97\xa5\xe6\x97\xa5", 4, 0x07);
  console::PutCell(2, 1, 'a', 0x07);  // the right half of the first
  EXPECT_EQ(CellAt(1, 1).character, ' ');
  EXPECT_EQ(CellAt(1, 1).unicode, 0u);
  console::PutCell(3, 1, 'b', 0x07);  // the left half of the second
  EXPECT_FALSE(CellAt(4, 1).wideRight);
  EXPECT_EQ(CellAt(4, 1).character, ' ');
}

TEST_F(InLocale, AWideCharacterNeverStartsInTheLastColumn) {
  console::MoveCursor(80, 1);
  console::WriteName("\xe6\x97\xa5");
  EXPECT_EQ(CellAt(80, 1).character, ' ');
  EXPECT_EQ(CellAt(1, 2).unicode, U'日');
  EXPECT_TRUE(CellAt(2, 2).wideRight);
  EXPECT_EQ(state.cursorColumn, 3);
  EXPECT_EQ(state.cursorRow, 2);
}

TEST_F(InLocale, AWideCharacterGoesOutOnceAndItsOverwriteIsRepaired) {
  console::Flush();
  sent.clear();
  console::PutName(1, 1, "\xe6\x97\xa5", 2, 0x07);
  console::Flush();
  EXPECT_NE(sent.find("\xe6\x97\xa5"), std::string::npos);
  EXPECT_EQ(sent.find(' '), std::string::npos) << "the right half went out as a blank";
  // A narrow character over the right half: the terminal loses the left half, which goes out
  // again as the blank the grid now holds there.
  sent.clear();
  console::PutCell(2, 1, 'a', 0x07);
  console::Flush();
  EXPECT_EQ(sent.find("\xe6\x97\xa5"), std::string::npos);
  EXPECT_NE(sent.find(" a"), std::string::npos) << sent;
}

TEST_F(InLocale, AWideCharacterAcrossTheTerminalsEdgeGoesOutAsABlank) {
  console::SetTerminalSize(60, 25);  // a narrower terminal shows the grid's first 60 columns
  console::PutName(60, 1, "\xe6\x97\xa5", 2, 0x07);
  console::PutName(57, 2, "\xe6\x97\xa5", 2, 0x07);
  console::Flush();
  // Only the second row's character fits; the first would wrap, so a blank stands in for it.
  EXPECT_EQ(sent.find("\xe6\x97\xa5"), sent.rfind("\xe6\x97\xa5")) << sent;
  EXPECT_NE(sent.find("\xe6\x97\xa5"), std::string::npos) << sent;
  EXPECT_NE(sent.find(' '), std::string::npos) << sent;
}

TEST_F(InLocale, ColoursInEachMode) {
  struct Case {
    console::ColourMode mode;
    const char* yellowOnBrown;  // the first SGR of a fresh terminal
  };
  const Case cases[] = {
      // Brown as red: ANSI 3 is a dark yellow outside the Linux console.
      {console::ColourMode::palette16, "\x1b[0;93;41m"},
      {console::ColourMode::indexed256, "\x1b[0;38;5;227;48;5;130m"},
      {console::ColourMode::direct, "\x1b[0;38;2;255;255;85;48;2;170;85;0m"},
  };
  for (const Case& c : cases) {
    unit_console::ResetConsole(80, 25, false);
    console::SetColourMode(c.mode);
    console::PutCell(1, 1, 'Y', console::MakeAttribute(console::kYellow, console::kBrown));
    for (int column = 2; column <= 80; ++column) {
      console::PutCell(column, 1, 'Y', console::MakeAttribute(console::kYellow, console::kBrown));
    }
    sent.clear();
    console::Flush();
    EXPECT_NE(sent.find(c.yellowOnBrown), std::string::npos) << sent;
    // Only the background changes: only its parameters go out.
    sent.clear();
    console::PutCell(1, 2, 'Y', console::MakeAttribute(console::kYellow, console::kBlue));
    console::Flush();
    EXPECT_EQ(sent.find("38;"), std::string::npos) << sent;
    EXPECT_EQ(sent.find(";93"), std::string::npos) << sent;
  }
}

TEST_F(InLocale, MonochromeHighlightIsReverseVideo) {
  unit_console::ResetConsole(80, 25, true);
  console::Flush();
  sent.clear();
  console::PutCell(1, 1, 'A', console::MakeAttribute(console::kYellow, console::kBrown), true);
  console::PutCell(2, 1, 'B', console::MakeAttribute(console::kYellow, console::kBrown), false);
  console::Flush();
  EXPECT_NE(sent.find("7mA"), std::string::npos) << sent;
  EXPECT_NE(sent.find("27mB"), std::string::npos) << sent;
  // A highlight that moves off a cell changes nothing else there but the reverse video.
  sent.clear();
  console::PutCell(1, 1, 'A', console::MakeAttribute(console::kYellow, console::kBrown), false);
  console::Flush();
  EXPECT_NE(sent.find("A"), std::string::npos) << sent;
}

}  // namespace
