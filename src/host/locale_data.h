// Where the C library finds an installed locale's character data, and the code set that data
// names, read with a few small reads instead of loading the locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Where locales are installed: the archive that localedef fills, and the directories that hold a
// locale as a directory of its own (a colon-separated list, as LOCPATH gives it).
struct LocalePlaces {
  const char* archive = nullptr;      // nullptr: no archive is looked at
  const char* directories = nullptr;  // colon-separated
  const char* thenDirectories = nullptr;  // searched after `directories`, the same way
};

// The places the C library looks in for the environment as it is: where LOCPATH is set and not
// empty, its directories and then the system's locale directory, no archive; else the system's
// archive and its locale directory.
LocalePlaces SystemLocalePlaces();

// The code set that the installed locale of that name says its characters are in (such as
// "UTF-8" or "ISO-8859-1"), found as the C library finds it: in the archive under the name with
// its code set normalized, else in the first directory of the most specific variant of the name
// (language, territory, code set as written or normalized, modifier) that exists. False when no
// such locale is installed, or its data cannot be read, or the C library would refuse it: a name
// longer than 255 bytes, or a locale found in a directory whose data has another code set than
// the name's (compared as the C library compares them; of the aliases only UTF-8's are known).
bool InstalledLocaleCodeSet(const char* name, const LocalePlaces& places, char* codeSet,
                            std::size_t capacity);

// The code set part of a locale name normalized as the C library does it: letters in lower
// case, digits kept, everything else dropped, and "iso" in front of digits alone ("UTF-8" gives
// "utf8", "8859-1" gives "iso88591"). False when it does not fit.
bool NormalizeCodeSet(const char* codeSet, std::size_t length, char* normalized, std::size_t capacity);

// The archive's hash of a locale name, as localedef computes it to place the name.
std::uint32_t ArchiveHash(const char* name);

}  // namespace host
