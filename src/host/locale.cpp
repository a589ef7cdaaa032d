// The user's locale, read once: whether it is UTF-8, and how many cells a character takes.

#include "host/locale.h"

#include <clocale>
#include <cstring>
#include <cwchar>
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

bool LocaleIsUtf8() {
  if (!localeRead) ReadLocale();
  return localeIsUtf8;
}

int CharacterCells(char32_t character) {
  if (!localeRead) ReadLocale();
  return wcwidth(static_cast<wchar_t>(character));
}

}  // namespace host
