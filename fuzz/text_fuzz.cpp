// Texts cut from the input through every FixedText operation: each result must end within its
// 129 bytes and keep the 121, 127 and 128 character limits, and the comparisons must agree
// with the expanded texts they compare.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/fixed_text.h"
#include "text/program_path_override.h"

namespace {

using text::FixedText;
using text::TildeRule;

constexpr std::size_t kPieces = 4;

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

// The characters before the zero byte, which must lie within the buffer.
std::string_view Checked(const FixedText& text, const char* what) {
  const void* zero = std::memchr(text.chars, 0, sizeof text.chars);
  Check(zero != nullptr, what);
  return std::string_view(text.chars, static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                               text.chars));
}

// A destination full of characters, so that an operation that leaves a byte unwritten shows.
FixedText Stale() {
  FixedText text;
  std::memset(text.chars, 'x', text::kMaxTextLength);
  return text;
}

std::string_view Prefix(std::string_view s, std::size_t limit) {
  return s.substr(0, s.size() < limit ? s.size() : limit);
}

void CheckExpansion(const std::string& literal, const FixedText& source) {
  const std::string_view plain = Checked(source, "a literal text ends within its buffer");
  const FixedText keptText = text::ExpandText(source, TildeRule::kept);
  const FixedText resolvedText = text::ExpandText(source, TildeRule::resolved);
  const std::string_view kept = Checked(keptText, "expansion with tildes kept ends");
  const std::string_view resolved = Checked(resolvedText, "expansion with tildes resolved ends");
  Check(kept.size() <= text::kMaxTextLength, "expansion keeps 128 characters");
  const bool hasPercent = plain.find('%') != std::string_view::npos;
  const bool hasTilde = plain.find('~') != std::string_view::npos;
  // Without references, keeping tildes copies everything, and with no tildes either so does
  // resolving them.
  if (!hasPercent) {
    Check(kept == plain, "a text without references expands to itself with tildes kept");
    if (!hasTilde) Check(resolved == plain, "a plain text expands to itself");
  }

  FixedText assigned = Stale();
  text::AssignText(assigned, literal.c_str());
  const std::string_view assignedText = Checked(assigned, "AssignText result ends");
  Check(assignedText == kept, "AssignText is expansion with tildes kept");
}

void CheckCopy(const FixedText& source) {
  const std::string_view plain = Checked(source, "copy source ends");
  for (std::size_t limit : {text::kMaxCopyLength, text::kMaxPieceLength}) {
    FixedText copy = Stale();
    text::CopyText(copy, source, limit);
    Check(Checked(copy, "CopyText result ends") == Prefix(plain, limit),
          "CopyText keeps the source's first characters up to the limit");
    FixedText same = source;
    text::CopyText(same, same, limit);
    Check(Checked(same, "CopyText onto itself ends") == Prefix(plain, limit),
          "CopyText onto the same text only cuts it");
  }
  FixedText byDefault = Stale();
  text::CopyText(byDefault, source);
  Check(Checked(byDefault, "CopyText result ends") == Prefix(plain, text::kMaxCopyLength),
        "CopyText keeps 127 characters by default");
}

void CheckAppend(const std::string& pieceLiteral, const FixedText& pieceText,
                 const FixedText& targetText) {
  FixedText piece = pieceText;
  FixedText target = targetText;
  const std::string before(Checked(target, "append target ends"));
  const std::string pieceBefore(Checked(piece, "append piece ends"));
  text::AppendText(piece, target);
  const std::string_view after = Checked(target, "AppendText result ends");
  const std::string_view pieceAfter = Checked(piece, "the appended piece still ends");

  Check(after.size() <= text::kMaxTextLength, "AppendText never grows a target past 128");
  Check(after.size() >= before.size(), "AppendText never shortens a target");
  Check(after.size() - before.size() <= text::kMaxPieceLength,
        "one AppendText never adds more than 121 characters");
  Check(after.substr(0, before.size()) == before, "AppendText keeps the target's characters");
  // Only a combined length of 127 or more cuts the caller's piece, to what still fits.
  std::string_view expectedPiece = pieceBefore;
  if (pieceBefore.size() + before.size() >= text::kAppendCutLength) {
    expectedPiece = Prefix(pieceBefore, text::kMaxTextLength - before.size());
  }
  Check(pieceAfter == expectedPiece, "AppendText cuts the piece only as far as needed");
  Check(after.substr(before.size()) == Prefix(expectedPiece, text::kMaxPieceLength),
        "AppendText adds the piece's first characters");

  FixedText literalTarget = targetText;
  text::AppendText(pieceLiteral.c_str(), literalTarget);
  Check(Checked(literalTarget, "AppendText of a literal ends") == after,
        "appending a literal is appending its text");

  // The piece may be the target itself; only the limits are asserted there.
  FixedText both = targetText;
  text::AppendText(both, both);
  Check(Checked(both, "AppendText of a text to itself ends").size() <= text::kMaxTextLength,
        "AppendText of a text to itself keeps 128 characters");
}

void CheckComparisons(const FixedText& first, const FixedText& second,
                      const std::string& secondLiteral) {
  const FixedText a = text::ExpandText(first, TildeRule::resolved);
  const FixedText b = text::ExpandText(second, TildeRule::resolved);
  const std::string_view x = Checked(a, "first expanded text ends");
  const std::string_view y = Checked(b, "second expanded text ends");

  // Bytes are compared as signed values, and the first difference decides.
  int expected = 0;
  for (std::size_t i = 0; i <= x.size() && i <= y.size(); ++i) {
    const auto p = static_cast<signed char>(i < x.size() ? x[i] : 0);
    const auto q = static_cast<signed char>(i < y.size() ? y[i] : 0);
    if (p != q) {
      expected = q > p ? 1 : -1;
      break;
    }
  }
  const int result = text::CompareText(first, second);
  Check(result == expected, "CompareText gives the sign of the first difference");
  Check(text::CompareText(second, first) == -result, "CompareText is antisymmetric");
  Check(text::CompareText(first, first) == 0, "a text equals itself");
  Check(text::CompareText(first, secondLiteral.c_str()) == result,
        "comparing with a literal is comparing with its text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Variables for %NAME% references to find: a short one, one longer than the 121 characters
  // a value gives, one whose value looks like references itself, and one in lower case.
  setenv("KESTROTOOL", "Ted List", 1);
  setenv("KESTROLONG", std::string(180, 'L').c_str(), 1);
  setenv("KESTROREFS", "%KESTROTOOL%~65~", 1);
  setenv("kestroLower", "lower", 1);
  static char program[] = "kestro";
  static char first[] = "first";
  static char second[] = "two words";
  static char empty[] = "";
  static char refs[] = "%KESTROTOOL%~66";
  static std::string longWord(150, 'W');
  static char* argv[] = {program, first, second, empty, refs, longWord.data(), nullptr};
  text::SetProgramArguments(6, argv);
  text::SetProgramPath("/usr/bin/kestro");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input's zero bytes separate the texts; texts cannot hold a zero byte anyway.
  std::vector<std::string> literals(kPieces);
  std::size_t piece = 0;
  for (std::size_t i = 0; i < size && piece < kPieces; ++i) {
    if (data[i] == 0) {
      ++piece;
    } else {
      literals[piece].push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<FixedText> texts;
  for (const std::string& literal : literals) texts.push_back(text::LiteralText(literal.c_str()));

  for (std::size_t i = 0; i < kPieces; ++i) {
    const std::size_t j = (i + 1) % kPieces;
    CheckExpansion(literals[i], texts[i]);
    CheckCopy(texts[i]);
    CheckAppend(literals[i], texts[i], texts[j]);
    CheckComparisons(texts[i], texts[j], literals[j]);
  }
  return 0;
}
