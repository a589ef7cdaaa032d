// Text files: the existence test and reading and writing the configuration file by lines.
#include "front/text_file.h"

#include <cstring>

#include "host/files.h"
#include "host/write_all.h"
#include "text/ascii_case.h"

namespace front {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z, the end of a DOS text file

// The UTF-8 byte-order mark that Windows editors put at the start of a file: no text of it.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Makes the byte at the position available in the buffer, reading on where needed; false at
// the end of the file (or at a read that fails, which ends it too).
bool FillTo(TextFile& file) {
  for (;;) {
    if (file.position >= file.bufferStart &&
        file.position < file.bufferStart + file.bytes.size()) {
      return true;
    }
    if (file.atEnd) return false;
    // Reading is sequential: the next chunk starts where the held bytes end. The held bytes
    // stay until a chunk replaces them, so that the position can step back over a byte-order
    // mark that was not one.
    unsigned char chunk[kTextFileBufferBytes];
    const long got = host::ReadChunk(file.fd, chunk, sizeof chunk);
    if (got <= 0) {
      file.atEnd = true;
      return false;
    }
    file.bufferStart += file.bytes.size();
    file.bytes.assign(chunk, chunk + got);
  }
}

bool PeekByte(TextFile& file, unsigned char& byte) {
  if (!FillTo(file)) return false;
  byte = file.bytes[file.position - file.bufferStart];
  return true;
}

// Moves the position past a UTF-8 byte-order mark at the start of the file.
void SkipByteOrderMark(TextFile& file) {
  for (unsigned char expected : kByteOrderMark) {
    unsigned char byte = 0;
    if (!PeekByte(file, byte) || byte != expected) {
      file.position = 0;
      return;
    }
    ++file.position;
  }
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
  file.bufferStart = 0;
  file.atEnd = false;
  file.temporaryPath = host::FileName{};
  file.writeFailed = false;
}

bool OpenForReading(const text::FixedText& name, TextFile& file) {
  // The name as written first, by one open: only where that finds no regular file is the
  // directory searched for the name in another case.
  file.fd = host::OpenForReading(name.chars);
  if (file.fd < 0) {
    host::FileName onDisk;
    if (!host::ResolveName(name.chars, onDisk)) return false;
    file.fd = host::OpenForReading(onDisk.chars);
  }
  if (file.fd < 0) return false;
  // A file whose first read fails cannot be read at all.
  file.bytes.resize(kTextFileBufferBytes);
  const long got = host::ReadChunk(file.fd, file.bytes.data(), file.bytes.size());
  if (got < 0) {
    host::CloseFile(file.fd);
    ResetRecord(file);
    return false;
  }
  file.bytes.resize(static_cast<std::size_t>(got));
  file.atEnd = got == 0;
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
  if (file.access == TextFileAccess::read) SkipByteOrderMark(file);
  file.open = true;
  return true;
}

bool OpenTextFile(const char* name, const char* mode, TextFile& file) {
  return OpenTextFile(text::LiteralText(name), mode, file);
}

bool EndOfTextFile(TextFile& file) {
  if (!file.open) return true;
  if (file.access == TextFileAccess::write) return file.position >= file.size;
  unsigned char byte = 0;
  return !PeekByte(file, byte) || byte == kEndOfFileMark;
}

bool ReadTextLine(text::FixedText& destination, TextFile& file) {
  destination = text::FixedText{};
  if (!file.open || file.access != TextFileAccess::read || EndOfTextFile(file)) return false;

  std::size_t length = 0;
  unsigned char byte = 0;
  while (PeekByte(file, byte)) {
    // Left unread, so that EndOfTextFile sees it next.
    if (byte == kEndOfFileMark) break;
    ++file.position;
    if (byte == kLineFeed) break;
    if (byte == kCarriageReturn) {
      if (PeekByte(file, byte) && byte == kLineFeed) ++file.position;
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
  if (host::WriteAll(file.fd, line, count) != 0) {
    file.writeFailed = true;
    return 0;
  }
  file.position += count;
  file.size += count;
  return static_cast<int>(count);
}

void CloseTextFile(TextFile& file) {
  if (!file.open) return;
  bool failed = false;
  if (file.access == TextFileAccess::read) host::CloseFile(file.fd);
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
