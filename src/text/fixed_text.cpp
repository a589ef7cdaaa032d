// Storing, composing and comparing FixedTexts within their 121, 127 and 128 character limits.
#include "text/fixed_text.h"

namespace text {

namespace {

// Ends the text after at most limit characters.
void CutText(FixedText& text, std::size_t limit) {
  if (limit < kMaxTextLength) text.chars[limit] = '\0';
}

}  // namespace

std::size_t Length(const FixedText& text) {
  std::size_t length = 0;
  while (length < kMaxTextLength && text.chars[length] != '\0') ++length;
  return length;
}

bool IsEmpty(const FixedText& text) { return text.chars[0] == '\0'; }

FixedText LiteralText(const char* literal) {
  FixedText text;
  if (literal == nullptr) return text;
  for (std::size_t i = 0; i < kMaxTextLength && literal[i] != '\0'; ++i) text.chars[i] = literal[i];
  return text;
}

void AssignText(FixedText& destination, const char* literal) {
  destination = ExpandText(LiteralText(literal), TildeRule::kept);
}

void CopyText(FixedText& destination, const FixedText& source, std::size_t limit) {
  if (limit > kMaxTextLength) limit = kMaxTextLength;
  const std::size_t length = Length(source);
  const std::size_t count = length < limit ? length : limit;
  // Forward copy: safe when destination and source are the same text.
  for (std::size_t i = 0; i < count; ++i) destination.chars[i] = source.chars[i];
  destination.chars[count] = '\0';
}

void AppendText(FixedText& piece, FixedText& target) {
  const std::size_t targetLength = Length(target);
  // The cut is made in the caller's piece itself: callers see their piece shortened.
  if (Length(piece) + targetLength >= kAppendCutLength) {
    CutText(piece, kMaxTextLength - targetLength);
  }
  const FixedText copy = piece;  // the piece may be the target itself
  std::size_t count = Length(copy);
  if (count > kMaxPieceLength) count = kMaxPieceLength;
  for (std::size_t i = 0; i < count; ++i) target.chars[targetLength + i] = copy.chars[i];
  target.chars[targetLength + count] = '\0';
}

void AppendText(const char* piece, FixedText& target) {
  FixedText copy = LiteralText(piece);
  AppendText(copy, target);
}

int CompareText(const FixedText& first, const FixedText& second) {
  const FixedText a = ExpandText(first, TildeRule::resolved);
  const FixedText b = ExpandText(second, TildeRule::resolved);
  for (std::size_t i = 0; i <= kMaxTextLength; ++i) {
    const auto x = static_cast<signed char>(a.chars[i]);
    const auto y = static_cast<signed char>(b.chars[i]);
    if (x != y) return y > x ? 1 : -1;
    if (x == 0) break;
  }
  return 0;
}

int CompareText(const FixedText& first, const char* second) {
  return CompareText(first, LiteralText(second));
}

}  // namespace text
