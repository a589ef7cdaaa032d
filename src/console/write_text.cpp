// Writing texts: WriteText with its colour tags and tilde rule, and WritePlain, the teletype.

#include <cstring>

#include "console/console_state.h"
#include "console/name_cells.h"
#include "console/render.h"
#include "text/ascii_case.h"

namespace console {
namespace {

// Turns strings into cells at the cursor, in three ways that share the pen and cursor in `state`.
// WriteText expands its text and scans it once; a recognised tag changes the pen for the
// characters after it, in later calls too. WritePlain reads no tags and keeps each cell's colours,
// while WriteName places whole glyphs from NextNameGlyph. In the first two, control characters go
// to TeletypeControl and fill no cell.
enum class TagEffect { foreground, bold, blink, highlight, normal, underline, reverse };

struct Tag {
  const char* name;
  TagEffect effect;
  int colour;
};

constexpr Tag kTags[] = {
    {"black", TagEffect::foreground, kBlack},
    {"blink", TagEffect::blink, 0},
    {"blue", TagEffect::foreground, kBlue},
    {"bold", TagEffect::bold, 0},
    {"bright blue", TagEffect::foreground, kBrightBlue},
    {"bright cyan", TagEffect::foreground, kBrightCyan},
    {"bright green", TagEffect::foreground, kBrightGreen},
    {"bright magenta", TagEffect::foreground, kBrightMagenta},
    {"bright red", TagEffect::foreground, kBrightRed},
    {"bright white", TagEffect::foreground, kBrightWhite},
    {"brown", TagEffect::foreground, kBrown},
    {"cyan", TagEffect::foreground, kCyan},
    {"gray", TagEffect::foreground, kDarkGrey},
    {"green", TagEffect::foreground, kGreen},
    {"highlight", TagEffect::highlight, 0},
    {"magenta", TagEffect::foreground, kMagenta},
    {"normal", TagEffect::normal, 0},
    {"red", TagEffect::foreground, kRed},
    {"reverse", TagEffect::reverse, 0},
    {"underline", TagEffect::underline, 0},
    {"white", TagEffect::foreground, kLightGrey},  // "white" is the PC's light grey
    {"yellow", TagEffect::foreground, kYellow},
};

// The length of "bright magenta"; a longer name added to kTags needs this raised, or FindTag
// rejects it unread.
constexpr std::size_t kLongestTagName = 14;

// A monochrome display knows only normal and bright.
int MonochromeColour(int colour) {
  // Yellow (14) becomes 15, brown (6) and dark grey (8) become 7; black and light grey pass
  // unchanged.
  if (colour >= 9) return kBrightWhite;
  if ((colour >= 1 && colour <= 6) || colour == 8) return kLightGrey;
  return colour;
}

void ApplyTag(const Tag& tag) {
  switch (tag.effect) {
    case TagEffect::foreground:
      state.foreground = state.monochrome ? MonochromeColour(tag.colour) : tag.colour;
      break;
    case TagEffect::bold:
      // Sets the intensity bit: light grey 7 becomes 15, brown 6 becomes yellow 14.
      state.foreground |= 8;
      break;
    case TagEffect::blink:
      state.blink = true;
      break;
    case TagEffect::highlight:
      state.foreground = kBrightWhite;
      state.background = kBlack;
      break;
    case TagEffect::normal:
      state.foreground = state.baseForeground;
      state.background = state.baseBackground;
      state.blink = false;
      break;
    case TagEffect::underline:
      if (state.monochrome) {
        state.foreground = kBlue;
        state.background = kBlue;
      }
      break;
    case TagEffect::reverse:
      // Light grey on black ends as 0x70; another foreground is kept, so yellow on black ends as
      // 0x7E.
      if (state.foreground == kLightGrey && state.background == kBlack) {
        state.foreground = kBlack;
        state.reverse = true;
      }
      // Saved before the background is overwritten, so that a later "normal" tag brings back the
      // one from before the reversal.
      state.baseBackground = state.background;
      state.background = kLightGrey;
      break;
  }
}

// The tag named by the characters between "<" and ">", without regard to case; null when none.
const Tag* FindTag(const char* name, std::size_t length) {
  if (length > kLongestTagName) return nullptr;
  char named[kLongestTagName + 1];
  // The name in the text ends at ">" and not at a null, so the comparison needs a terminated copy.
  std::memcpy(named, name, length);
  named[length] = '\0';
  for (const Tag& tag : kTags) {
    if (text::EqualIgnoringCase(tag.name, named)) return &tag;
  }
  return nullptr;
}

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kBell = 7;

// The teletype's control characters; false for a character to be shown.
bool TeletypeControl(std::uint8_t character) {
  switch (character) {
    case kCarriageReturn:
      state.cursorColumn = 1;
      return true;
    case kLineFeed:
      if (state.cursorRow < state.rows) {
        ++state.cursorRow;
      } else {
        // On the last row the grid moves instead of the cursor, and the new row takes the
        // attribute under the cursor.
        ScrollUp(CellAt(state.cursorColumn, state.cursorRow).attribute);
      }
      return true;
    case kBackspace:
      if (state.cursorColumn > 1) --state.cursorColumn;
      return true;
    case kBell:
      RenderBell();
      return true;
    default:
      return false;
  }
}

void WriteCharacter(std::uint8_t character) {
  if (TeletypeControl(character)) return;
  PutCharacter(character, MakeAttribute(state.foreground, state.background, state.blink));
}

void WritePlainBytes(const char* bytes) {
  for (; *bytes != '\0'; ++bytes) {
    auto character = static_cast<std::uint8_t>(*bytes);
    if (!TeletypeControl(character)) PutCharacterKeepColours(character);
  }
}

}  // namespace

void WriteText(const text::FixedText& source) {
  text::FixedText expanded = text::ExpandText(source, text::TildeRule::resolved);
  if (!state.baseForegroundTaken) {
    // The first call after SetColors or ResetTextColors fixes the foreground "normal" returns to,
    // before a tag here can change it.
    state.baseForeground = state.foreground;
    state.baseForegroundTaken = true;
  }
  if (state.reverse && state.foreground == kLightGrey) state.foreground = kBlack;
  const char* chars = expanded.chars;
  std::size_t i = 0;
  while (chars[i] != '\0') {
    char c = chars[i];
    if (c == '~') {
      if (chars[i + 1] == '<') {
        WriteCharacter('<');
        i += 2;
        continue;
      }
      // The character after the tilde is written with it, so in "~~<red>" the second tilde escapes
      // nothing and the tag applies. A final tilde is written alone.
      WriteCharacter('~');
      ++i;
      if (chars[i] != '\0') WriteCharacter(static_cast<std::uint8_t>(chars[i++]));
      continue;
    }
    if (c == '<') {
      const char* close = std::strchr(chars + i + 1, '>');
      if (close != nullptr) {
        const Tag* tag = FindTag(chars + i + 1, static_cast<std::size_t>(close - (chars + i + 1)));
        if (tag != nullptr) {
          ApplyTag(*tag);
          i = static_cast<std::size_t>(close - chars) + 1;
          continue;
        }
      }
    }
    // Without a matching tag only the "<" is used up: in "a<b <red>" the name "b <red" fails, yet
    // the scan still reaches <red>.
    WriteCharacter(static_cast<std::uint8_t>(c));
    ++i;
  }
}

void WriteText(const char* literal) { WriteText(text::LiteralText(literal)); }

void WriteName(const char* bytes) {
  std::uint8_t attribute = MakeAttribute(state.foreground, state.background, state.blink);
  while (*bytes != '\0') {
    NameGlyph glyph = NextNameGlyph(bytes, attribute);
    bytes += glyph.bytes;
    if (glyph.cells == 1) {
      PutWholeCellAtCursor(glyph.cell);
      continue;
    }
    // A wide character never starts in the last column: it goes on the next row, as the name
    // would wrap.
    if (state.cursorColumn == state.columns) PutCharacter(' ', attribute);
    // The left half must go first: its write blanks any old right half in the next cell. Put the
    // other way round, BreakWideCharacter would blank the new right half when the left one is
    // written.
    PutWholeCellAtCursor(glyph.cell);
    Cell right{' ', attribute};
    right.wideRight = true;
    PutWholeCellAtCursor(right);
  }
}

void WritePlain(const text::FixedText& source) { WritePlainBytes(source.chars); }

void WritePlain(const char* literal) { WritePlainBytes(literal); }

}  // namespace console
