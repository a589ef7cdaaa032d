// The closing screen: the notice, stored scrambled, on bright white and blue.

#include <cstddef>

#include "console/screen.h"
#include "front/app_state.h"
#include "front/program.h"

namespace front {
namespace {

// Stored texts are rotated right by this many bits within each byte.
constexpr unsigned kScrambleBits = 3;

constexpr unsigned char RotateRight(unsigned char b, unsigned bits) {
  return static_cast<unsigned char>((b >> bits) | (b << (8 - bits)));
}

constexpr unsigned char RotateLeft(unsigned char b, unsigned bits) {
  return static_cast<unsigned char>((b << bits) | (b >> (8 - bits)));
}

template <std::size_t N>
struct ScrambledText {
  unsigned char bytes[N];
};

// Done by the compiler, so that only the scrambled bytes are in the program.
template <std::size_t N>
consteval ScrambledText<N> Scramble(const char (&plain)[N]) {
  ScrambledText<N> stored{};
  for (std::size_t i = 0; i < N; ++i) {
    stored.bytes[i] = RotateRight(static_cast<unsigned char>(plain[i]), kScrambleBits);
  }
  return stored;
}

constexpr auto kClosingNotice = Scramble("Kestro: Branovex files edited outside Telix. Goodbye!");
constexpr auto kClosingTrailer = Scramble("\r\n");

}  // namespace

void UnscrambleText(text::FixedText& destination, const unsigned char* scrambled) {
  std::size_t i = 0;
  for (;; ++i) {
    destination.chars[i] = static_cast<char>(RotateLeft(scrambled[i], kScrambleBits));
    if (destination.chars[i] == '\0') break;
  }
}

void ClosingScreen() {
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  console::MoveCursor(8, 1);
  UnscrambleText(workText, kClosingNotice.bytes);
  console::WriteText(workText);
  UnscrambleText(workText, kClosingTrailer.bytes);
  console::WritePlain(workText);
  console::ResetTextColors();
  EndProgram(0);
}

}  // namespace front
