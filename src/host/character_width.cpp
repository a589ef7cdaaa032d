// How many cells a character takes on the terminal, from a table made from the C library's
// Unicode data, so that no locale file is read (or kept in memory) to know it.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "host/locale.h"

namespace host {
namespace {

enum class WidthKind : std::uint8_t { none, zero, mark, wide };

struct CharacterWidthRange {
  char32_t first;
  char32_t last;
  WidthKind kind;
};

constexpr WidthKind kNone = WidthKind::none;
constexpr WidthKind kZero = WidthKind::zero;
constexpr WidthKind kMark = WidthKind::mark;
constexpr WidthKind kWide = WidthKind::wide;

// The generated table, written in the names above.
#include "host/character_widths_table.h"

constexpr bool RangesAscend() {
  for (std::size_t i = 1; i < std::size(kCharacterWidthRanges); ++i) {
    const CharacterWidthRange& before = kCharacterWidthRanges[i - 1];
    const CharacterWidthRange& range = kCharacterWidthRanges[i];
    if (range.first > range.last || range.first <= before.last) return false;
  }
  return true;
}
static_assert(RangesAscend(), "the width table's ranges ascend and do not overlap");

// The range that holds the character, or nullptr: a narrow character of one cell.
const CharacterWidthRange* RangeOf(char32_t character) {
  std::size_t low = 0;
  std::size_t high = std::size(kCharacterWidthRanges);
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    const CharacterWidthRange& range = kCharacterWidthRanges[middle];
    if (character < range.first) {
      high = middle;
    } else if (character > range.last) {
      low = middle + 1;
    } else {
      return &range;
    }
  }
  return nullptr;
}

}  // namespace

int CharacterCells(char32_t character) {
  if (character > 0x10FFFF) return -1;
  const CharacterWidthRange* range = RangeOf(character);
  if (range == nullptr) return 1;
  switch (range->kind) {
    case WidthKind::none:
      return -1;
    case WidthKind::zero:
    case WidthKind::mark:
      return 0;
    case WidthKind::wide:
      return 2;
  }
  return -1;
}

bool IsCombiningMark(char32_t character) {
  const CharacterWidthRange* range = character <= 0x10FFFF ? RangeOf(character) : nullptr;
  return range != nullptr && range->kind == WidthKind::mark;
}

const char* CharacterWidthsUnicodeVersion() { return kCharacterWidthsUnicodeVersion; }

}  // namespace host
