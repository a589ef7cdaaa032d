// The floor for a key's answer: the least a full-screen program can do between a key and its next
// screen. It writes the screen in its first file with one write() and blocks in read() on the
// terminal; every key it reads is answered with the bytes of its second file in one write(),
// after, when a directory and a mask follow, one pass of readdir() over that directory that
// passes over hidden names and other types, tests the mask and the entry type as the file
// list's search does, and copies the first 250 matching names: the file list's work without
// its order. Like Kestro it takes the keys one by one, unechoed. It ends when the terminal is
// gone.
#include <dirent.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "host/directory.h"

namespace {

char screenBytes[1 << 16];
char answerBytes[1 << 16];
host::FileName names[host::kMaxListedFiles];

ssize_t ReadWhole(const char* path, char* bytes, std::size_t size) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  const ssize_t length = read(file, bytes, size);
  close(file);
  return length;
}

bool WriteAll(const char* bytes, ssize_t length) {
  ssize_t sent = 0;
  while (sent < length) {
    const ssize_t done = write(1, bytes + sent, static_cast<std::size_t>(length - sent));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    sent += done;
  }
  return true;
}

std::size_t Scan(const char* directory, const char* mask) {
  DIR* stream = opendir(directory);
  if (stream == nullptr) return 0;
  const int directoryFd = dirfd(stream);
  std::size_t kept = 0;
  while (const dirent* entry = readdir(stream)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    const unsigned char type = entry->d_type;
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
    if (kept >= host::kMaxListedFiles || !host::MatchesMask(name, mask)) continue;
    if (!host::IsRegularEntry(directoryFd, name, type)) continue;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof names[kept].chars) continue;
    std::memcpy(names[kept].chars, name, length + 1);
    ++kept;
  }
  closedir(stream);
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return 2;
  const ssize_t screenLength = ReadWhole(argv[1], screenBytes, sizeof screenBytes);
  const ssize_t answerLength = ReadWhole(argv[2], answerBytes, sizeof answerBytes);
  if (screenLength < 0 || answerLength < 0) return 1;
  termios settings;
  if (tcgetattr(0, &settings) != 0) return 1;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &settings) != 0 || !WriteAll(screenBytes, screenLength)) return 1;
  for (;;) {
    char key[64];
    const ssize_t got = read(0, key, sizeof key);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    if (argc == 5) Scan(argv[3], argv[4]);
    if (!WriteAll(answerBytes, answerLength)) return 1;
  }
}
