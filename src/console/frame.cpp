// Frames: a blanked box with a single or double border, and the menu setting's shadow.

#include "console/console_state.h"

namespace console {
namespace {

// Builds a box in layers: blanks over the whole rectangle, then edges, then corners and, if the
// menu setting asks for it, a shadow outside the box. The style only picks which set of border
// characters is used; the drawing steps are the same for both.
struct BorderSet {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr BorderSet kSingleBorder{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr BorderSet kDoubleBorder{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

void ShadeCell(int column, int row) { RecolourCell(column, row, kShadowAttribute); }

}  // namespace

void DrawFrame(FrameStyle style, int foreground, int background, int height, int width, int column,
               int row) {
  // These replacements must come before the edge attribute is made from the foreground; the
  // background stays as given.
  if (state.monochrome && foreground == kBlue) foreground = kLightGrey;
  if (state.monochrome && foreground == kBrightBlue) foreground = kBrightWhite;
  const BorderSet& border = style == FrameStyle::single ? kSingleBorder : kDoubleBorder;
  std::uint8_t inside = MakeAttribute(kBlack, background);
  std::uint8_t edge = MakeAttribute(foreground, background);
  // Right and bottom are inclusive: column 3 with width 10 ends at column 12.
  int right = column + width - 1;
  int bottom = row + height - 1;
  for (int y = row; y <= bottom; ++y) {
    for (int x = column; x <= right; ++x) PutCell(x, y, ' ', inside);
  }
  for (int x = column + 1; x < right; ++x) {
    PutCell(x, row, border.horizontal, edge);
    PutCell(x, bottom, border.horizontal, edge);
  }
  for (int y = row + 1; y < bottom; ++y) {
    PutCell(column, y, border.vertical, edge);
    PutCell(right, y, border.vertical, edge);
  }
  PutCell(column, row, border.topLeft, edge);
  PutCell(right, row, border.topRight, edge);
  PutCell(column, bottom, border.bottomLeft, edge);
  PutCell(right, bottom, border.bottomRight, edge);
  if (menuColors.shadow) {
    // The shadow keeps the characters under it and darkens them.
    for (int y = row + 1; y <= bottom; ++y) {
      ShadeCell(right + 1, y);
      ShadeCell(right + 2, y);
    }
    // Starting two cells in, this strip ends under the side shadow: for column 3 and width 10 it
    // covers 5 to 14, the side 13 and 14.
    for (int x = column + 2; x < column + 2 + width; ++x) ShadeCell(x, bottom + 1);
  }
}

}  // namespace console
