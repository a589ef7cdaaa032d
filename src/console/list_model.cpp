// The file list's model: the highlight and the view that follows it, and type-ahead's search.

#include <cstring>

#include "console/pickers.h"
#include "host/cp437.h"
#include "text/ascii_case.h"

namespace console {
namespace {

// Whether the name begins with the letters, ASCII letters matching in either case.
bool BeginsWith(const char* name, const char* letters, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] == '\0' || text::UpperCaseAscii(name[i]) != text::UpperCaseAscii(letters[i])) return false;
  }
  return true;
}

}  // namespace

ListMove MoveHighlightTo(ListModel& model, int index) {
  if (model.count <= 0 || model.visibleRows <= 0) return ListMove::none;
  if (index >= model.count) index = model.count - 1;
  if (index < 0) index = 0;
  if (index == model.top + model.line) return ListMove::none;
  if (index >= model.top && index < model.top + model.visibleRows) {
    model.line = index - model.top;
    return ListMove::inView;
  }
  if (index < model.top) {
    model.top = index;
    model.line = 0;
  } else {
    model.top = index - model.visibleRows + 1;
    model.line = model.visibleRows - 1;
  }
  return ListMove::scrolled;
}

// Space and the printable ASCII characters, and the code page 437 characters the keyboard gives
// for the rest of the user's letters (the names hold them as UTF-8).
bool TypeAheadKey(std::uint16_t key) { return key >= 0x20 && key <= 0xFF && key != 0x7F; }

int TypeAheadFind(TypeAhead& typed, const std::vector<host::FileName>& names, int highlighted, std::uint16_t key,
                  host::Clock::time_point now) {
  const bool extending = typed.length > 0 && now - typed.lastKey <= kTypeAheadPause;
  if (!extending) typed.length = 0;
  typed.lastKey = now;
  char glyph[4];
  std::size_t glyphLength = 1;
  if (key < 0x80) {
    glyph[0] = static_cast<char>(key);
  } else {
    glyphLength = host::Cp437ToUtf8(static_cast<unsigned char>(key), glyph);
  }
  // Letters beyond what the buffer holds extend nothing: the search goes on with those it has.
  if (typed.length + glyphLength < TypeAhead::kCapacity) {
    std::memcpy(typed.letters + typed.length, glyph, glyphLength);
    typed.length += glyphLength;
  }
  const int count = static_cast<int>(names.size());
  if (count == 0) return -1;
  // More letters may still fit the highlighted name; a first letter looks past it.
  const int start = extending ? highlighted : highlighted + 1;
  for (int step = 0; step < count; ++step) {
    const int index = (start + step) % count;
    if (BeginsWith(names[static_cast<std::size_t>(index)].chars, typed.letters, typed.length)) return index;
  }
  return -1;
}

}  // namespace console
