// DOS mask matching: the truth table of the DOS rules on long names, and the masks of the
// mask menu against the names they are meant to find.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/directory.h"

namespace {

// Rows are masks, columns names; 'y' means the mask matches the name.
const std::vector<std::string> kTableNames = {"AB",     "ABC",    "ABCD",   "AB.TXT", "AC",
                                              "ABC.TX", "README", "FILE.T", "a.b.txt"};

struct TableRow {
  const char* mask;
  const char* matches;  // one 'y' or '-' per name above
};

const TableRow kTruthTable[] = {
    {"*", "yyy-y-y--"},       {"*.", "yyy-y-y--"},      {"*.*", "yyyyyyyyy"},
    {"AB?", "yy-------"},     {"AB?.*", "yy-y-y---"},   {"A?C", "-y-------"},
    {"*AB.TXT", "---y----y"}, {"*.TX?", "---y-y--y"},
};

TEST(MatchesMask, ReproducesTheDosTruthTable) {
  for (const TableRow& row : kTruthTable) {
    ASSERT_EQ(std::string(row.matches).size(), kTableNames.size()) << row.mask;
    for (std::size_t i = 0; i < kTableNames.size(); ++i) {
      const bool expected = row.matches[i] == 'y';
      EXPECT_EQ(host::MatchesMask(kTableNames[i].c_str(), row.mask), expected)
          << "mask " << row.mask << " name " << kTableNames[i];
    }
  }
}

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

TEST(MatchesMask, MaskMenuMasksAndLongNames) {
  const MaskCase cases[] = {
      // The masks of the mask menu.
      {"MENU.DIR", "*.dir", true},
      {"menu.dir", "*.DIR", true},
      {"menu.dirs", "*.dir", false},
      {"BRANOVEX.SLT", "BRANOVEX.*", true},
      {"branovex", "BRANOVEX.*", true},
      {"branovex2.slt", "BRANOVEX.*", false},
      {"a.msg", "*.MSG", true},
      {"x.SLT.bak", "*.slt", false},
      {"x.bak.SLT", "*.slt", true},
      {"README", "*.", true},
      {"README.TXT", "*.", false},
      {"readme.txt", "*.*", true},
      // No 8.3 cut: long names and long extensions count whole.
      {"averylongname.text", "averylongname.text", true},
      {"averylongname.text", "averylongnamX.text", false},
      {"averylongname.text", "*.tex", false},
      {"averylongname.text", "*.tex?", true},
      {"averylongname.text", "averylong?????.*", true},
      {"averylongname.text", "averylong????.*", true},
      {"averylongname.text", "averylong???.*", false},
      // What follows '*' in its part is ignored, the other part is not.
      {"abc.txt", "a*zzz.txt", true},
      {"abc.doc", "a*zzz.txt", false},
      {"abc.txt", "*.t*q", true},
      // A leading dot belongs to the name, not to an extension.
      {".profile", "*.", true},
      {".profile", "*.profile", false},
      {".profile", ".PROF*", true},
      {".cfg.txt", "*.txt", true},
      // A name ending in '.' has an empty extension.
      {"notes.", "*.", true},
      {"notes.", "notes", true},
      // Only ASCII letters fold; other bytes must be equal.
      {"\xc4\x88.txt", "\xc4\xa8.txt", false},
      {"\xc4\x88.txt", "?\x88.TXT", true},
      // An empty mask matches nothing that has a name.
      {"a", "", false},
      // '?' matches past the end of a part, but no extra character of a name matches the
      // end of the mask: a trailing or inner blank is such a character.
      {"vorlix.cnf ", "vorlix.cnf", false},
      {"VORLIX.CNF ", "vorlix.cnf", false},
      {"vorlix .cnf", "vorlix.cnf", false},
      {"a.txt ", "*.txt", false},
      {"a.txt ", "*.txt?", true},
      {"ab", "ab??", true},
      {"abc", "ab", false},
      {"abc.t", "abc.", false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(host::MatchesMask(c.name, c.mask), c.matches)
        << "mask " << c.mask << " name " << c.name;
  }
}

}  // namespace
