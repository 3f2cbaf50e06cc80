// Table: storing the buffer of a keyed table. The records are sorted,
// checked for duplicate keys and merged into the blocks in key order,
// splitting full blocks; then the .PX is rewritten from the index directory.
//
// The invariant between the index directory (directory_) and the blocks:
// entry i names the i-th block of the chain that holds records, with its
// record count and the key of its first record, so the keys ascend along
// the directory. A merge keeps it true of its working copy after every
// record placed (a split inserts the new block's entry right after the
// block it came from), which is why the block for the next key is found
// from the directory alone, and why the .PX can be written from it.
//
// Keys compare by their bytes, except in a table whose KeyCollation says
// otherwise: there they go in the order it writes, and every record placed
// must be in known order with its neighbours (key_collation.h), else the
// flush fails with kNotSupported and stores nothing.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "tables/engine/charset.h"
#include "tables/engine/codec.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/key_order.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/table.h"

namespace tables::engine {

namespace f = format;

namespace {

QString KeyText(const TableHeader& h, const Charset& charset, const std::uint8_t* record) {
  QStringList parts;
  for (int i = 0; i < h.numKeyFields; ++i) {
    parts << DebugText(DecodeField(h.fields[static_cast<std::size_t>(i)],
                                   record + h.offsets[static_cast<std::size_t>(i)], charset));
  }
  return QStringLiteral("Key: ") + parts.join(QStringLiteral(", "));
}

// Key `a` comes before key `b` under every rule of `collation`; equal keys
// are a key violation.
void RequireKnownOrder(const KeyCollation& collation, const TableHeader& h, const Charset& charset,
                       const QString& file, const std::uint8_t* a, const std::uint8_t* b) {
  switch (collation.Agree(a, b)) {
    case KeyCollation::Order::kLess: return;
    case KeyCollation::Order::kEqual: ThrowEngineError(kKeyViolation, file, KeyText(h, charset, b));
    default: ThrowEngineError(kNotSupported, file, collation.UnknownOrderText(a, b));
  }
}

}  // namespace

void Table::FlushKeyed() {
  const int recordSize = h_.recordSize;
  const int keyLen = h_.KeyLength();
  const std::uint8_t* base = pending_.data();
  const KeyCollation* collation = collation_.get();
  // Records copied from a table with the same leading key arrive in key
  // order; they need no sort.
  bool inOrder = true;
  for (std::size_t i = 1; i < pendingCount_ && inOrder; ++i) {
    const std::uint8_t* a = base + (i - 1) * recordSize;
    const std::uint8_t* b = base + i * recordSize;
    inOrder = (collation != nullptr ? collation->Compare(a, b)
                                    : std::memcmp(a, b, static_cast<std::size_t>(keyLen))) <= 0;
  }
  std::vector<std::uint32_t> order(pendingCount_);
  if (inOrder) {
    for (std::size_t i = 0; i < pendingCount_; ++i) order[i] = static_cast<std::uint32_t>(i);
  } else {
    order = KeyOrder(base, pendingCount_, static_cast<std::size_t>(recordSize), static_cast<std::size_t>(keyLen),
                     collation);
  }
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::uint8_t* a = base + static_cast<std::size_t>(order[i - 1]) * recordSize;
    const std::uint8_t* b = base + static_cast<std::size_t>(order[i]) * recordSize;
    if (collation != nullptr) {
      RequireKnownOrder(*collation, h_, *charset_, Name(), a, b);
    } else if (std::memcmp(a, b, static_cast<std::size_t>(keyLen)) == 0) {
      Fail(kKeyViolation, KeyText(h_, *charset_, b));
    }
  }
  if (h_.numRecords == 0) {
    // Nothing stored (a chain of empty blocks at most): pack the sorted
    // records behind whatever is there.
    std::vector<IndexEntry> added;
    FlushAppend(base, order.data(), order.size(), &added);
    directory_ = std::move(added);
    directoryLoaded_ = true;
  } else if (SortsAfterStored(base + static_cast<std::size_t>(order.front()) * recordSize)) {
    // All behind the stored records (a copy in key order arriving in
    // batches): packed behind them as in a table without key.
    std::vector<IndexEntry> added;
    FlushAppend(base, order.data(), order.size(), &added);
    auto from = added.begin();
    if (from != added.end() && from->block == directory_.back().block) {
      directory_.back().count = from->count;  // the old last block, filled up
      ++from;
    }
    directory_.insert(directory_.end(), std::make_move_iterator(from), std::make_move_iterator(added.end()));
  } else {
    MergeKeyed(order);
  }
  WriteIndex();
}

bool Table::SortsAfterStored(const std::uint8_t* key) {
  LoadDirectory();
  if (directory_.empty() || directory_.back().block != h_.lastBlock || directory_.back().count == 0) return false;
  std::vector<std::uint8_t> last(static_cast<std::size_t>(h_.BlockSize()));
  const std::int64_t got = ReadBlocks(h_.lastBlock, 1, last.data());
  const int n = RecordsInBlock(last.data(), h_.lastBlock, got);
  if (n != directory_.back().count) return false;
  const std::uint8_t* lastKey = last.data() + f::kBlockHeaderSize + static_cast<std::size_t>(n - 1) * h_.recordSize;
  if (collation_) return collation_->Agree(lastKey, key) == KeyCollation::Order::kLess;
  return std::memcmp(lastKey, key, static_cast<std::size_t>(h_.KeyLength())) < 0;
}

void Table::LoadDirectory() {
  if (directoryLoaded_) return;
  directory_.clear();
  const std::size_t keyLen = static_cast<std::size_t>(h_.KeyLength());
  Cursor cursor(this);
  while (cursor.Advance()) {
    if (directory_.empty() || directory_.back().block != cursor.CurrentBlock()) {
      directory_.push_back({std::string(reinterpret_cast<const char*>(cursor.RawRecord()), keyLen), cursor.CurrentBlock(), 0});
    }
    ++directory_.back().count;
  }
  directoryLoaded_ = true;
}

void Table::MergeKeyed(const std::vector<std::uint32_t>& order) {
  LoadDirectory();
  const int recordSize = h_.recordSize;
  const int capacity = h_.Capacity();
  const int blockSize = h_.BlockSize();
  const std::size_t keyLen = static_cast<std::size_t>(h_.KeyLength());
  const KeyCollation* collation = collation_.get();
  const auto compare = [&](const std::uint8_t* a, const std::uint8_t* b) {
    return collation != nullptr ? collation->Compare(a, b) : std::memcmp(a, b, keyLen);
  };
  const auto keyOf = [](const IndexEntry& e) { return reinterpret_cast<const std::uint8_t*>(e.key.data()); };
  std::vector<IndexEntry> directory = directory_;
  int total = h_.totalBlocks;
  int used = h_.usedBlocks;
  int lastBlock = h_.lastBlock;
  std::unordered_map<int, std::vector<std::uint8_t>> cache;  // changed blocks, plain
  auto load = [&](int block) -> std::uint8_t* {
    auto it = cache.find(block);
    if (it != cache.end()) return it->second.data();
    std::vector<std::uint8_t>& b = cache[block];
    b.assign(static_cast<std::size_t>(blockSize), 0);
    if (block <= h_.totalBlocks) {
      const std::int64_t got = ReadBlocks(block, 1, b.data());
      RecordsInBlock(b.data(), block, got);
    }
    return b.data();
  };
  for (std::uint32_t index : order) {
    const std::uint8_t* record = pending_.data() + static_cast<std::size_t>(index) * recordSize;
    // The block whose first key is the last one not above the new key.
    auto it = std::upper_bound(directory.begin(), directory.end(), record, [&](const std::uint8_t* key, const IndexEntry& e) {
      return compare(key, keyOf(e)) < 0;
    });
    std::size_t j = it == directory.begin() ? 0 : static_cast<std::size_t>(it - directory.begin()) - 1;
    std::uint8_t* blockData = load(directory[j].block);
    int n = directory[j].count;
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (compare(blockData + f::kBlockHeaderSize + mid * recordSize, record) < 0) lo = mid + 1; else hi = mid;
    }
    int pos = lo;
    if (collation != nullptr) {
      // The neighbours the record gets, in this block or the next to it.
      const std::uint8_t* before = nullptr;
      if (pos > 0) {
        before = blockData + f::kBlockHeaderSize + (pos - 1) * recordSize;
      } else if (j > 0) {
        before = load(directory[j - 1].block) + f::kBlockHeaderSize + (directory[j - 1].count - 1) * recordSize;
      }
      const std::uint8_t* after = nullptr;
      if (pos < n) {
        after = blockData + f::kBlockHeaderSize + pos * recordSize;
      } else if (j + 1 < directory.size() && directory[j + 1].count > 0) {
        after = keyOf(directory[j + 1]);
      }
      if (before != nullptr) RequireKnownOrder(*collation, h_, *charset_, Name(), before, record);
      if (after != nullptr) RequireKnownOrder(*collation, h_, *charset_, Name(), record, after);
    } else if (pos < n && std::memcmp(blockData + f::kBlockHeaderSize + pos * recordSize, record, keyLen) == 0) {
      Fail(kKeyViolation, KeyText(h_, *charset_, record));
    }
    if (n == capacity) {
      if (total + 1 > f::kMaxBlocks) Fail(kTableFull, QStringLiteral("The table cannot hold more blocks."));
      const int newBlock = ++total;
      ++used;
      std::uint8_t* newBlockData = load(newBlock);
      // At the end of the last block the new record starts a block of its
      // own; elsewhere the block is split in half.
      const int keep = (pos == n && j + 1 == directory.size()) ? n : (n + 1) / 2;
      const int moved = n - keep;
      std::memcpy(newBlockData + f::kBlockHeaderSize, blockData + f::kBlockHeaderSize + keep * recordSize, static_cast<std::size_t>(moved) * recordSize);
      const int oldNext = f::U16(blockData + f::kBlockNext);
      f::PutBlockHeader(newBlockData, oldNext, directory[j].block, moved, recordSize);
      f::PutBlockHeader(blockData, newBlock, f::U16(blockData + f::kBlockPrev), keep, recordSize);
      if (oldNext != 0) {
        std::uint8_t* after = load(oldNext);
        f::PutU16(after + f::kBlockPrev, static_cast<std::uint32_t>(newBlock));
      } else {
        lastBlock = newBlock;
      }
      directory[j].count = keep;
      IndexEntry entry{std::string(), newBlock, moved};
      if (moved > 0) entry.key.assign(reinterpret_cast<const char*>(newBlockData + f::kBlockHeaderSize), keyLen);
      directory.insert(directory.begin() + static_cast<std::ptrdiff_t>(j) + 1, std::move(entry));
      if (pos > keep || (pos == keep && moved == 0)) {
        ++j;
        pos -= keep;
        blockData = newBlockData;
      }
      n = directory[j].count;
    }
    std::uint8_t* at = blockData + f::kBlockHeaderSize + pos * recordSize;
    std::memmove(at + recordSize, at, static_cast<std::size_t>(n - pos) * recordSize);
    std::memcpy(at, record, static_cast<std::size_t>(recordSize));
    ++directory[j].count;
    f::PutBlockHeader(blockData, f::U16(blockData + f::kBlockNext), f::U16(blockData + f::kBlockPrev), directory[j].count, recordSize);
    if (pos == 0) directory[j].key.assign(reinterpret_cast<const char*>(record), keyLen);
  }
  // New blocks first, then the changed ones that the header already counts.
  std::vector<int> numbers;
  numbers.reserve(cache.size());
  for (const auto& [number, data] : cache) numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end(), [&](int a, int b) {
    const bool aIsNew = a > h_.totalBlocks, bIsNew = b > h_.totalBlocks;
    return aIsNew != bIsNew ? aIsNew : a < b;
  });
  SaveOldBlocks(numbers);
  for (int number : numbers) WriteBlocks(number, 1, cache[number].data());
  h_.numRecords += static_cast<std::uint32_t>(order.size());
  h_.totalBlocks = total;
  h_.usedBlocks = used;
  h_.lastBlock = lastBlock;
  directory_ = std::move(directory);
}

void Table::WriteIndex() {
  const platform::FilePath px = CompanionName(path_, QStringLiteral("PX"));
  change_->WriteScratch(px, BuildIndexFile(h_, directory_, px.Leaf(), f::kPrimaryIndex));
}

}  // namespace tables::engine
