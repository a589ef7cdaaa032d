// Text expansion: %NAME% environment references, %0 to %9 for the program's own path and
// command-line words, and tilde escapes, all within the 128 characters of a FixedText.
#include "text/fixed_text.h"

#include "text/program_path_override.h"

namespace text {

namespace {

constexpr int kArgumentWords = 9;  // %1 to %9

// Kept as copies so that a caller's argv need not outlive the call; only the 121 characters a
// value gives are kept.
char programWords[kArgumentWords][kMaxPieceLength + 1] = {};
char programPath[kMaxPieceLength + 1] = {};
ProgramPathFinder programPathFinder = nullptr;

void KeepCopy(char* copy, const char* source) {
  std::size_t i = 0;
  for (; source != nullptr && i < kMaxPieceLength && source[i] != '\0'; ++i) copy[i] = source[i];
  copy[i] = '\0';
}

// The result being produced; full at 128 characters, after which the scan stops.
struct Output {
  FixedText text;
  std::size_t length = 0;
};

bool IsFull(const Output& out) { return out.length >= kMaxTextLength; }

void Put(Output& out, char c) {
  if (!IsFull(out)) out.text.chars[out.length++] = c;
}

// A substituted value, of which at most 121 characters are used.
void PutValue(Output& out, const char* value) {
  if (value == nullptr) return;
  for (std::size_t i = 0; i < kMaxPieceLength && value[i] != '\0' && !IsFull(out); ++i) {
    Put(out, value[i]);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* ProgramPathValue() {
  if (programPathFinder != nullptr) {
    // The finder zero-ends what it writes, and gives an empty path when it finds none.
    programPathFinder(programPath, sizeof programPath);
    programPathFinder = nullptr;
  }
  return programPath;
}

// Expands the reference that starts with the '%' at in[i] and moves i past it; false when the
// reference ends the whole text.
bool ExpandReference(const char* in, std::size_t end, std::size_t& i, Output& out) {
  const char next = i + 1 < end ? in[i + 1] : '\0';
  if (next == '\0' || next == ' ') {
    Put(out, '%');
    i += 1;
    return true;
  }
  if (next == '%') {
    i += 2;
    return true;
  }
  if (IsDigit(next)) {
    PutValue(out, next == '0' ? ProgramPathValue() : programWords[next - '1']);
    i += 2;
    return true;
  }
  std::size_t close = i + 1;
  while (close < end && in[close] != '%' && in[close] != '\r') ++close;
  // A reference that is never closed ends the whole text, not just itself.
  if (close >= end || in[close] != '%') return false;
  char name[kMaxTextLength + 1] = {};
  for (std::size_t n = i + 1; n < close; ++n) name[n - i - 1] = in[n];
  PutValue(out, FindEnvironment(name));
  i = close + 1;
  return true;
}

// Expands the tilde escape at in[i] and moves i past it; false when the escape ends the whole
// text.
bool ExpandTilde(const char* in, std::size_t end, TildeRule rule, std::size_t& i, Output& out) {
  if (i + 1 >= end) {
    if (rule == TildeRule::kept) Put(out, '~');
    return false;
  }
  const char next = in[i + 1];
  if (rule == TildeRule::kept) {
    Put(out, '~');
    Put(out, next);
    i += 2;
  } else if (IsDigit(next)) {
    unsigned code = 0;
    i += 1;
    while (i < end && IsDigit(in[i])) {
      code = (code * 10 + static_cast<unsigned>(in[i] - '0')) % 256;
      ++i;
    }
    // A code of 0 is the text's end, like any zero byte.
    if (code == 0) return false;
    Put(out, static_cast<char>(static_cast<unsigned char>(code)));
  } else if (next == '<') {
    // Left for WriteText, which shows it as a plain "<" instead of opening a colour tag.
    Put(out, '~');
    Put(out, '<');
    i += 2;
  } else {
    Put(out, next);
    i += 2;
  }
  return true;
}

}  // namespace

void SetProgramArguments(int argc, char** argv) {
  for (int word = 0; word < kArgumentWords; ++word) {
    const bool given = argv != nullptr && word + 1 < argc;
    KeepCopy(programWords[word], given ? argv[word + 1] : nullptr);
  }
}

void SetProgramPathFinder(ProgramPathFinder finder) { programPathFinder = finder; }

void SetProgramPath(const char* path) {
  programPathFinder = nullptr;
  KeepCopy(programPath, path);
}

FixedText ExpandText(const FixedText& source, TildeRule rule) {
  const char* in = source.chars;
  const std::size_t end = Length(source);
  Output out;
  std::size_t i = 0;
  bool goOn = true;
  while (goOn && i < end && !IsFull(out)) {
    const char c = in[i];
    if (c == '%') {
      goOn = ExpandReference(in, end, i, out);
    } else if (c == '~') {
      goOn = ExpandTilde(in, end, rule, i, out);
    } else {
      Put(out, c);
      i += 1;
    }
  }
  out.text.chars[out.length] = '\0';
  return out.text;
}

}  // namespace text
