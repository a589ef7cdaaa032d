// Golden-screen comparisons with readable differences, and the small text helpers they use.
#include "harness/harness.h"

namespace e2e {

namespace {

// Gives one element per character, so that an index in the result is a character position and not
// a byte offset. The bytes C3 A9 take the two-byte case: 0xC3 & 0x1F is 3, then 3 << 6 | 0x29
// gives U+00E9.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    std::size_t j = i + 1;
    // A sequence cut short by the end of the text yields what was gathered so far, and the index
    // never passes the end.
    for (int k = 0; k < extra && j < text.size(); ++k, ++j) {
      ch = (ch << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    out.push_back(ch);
    i = j;
  }
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// The inverse of DecodeUtf8 for one character, with the length chosen by its value: U+250C lies
// below 0x10000 and becomes the three bytes E2 94 8C.
std::string Utf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t ch : text) out += Utf8(ch);
  return out;
}

const char* DosColourName(int colour) {
  static const char* const kNames[16] = {
      "black",      "blue",        "green",       "cyan",      "red",           "magenta", "brown",  "light grey",
      "dark grey",  "light blue",  "light green", "light cyan", "light red",    "light magenta", "yellow", "white",
  };
  // Tested before the range, so the default colour gets its own name whatever its number is.
  if (colour == kDefaultColour) return "default";
  if (colour >= 0 && colour < 16) return kNames[colour];
  return "other";
}

// An empty result means that each row matches. Only as many characters as the expected text has
// are fetched, so what stands to the right of them does not count.
std::string CompareRows(const Session& session, const std::vector<std::pair<int, std::string>>& rows) {
  std::string out;
  for (const auto& [row, expected] : rows) {
    if (row < 1 || row > session.Rows()) {
      out += "row " + std::to_string(row) + " is outside the screen\n";
      continue;
    }
    std::u32string want = DecodeUtf8(expected);
    std::string actual = session.TextAt(1, row, static_cast<int>(want.size()));
    if (actual == expected) continue;
    std::u32string got = DecodeUtf8(actual);
    // Where one text is the start of the other, the loop stops at the shorter one's end: "ab"
    // against "abc" reports column 3.
    std::size_t column = 0;
    while (column < want.size() && column < got.size() && want[column] == got[column]) ++column;
    out += "row " + std::to_string(row) + " (first difference at column " + std::to_string(column + 1) + ")\n";
    out += "  expected " + Quoted(expected) + "\n";
    out += "  actual   " + Quoted(actual) + "\n";
  }
  return out;
}

// Checks a run of cells in one row, going right from a 1-based column. An empty result means that
// they all have both colours.
std::string CompareColours(const Session& session, int column, int row, int count, int fg, int bg) {
  std::string out;
  for (int c = column; c < column + count; ++c) {
    // Tested here because Session::Cell itself fails the test for a position outside the screen;
    // this way the caller gets a line of text instead.
    if (c < 1 || c > session.Columns() || row < 1 || row > session.Rows()) {
      out += "cell " + std::to_string(c) + "," + std::to_string(row) + " is outside the screen\n";
      continue;
    }
    CellInfo cell = session.Cell(c, row);
    if (cell.fg == fg && cell.bg == bg) continue;
    out += "cell " + std::to_string(c) + "," + std::to_string(row) + " " + Quoted(Utf8(CellChar(cell))) +
           ": expected " + DosColourName(fg) + " on " + DosColourName(bg) + ", actual " +
           DosColourName(cell.fg) + " on " + DosColourName(cell.bg) + "\n";
  }
  return out;
}

}  // namespace e2e
