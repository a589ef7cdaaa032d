// The locale reader on hostile files: any bytes as the C library's locale archive, and as the
// character data of a locale installed as a directory of its own. Besides reading nothing
// outside its buffers, an answer must be a code set the file itself holds, ended within the
// caller's buffer, or no answer at all.
//
// Input: one byte that picks the locale's name, then the file's bytes. The archive's hash table
// is hard to hit by chance: where the header leaves room, the harness writes the name's hash into
// the slot the first probe reads, so that the offsets after it are fuzzed too.
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/locale_data.h"

namespace {

const char* const kNames[] = {"xx_YY.UTF-8", "xx_YY.utf8", "xx_YY", "xx.UTF-8@euro", "xx_YY.ISO-8859-1",
                              "xx..UTF-8",   "xx.UTF_8",   "xx@m",  "xx_YY.8859-1",  "xx."};

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

std::string Root() {
  static std::string root;
  if (root.empty()) {
    char pattern[] = "/tmp/kestro-locale-fuzz-XXXXXX";
    Check(mkdtemp(pattern) != nullptr, "a directory for the files");
    root = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Root(), ignored);
    });
  }
  return root;
}

void WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(fd >= 0, "the file can be written");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    Check(wrote > 0, "the file is written whole");
    done += static_cast<std::size_t>(wrote);
  }
  close(fd);
}

std::uint32_t Word(const std::vector<unsigned char>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The name the archive holds the locale under: its code set normalized.
std::string ArchiveName(const char* name) {
  std::string whole = name;
  const std::size_t dot = whole.find('.');
  if (dot == std::string::npos) return whole;
  const std::size_t at = whole.find('@', dot);
  const std::string codeSet = whole.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1);
  if (codeSet.empty()) return whole;
  char normalized[256];
  if (!host::NormalizeCodeSet(codeSet.data(), codeSet.size(), normalized, sizeof normalized)) return whole;
  return whole.substr(0, dot + 1) + normalized + (at == std::string::npos ? "" : whole.substr(at));
}

void AimFirstProbe(std::vector<unsigned char>& archive, const char* name) {
  if (archive.size() < 20) return;
  const std::uint32_t tableOffset = Word(archive, 8);
  const std::uint32_t tableSize = Word(archive, 16);
  if (tableSize <= 2) return;
  const std::uint32_t hash = host::ArchiveHash(ArchiveName(name).c_str());
  const std::uint64_t slot = tableOffset + std::uint64_t{hash % tableSize} * 12;
  if (slot + sizeof hash > archive.size()) return;
  std::memcpy(archive.data() + slot, &hash, sizeof hash);
}

// An answer holds together: ended within the buffer, and its text (with its end) is in the file.
void CheckAnswer(bool found, const char* codeSet, std::size_t capacity, const std::vector<unsigned char>& file) {
  if (!found) return;
  const void* end = std::memchr(codeSet, 0, capacity);
  Check(end != nullptr, "an answer ends within the caller's buffer");
  const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - codeSet) + 1;
  bool inFile = false;
  for (std::size_t at = 0; !inFile && at + length <= file.size(); ++at) {
    inFile = std::memcmp(file.data() + at, codeSet, length) == 0;
  }
  Check(inFile, "an answer is a code set the file holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  std::vector<unsigned char> file(data + 1, data + size);
  const std::string root = Root();

  // As the archive.
  std::vector<unsigned char> archive = file;
  AimFirstProbe(archive, name);
  const std::string archivePath = root + "/locale-archive";
  WriteWhole(archivePath, archive);
  host::LocalePlaces inArchive;
  inArchive.archive = archivePath.c_str();
  char codeSet[64];
  std::memset(codeSet, 'x', sizeof codeSet);
  CheckAnswer(host::InstalledLocaleCodeSet(name, inArchive, codeSet, sizeof codeSet), codeSet, sizeof codeSet,
              archive);

  // As the character data of a directory of each name (so that whichever variant of the name the
  // reader takes holds these bytes), behind a directory that does not exist; a small buffer for
  // the answer too.
  for (const char* each : kNames) {
    const std::string directory = root + "/" + each;
    mkdir(directory.c_str(), 0700);
    WriteWhole(directory + "/LC_CTYPE", file);
  }
  const std::string list = root + "/missing:" + root;
  host::LocalePlaces inDirectories;
  inDirectories.directories = list.c_str();
  inDirectories.thenDirectories = root.c_str();
  char small[8];
  std::memset(small, 'x', sizeof small);
  CheckAnswer(host::InstalledLocaleCodeSet(name, inDirectories, small, sizeof small), small, sizeof small, file);
  std::memset(codeSet, 'x', sizeof codeSet);
  CheckAnswer(host::InstalledLocaleCodeSet(name, inDirectories, codeSet, sizeof codeSet), codeSet, sizeof codeSet,
              file);
  return 0;
}
