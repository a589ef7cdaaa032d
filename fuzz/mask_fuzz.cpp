// DOS mask matching on any name and mask: the input holds the name, a zero byte and the mask.
// Besides reading nothing outside the two strings, the match must keep the DOS rules that hold
// for every name: "*.*" matches all names, "*" and "*." every name without a dot, a name with
// no wildcards and at most one dot matches itself, and case never matters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/directory.h"

namespace {

// An on-disk name has at most 255 characters; masks are no longer in practice.
constexpr std::size_t kMaxPartLength = 255;

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

std::string Folded(std::string s, bool upper) {
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::size_t CountOf(const std::string& s, char c) {
  std::size_t count = 0;
  for (char x : s) count += x == c ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  std::string name;
  while (i < size && data[i] != 0 && name.size() < kMaxPartLength) {
    name.push_back(static_cast<char>(data[i++]));
  }
  while (i < size && data[i] != 0) ++i;
  if (i < size) ++i;
  std::string mask;
  while (i < size && data[i] != 0 && mask.size() < kMaxPartLength) {
    mask.push_back(static_cast<char>(data[i++]));
  }

  // Exact-size heap copies, so that a read past either zero byte is caught.
  char* ownName = static_cast<char*>(std::malloc(name.size() + 1));
  char* ownMask = static_cast<char*>(std::malloc(mask.size() + 1));
  if (ownName == nullptr || ownMask == nullptr) std::abort();
  std::memcpy(ownName, name.c_str(), name.size() + 1);
  std::memcpy(ownMask, mask.c_str(), mask.size() + 1);

  const bool matches = host::MatchesMask(ownName, ownMask);
  Check(host::MatchesMask(Folded(name, true).c_str(), mask.c_str()) == matches,
        "a name in capitals matches as the name does");
  Check(host::MatchesMask(Folded(name, false).c_str(), mask.c_str()) == matches,
        "a name in small letters matches as the name does");
  Check(host::MatchesMask(name.c_str(), Folded(mask, true).c_str()) == matches,
        "a mask in capitals matches as the mask does");

  Check(host::MatchesMask(ownName, "*.*"), "*.* matches every name");
  if (CountOf(name, '.') == 0) {
    Check(host::MatchesMask(ownName, "*"), "* matches a name without a dot");
    Check(host::MatchesMask(ownName, "*."), "*. matches a name without a dot");
  }
  if (CountOf(name, '.') <= 1 && CountOf(name, '?') == 0 && CountOf(name, '*') == 0) {
    Check(host::MatchesMask(ownName, ownName), "a plain name matches itself");
  }

  std::free(ownName);
  std::free(ownMask);
  return 0;
}
