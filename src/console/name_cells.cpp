// File names as cells: their characters in the user's encoding, never a control.

#include "console/name_cells.h"

#include "host/locale.h"
#include "host/utf8.h"

namespace console {
namespace {

// Stands in for a character of no width that is no combining mark (a direction mark, say), and
// for a mark with no character before it to go with, which would otherwise change the cell
// before it or show nothing.
constexpr char32_t kZeroWidthPlaceholder = 0x25CC;  // dotted circle

// A character with its combining marks, as one cell shows it. A cell's `unicode` holds a plain
// character below kFirstClusterCode, else kFirstClusterCode + the index of its cluster here.
// Clusters are kept for the whole run, so that every grid that holds one finds the same; names
// with marks are few, and past the last slot a character shows without its marks.
struct Cluster {
  char32_t base = 0;
  char32_t marks[kMaxMarksInCell] = {};
  int markCount = 0;
  bool operator==(const Cluster&) const = default;
};
constexpr char32_t kFirstClusterCode = 0x110000;  // past the last Unicode character
constexpr int kMaxClusters = 1024;
Cluster clusters[kMaxClusters];
int clusterCount = 0;

// The cell's code for the character and marks: the character itself when there are no marks
// or no slot is left.
char32_t ClusterCode(const Cluster& cluster) {
  if (cluster.markCount == 0) return cluster.base;
  for (int i = 0; i < clusterCount; ++i) {
    if (clusters[i] == cluster) return kFirstClusterCode + static_cast<char32_t>(i);
  }
  if (clusterCount == kMaxClusters) return cluster.base;
  clusters[clusterCount] = cluster;
  return kFirstClusterCode + static_cast<char32_t>(clusterCount++);
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The combining mark at the start of the bytes, or 0 and no bytes.
char32_t MarkAt(const char* bytes, std::size_t& length) {
  char32_t character = 0;
  length = static_cast<unsigned char>(bytes[0]) >= 0x80 ? host::DecodeUtf8(bytes, character) : 0;
  if (length == 0 || !host::IsCombiningMark(character)) {
    length = 0;
    return 0;
  }
  return character;
}

// The glyph at the start of the name; the marks that follow a character shown as itself join
// its cell when `withMarks`, else they are only counted in its bytes.
NameGlyph ScanNameGlyph(const char* name, std::uint8_t attribute, bool highlight, bool withMarks) {
  NameGlyph glyph;
  auto byte = static_cast<unsigned char>(name[0]);
  glyph.cell = Cell{byte, attribute, highlight};
  if (!host::LocaleIsUtf8()) {
    if (byte >= 0x80 || IsControl(byte)) glyph.cell.character = '?';
    return glyph;
  }
  Cluster cluster;
  if (byte < 0x80) {
    if (IsControl(byte)) return glyph;
    cluster.base = byte;
  } else {
    char32_t character = 0;
    std::size_t length = host::DecodeUtf8(name, character);
    // C1 controls written as UTF-8 are still controls: their bytes show as glyphs.
    if (length == 0 || character < 0xA0) return glyph;
    glyph.bytes = static_cast<int>(length);
    int cells = host::CharacterCells(character);
    if (cells != 1 && cells != 2) {
      glyph.cell.unicode = kZeroWidthPlaceholder;
      return glyph;
    }
    glyph.cells = cells;
    cluster.base = character;
  }
  std::size_t length = 0;
  while (char32_t mark = MarkAt(name + glyph.bytes, length)) {
    glyph.bytes += static_cast<int>(length);
    if (cluster.markCount < kMaxMarksInCell) cluster.marks[cluster.markCount++] = mark;
  }
  if (cluster.markCount == 0) {
    // A plain character keeps the cell as it was: ASCII as its byte.
    if (byte >= 0x80) glyph.cell.unicode = cluster.base;
    return glyph;
  }
  glyph.cell.unicode = withMarks ? ClusterCode(cluster) : cluster.base;
  return glyph;
}

}  // namespace

NameGlyph NextNameGlyph(const char* name, std::uint8_t attribute, bool highlight) {
  return ScanNameGlyph(name, attribute, highlight, true);
}

std::size_t NameCharacterUtf8(char32_t unicode, char* out) {
  if (unicode < kFirstClusterCode) return host::EncodeUtf8(unicode, out);
  const Cluster& cluster = clusters[unicode - kFirstClusterCode];
  std::size_t length = host::EncodeUtf8(cluster.base, out);
  for (int i = 0; i < cluster.markCount; ++i) length += host::EncodeUtf8(cluster.marks[i], out + length);
  return length;
}

int NameWidth(const char* name) {
  int width = 0;
  while (*name != '\0') {
    NameGlyph glyph = ScanNameGlyph(name, 0, false, false);
    width += glyph.cells;
    name += glyph.bytes;
  }
  return width;
}

void PutName(int column, int row, const char* name, int width, std::uint8_t attribute,
             bool highlight) {
  int used = 0;
  while (*name != '\0') {
    NameGlyph glyph = NextNameGlyph(name, attribute, highlight);
    if (used + glyph.cells > width) break;
    PutWholeCell(column + used, row, glyph.cell);
    if (glyph.cells == 2) {
      Cell right{' ', attribute, highlight};
      right.wideRight = true;
      PutWholeCell(column + used + 1, row, right);
    }
    used += glyph.cells;
    name += glyph.bytes;
  }
  for (; used < width; ++used) PutCell(column + used, row, ' ', attribute, highlight);
}

}  // namespace console
