// The user's locale: whether it is UTF-8.

#include "host/locale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/locale_data.h"

namespace host {
namespace {

bool localeRead = false;
bool localeIsUtf8 = false;

// The locale the environment names for the character type, as for setlocale: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty, else the C locale.
const char* CharacterTypeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "C";
}

// Spellings as the C library takes them: case and punctuation do not count ("UTF-8", "utf8").
bool IsUtf8CodeSet(const char* codeSet, std::size_t length) {
  char normalized[16];
  return NormalizeCodeSet(codeSet, length, normalized, sizeof normalized) &&
         std::strcmp(normalized, "utf8") == 0;
}

// UTF-8 when the C library would load the locale and its data says so (the reader refuses what
// the C library refuses).
bool LocaleNamedIsUtf8(const char* name) {
  if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return false;
  char codeSet[64];
  return InstalledLocaleCodeSet(name, SystemLocalePlaces(), codeSet, sizeof codeSet) &&
         IsUtf8CodeSet(codeSet, std::strlen(codeSet));
}

}  // namespace

void ReadLocale() {
  localeIsUtf8 = LocaleNamedIsUtf8(CharacterTypeLocaleName());
  localeRead = true;
}

bool LocaleKnown() { return localeRead; }

bool LocaleNameSaysUtf8(const char* name) {
  const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
  if (dot == nullptr) return false;
  return IsUtf8CodeSet(dot + 1, std::strcspn(dot + 1, "@"));
}

bool EnvironmentLocaleSaysUtf8() { return LocaleNameSaysUtf8(CharacterTypeLocaleName()); }

bool LocaleIsUtf8() {
  if (!localeRead) ReadLocale();
  return localeIsUtf8;
}

}  // namespace host
