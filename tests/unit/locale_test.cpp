// The user's locale without loading it: the width of a character from the built-in table, and
// whether the locale is UTF-8 from the installed locale's own files, each checked against what
// the C library answers where the machine has the data.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/locale.h"
#include "host/locale_data.h"
#include "remove_tree.h"

namespace {

TEST(CharacterWidth, KnownCharacters) {
  struct Case {
    char32_t character;
    int cells;
    bool mark;
  };
  const Case cases[] = {
      {U'A', 1, false},
      {0xE9, 1, false},      // é, precomposed
      {0x0301, 0, true},     // combining acute accent (Mn)
      {0x20DD, 0, true},     // combining enclosing circle (Me)
      {0xE0100, 0, true},    // a variation selector (Mn) beyond the first plane
      {0x0903, 1, false},    // a spacing mark (Mc) takes its cell
      {0x200B, 0, false},    // zero width space (Cf): no width, but no mark
      {0x200E, 0, false},    // left-to-right mark (Cf)
      {0x1160, 0, false},    // a Hangul medial vowel, of no width as the C library has it
      {0x00AD, 1, false},    // the soft hyphen shows
      {0x65E5, 2, false},    // 日
      {0x1F600, 2, false},   // an emoji
      {0x0378, -1, false},   // unassigned
      {0x0085, -1, false},   // a C1 control
      {0x110000, -1, false}, // beyond Unicode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned>(c.character));
    EXPECT_EQ(host::CharacterCells(c.character), c.cells);
    EXPECT_EQ(host::IsCombiningMark(c.character), c.mark);
  }
}

// The Unicode version of the C library's locale sources on this machine, "" without them.
std::string SystemUnicodeVersion() {
  std::ifstream ctype("/usr/share/i18n/locales/i18n_ctype");
  const std::string marker = "% Generated automatically by gen_unicode_ctype.py for Unicode ";
  for (std::string line; std::getline(ctype, line);) {
    if (line.rfind(marker, 0) == 0) {
      std::string version = line.substr(marker.size());
      return version.substr(0, version.find_first_not_of("0123456789."));
    }
  }
  return "";
}

// Runs with the character type of the named locale loaded by the C library, and puts the
// test's own back afterwards.
class CLibraryLocale : public testing::Test {
 protected:
  void SetUp() override {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    saved_ = current != nullptr ? current : "C";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

// Where the machine's C library was built from the same Unicode data, its wcwidth in a UTF-8
// locale and the table agree on every character.
TEST_F(CLibraryLocale, TheTableAnswersAsWcwidthInAUtf8Locale) {
  std::string version = SystemUnicodeVersion();
  if (version.empty() || version.rfind(host::CharacterWidthsUnicodeVersion(), 0) != 0) {
    GTEST_SKIP() << "the C library's Unicode data here is " << (version.empty() ? "missing" : version)
                 << ", the table's " << host::CharacterWidthsUnicodeVersion();
  }
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr || std::string(nl_langinfo(CODESET)) != "UTF-8") {
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  int differences = 0;
  for (char32_t c = 0xA0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    int expected = wcwidth(static_cast<wchar_t>(c));
    if (host::CharacterCells(c) != expected && ++differences <= 10) {
      ADD_FAILURE() << std::hex << static_cast<unsigned>(c) << ": table " << std::dec << host::CharacterCells(c)
                    << ", wcwidth " << expected;
    }
  }
  EXPECT_EQ(differences, 0);
}

// Whether the C library itself takes the locale the environment names as UTF-8.
bool CLibrarySaysUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) std::setlocale(LC_CTYPE, "C");
  return std::string(nl_langinfo(CODESET)) == "UTF-8";
}

TEST_F(CLibraryLocale, Utf8OrNotAsTheCLibraryTakesTheLocale) {
  const char* before = std::getenv("LC_ALL");
  const std::string saved = before != nullptr ? before : "";
  const char* locpathBefore = std::getenv("LOCPATH");
  const std::string savedLocpath = locpathBefore != nullptr ? locpathBefore : "";
  // Spellings the C library takes and spellings it refuses, the latter found by their
  // normalized name but then failing its comparison of the code sets.
  const std::string longName = "C.UTF-8@" + std::string(300, 'x');
  const char* names[] = {"C",          "POSIX",         "C.UTF-8",     "C.utf8",       "C.UTF8",
                         "C.utf-8@x",  "C.ISO-8859-1",  "en_US.UTF-8", "xx_YY.UTF-8",  "de_DE",
                         "C.",         "../C.utf8",     "en_US",       "C.utf8@euro",  "Cx.UTF-8",
                         "C..UTF-8",   "C.UTF_8",       "C.utf_8",     "C.UTF-8.",     "C.U-T-F-8",
                         "C.UTF+8",    "C.UTF 8",       "C.Utf-8",     "C.ISO-10646/UTF8", "C.8",
                         "C.UTF-8@",   "C@x.UTF-8",     "C.,UTF8",     "C.UTF8:",      longName.c_str()};
  // Without LOCPATH, with one that names a directory that holds nothing, and with a list of
  // several (the C library searches its own directory after LOCPATH's).
  const char* locpaths[] = {nullptr, "/nonexistent-kestro", "/nonexistent-kestro::/tmp"};
  for (const char* locpath : locpaths) {
    if (locpath != nullptr) {
      setenv("LOCPATH", locpath, 1);
    } else {
      unsetenv("LOCPATH");
    }
    for (const char* name : names) {
      SCOPED_TRACE(testing::Message() << name << " with LOCPATH " << (locpath ? locpath : "unset"));
      setenv("LC_ALL", name, 1);
      host::ReadLocale();
      EXPECT_EQ(host::LocaleIsUtf8(), CLibrarySaysUtf8());
    }
  }
  if (locpathBefore != nullptr) {
    setenv("LOCPATH", savedLocpath.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty names it.
  setenv("LC_ALL", "", 1);
  setenv("LC_CTYPE", "C", 1);
  setenv("LANG", "C.UTF-8", 1);
  host::ReadLocale();
  EXPECT_EQ(host::LocaleIsUtf8(), CLibrarySaysUtf8());
  unsetenv("LC_CTYPE");
  host::ReadLocale();
  EXPECT_EQ(host::LocaleIsUtf8(), CLibrarySaysUtf8());
  unsetenv("LANG");
  if (before != nullptr) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  host::ReadLocale();
}

TEST(LocaleCodeSet, NormalizedAsTheCLibraryDoesIt) {
  const struct {
    const char* written;
    const char* normalized;
  } cases[] = {{"UTF-8", "utf8"}, {"utf8", "utf8"}, {"ISO-8859-1", "iso88591"}, {"8859-1", "iso88591"},
               {"eucJP", "eucjp"}, {"", "iso"}};
  for (const auto& c : cases) {
    char normalized[32];
    ASSERT_TRUE(host::NormalizeCodeSet(c.written, std::strlen(c.written), normalized, sizeof normalized));
    EXPECT_STREQ(normalized, c.normalized) << c.written;
  }
  char small[4];
  EXPECT_FALSE(host::NormalizeCodeSet("UTF-8", 5, small, sizeof small));
}

// Locales made by the C library's own localedef into a directory of the suite's, in an archive
// and as directories of their own; made once, as localedef takes its time.
class InstalledLocales : public testing::Test {
 protected:
  static bool Define(const std::string& prefix, const char* options) {
    std::string command = "mkdir -p '" + prefix + "/usr/lib/locale' && localedef --prefix='" + prefix + "' " +
                          options + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  static void SetUpTestSuite() {
    if (std::system("command -v localedef >/dev/null 2>&1") != 0 ||
        !std::ifstream("/usr/share/i18n/locales/en_US")) {
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kestro-locales-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    // localedef gives warnings (and a status of 1) for some sources; what counts is the result.
    Define(root_ + "/archive", "-i en_US -f UTF-8 en_US.UTF-8");
    Define(root_ + "/archive", "-i en_US -f ISO-8859-1 en_US");
    Define(root_ + "/files", "--no-archive -i en_US -f UTF-8 en_US.UTF-8");
    Define(root_ + "/files", "--no-archive -i en_US -f ISO-8859-1 en_GB");
    archive_ = root_ + "/archive/usr/lib/locale/locale-archive";
    directories_ = root_ + "/none:" + root_ + "/files/usr/lib/locale";
  }
  static void TearDownTestSuite() {
    if (!root_.empty()) test_support::RemoveTree(root_);
  }
  void SetUp() override {
    if (root_.empty()) GTEST_SKIP() << "no localedef or no locale sources";
  }

  static std::string CodeSet(const char* name, bool archive) {
    host::LocalePlaces places;
    if (archive) {
      places.archive = archive_.c_str();
    } else {
      places.directories = directories_.c_str();
    }
    char codeSet[64];
    return host::InstalledLocaleCodeSet(name, places, codeSet, sizeof codeSet) ? codeSet : "(none)";
  }

  static inline std::string root_;
  static inline std::string archive_;
  static inline std::string directories_;
};

TEST_F(InstalledLocales, TheCodeSetIsReadFromTheArchive) {
  EXPECT_EQ(CodeSet("en_US.UTF-8", true), "UTF-8");
  EXPECT_EQ(CodeSet("en_US.utf8", true), "UTF-8");
  EXPECT_EQ(CodeSet("en_US", true), "ISO-8859-1");
  EXPECT_EQ(CodeSet("fr_FR.UTF-8", true), "(none)");
  EXPECT_EQ(CodeSet("en_US.UTF-8@euro", true), "(none)");  // the archive knows whole names only
}

TEST_F(InstalledLocales, TheCodeSetIsReadFromTheMostSpecificDirectory) {
  EXPECT_EQ(CodeSet("en_US.UTF-8", false), "UTF-8");
  EXPECT_EQ(CodeSet("en_US.utf8", false), "UTF-8");
  EXPECT_EQ(CodeSet("en_US.UTF-8@euro", false), "UTF-8");  // the variant without the modifier
  EXPECT_EQ(CodeSet("en_GB", false), "ISO-8859-1");
  EXPECT_EQ(CodeSet("en_US", false), "(none)");
  EXPECT_EQ(CodeSet("../files/usr/lib/locale/en_GB", false), "(none)");
}

}  // namespace
