// The program's terminfo reader: the real entries of this machine against what ncurses' infocmp
// says of them, the search over the directories and their two layouts, and malformed files,
// which are no entry.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/terminfo_reader.h"
#include "temp_directory.h"

namespace {

// ---------------------------------------------------------------------------------------------
// What infocmp says of an entry: its capabilities with the strings decoded to their bytes.

struct InfocmpEntry {
  // Stays false when infocmp fails or prints no names line; callers then skip or fail instead of
  // comparing with empty maps.
  bool found = false;
  std::map<std::string, std::string> strings;
  std::map<std::string, long> numbers;
  // Holds the booleans that are present, each as true. A cancelled one, printed as name@, gets no
  // element, so count() tells presence.
  std::map<std::string, bool> booleans;
};

// Decodes infocmp's escapes (\E, ^X, \200 for a zero byte, octal and the rest) to the bytes.
std::string DecodeInfocmpString(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A '^' or a backslash that ends the text has nothing to escape and falls through to the last
    // branch, where it stands for itself.
    if (c == '^' && i + 1 < text.size()) {
      const char next = text[++i];
      // A control character keeps the low five bits of its letter: ^G is 0x47 & 0x1f = 7, the
      // bell. DEL does not fit that rule and is written ^?.
      bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
    } else if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      if (next >= '0' && next <= '7') {
        int value = 0;
        int digits = 0;
        // Takes three octal digits at most, so \0337 gives ESC (033) followed by the plain
        // character 7.
        for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits, ++i) {
          value = value * 8 + (text[i] - '0');
        }
        // The digit loop stops one past the last digit, and the outer loop will step on once more;
        // without this the next character would be lost.
        --i;
        // A zero byte cannot stand in a terminfo string: ncurses stores it as \200.
        bytes += static_cast<char>(value == 0 ? 0200 : value);
        continue;
      }
      switch (next) {
        case 'E': case 'e': bytes += '\x1b'; break;
        case 'n': case 'l': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 's': bytes += ' '; break;
        default: bytes += next; break;  // \\ \^ \, \: and the like stand for themselves
      }
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// Runs infocmp with one capability per line (-1) and the extended ones included (-x), then sorts
// the lines into the three maps. The name goes into a shell command between single quotes, so it
// must not hold a quote itself.
InfocmpEntry RunInfocmp(const std::string& name) {
  InfocmpEntry entry;
  const std::string command = "infocmp -1 -x '" + name + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return entry;
  std::string output;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  // A non-zero exit status means that infocmp has no such entry or could not run; the entry goes
  // back with found still false.
  if (pclose(pipe) != 0) return entry;
  std::size_t start = 0;
  bool namesSeen = false;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // The last line may lack its newline; it then ends with the output, and start moves past the
    // size to finish the loop.
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // The first line that is no comment lists the entry's names and aliases, not a capability.
    if (!namesSeen) {
      namesSeen = true;
      continue;
    }
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    // The comma at the end separates capabilities and is not part of the value; a comma inside a
    // string is printed escaped.
    if (!line.empty() && line.back() == ',') line.pop_back();
    // The first mark decides the kind, because a string's value may hold '#' or '@' itself:
    // colors#256 is a number, while cup=... is split at its '='. A line whose first mark is '@'
    // matches no branch below and is dropped.
    std::size_t mark = line.find_first_of("=#@");
    if (mark == std::string::npos) {
      entry.booleans[line] = true;
    } else if (line[mark] == '=') {
      entry.strings[line.substr(0, mark)] = DecodeInfocmpString(line.substr(mark + 1));
    } else if (line[mark] == '#') {
      // Base 0 lets strtol take both forms that infocmp prints, decimal 256 and hexadecimal
      // 0x1000000.
      entry.numbers[line.substr(0, mark)] = std::strtol(line.c_str() + mark + 1, nullptr, 0);
    }
  }
  entry.found = namesSeen;
  return entry;
}

bool InfocmpAvailable() { return std::system("command -v infocmp >/dev/null 2>&1") == 0; }
bool TicAvailable() { return std::system("command -v tic >/dev/null 2>&1") == 0; }

// infocmp prints the pairs of acsc sorted; their order does not change what they map.
std::string SortedPairs(const std::string& pairs) {
  std::vector<std::string> each;
  // Steps by pair, so that a character stays with the one it maps to: "kkaa" becomes "aakk".
  for (std::size_t i = 0; i < pairs.size(); i += 2) each.push_back(pairs.substr(i, 2));
  std::sort(each.begin(), each.end());
  std::string joined;
  for (const std::string& pair : each) joined += pair;
  return joined;
}

// Compares one string capability. Where infocmp lists none, the reader must give a null pointer,
// not an empty string.
void ExpectString(const char* ours, const InfocmpEntry& theirs, const char* name) {
  auto it = theirs.strings.find(name);
  if (it == theirs.strings.end()) {
    EXPECT_EQ(ours, nullptr) << name;
  } else if (std::strcmp(name, "acsc") == 0) {
    ASSERT_NE(ours, nullptr) << name;
    EXPECT_EQ(SortedPairs(ours), SortedPairs(it->second)) << name;
  } else {
    // A failed assertion leaves this helper alone, before the null pointer could be made a string;
    // the caller goes on to the next capability.
    ASSERT_NE(ours, nullptr) << name;
    EXPECT_EQ(std::string(ours), it->second) << name;
  }
}

void ExpectSameAsInfocmp(const host::TerminfoEntry& entry, const InfocmpEntry& theirs) {
  auto colours = theirs.numbers.find("colors");
  // The reader's value for a missing colour count is -1, so an entry without colors must give that
  // and not 0.
  EXPECT_EQ(entry.colours, colours == theirs.numbers.end() ? -1 : colours->second);
  EXPECT_EQ(entry.erasesWithBackground, theirs.booleans.count("bce") == 1);
  // RGB counts here as a boolean only. An entry that has it as a number or a string is expected to
  // leave directColour false.
  EXPECT_EQ(entry.directColour, theirs.booleans.count("RGB") == 1);
  ExpectString(entry.cursorAddress, theirs, "cup");
  ExpectString(entry.altCharsetPairs, theirs, "acsc");
  ExpectString(entry.enterAltCharset, theirs, "smacs");
  ExpectString(entry.exitAltCharset, theirs, "rmacs");
  ExpectString(entry.enableAltCharset, theirs, "enacs");
  ExpectString(entry.scrollRegion, theirs, "csr");
  ExpectString(entry.scrollForward, theirs, "ind");
  ExpectString(entry.scrollReverse, theirs, "ri");
}

// ---------------------------------------------------------------------------------------------
// The entries this machine has.

class RealEntry : public testing::TestWithParam<const char*> {};

// A missing tool or entry skips the case, since what is installed differs between machines. Once
// infocmp finds the entry, a reader that does not is a failure.
TEST_P(RealEntry, ReadsWhatInfocmpReads) {
  if (!InfocmpAvailable()) GTEST_SKIP() << "no infocmp";
  const InfocmpEntry theirs = RunInfocmp(GetParam());
  if (!theirs.found) GTEST_SKIP() << "no entry for " << GetParam() << " on this machine";
  // Static storage keeps the largest possible entry off the stack. The cases share it, and each
  // loads into it anew.
  static unsigned char storage[host::kMaxTerminfoEntrySize];
  host::TerminfoEntry entry;
  ASSERT_TRUE(host::LoadTerminfoEntry(GetParam(), storage, entry));
  ExpectSameAsInfocmp(entry, theirs);
}

INSTANTIATE_TEST_SUITE_P(Terminfo, RealEntry,
                         testing::Values("xterm", "xterm-256color", "vt100", "linux", "screen",
                                         "screen-256color", "tmux", "tmux-256color", "rxvt-unicode",
                                         "ansi", "dumb", "xterm-direct", "xterm-direct256"),
                         [](const auto& info) {
                           // Test names may hold letters, digits and underscores but no hyphen, so
                           // xterm-256color runs as xterm_256color.
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// ---------------------------------------------------------------------------------------------
// Compiled entries written by hand, to be broken on purpose.

struct EntryParts {
  // Chooses both the magic number and the width of the numbers: 16 bits when false, 32 when true.
  bool wideNumbers = false;
  std::string names = "kestro-test|a test entry";
  // In this and the next two lists the position is the capability's index, so leaving one out
  // would shift those after it.
  std::vector<unsigned char> booleans;
  std::vector<int> numbers;
  std::vector<std::optional<std::string>> strings;  // nullopt: absent
  // The extended section: booleans by name, and strings by name.
  std::vector<std::pair<std::string, bool>> extendedBooleans;
  // Each pair is the name and then the value. BuildEntry stores the two in separate runs of the
  // same table.
  std::vector<std::pair<std::string, std::string>> extendedStrings;
};

// Low byte first, as the file format has it. Negative marks come out in two's complement: -1 is ff
// ff and -2 is fe ff.
void PutShort(std::vector<unsigned char>& out, int value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

// The low half goes first, then the high half: 0x1000000 becomes 00 00 00 01. For -1 the shift
// keeps the sign, so all four bytes are ff.
void PutNumber(std::vector<unsigned char>& out, int value, bool wide) {
  PutShort(out, value);
  if (wide) PutShort(out, value >> 16);
}

// The format starts its 16-bit fields at even offsets, so a section of odd length is followed by
// one zero byte.
void PadToEven(std::vector<unsigned char>& out) {
  if (out.size() % 2 != 0) out.push_back(0);
}

// Lays out a compiled entry: six header shorts, names, booleans, numbers, string offsets and
// string table, then the extended section if the parts have one. Sizes come from the parts
// themselves, so the result is consistent; tests break it afterwards by changing bytes at known
// places.
std::vector<unsigned char> BuildEntry(const EntryParts& parts) {
  std::vector<unsigned char> out;
  std::string table;
  std::vector<int> offsets;
  for (const auto& s : parts.strings) {
    if (!s) {
      // An absent string still takes its slot in the offsets but no room in the table. The strings
      // {absent, "\a"} give the offsets -1 and 0 and a table of two bytes.
      offsets.push_back(-1);
      continue;
    }
    offsets.push_back(static_cast<int>(table.size()));
    table += *s;
    table += '\0';
  }
  PutShort(out, parts.wideNumbers ? 01036 : 0432);
  // The size of the names includes the zero byte written after them.
  PutShort(out, static_cast<int>(parts.names.size() + 1));
  PutShort(out, static_cast<int>(parts.booleans.size()));
  PutShort(out, static_cast<int>(parts.numbers.size()));
  PutShort(out, static_cast<int>(offsets.size()));
  PutShort(out, static_cast<int>(table.size()));
  out.insert(out.end(), parts.names.begin(), parts.names.end());
  out.push_back(0);
  out.insert(out.end(), parts.booleans.begin(), parts.booleans.end());
  PadToEven(out);
  for (int n : parts.numbers) PutNumber(out, n, parts.wideNumbers);
  for (int o : offsets) PutShort(out, o);
  out.insert(out.end(), table.begin(), table.end());
  // An entry without extended capabilities ends right at its string table, without a padding byte.
  if (parts.extendedBooleans.empty() && parts.extendedStrings.empty()) return out;

  PadToEven(out);
  std::string values;
  std::vector<int> valueOffsets;
  for (const auto& s : parts.extendedStrings) {
    // Value offsets count from the start of the extended table, where the values stand first.
    valueOffsets.push_back(static_cast<int>(values.size()));
    values += s.second;
    values += '\0';
  }
  std::string names;
  std::vector<int> nameOffsets;
  for (const auto& b : parts.extendedBooleans) {
    // Name offsets count from the first name, which follows the last value, and not from the start
    // of the table. The names must come in the order of the capabilities, booleans before strings,
    // because position alone ties a name to its value.
    nameOffsets.push_back(static_cast<int>(names.size()));
    names += b.first;
    names += '\0';
  }
  for (const auto& s : parts.extendedStrings) {
    nameOffsets.push_back(static_cast<int>(names.size()));
    names += s.first;
    names += '\0';
  }
  PutShort(out, static_cast<int>(parts.extendedBooleans.size()));
  // The parts have no extended numbers, so their count is zero and no section for them follows.
  PutShort(out, 0);
  PutShort(out, static_cast<int>(parts.extendedStrings.size()));
  // For FullParts the two values and four names make 6 items, and the table takes 24 bytes of
  // values plus 13 of names, 37 in all.
  PutShort(out, static_cast<int>(valueOffsets.size() + nameOffsets.size()));
  PutShort(out, static_cast<int>(values.size() + names.size()));
  for (const auto& b : parts.extendedBooleans) out.push_back(b.second ? 1 : 0);
  PadToEven(out);
  for (int o : valueOffsets) PutShort(out, o);
  for (int o : nameOffsets) PutShort(out, o);
  out.insert(out.end(), values.begin(), values.end());
  out.insert(out.end(), names.begin(), names.end());
  return out;
}

// An entry with every capability the program reads, at their standard positions.
EntryParts FullParts() {
  EntryParts parts;
  // The list is just long enough to reach index 28, so bce is its last element. The numbers and
  // strings below likewise end at the highest index in use.
  parts.booleans.assign(29, 0);
  parts.booleans[28] = 1;  // bce
  parts.numbers.assign(14, -1);
  parts.numbers[13] = 256;  // colors
  // Strings start out absent, and those given below are far apart, so a reader that counts a slot
  // wrongly meets an absent one or another string.
  parts.strings.assign(156, std::nullopt);
  parts.strings[10] = "\x1b[%i%p1%d;%p2%dH";  // cup
  parts.strings[25] = "\x1b(0";  // smacs
  parts.strings[38] = "\x1b(B";  // rmacs
  parts.strings[146] = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";  // acsc
  parts.strings[155] = "\x1b)0";  // enacs
  // RGB stands behind AX, so that the reader has to walk the names instead of looking at the
  // first.
  parts.extendedBooleans = {{"AX", true}, {"RGB", true}};
  parts.extendedStrings = {{"Ms", "\x1b]52;%p1%s;%p2%s\a"}, {"Se", "\x1b[2 q"}};
  return parts;
}

// Where the string offsets of an entry built from the parts start.
std::size_t StringOffsetsAt(const EntryParts& parts) {
  // Repeats BuildEntry's layout and must change with it. For FullParts with 16-bit numbers: 12 +
  // 24 + 1 + 29 = 66, already even, plus 14 numbers of 2 bytes gives 94. The offset of cup, string
  // 10, is then at 94 + 20 = 114.
  std::size_t at = 12 + parts.names.size() + 1 + parts.booleans.size();
  at += at % 2;
  return at + parts.numbers.size() * (parts.wideNumbers ? 4 : 2);
}

// The strings of a parsed entry point into these bytes, so the vector has to outlive any use of
// them.
bool Parse(const std::vector<unsigned char>& bytes, host::TerminfoEntry& entry) {
  return host::ParseTerminfoEntry(bytes.data(), bytes.size(), entry);
}

TEST(TerminfoParse, ReadsEveryCapabilityInBothNumberFormats) {
  for (bool wide : {false, true}) {
    EntryParts parts = FullParts();
    parts.wideNumbers = wide;
    // This count does not fit in 16 bits, so it shows that all four bytes of a wide number are
    // read.
    if (wide) parts.numbers[13] = 0x1000000;
    const std::vector<unsigned char> bytes = BuildEntry(parts);
    host::TerminfoEntry entry;
    ASSERT_TRUE(Parse(bytes, entry)) << "wide " << wide;
    EXPECT_EQ(entry.colours, wide ? 0x1000000 : 256);
    EXPECT_TRUE(entry.erasesWithBackground);
    EXPECT_TRUE(entry.directColour);
    EXPECT_STREQ(entry.cursorAddress, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_STREQ(entry.enterAltCharset, "\x1b(0");
    EXPECT_STREQ(entry.exitAltCharset, "\x1b(B");
    EXPECT_STREQ(entry.altCharsetPairs, "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
    EXPECT_STREQ(entry.enableAltCharset, "\x1b)0");
  }
}

TEST(TerminfoParse, ShortEntriesLackWhatTheyDoNotReach) {
  EntryParts parts;
  // Three short lists that end before the indexes the reader asks for: bce is boolean 28, colors
  // number 13, cup string 10 and acsc string 146. Values that are there, such as the boolean 1,
  // must not be taken for them.
  parts.booleans = {0, 1};
  parts.numbers = {80, 8, 24};
  parts.strings = {std::nullopt, "\a"};
  host::TerminfoEntry entry;
  // The built bytes are gone after this statement; what follows compares pointers with null and
  // reads no string through them.
  ASSERT_TRUE(Parse(BuildEntry(parts), entry));
  EXPECT_EQ(entry.colours, -1);
  EXPECT_FALSE(entry.erasesWithBackground);
  EXPECT_FALSE(entry.directColour);
  EXPECT_EQ(entry.cursorAddress, nullptr);
  EXPECT_EQ(entry.altCharsetPairs, nullptr);
}

TEST(TerminfoParse, CancelledAndAbsentCapabilitiesAreNone) {
  EntryParts parts = FullParts();
  // A number marked cancelled (-2) has to come out as -1, the same as an absent one.
  parts.numbers[13] = -2;
  parts.booleans[28] = 0;
  // The name is present but its value is zero, so finding the name alone must not turn direct
  // colour on.
  parts.extendedBooleans = {{"RGB", false}};
  std::vector<unsigned char> bytes = BuildEntry(parts);
  // The cup offset (string 10) marked cancelled.
  const std::size_t offsets = StringOffsetsAt(parts);
  // The bytes fe ff are -2, low byte first. BuildEntry can only write absent strings as -1, hence
  // the change by hand.
  bytes[offsets + 2 * 10] = 0xfe;
  bytes[offsets + 2 * 10 + 1] = 0xff;
  host::TerminfoEntry entry;
  ASSERT_TRUE(Parse(bytes, entry));
  EXPECT_EQ(entry.colours, -1);
  EXPECT_FALSE(entry.erasesWithBackground);
  EXPECT_FALSE(entry.directColour);
  EXPECT_EQ(entry.cursorAddress, nullptr);
  // One cancelled string does not spoil the entry; the others are still read.
  EXPECT_NE(entry.altCharsetPairs, nullptr);
}

TEST(TerminfoParse, EveryTruncationIsNoEntry) {
  const EntryParts parts = FullParts();
  const std::vector<unsigned char> whole = BuildEntry(parts);
  EntryParts legacyParts = parts;
  legacyParts.extendedBooleans.clear();
  legacyParts.extendedStrings.clear();
  // For these parts this is 486 bytes, an even size, so no padding follows and the two cuts
  // allowed below are the same one.
  const std::size_t legacyEnd = BuildEntry(legacyParts).size();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // A copy of exactly the shorter size, so that the sanitizer sees a read past it.
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    host::TerminfoEntry entry;
    const bool parsed = Parse(cut, entry);
    // Cut just after the string table (and its padding byte) the file is an entry without the
    // extended section; every other cut breaks a section.
    if (size == legacyEnd || size == legacyEnd + legacyEnd % 2) {
      EXPECT_TRUE(parsed) << "cut to " << size;
      // What is left has no extended section, and RGB is found nowhere else.
      EXPECT_FALSE(entry.directColour);
      continue;
    }
    EXPECT_FALSE(parsed) << "cut to " << size << " of " << whole.size();
    // A refused file leaves the entry empty, even where the cut lies behind sections that could
    // already be read.
    EXPECT_EQ(entry.cursorAddress, nullptr);
    EXPECT_EQ(entry.colours, -1);
  }
}

// A header field set to a value that breaks the file.
struct HeaderBreak {
  // Also serves as the name of the test case, so it holds letters only and must be unique.
  const char* name;
  // The header's six fields stand at 0 for the magic number, 2 for the size of the names, 4, 6 and
  // 8 for the counts of booleans, numbers and strings, and 10 for the size of the table.
  std::size_t offset;  // byte offset of the 16-bit field
  int value;
};

const HeaderBreak kHeaderBreaks[] = {
    {"WrongMagic", 0, 0x1a01},
    {"OtherMagic", 0, 0542},
    {"ZeroMagic", 0, 0},
    {"NoNames", 2, 0},
    {"NegativeNames", 2, -5},
    {"HugeNames", 2, 0x7fff},
    {"NegativeBooleans", 4, -3},
    {"HugeBooleans", 4, 0x7fff},
    {"HugeNumbers", 6, 0x7fff},
    {"NegativeNumbers", 6, -1},
    {"HugeStrings", 8, 0x7fff},
    {"NegativeStrings", 8, -2},
    {"HugeTable", 10, 0x7fff},
    {"NegativeTable", 10, -7},
};

// GoogleTest finds this by argument type and prints the name for a failing case instead of the raw
// bytes of the struct.
void PrintTo(const HeaderBreak& c, std::ostream* out) { *out << c.name; }

class BrokenHeader : public testing::TestWithParam<HeaderBreak> {};

TEST_P(BrokenHeader, IsNoEntry) {
  std::vector<unsigned char> bytes = BuildEntry(FullParts());
  // Overwrites the one field, low byte first, and leaves the rest as it was, so the refusal can
  // come from that field alone. A value of -5 is stored as fb ff.
  bytes[GetParam().offset] = static_cast<unsigned char>(GetParam().value & 0xff);
  bytes[GetParam().offset + 1] = static_cast<unsigned char>((GetParam().value >> 8) & 0xff);
  host::TerminfoEntry entry;
  EXPECT_FALSE(Parse(bytes, entry));
  EXPECT_EQ(entry.cursorAddress, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Terminfo, BrokenHeader, testing::ValuesIn(kHeaderBreaks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminfoParse, StringOffsetsOutsideTheTableAreNoEntry) {
  const EntryParts parts = FullParts();
  const std::vector<unsigned char> whole = BuildEntry(parts);
  const std::size_t offsets = StringOffsetsAt(parts);
  // Taken back from the header, 80 bytes for these parts. The last valid offset is 79, since even
  // an empty string needs its zero byte inside the table.
  const int tableSize = whole[10] | (whole[11] << 8);
  // Past the table, at its very end, a negative offset other than absent or cancelled.
  for (int offset : {tableSize, tableSize + 1, 0x7fff, -3, -32768}) {
    std::vector<unsigned char> bytes = whole;
    // String 146 is acsc. The offsets -1 and -2 are missing from the list because they mean absent
    // and cancelled, which are valid.
    bytes[offsets + 2 * 146] = static_cast<unsigned char>(offset & 0xff);
    bytes[offsets + 2 * 146 + 1] = static_cast<unsigned char>((offset >> 8) & 0xff);
    host::TerminfoEntry entry;
    EXPECT_FALSE(Parse(bytes, entry)) << offset;
  }
}

TEST(TerminfoParse, AStringWithoutItsZeroIsNoEntry) {
  EntryParts parts;
  // A single string without an extended section puts its zero byte at the very end of the file.
  parts.strings = {"\x1b[Z"};
  std::vector<unsigned char> bytes = BuildEntry(parts);
  ASSERT_EQ(bytes.back(), 0);
  // Now no zero follows the string within the table, and a search for its end would run out of the
  // file.
  bytes.back() = 'x';
  host::TerminfoEntry entry;
  EXPECT_FALSE(Parse(bytes, entry));
}

TEST(TerminfoParse, BrokenExtendedSectionsAreNoEntry) {
  const EntryParts parts = FullParts();
  EntryParts base = parts;
  base.extendedBooleans.clear();
  base.extendedStrings.clear();
  // Rounds up to the even offset where BuildEntry starts the extended header: 486 stays 486, and
  // 487 would become 488.
  const std::size_t extended = (BuildEntry(base).size() + 1) / 2 * 2;
  const std::vector<unsigned char> whole = BuildEntry(parts);
  // Guards the writes below, which need the whole ten-byte extended header to be there.
  ASSERT_GT(whole.size(), extended + 10);
  // Each field of the extended header: negative, and far beyond the file.
  for (std::size_t field = 0; field < 5; ++field) {
    for (int value : {-1, 0x7fff}) {
      std::vector<unsigned char> bytes = whole;
      // The fields in order are the counts of booleans, numbers and strings, the item count and
      // the table size. The item count is still tried with -1, which must be refused.
      bytes[extended + 2 * field] = static_cast<unsigned char>(value & 0xff);
      bytes[extended + 2 * field + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
      host::TerminfoEntry entry;
      // The item count is not needed to read the section; every other field is.
      if (field == 3 && value > 0) continue;
      EXPECT_FALSE(Parse(bytes, entry)) << "field " << field << " set to " << value;
    }
  }
  // A name offset beyond the names.
  std::vector<unsigned char> bytes = whole;
  // Past the header come two booleans, which need no padding, and the value offsets: 486 + 10 + 2
  // + 4 = 502. This is the offset of the name AX, so a bad name breaks the entry even when it is
  // not the one looked for.
  const std::size_t firstNameOffset = extended + 10 + 2 + 2 * parts.extendedStrings.size();
  // Low byte first this is 0x70ff, positive and far beyond the 13 bytes of names.
  bytes[firstNameOffset] = 0xff;
  bytes[firstNameOffset + 1] = 0x70;
  host::TerminfoEntry entry;
  EXPECT_FALSE(Parse(bytes, entry));
}

TEST(TerminfoParse, RandomBytesNeverReadOutside) {
  // Every byte of a valid entry replaced by a few values: each result is either no entry or
  // strings inside the bytes (the sanitizer watches the reads).
  const std::vector<unsigned char> whole = BuildEntry(FullParts());
  // Despite the test's name the bytes are fixed, so a failure repeats. The values include both
  // sides of the sign bit, 0x7f and 0x80, and the low bytes of the two marks, 0xfe for cancelled
  // and 0xff for absent.
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (unsigned char value : {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff}) {
      std::vector<unsigned char> bytes = whole;
      bytes[at] = value;
      host::TerminfoEntry entry;
      if (!Parse(bytes, entry)) continue;
      for (const char* s : {entry.cursorAddress, entry.altCharsetPairs, entry.enterAltCharset,
                            entry.exitAltCharset, entry.enableAltCharset, entry.scrollRegion,
                            entry.scrollForward, entry.scrollReverse}) {
        if (s == nullptr) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(s);
        ASSERT_GE(p, bytes.data());
        // p + strlen(s) is the string's zero byte, which has to lie inside too, hence less-than
        // and not less-or-equal.
        ASSERT_LT(p + std::strlen(s), bytes.data() + bytes.size());
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The search: TERMINFO, TERMINFO_DIRS and HOME pointing at fixture directories.

class TerminfoSearch : public unit_files::TempDirectoryTest {
 protected:
  TerminfoSearch() : TempDirectoryTest("kestro-terminfo") {}

  // The base class makes the directory and enters it first. The three variables are then
  // remembered and removed, so that a test starts without the settings of the machine and sets
  // what it needs.
  void SetUp() override {
    TempDirectoryTest::SetUp();
    for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, after which the pointer from getenv may no longer be
      // used. A variable that was not set is kept as nullopt, distinct from one set to nothing.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    // Undoes what SetUp and the test changed: a variable that was unset before is unset again and
    // not left empty.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // Last, since it leaves the directory and removes it with the files the variables pointed to.
    TempDirectoryTest::TearDown();
  }

  // Writes the bytes as <directory>/<sub>/<name>.
  void Place(const std::string& directory, const std::string& sub, const std::string& name,
             const std::vector<unsigned char>& bytes) {
    const std::string folder = directory + "/" + sub;
    // Makes missing parents too and accepts a folder that exists, so several entries can go into
    // one folder.
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }

  // The colour count marks the file: after a load it tells which of several entries of the same
  // name was taken.
  static std::vector<unsigned char> EntryWithColours(int colours) {
    EntryParts parts = FullParts();
    parts.numbers[13] = colours;
    return BuildEntry(parts);
  }

  // Successive loads are handed the same buffer, so check an entry before loading the next one.
  bool Load(const char* name, host::TerminfoEntry& entry) {
    return host::LoadTerminfoEntry(name, storage_, entry);
  }

  unsigned char storage_[host::kMaxTerminfoEntrySize];
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(TerminfoSearch, FindsBothDirectoryLayouts) {
  Place(root_ + "/letters", "k", "kestro-test", EntryWithColours(8));
  // The second layout names the folder by the hex code of the first letter, and 'k' is 0x6b. The
  // differing counts, 8 and 88, show that the second load did not reuse the first.
  Place(root_ + "/hex", "6b", "kestro-test", EntryWithColours(88));
  host::TerminfoEntry entry;
  setenv("TERMINFO", (root_ + "/letters").c_str(), 1);
  ASSERT_TRUE(Load("kestro-test", entry));
  EXPECT_EQ(entry.colours, 8);
  setenv("TERMINFO", (root_ + "/hex").c_str(), 1);
  ASSERT_TRUE(Load("kestro-test", entry));
  EXPECT_EQ(entry.colours, 88);
}

// Sets the variables from the lowest rank to the highest, so that each newly set one has to win
// over those before: TERMINFO_DIRS gives 3, then HOME 2, then TERMINFO 1.
TEST_F(TerminfoSearch, SearchesInNcursesOrder) {
  Place(root_ + "/terminfo", "k", "kestro-test", EntryWithColours(1));
  Place(root_ + "/home/.terminfo", "k", "kestro-test", EntryWithColours(2));
  Place(root_ + "/dir-a", "k", "kestro-test", EntryWithColours(3));
  Place(root_ + "/dir-b", "k", "kestro-other", EntryWithColours(4));
  // The list begins with a directory that does not exist and an empty element, which ncurses takes
  // for its default directory; neither may end the search.
  setenv("TERMINFO_DIRS", (root_ + "/empty::" + root_ + "/dir-a:" + root_ + "/dir-b").c_str(), 1);
  host::TerminfoEntry entry;
  ASSERT_TRUE(Load("kestro-test", entry));
  EXPECT_EQ(entry.colours, 3);
  // This name is in dir-b alone, so the search has to go on past dir-a, which exists but lacks it.
  ASSERT_TRUE(Load("kestro-other", entry));
  EXPECT_EQ(entry.colours, 4);
  // The entry is found under .terminfo in this directory, not in the directory itself.
  setenv("HOME", (root_ + "/home").c_str(), 1);
  ASSERT_TRUE(Load("kestro-test", entry));
  EXPECT_EQ(entry.colours, 2);
  setenv("TERMINFO", (root_ + "/terminfo").c_str(), 1);
  ASSERT_TRUE(Load("kestro-test", entry));
  EXPECT_EQ(entry.colours, 1);
}

TEST_F(TerminfoSearch, ABrokenFileGivesWayToTheNextDirectory) {
  std::vector<unsigned char> broken = EntryWithColours(1);
  // Half of a valid entry: the file opens and its magic number is right, so the fault shows only
  // when it is parsed.
  broken.resize(broken.size() / 2);
  Place(root_ + "/first", "k", "kestro-test", broken);
  Place(root_ + "/second", "k", "kestro-test", EntryWithColours(2));
  setenv("TERMINFO", (root_ + "/first").c_str(), 1);
  host::TerminfoEntry entry;
  // With no other place that has the name the load fails. The same broken file stays first in the
  // search below, where the second directory must make up for it.
  EXPECT_FALSE(Load("kestro-test", entry));
  setenv("TERMINFO_DIRS", (root_ + "/second").c_str(), 1);
  ASSERT_TRUE(Load("kestro-test", entry));
  EXPECT_EQ(entry.colours, 2);
}

TEST_F(TerminfoSearch, WhatIsNoEntry) {
  setenv("TERMINFO", root_.c_str(), 1);
  mkdir((root_ + "/k").c_str(), 0700);
  // A directory, a FIFO and a file larger than any entry, all under the entry's name.
  mkdir((root_ + "/k/kestro-directory").c_str(), 0700);
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(mkfifo((root_ + "/k/kestro-fifo").c_str(), 0600), 0);
  std::vector<unsigned char> huge = EntryWithColours(8);
  // One byte over the limit. The content before the padding is valid, so size is the reason for
  // the refusal; the next file, exactly at the limit, must load.
  huge.resize(host::kMaxTerminfoEntrySize + 1, 0);
  Place(root_, "k", "kestro-huge", huge);
  std::vector<unsigned char> largest = EntryWithColours(8);
  largest.resize(host::kMaxTerminfoEntrySize, 0);
  Place(root_, "k", "kestro-largest", largest);
  Place(root_, "k", "kestro-empty", {});
  host::TerminfoEntry entry;
  // Besides the files made above, the list has a missing name, the empty one and names with dots
  // or slashes.
  for (const char* name : {"kestro-directory", "kestro-fifo", "kestro-huge", "kestro-empty",
                           "kestro-missing", "", ".", "..", "../k/kestro-largest", "k/kestro-largest"}) {
    EXPECT_FALSE(Load(name, entry)) << "'" << name << "'";
    // The same entry object is used throughout, and each failed load must leave it without a
    // colour count.
    EXPECT_EQ(entry.colours, -1);
  }
  EXPECT_FALSE(host::LoadTerminfoEntry(nullptr, storage_, entry));
  // A name of 300 characters is longer than the 255 bytes that common file systems allow for a
  // file name.
  EXPECT_FALSE(Load(std::string(300, 'k').c_str(), entry));
  // The largest file taken, with padding after its sections.
  ASSERT_TRUE(Load("kestro-largest", entry));
  EXPECT_EQ(entry.colours, 8);
}

// An entry compiled by ncurses' tic with extended capabilities and 32-bit numbers.
TEST_F(TerminfoSearch, ReadsWhatTicCompiles) {
  if (!TicAvailable() || !InfocmpAvailable()) GTEST_SKIP() << "no tic or infocmp";
  // The first entry has numbers beyond 16 bits, such as 0x1000000 and 70000, so tic writes it with
  // 32-bit numbers; the second fits the older format. Both mix in extended names, which the reader
  // must step over.
  const char* kSources[] = {
      "kestro-direct|direct colour test,\n"
      "\tcolors#0x1000000, pairs#0x10000, bce, RGB, Tc, am, U8#1, XYZ#70000,\n"
      "\tcup=\\E[%i%p1%d;%p2%dH, acsc=``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~,\n"
      "\tsmacs=\\E(0, rmacs=\\E(B, Ms=\\E]52;%p1%s;%p2%s^G, Se=\\E[2 q,\n",
      "kestro-plain|sixteen-bit test,\n"
      "\tcolors#16, cup=\\E[%i%p1%d;%p2%dH, enacs=\\E)0, XT, Smulx=\\E[4:%p1%dm,\n",
  };
  const std::string source = root_ + "/source.ti";
  {
    std::ofstream out(source);
    for (const char* s : kSources) out << s;
  }
  const std::string compiled = root_ + "/compiled";
  mkdir(compiled.c_str(), 0700);
  // Without -x tic would drop the names it does not know, RGB among them. The quotes keep the
  // paths whole in the shell.
  ASSERT_EQ(std::system(("tic -x -o '" + compiled + "' '" + source + "' 2>/dev/null").c_str()), 0);
  // Serves both sides: the reader looks here, and so does infocmp, which inherits the environment.
  setenv("TERMINFO", compiled.c_str(), 1);
  for (const char* name : {"kestro-direct", "kestro-plain"}) {
    const InfocmpEntry theirs = RunInfocmp(name);
    // Here a missing entry is a failure and no reason to skip, since tic has just compiled it.
    ASSERT_TRUE(theirs.found) << name;
    host::TerminfoEntry entry;
    ASSERT_TRUE(Load(name, entry)) << name;
    ExpectSameAsInfocmp(entry, theirs);
  }
  host::TerminfoEntry entry;
  // Checked once more against fixed values from the source, so the result does not rest on the
  // parsing of infocmp's output alone.
  ASSERT_TRUE(Load("kestro-direct", entry));
  EXPECT_EQ(entry.colours, 0x1000000);
  EXPECT_TRUE(entry.directColour);
}

}  // namespace
