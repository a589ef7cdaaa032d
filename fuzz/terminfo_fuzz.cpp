// The compiled terminfo parser on any bytes. Besides reading nothing outside the input, a parsed
// entry's strings must lie inside the input and end there, and a rejected entry is left empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/terminfo_reader.h"

namespace {

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

void CheckInside(const char* string, const unsigned char* bytes, std::size_t size) {
  if (string == nullptr) return;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(string);
  Check(at >= bytes && at < bytes + size, "a string points outside the entry");
  Check(std::memchr(at, 0, static_cast<std::size_t>(bytes + size - at)) != nullptr,
        "a string runs past the entry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > host::kMaxTerminfoEntrySize) return 0;
  // A copy of exactly the input's size, so that the sanitizer sees any read past it.
  std::vector<unsigned char> bytes(data, data + size);
  host::TerminfoEntry entry;
  entry.colours = 7;
  const bool parsed = host::ParseTerminfoEntry(bytes.data(), bytes.size(), entry);
  if (!parsed) {
    Check(entry.colours == -1 && !entry.erasesWithBackground && !entry.directColour &&
              entry.cursorAddress == nullptr && entry.altCharsetPairs == nullptr,
          "a rejected entry keeps values");
    return 0;
  }
  Check(entry.colours >= -1, "a colour count below -1");
  for (const char* string : {entry.cursorAddress, entry.altCharsetPairs, entry.enterAltCharset,
                             entry.exitAltCharset, entry.enableAltCharset}) {
    CheckInside(string, bytes.data(), bytes.size());
  }
  return 0;
}
