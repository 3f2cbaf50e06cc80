/*
 * Writes a keyed table's primary index file from its leaf entries and reads those leaves back.
 * Each leaf holds one data block's first key, block number and record count. BuildIndexFile picks
 * a block size and groups the leaves into levels of parent entries until one block holds the top.
 * It then numbers the blocks from the top level down and lays them out after the header.
 * ReadPrimaryIndex checks the header against the table, then walks the tree from its root. It
 * checks each parent entry against its child's first key and count and collects the leaves in key
 * order.
 */
#include "tables/engine/primary_index.h"

#include <cstring>
#include <functional>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"

namespace tables::engine {

namespace f = format;

namespace {

// Entries per block: one less than what fits.
int EntriesPerBlock(int code, int entrySize) {
  return (f::BlockSizeOf(code) - f::kBlockHeaderSize) / entrySize - 1;
}

// Rounds the entry count up to blocks until they fit in one: 250 leaves at 100 per block become 3,
// which fits, so 2 levels.
int LevelsFor(std::size_t leaves, int perBlock) {
  int levels = 1;
  while (leaves > static_cast<std::size_t>(perBlock)) {
    leaves = (leaves + perBlock - 1) / perBlock;
    ++levels;
  }
  return levels;
}

}  // namespace

QByteArray BuildIndexFile(const TableHeader& db, const std::vector<IndexEntry>& leaves,
                          const QString& fileName, std::uint8_t fileType) {
  const int keyLen = db.KeyLength();
  const int entrySize = keyLen + f::kEntryTail;
  int code = 2;
  // Codes are tried smallest first, and a code whose block holds fewer than 2 entries is skipped.
  // Code 2 is kept only when the tree needs at most 2 levels, while any larger code is taken once
  // it holds 2 entries. If none is taken, code ends at 32.
  for (int c : {2, 4, 8, 16, 32}) {
    code = c;
    const int e = EntriesPerBlock(c, entrySize);
    if (e < 2) continue;
    if (c >= 4 || LevelsFor(leaves.size(), e) <= 2) break;
  }
  const int perBlock = EntriesPerBlock(code, entrySize);
  const int blockSize = f::BlockSizeOf(code);

  // Levels bottom-up; levels[0] are the leaves.
  std::vector<std::vector<IndexEntry>> levels;
  // No leaves means no levels, zero blocks and an index that is a header only, which
  // ReadPrimaryIndex reads back as no leaves.
  if (!leaves.empty()) levels.push_back(leaves);
  while (!levels.empty() && levels.back().size() > static_cast<std::size_t>(perBlock)) {
    const std::vector<IndexEntry>& below = levels.back();
    std::vector<IndexEntry> up;
    // Each parent takes the first key of its group of perBlock entries below and the sum of their
    // counts.
    for (std::size_t i = 0; i < below.size(); i += perBlock) {
      IndexEntry e;
      e.key = below[i].key;
      for (std::size_t j = i; j < std::min(below.size(), i + perBlock); ++j) e.count += below[j].count;
      up.push_back(std::move(e));
    }
    levels.push_back(std::move(up));
  }
  // Block numbers: the top level is block 1, then each level below.
  std::vector<int> firstBlockOf(levels.size());
  int blocks = 0;
  std::uint32_t entries = 0;
  // Numbering runs from the top level down, so the root is block 1 and each level follows the one
  // above. For example, a top level of 3 entries over 250 leaves at 100 per block puts the top in
  // block 1 and the leaves in blocks 2 to 4.
  for (std::size_t l = levels.size(); l-- > 0;) {
    firstBlockOf[l] = blocks + 1;
    blocks += static_cast<int>((levels[l].size() + perBlock - 1) / perBlock);
    entries += static_cast<std::uint32_t>(levels[l].size());
  }
  QByteArray out = BuildPxHeader(db, fileName, code, entries, blocks, static_cast<int>(levels.size()));
  out[f::kFileType] = static_cast<char>(fileType);
  const int headerSize = static_cast<int>(out.size());
  out.resize(headerSize + static_cast<qsizetype>(blocks) * blockSize, '\0');
  auto* base = reinterpret_cast<std::uint8_t*>(out.data()) + headerSize;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const std::vector<IndexEntry>& level = levels[l];
    for (std::size_t i = 0; i < level.size(); ++i) {
      const int block = firstBlockOf[l] + static_cast<int>(i / perBlock);
      std::uint8_t* b = base + static_cast<std::size_t>(block - 1) * blockSize;
      const int slot = static_cast<int>(i % perBlock);
      // inBlock counts the entries of the whole block this entry falls in, since i - slot is that
      // block's first entry. The last-offset field below is (inBlock - 1) * entrySize.
      const int inBlock = static_cast<int>(std::min<std::size_t>(level.size() - (i - slot), perBlock));
      if (slot == 0) {
        // Blocks are chained in number order across every level: block 1 has prev 0 and the last
        // block has next 0.
        f::PutU16(b + f::kBlockNext, block < blocks ? block + 1 : 0);
        f::PutU16(b + f::kBlockPrev, block - 1);
        f::PutU16(b + f::kBlockLastOffset, static_cast<std::uint32_t>((inBlock - 1) * entrySize));
      }
      std::uint8_t* e = b + f::kBlockHeaderSize + slot * entrySize;
      std::memcpy(e, level[i].key.data(), static_cast<std::size_t>(keyLen));
      // A leaf entry points at its data block. Entry i of an upper level covers exactly block i of
      // the level below, because that level is cut into blocks of perBlock entries.
      const int child = l == 0 ? level[i].block : firstBlockOf[l - 1] + static_cast<int>(i);
      f::PutFlippedShort(e + keyLen + f::kEntryBlock, child);
      // Counts above kMaxEntryCount are stored capped; the reader accepts a capped count in place
      // of its children's sum.
      f::PutFlippedShort(e + keyLen + f::kEntryCount, std::min(level[i].count, f::kMaxEntryCount));
      f::PutFlippedShort(e + keyLen + f::kEntryUnused, 0);
    }
  }
  return out;
}

std::vector<IndexEntry> ReadPrimaryIndex(const platform::FilePath& pxName, const TableHeader& db,
                                         std::uint8_t fileType) {
  const QString& name = pxName.Name();
  auto fail = [&name](const QString& why) { ThrowEngineError(kIndexCorrupt, name, why); };
  QByteArray bytes;
  const platform::ErrorCode rc = platform::ReadFileBytes(pxName, platform::kShareRead | platform::kShareWrite, &bytes);
  // A missing index is treated as a corrupt index, not as a read failure.
  if (rc == platform::kErrorFileNotFound) ThrowEngineError(kIndexCorrupt, name, QStringLiteral("The index is missing."));
  if (rc != platform::kOk) ThrowIoError(kReadFailure, name, rc);
  if (bytes.size() < f::kFixedEnd) fail(QStringLiteral("The header is truncated."));
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const int keyLen = db.KeyLength();
  const int entrySize = keyLen + f::kEntryTail;
  const int headerSize = f::U16(p + f::kHeaderSize);
  const int blockSize = f::BlockSizeOf(p[f::kBlockSizeCode]);
  const int blocks = f::U16(p + f::kTotalBlocks);
  const int root = f::U16(p + f::kRootBlock);
  const int levels = p[f::kIndexLevels];
  if (p[f::kFileType] != fileType || f::U16(p + f::kRecordSize) != entrySize ||
      f::U16(p + f::kNumFields) != db.numKeyFields || blockSize == 0 || headerSize < f::kFixedEnd ||
      headerSize > bytes.size()) {
    fail(QStringLiteral("The index header does not match the table."));
  }
  std::vector<IndexEntry> leaves;
  // Zero levels is the header-only index that BuildIndexFile writes for no leaves.
  if (levels == 0) return leaves;
  if (root < 1 || root > blocks) fail(QStringLiteral("The index blocks lie outside the file."));
  // Index files are written in whole blocks; a shorter one was cut.
  if (headerSize + static_cast<qint64>(blocks) * blockSize > bytes.size()) {
    fail(QStringLiteral("The file is shorter than its header says."));
  }
  // Marking blocks as visited makes a block reached twice fail, so a cycle or a shared child
  // cannot loop or count twice.
  std::vector<bool> visited(static_cast<std::size_t>(blocks) + 1, false);
  // Returns the first key and the count sum of the subtree at `block`.
  std::function<std::pair<std::string, int>(int, int)> walk = [&](int block, int level) {
    if (block < 1 || block > blocks || visited[static_cast<std::size_t>(block)]) {
      fail(QStringLiteral("Index block %1 is referred to wrongly.").arg(block));
    }
    visited[static_cast<std::size_t>(block)] = true;
    const qint64 at = headerSize + static_cast<qint64>(block - 1) * blockSize;
    QByteArray blockBytes = bytes.mid(at, blockSize);
    blockBytes.resize(blockSize, '\0');
    const auto* b = reinterpret_cast<const std::uint8_t*>(blockBytes.constData());
    // The last-entry offset is read as signed and gives n = offset / entrySize + 1 entries, so
    // offset 0 means one entry. A negative offset, one off an entry boundary, or one past the
    // block fails.
    const int add = static_cast<std::int16_t>(f::U16(b + f::kBlockLastOffset));
    if (add < 0 || add % entrySize != 0 || add / entrySize + 1 > (blockSize - f::kBlockHeaderSize) / entrySize) {
      fail(QStringLiteral("Index block %1 has an impossible entry count.").arg(block));
    }
    const int n = add / entrySize + 1;
    std::pair<std::string, int> result;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t* e = b + f::kBlockHeaderSize + i * entrySize;
      IndexEntry entry;
      entry.key.assign(reinterpret_cast<const char*>(e), static_cast<std::size_t>(keyLen));
      entry.block = f::FlippedBlockNumber(e + keyLen + f::kEntryBlock);
      entry.count = f::FlippedShort(e + keyLen + f::kEntryCount);
      if (i == 0) result.first = entry.key;
      result.second += entry.count;
      // Level 1 entries are the leaves; each must point within the data file's blocks and carry a
      // count that is not negative.
      if (level == 1) {
        if (entry.block < 1 || entry.block > db.totalBlocks || entry.count < 0) {
          fail(QStringLiteral("Index block %1 points outside the table.").arg(block));
        }
        leaves.push_back(std::move(entry));
        continue;
      }
      const auto [childKey, childCount] = walk(entry.block, level - 1);
      // A parent must carry its child's first key, and the sum of the child's counts unless that
      // count is capped at kMaxEntryCount.
      if (childKey != entry.key || (childCount != entry.count && entry.count != f::kMaxEntryCount)) {
        fail(QStringLiteral("Index block %1 disagrees with its child %2.").arg(block).arg(entry.block));
      }
    }
    return result;
  };
  // The walk starts at the root with the header's level count, so leaves are collected from left
  // to right, in key order.
  walk(root, levels);
  return leaves;
}

}  // namespace tables::engine
