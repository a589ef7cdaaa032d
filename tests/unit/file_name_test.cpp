// The tests on a picked file's whole name: a part in capitals found anywhere in it, letters of
// the name read in either case, however long the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "front/file_name.h"

namespace {

host::FileName NameOf(const std::string& text) {
  host::FileName name;
  std::memcpy(name.chars, text.data(), std::min(text.size(), sizeof name.chars - 1));
  return name;
}

TEST(WholeNameContains, FindsThePartAnywhereInTheWholeName) {
  struct Case {
    std::string name;
    const char* part;
    bool found;
  };
  const std::string longStart(130, 'a');
  const Case cases[] = {
      {"menu.slt", "SLT", true},
      {"MENU.SLT", "SLT", true},
      {"testslt.txt", "SLT", true},
      {"menu.sl", "SLT", false},
      {"logon.txt", "G", true},
      {"readme.doc", "DOC", true},
      {"readme.do", "DOC", false},
      {"x.exe", ".EXE", true},
      {"xexe", ".EXE", false},
      {"menu.slt", "", false},
      {"", "G", false},
      // Beyond the 128 characters a FixedText holds.
      {longStart + ".EXE", ".EXE", true},
      {longStart + ".zip", ".ZIP", true},
      {longStart + "g.txt", "G", true},
      {longStart + "doc", "DOC", true},
      {longStart + ".sl", "SLT", false},
      // The longest name a directory holds, its last characters included.
      {std::string(251, 'b') + ".SLC", ".SLC", true},
      // Only ASCII letters fold: a byte of another character never matches one.
      {"\xc3\xa7.txt", "G", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(front::WholeNameContains(NameOf(c.name), c.part), c.found) << c.name << " / " << c.part;
  }
}

}  // namespace
