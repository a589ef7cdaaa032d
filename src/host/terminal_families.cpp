// The table of terminal families. No name in it begins another, so a terminal belongs to one
// family at most. Plain comparisons and no allocation: the resets are chosen from it at start-up.

#include "host/terminal_families.h"

#include <cstring>

namespace host {
namespace {

// Every family here skips unknown sequences whole; the xterm, rxvt and PuTTY families also
// answer the colour questions, or ignore them.
constexpr TerminalFamily kTerminalFamilies[] = {
    {"xterm", true, true},    {"rxvt", true, true},     {"screen", true, false},
    {"tmux", true, false},    {"kitty", true, false},   {"foot", true, false},
    {"alacritty", true, false}, {"wezterm", true, false}, {"vte", true, false},
    {"gnome", true, false},   {"konsole", true, false}, {"putty", true, true},
    {"contour", true, false}, {"ghostty", true, false}, {"mintty", true, false},
    {"iterm", true, false},
};

}  // namespace

const TerminalFamily* FindTerminalFamily(const char* term) {
  if (term == nullptr) return nullptr;
  for (const TerminalFamily& family : kTerminalFamilies) {
    if (std::strncmp(term, family.name, std::strlen(family.name)) == 0) return &family;
  }
  return nullptr;
}

}  // namespace host
