// Finding the user's editor, pager and ANSI editor in the environment and on PATH.
#include "front/user_tools.h"

#include <cstdlib>
#include <cstring>

#include "host/tool_search.h"

namespace front {

namespace {

constexpr const char* kEditorVariables[] = {"VISUAL", "EDITOR"};
constexpr const char* kEditorPrograms[] = {"sensible-editor", "editor", "nano", "vi"};
constexpr const char* kPagerVariables[] = {"PAGER"};
constexpr const char* kPagerPrograms[] = {"sensible-pager", "pager", "less", "more"};
constexpr const char* kAnsiEditorPrograms[] = {"durdraw"};

// A configuration line keeps this many characters, so a longer command would not come back.
constexpr std::size_t kStoredCommandLength = text::kMaxPieceLength;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A control character would end the line in vorlix.cnf (CR, LF), end the file (Ctrl-Z) or end
// the text (a zero byte); a tab is an ordinary blank.
bool HasControlCharacter(const char* value) {
  for (const char* c = value; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
  }
  return false;
}

bool IsAllBlank(const char* value) {
  for (const char* c = value; *c != '\0'; ++c) {
    if (!IsBlank(*c)) return false;
  }
  return true;
}

// The command for a value as found: escaped once, it must fit a configuration line, and escaped
// once more (the form the writing of vorlix.cnf expands back) it must fit a text.
bool TakeValue(const char* value, text::FixedText& command) {
  if (value == nullptr || IsAllBlank(value) || HasControlCharacter(value)) return false;
  if (std::strlen(value) > text::kMaxTextLength) return false;
  const text::FixedText found = text::LiteralText(value);
  text::FixedText once;
  text::FixedText twice;
  if (!EscapeForExpansion(found, kStoredCommandLength, once)) return false;
  if (!EscapeForExpansion(once, text::kMaxTextLength, twice)) return false;
  command = once;
  return true;
}

template <std::size_t count>
bool FindInEnvironment(const char* const (&variables)[count], text::FixedText& command) {
  for (const char* name : variables) {
    if (TakeValue(std::getenv(name), command)) return true;
  }
  return false;
}

template <std::size_t count>
bool FindOnPath(const char* const (&programs)[count], text::FixedText& command) {
  for (const char* name : programs) {
    if (host::ExecutableOnPath(name) && TakeValue(name, command)) return true;
  }
  return false;
}

}  // namespace

bool EscapeForExpansion(const text::FixedText& command, std::size_t limit, text::FixedText& escaped) {
  escaped = text::FixedText{};
  if (limit > text::kMaxTextLength) limit = text::kMaxTextLength;
  std::size_t length = 0;
  for (const char* c = command.chars; *c != '\0'; ++c) {
    const bool escape = *c == '~' || *c == '%';
    if (length + (escape ? 2 : 1) > limit) {
      escaped = text::FixedText{};
      return false;
    }
    if (escape) escaped.chars[length++] = '~';
    escaped.chars[length++] = *c;
  }
  escaped.chars[length] = '\0';
  return true;
}

bool FindUserEditor(text::FixedText& command) {
  return FindInEnvironment(kEditorVariables, command) || FindOnPath(kEditorPrograms, command);
}

bool FindUserPager(text::FixedText& command) {
  return FindInEnvironment(kPagerVariables, command) || FindOnPath(kPagerPrograms, command);
}

bool FindUserAnsiEditor(text::FixedText& command) {
  return FindOnPath(kAnsiEditorPrograms, command);
}

}  // namespace front
