// FixedText, the program's one text type, and the operations that store, compose,
// compare and expand texts within its fixed limits.
#pragma once

#include <cstddef>

namespace text {

constexpr std::size_t kMaxTextLength = 128;   // characters a FixedText holds
constexpr std::size_t kMaxCopyLength = 127;   // CopyText keeps at most this many
constexpr std::size_t kMaxPieceLength = 121;  // one append, one variable's value, a stored line
constexpr std::size_t kAppendCutLength = 127; // combined length at which AppendText cuts the piece

// At most 128 bytes of code page 437 followed by a zero byte; the empty text is a lone zero.
struct FixedText {
  char chars[kMaxTextLength + 1] = {};
};

enum class TildeRule { kept, resolved };

std::size_t Length(const FixedText& text);
bool IsEmpty(const FixedText& text);  // no characters at all, without expansion

// A literal's bytes, cut to 128 characters, with no expansion.
FixedText LiteralText(const char* literal);

void AssignText(FixedText& destination, const char* literal);
void CopyText(FixedText& destination, const FixedText& source,
              std::size_t limit = kMaxCopyLength);
void AppendText(FixedText& piece, FixedText& target);
void AppendText(const char* piece, FixedText& target);
int CompareText(const FixedText& first, const FixedText& second);
int CompareText(const FixedText& first, const char* second);
FixedText ExpandText(const FixedText& source, TildeRule rule);

// The program's command-line words, for %1 to %9.
void SetProgramArguments(int argc, char** argv);
// The program's own path, for %0. The start-up hands in the way to find it, which runs at the
// first %0 only (most sessions expand none); the text layer keeps a copy of what it gave.
using ProgramPathFinder = bool (*)(char* buffer, std::size_t capacity);
void SetProgramPathFinder(ProgramPathFinder finder);

// An environment variable's value; exact case first, then the first name that equals it
// without regard to case. Null when no such variable is set.
const char* FindEnvironment(const char* name);

}  // namespace text
