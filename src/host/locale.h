// The user's character encoding: whether the locale is UTF-8, and how many cells a character
// takes on the terminal.
#pragma once

namespace host {

// Takes the character type of the user's locale (LC_ALL, LC_CTYPE, LANG) and notes whether its
// encoding is UTF-8, as the C library would set it up: a locale that is not installed is the
// plain C locale. The locale's files are looked into, never loaded. Read again on every call;
// the first use of LocaleIsUtf8 reads it too.
void ReadLocale();
bool LocaleIsUtf8();
// Whether the locale has been read yet (by ReadLocale or a first use).
bool LocaleKnown();

// What the locale's name says without reading the locale: true when its code set (after the
// '.', before any '@') is UTF-8 in any spelling. The locale read can still say otherwise, when
// no such locale is installed.
bool LocaleNameSaysUtf8(const char* name);
// The same for the locale the environment names for the character type.
bool EnvironmentLocaleSaysUtf8();

// The cells the character takes on the terminal in a UTF-8 locale: 1 or 2, 0 for a combining mark
// or another character of no width, -1 for one that cannot be shown (as wcwidth answers there).
int CharacterCells(char32_t character);
// Whether the character is a combining mark of no width (Unicode's categories Mn and Me), which
// a terminal draws in the cell of the character before it.
bool IsCombiningMark(char32_t character);
// The Unicode version the width table was made from.
const char* CharacterWidthsUnicodeVersion();

}  // namespace host
