// The user's locale, read once: whether it is UTF-8, and how many cells a character takes.

#include "host/locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <langinfo.h>

namespace host {
namespace {

bool localeRead = false;
bool localeIsUtf8 = false;

}  // namespace

void ReadLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  localeIsUtf8 = codeset != nullptr &&
                 (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  localeRead = true;
}

bool LocaleKnown() { return localeRead; }

bool LocaleNameSaysUtf8(const char* name) {
  const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
  if (dot == nullptr) return false;
  // Spellings as the C library takes them: case and punctuation do not count ("UTF-8", "utf8").
  char folded[8];
  std::size_t length = 0;
  for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c) {
    const char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
    if (!((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))) continue;
    if (length == sizeof folded - 1) return false;
    folded[length++] = lower;
  }
  folded[length] = '\0';
  return std::strcmp(folded, "utf8") == 0;
}

bool EnvironmentLocaleSaysUtf8() {
  // The first of these that is set and not empty names the character type, as for setlocale.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return LocaleNameSaysUtf8(value);
  }
  return false;
}

bool LocaleIsUtf8() {
  if (!localeRead) ReadLocale();
  return localeIsUtf8;
}

int CharacterCells(char32_t character) {
  if (!localeRead) ReadLocale();
  return wcwidth(static_cast<wchar_t>(character));
}

}  // namespace host
