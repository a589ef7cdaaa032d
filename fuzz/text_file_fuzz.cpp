// The configuration reader on any file content: the input becomes vorlix.cnf in a private
// directory, and it is read line by line as the program reads its configuration. The lines
// must be the file's lines after any UTF-8 byte-order mark at its start, split at CR LF, CR
// or LF, ended by a Ctrl-Z, each cut to 121 characters, and the reading must come to an end,
// whatever the lines' lengths and wherever they meet the edges of the reading buffer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front/text_file.h"
#include "text/fixed_text.h"

namespace {

constexpr char kConfigurationName[] = "vorlix.cnf";

// Made once for the whole run and removed at its end.
std::string directory;

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

void RemoveDirectory() {
  unlink((directory + "/" + kConfigurationName).c_str());
  rmdir(directory.c_str());
}

bool WriteFile(const std::vector<std::uint8_t>& bytes) {
  const int fd = open(kConfigurationName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  close(fd);
  return done == bytes.size();
}

// The lines a DOS program reads from these bytes, each as the characters it keeps. Left out of
// the coverage instrumentation: it is the oracle, not the code under test.
__attribute__((no_sanitize("coverage"))) std::vector<std::string> ExpectedLines(
    const std::vector<std::uint8_t>& file) {
  const std::uint8_t* bytes = file.data();
  const std::size_t size = file.size();
  std::vector<std::string> lines;
  std::size_t i = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < size && bytes[i] != 26) {
    const std::size_t start = i;
    while (i < size && bytes[i] != 26 && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    // A zero byte ends the text, and the stored line keeps its first 121 characters.
    std::size_t length = 0;
    while (start + length < i && length < front::kMaxTextLineLength && bytes[start + length] != 0) {
      ++length;
    }
    lines.emplace_back(reinterpret_cast<const char*>(bytes + start), length);
    if (i < size && bytes[i] == '\r') {
      ++i;
      if (i < size && bytes[i] == '\n') ++i;
    } else if (i < size && bytes[i] == '\n') {
      ++i;
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  directory = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp");
  directory += "/kestro-fuzz-XXXXXX";
  if (mkdtemp(directory.data()) == nullptr || chdir(directory.c_str()) != 0) {
    std::perror("fuzz directory");
    std::exit(1);
  }
  std::atexit(RemoveDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  Check(WriteFile(file), "the configuration file is written");

  front::TextFile reader;
  Check(front::OpenTextFile(kConfigurationName, "r", reader), "an existing file opens");
  const std::vector<std::string> expected = ExpectedLines(file);

  // Every line read takes at least one byte, so the reading ends within the bytes read.
  std::vector<std::string> lines;
  for (std::size_t step = 0; step <= file.size() + 1; ++step) {
    if (front::EndOfTextFile(reader)) break;
    text::FixedText line;
    Check(front::ReadTextLine(line, reader), "a line is read before the end");
    const void* zero = std::memchr(line.chars, 0, sizeof line.chars);
    Check(zero != nullptr, "a line read ends within its buffer");
    const std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(zero) - line.chars);
    Check(length <= front::kMaxTextLineLength, "a line read keeps at most 121 characters");
    lines.emplace_back(line.chars, length);
  }
  Check(front::EndOfTextFile(reader), "the reading comes to an end");
  Check(lines == expected, "the lines are the file's lines");

  text::FixedText after = text::LiteralText("stale");
  Check(!front::ReadTextLine(after, reader) && text::IsEmpty(after),
        "reading at the end gives nothing");
  front::CloseTextFile(reader);
  Check(front::EndOfTextFile(reader) && !front::ReadTextLine(after, reader),
        "a closed file reads nothing");
  return 0;
}
