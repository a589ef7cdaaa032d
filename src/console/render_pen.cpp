// The pen and SGR: a cell's attribute as colours in the terminal's colour mode, or as bold,
// underline, reverse video and blink on a monochrome terminal, sent only where it changes.

#include "console/render_pen.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/render_state.h"

namespace console {
namespace {

// DOS colour order to ANSI order (blue and red, cyan and brown change places), 8-15 bright.
// On the Linux console, whose palette is the PC's, ANSI 3 is brown.
constexpr int kAnsiColourPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// Every other terminal's ANSI 3 is a dark yellow (xterm, PuTTY, VTE's Tango, Windows Terminal),
// on which the bright yellow of a highlight reads at 2:1 at best. Brown goes out as red there
// (so the two look alike): the nearest of the sixteen to the PC's brown in xterm's and PuTTY's
// palettes, under which bright yellow reads at 4.7:1 or better in all four.
constexpr int kAnsiColour[16] = {0, 4, 2, 6, 1, 5, 1, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct Rgb {
  int red, green, blue;
};

// The VGA text-mode palette, by DOS colour: 0 and 170 for the dark colours (brown's green is
// 85), 85 and 255 for the bright ones.
constexpr Rgb kVgaColour[16] = {
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// The nearest colour of the 256-colour cube (16 + 36r + 6g + b at levels 0, 95, 135, 175, 215,
// 255) or grey ramp (232-255 at 8 + 10k) to each VGA colour, by squared distance.
constexpr int kNearest256[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};

// One colour's SGR parameters in the terminal's colour mode.
void AppendColour(bool& first, int colour, bool background) {
  switch (renderer.colourMode) {
    case ColourMode::indexed256:
      AppendParameter(first, background ? 48 : 38);
      AppendParameter(first, 5);
      AppendParameter(first, kNearest256[colour]);
      return;
    case ColourMode::direct:
      AppendParameter(first, background ? 48 : 38);
      AppendParameter(first, 2);
      AppendParameter(first, kVgaColour[colour].red);
      AppendParameter(first, kVgaColour[colour].green);
      AppendParameter(first, kVgaColour[colour].blue);
      return;
    case ColourMode::palette16:
    case ColourMode::monochrome:
      break;
  }
  int ansi = (renderer.pcPalette ? kAnsiColourPc : kAnsiColour)[colour];
  bool bright = ansi >= 8;
  AppendParameter(first, (background ? (bright ? 100 : 40) : (bright ? 90 : 30)) + (ansi & 7));
}

void SetPenColour(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool blink = (attribute & kBlinkBit) != 0;
  int oldForeground = renderer.pen.attribute & 0x0F;
  int oldBackground = (renderer.pen.attribute >> 4) & 0x07;
  bool oldBlink = (renderer.pen.attribute & kBlinkBit) != 0;
  bool known = renderer.pen.known;
  bool first = true;
  AppendIntroducer();
  if (!known) AppendParameter(first, 0);
  if (!known || foreground != oldForeground) AppendColour(first, foreground, false);
  if (!known || background != oldBackground) AppendColour(first, background, true);
  if (blink && (!known || !oldBlink)) AppendParameter(first, 5);
  if (!blink && known && oldBlink) AppendParameter(first, 25);
  renderer.out += 'm';
}

// A monochrome terminal gets no colours: bright foregrounds as bold, the underline
// attribute (foreground 1) as underline, black on light grey as reverse, and blink. A highlight
// turns reverse video over, so that the selection shows.
struct MonoFlags {
  bool bold, underline, reverse, blink;
};

MonoFlags MonoOf(std::uint8_t attribute, bool highlight) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool reverse = foreground == kBlack && background == kLightGrey;
  return MonoFlags{foreground >= 9, foreground == kBlue, reverse != highlight,
                   (attribute & kBlinkBit) != 0};
}

void SetPenMono(std::uint8_t attribute, bool highlight) {
  MonoFlags now = MonoOf(attribute, highlight);
  MonoFlags old = MonoOf(renderer.pen.attribute, renderer.pen.highlight);
  bool known = renderer.pen.known;
  if (known && now.bold == old.bold && now.underline == old.underline &&
      now.reverse == old.reverse && now.blink == old.blink) {
    return;
  }
  bool first = true;
  AppendIntroducer();
  if (!known) AppendParameter(first, 0);
  auto flag = [&](bool on, bool was, int setCode, int clearCode) {
    if (on && (!known || !was)) AppendParameter(first, setCode);
    if (!on && known && was) AppendParameter(first, clearCode);
  };
  flag(now.bold, old.bold, 1, 22);
  flag(now.underline, old.underline, 4, 24);
  flag(now.reverse, old.reverse, 7, 27);
  flag(now.blink, old.blink, 5, 25);
  renderer.out += 'm';
}

}  // namespace

bool TerminalHasPcPalette() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

void ChangePen(const Cell& cell, bool mono, bool highlight) {
  if (mono) {
    SetPenMono(cell.attribute, highlight);
  } else {
    SetPenColour(cell.attribute);
  }
  renderer.pen.known = true;
  renderer.pen.attribute = cell.attribute;
  renderer.pen.highlight = highlight;
}

bool MonoBlankPlain(const Cell& cell) {
  MonoFlags flags = MonoOf(cell.attribute, cell.highlight);
  return !flags.underline && !flags.reverse;
}

}  // namespace console
