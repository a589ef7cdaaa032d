// The floor for start-up: the least a full-screen program can do to show its screen. It reads
// the screen's bytes from the file named by its argument, writes them with one write() and blocks
// in read() on the terminal. With --exit as a second argument it ends after the write instead, so
// that a timer of whole processes can run it. Built with REF_TERMINFO it first reads the
// terminal's terminfo entry with Kestro's own reader, as Kestro must before its first frame to
// learn the colours. Built with REF_LOCALE as well it then finds whether the user's character
// type is UTF-8 with Kestro's own locale reader, as Kestro must to show names in the user's
// encoding.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef REF_LOCALE
#include "host/locale.h"
#endif
#ifdef REF_TERMINFO
#include <cstdlib>

#include "host/terminfo_reader.h"
#endif

namespace {

// Larger than any screen of 80x25 cells, even at four bytes of UTF-8 and a colour change each.
char screenBytes[1 << 16];
#ifdef REF_TERMINFO
unsigned char entryBytes[host::kMaxTerminfoEntrySize];
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
#ifdef REF_TERMINFO
  host::TerminfoEntry entry;
  if (!host::LoadTerminfoEntry(std::getenv("TERM"), entryBytes, entry)) return 1;
#endif
#ifdef REF_LOCALE
  host::ReadLocale();
  if (!host::LocaleKnown()) return 1;
#endif
  const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  ssize_t length = read(file, screenBytes, sizeof screenBytes);
  close(file);
  if (length < 0) return 1;

  ssize_t sent = 0;
  while (sent < length) {
    const ssize_t done = write(1, screenBytes + sent, static_cast<std::size_t>(length - sent));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return 1;
    sent += done;
  }
  if (argc > 2 && std::strcmp(argv[2], "--exit") == 0) return 0;

  char key = 0;
  while (read(0, &key, 1) < 0 && errno == EINTR) {
  }
  return 0;
}
