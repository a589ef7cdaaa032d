// The configuration file's text-file record and its operations, and the existence test
// FileExists that the tool launch uses too.
#pragma once

#include <cstdint>
#include <vector>

#include "host/directory.h"
#include "text/fixed_text.h"

namespace front {

enum class TextFileAccess { read, write };

// Reading goes through a buffer of this many bytes, so that a line of any length is read.
constexpr std::size_t kTextFileBufferBytes = 4096;

// A stored line keeps at most this many characters; the rest of the line is skipped.
constexpr std::size_t kMaxTextLineLength = 121;

// One text file. Reading keeps the file open and reads it a buffer at a time; writing goes to
// a temporary file beside the real one, which CloseTextFile gives the real name.
struct TextFile {
  bool open = false;
  text::FixedText name;  // expanded, as the caller wrote it
  TextFileAccess access = TextFileAccess::read;
  int fd = -1;  // the file being read, or the temporary file while writing
  std::uint64_t position = 0;
  std::uint64_t size = 0;  // while writing: the bytes written so far
  // While reading: the bytes of the file from bufferStart on, as far as read so far; a read
  // that gives nothing (or fails) marks the end.
  std::vector<unsigned char> bytes;
  std::uint64_t bufferStart = 0;
  bool atEnd = false;
  host::FileName temporaryPath;
  bool writeFailed = false;  // a write or the final commit failed: the file was not written
};

// Whether a regular file matches the name (expanded; '?' and '*' honoured, case ignored).
// A name whose last part is "nul" (or "nul.<anything>") asks whether its directory exists.
bool FileExists(const text::FixedText& name);
bool FileExists(const char* name);

// Mode "r" or "w". False, with the record left closed, when it is already open, the expanded
// name is empty, the file cannot be read (missing, a directory, not a regular file, no
// permission, a failing first read) or the temporary file for writing cannot be created.
// Reading starts after a UTF-8 byte-order mark.
bool OpenTextFile(const text::FixedText& name, const char* mode, TextFile& file);
bool OpenTextFile(const char* name, const char* mode, TextFile& file);

// True when the record is closed, all is read, or a Ctrl-Z stands at the position.
bool EndOfTextFile(TextFile& file);

// The next line, without its line end (CR LF, CR or LF) and cut to 121 characters, however long
// the line is; the destination is empty on failure (closed, open for writing, or at the end).
bool ReadTextLine(text::FixedText& destination, TextFile& file);

// Writes the expanded text cut to `limit` characters and CR LF; the byte count, or 0 when the
// record is not open for writing or the write fails (which marks the record failed).
int WriteTextLine(const text::FixedText& text, int limit, TextFile& file);

// Ends the use of an open record; a written file takes the real name only now, only when every
// write succeeded, and only while no entry of that name exists. A closed record is left alone.
void CloseTextFile(TextFile& file);

// Whether the last writing of the record failed, so that the file was not really written.
bool TextFileWriteFailed(const TextFile& file);

}  // namespace front
