// Text files: the existence test and reading and writing the configuration file by lines.
#include "front/text_file.h"

#include <cstring>

#include "host/files.h"
#include "text/ascii_case.h"

namespace front {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z, the end of a DOS text file

// The UTF-8 byte-order mark that Windows editors put at the start of a file: no text of it.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

std::uint32_t ByteOrderMarkLength(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < sizeof kByteOrderMark) return 0;
  if (std::memcmp(bytes.data(), kByteOrderMark, sizeof kByteOrderMark) != 0) return 0;
  return sizeof kByteOrderMark;
}

bool IsNul(const char* part, std::size_t length) {
  return length == 3 && text::UpperCaseAscii(part[0]) == 'N' &&
         text::UpperCaseAscii(part[1]) == 'U' && text::UpperCaseAscii(part[2]) == 'L';
}

// The record as it is before any open, keeping nothing of an earlier use.
void ResetRecord(TextFile& file) {
  file.open = false;
  file.name = text::FixedText{};
  file.access = TextFileAccess::read;
  file.fd = -1;
  file.position = 0;
  file.size = 0;
  std::vector<unsigned char>().swap(file.bytes);
  file.temporaryPath = host::FileName{};
  file.writeFailed = false;
}

bool OpenForReading(const text::FixedText& name, TextFile& file) {
  host::FileName onDisk;
  if (!host::ResolveName(name.chars, onDisk)) return false;
  const int fd = host::OpenForReading(onDisk.chars);
  if (fd < 0) return false;
  const bool read = host::ReadWhole(fd, file.bytes, kMaxTextFileBytes);
  host::CloseFile(fd);
  if (!read) {
    std::vector<unsigned char>().swap(file.bytes);
    return false;
  }
  file.size = static_cast<std::uint32_t>(file.bytes.size());
  return true;
}

}  // namespace

bool FileExists(const text::FixedText& name) {
  const text::FixedText expanded = text::ExpandText(name, text::TildeRule::resolved);
  const char* path = expanded.chars;
  const std::size_t length = text::Length(expanded);

  // DOS asks whether a directory exists by looking for its NUL device ("dir\nul").
  if (length >= 3 && IsNul(path + length - 3, 3)) {
    const char* last = host::LastPathPart(path);
    const char* dot = std::strchr(last, '.');
    const std::size_t baseLength =
        dot != nullptr ? static_cast<std::size_t>(dot - last) : std::strlen(last);
    if (IsNul(last, baseLength)) {
      if (last == path) return host::DirectoryExists("");
      host::FileName directory;
      return host::DirectoryOf(path, directory) && host::DirectoryExists(directory.chars);
    }
    return host::FindFile(path, false, nullptr);
  }
  return host::FindFile(path, true, nullptr);
}

bool FileExists(const char* name) { return FileExists(text::LiteralText(name)); }

bool OpenTextFile(const text::FixedText& name, const char* mode, TextFile& file) {
  if (file.open) return false;
  ResetRecord(file);
  const text::FixedText expanded = text::ExpandText(name, text::TildeRule::resolved);
  if (text::IsEmpty(expanded) || mode == nullptr) return false;

  if (std::strcmp(mode, "r") == 0) {
    if (!OpenForReading(expanded, file)) return false;
    file.access = TextFileAccess::read;
  } else if (std::strcmp(mode, "w") == 0) {
    // Written beside the real file and renamed over it at the close, so a failed write never
    // leaves a half-written configuration file.
    file.fd = host::CreateTemporaryBeside(expanded.chars, file.temporaryPath);
    if (file.fd < 0) {
      ResetRecord(file);
      return false;
    }
    file.access = TextFileAccess::write;
  } else {
    return false;
  }
  file.name = expanded;
  file.position = file.access == TextFileAccess::read ? ByteOrderMarkLength(file.bytes) : 0;
  file.open = true;
  return true;
}

bool OpenTextFile(const char* name, const char* mode, TextFile& file) {
  return OpenTextFile(text::LiteralText(name), mode, file);
}

bool EndOfTextFile(TextFile& file) {
  if (!file.open) return true;
  if (file.position >= file.size) return true;
  return file.access == TextFileAccess::read && file.bytes[file.position] == kEndOfFileMark;
}

bool ReadTextLine(text::FixedText& destination, TextFile& file) {
  destination = text::FixedText{};
  if (!file.open || file.access != TextFileAccess::read || EndOfTextFile(file)) return false;

  std::size_t length = 0;
  while (file.position < file.size) {
    const unsigned char byte = file.bytes[file.position];
    // Left unread, so that EndOfTextFile sees it next.
    if (byte == kEndOfFileMark) break;
    ++file.position;
    if (byte == kLineFeed) break;
    if (byte == kCarriageReturn) {
      if (file.position < file.size && file.bytes[file.position] == kLineFeed) ++file.position;
      break;
    }
    // The tail of an overlong line is passed over, not read as a line of its own.
    if (length < kMaxTextLineLength) destination.chars[length++] = static_cast<char>(byte);
  }
  destination.chars[length] = '\0';
  return true;
}

int WriteTextLine(const text::FixedText& text, int limit, TextFile& file) {
  if (!file.open || file.access != TextFileAccess::write || file.writeFailed) return 0;
  const text::FixedText expanded = text::ExpandText(text, text::TildeRule::resolved);
  std::size_t length = text::Length(expanded);
  if (limit < 0) limit = 0;
  if (length > static_cast<std::size_t>(limit)) length = static_cast<std::size_t>(limit);

  char line[text::kMaxTextLength + 2];
  std::memcpy(line, expanded.chars, length);
  line[length] = static_cast<char>(kCarriageReturn);
  line[length + 1] = static_cast<char>(kLineFeed);
  const std::size_t count = length + 2;
  if (!host::WriteAll(file.fd, line, count)) {
    file.writeFailed = true;
    return 0;
  }
  file.position += static_cast<std::uint32_t>(count);
  file.size += static_cast<std::uint32_t>(count);
  return static_cast<int>(count);
}

void CloseTextFile(TextFile& file) {
  if (!file.open) return;
  bool failed = false;
  if (file.access == TextFileAccess::write) {
    if (file.writeFailed) {
      host::DiscardTemporary(file.fd, file.temporaryPath);
      failed = true;
    } else {
      failed = !host::CommitTemporary(file.fd, file.temporaryPath, file.name.chars);
    }
  }
  ResetRecord(file);
  file.writeFailed = failed;
}

bool TextFileWriteFailed(const TextFile& file) { return file.writeFailed; }

}  // namespace front
