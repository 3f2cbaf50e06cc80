/*
 * Rewrites a TrueType font's bytes. It walks the sfnt table directory, renames the EBLC tag,
 * clears USE_TYPO_METRICS in OS/2, and then recomputes that table's checksum.
 */
#include "app/truetype_metrics.h"

#include <cstdint>

namespace app {

namespace {

// The sfnt table directory: numTables (u16) at offset 4; from offset 12 one
// 16-byte record per table: tag, checksum, offset, length (all big-endian).
constexpr int kNumTablesOffset = 4;
constexpr int kFirstRecord = 12;
constexpr int kRecordSize = 16;
// In the OS/2 table, fsSelection (u16) stands at offset 62; bit 7 is
// USE_TYPO_METRICS.
constexpr int kFsSelectionOffset = 62;
constexpr std::uint16_t kUseTypoMetrics = 1u << 7;

std::uint32_t Read32(const QByteArray& b, qsizetype at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint16_t Read16(const QByteArray& b, qsizetype at) {
  return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

void Write32(QByteArray& b, qsizetype at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// Sums the table as big-endian 32-bit words and pads the last word with zero bytes. For example,
// length 6 adds bytes 0-3 as one word and then bytes 4, 5, 0, 0.
std::uint32_t TableChecksum(const QByteArray& b, qsizetype offset, qsizetype length) {
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      word = (word << 8) | (i + k < length ? std::uint8_t(b[offset + i + k]) : 0u);
    }
    sum += word;
  }
  return sum;
}

}  // namespace

QByteArray WithWindowsLineMetrics(QByteArray font) {
  // Bytes too short for the directory header come back as given.
  if (font.size() < kFirstRecord) return font;
  const int tables = Read16(font, kNumTablesOffset);
  for (int i = 0; i < tables; ++i) {
    const qsizetype record = kFirstRecord + qsizetype(i) * kRecordSize;
    // A record that runs past the end stops the walk, and changes already made to earlier records
    // stay.
    if (record + kRecordSize > font.size()) return font;
    const QByteArray tag = font.mid(record, 4);
    if (tag == QByteArray("EBLC")) font[record] = 'x';  // a tag no reader knows
    if (tag != QByteArray("OS/2")) continue;
    const qsizetype offset = Read32(font, record + 8);
    const qsizetype length = Read32(font, record + 12);
    // Skipped when the table cannot hold fsSelection (under 64 bytes) or ends past the file.
    if (length < kFsSelectionOffset + 2 || offset + length > font.size()) continue;
    const qsizetype at = offset + kFsSelectionOffset;
    const std::uint16_t selection = Read16(font, at) & ~kUseTypoMetrics;
    font[at] = char(selection >> 8);
    font[at + 1] = char(selection & 0xFF);
    // The flag lies inside the summed range, so the stored checksum at record + 4 must be
    // recomputed after the change.
    Write32(font, record + 4, TableChecksum(font, offset, length));
  }
  return font;
}

}  // namespace app
