// Table: the writing half (adding records, flushing, emptying, creating).
#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/winpath.h"
#include "tables/engine/charset.h"
#include "tables/engine/cipher.h"
#include "tables/engine/codec.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/other_holders.h"
#include "tables/engine/table.h"

namespace tables::engine {

namespace f = format;

namespace {

// Unkeyed tables store their buffer whenever it reaches this size.
constexpr std::size_t kFlushBytes = 1 << 20;
// New blocks are written in runs of at most this size.
constexpr std::size_t kWriteRunBytes = 1 << 20;

// Builds the key-violation message from the first numKeyFields fields, e.g. "Key: 12, \"Meier\"",
// since DebugText quotes text.
QString KeyText(const TableHeader& h, const Charset& cs, const std::uint8_t* rec) {
  QStringList parts;
  for (int i = 0; i < h.numKeyFields; ++i) {
    parts << DebugText(DecodeField(h.fields[static_cast<std::size_t>(i)],
                                   rec + h.offsets[static_cast<std::size_t>(i)], cs));
  }
  return QStringLiteral("Key: ") + parts.join(QStringLiteral(", "));
}

// The last-offset field holds the byte offset of the last record, (count − 1) × recordSize. For
// example, 3 records of 40 bytes give 80, and an empty block gives −40, which is stored as 65496
// after the 16-bit mask.
void SetBlockHeader(std::uint8_t* b, int next, int prev, int count, int recordSize) {
  f::PutU16(b + f::kBlockNext, static_cast<std::uint32_t>(next));
  f::PutU16(b + f::kBlockPrev, static_cast<std::uint32_t>(prev));
  f::PutU16(b + f::kBlockLastOffset, static_cast<std::uint32_t>((count - 1) * recordSize) & 0xFFFF);
}

}  // namespace

// Fields are encoded in order at their header offsets, and missing trailing values count as null.
// A null autoincrement value becomes pendingAutoInc_ + 1. The counter advances only for a positive
// value above it and no higher than 0x7FFFFFFF, so an explicit lower number is stored but does not
// move the counter back.
void Table::EncodeInto(const Record& record, std::uint8_t* out) {
  if (record.size() > h_.fields.size()) {
    Fail(kBadFieldValue, QStringLiteral("The record has more values than the table has fields."));
  }
  for (std::size_t i = 0; i < h_.fields.size(); ++i) {
    const FieldDef& fd = h_.fields[i];
    Value v = i < record.size() ? record[i] : Value();
    if (static_cast<int>(i) == autoIncField_) {
      if (v.IsNull()) {
        v = Value(static_cast<std::int64_t>(pendingAutoInc_) + 1);
      }
      if (v.Is<std::int64_t>() && v.As<std::int64_t>() > 0 &&
          v.As<std::int64_t>() > static_cast<std::int64_t>(pendingAutoInc_) &&
          v.As<std::int64_t>() <= 0x7FFFFFFF) {
        pendingAutoInc_ = static_cast<std::uint32_t>(v.As<std::int64_t>());
      }
    }
    std::uint8_t* p = out + h_.offsets[i];
    if (IsBlobType(fd.type)) {
      // Any blob field must be null; its bytes in the record are zeroed.
      if (!v.IsNull()) Fail(kNotSupported, QStringLiteral("Field %1: blob values cannot be written.").arg(fd.name));
      std::memset(p, 0, static_cast<std::size_t>(fd.size));
      continue;
    }
    switch (EncodeField(fd, v, *charset_, p)) {
      case EncodeResult::kOk: break;
      case EncodeResult::kWrongKind:
        Fail(kBadFieldValue, QStringLiteral("Field %1: %2 is not a value of its type.").arg(fd.name, DebugText(v)));
      case EncodeResult::kOutOfRange:
        Fail(kBadFieldValue, QStringLiteral("Field %1: %2 is out of range.").arg(fd.name, DebugText(v)));
    }
  }
}

// The Undo guard restores the buffer length and the autoincrement counter if EncodeInto throws, so
// a rejected record leaves no trace. An unkeyed table stores its buffer once it reaches 1 MiB; a
// keyed one waits for Flush, which sorts it.
void Table::Add(const Record& record) {
  if (!writable_) Fail(kNotSupported, QStringLiteral("The table is open for reading only."));
  const std::size_t at = pending_.size();
  pending_.resize(at + static_cast<std::size_t>(h_.recordSize));
  const std::uint32_t autoInc = pendingAutoInc_;
  struct Undo {  // drops the half-encoded record when encoding fails
    std::vector<std::uint8_t>* v; std::size_t at; std::uint32_t* ai; std::uint32_t old; bool done = false;
    ~Undo() { if (!done) { v->resize(at); *ai = old; } }
  } undo{&pending_, at, &pendingAutoInc_, autoInc};
  EncodeInto(record, pending_.data() + at);
  undo.done = true;
  ++pendingCount_;
  if (!h_.Keyed() && pending_.size() >= kFlushBytes) Flush();
}

void Table::AddEncoded(const std::uint8_t* record) {
  if (!writable_) Fail(kNotSupported, QStringLiteral("The table is open for reading only."));
  // Raw records bypass EncodeInto and so never advance the autoincrement counter, which is why
  // tables with such a field refuse them.
  if (autoIncField_ >= 0) Fail(kNotSupported, QStringLiteral("The table numbers its records itself."));
  pending_.insert(pending_.end(), record, record + h_.recordSize);
  ++pendingCount_;
  if (!h_.Keyed() && pending_.size() >= kFlushBytes) Flush();
}

void Table::Insert(const Record& record) {
  Add(record);
  Flush();
}

// While a Flush runs, SaveForUndo keeps the old bytes first. Encryption then happens in place,
// using each block's number, so `data` is changed by the call.
void Table::WriteBlocks(int first, int count, std::uint8_t* data) {
  const std::size_t bs = static_cast<std::size_t>(h_.BlockSize());
  if (undo_ != nullptr) SaveForUndo(first, count);
  if (h_.cryptKey != 0) {
    for (int i = 0; i < count; ++i) {
      cipher::EncryptBlock(data + i * bs, bs, h_.cryptKey, static_cast<unsigned>(first + i));
    }
  }
  const platform::ErrorCode rc = file_.WriteAt(static_cast<std::uint64_t>(h_.BlockOffset(first)), data,
                                               bs * static_cast<std::size_t>(count));
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, name_, rc);
}

void Table::WriteHeader() {
  h_.StoreCounters();
  // Only the fixed header part is written, or the extended part from version 5 on, and never more
  // than headerSize bytes.
  const int n = std::min(h_.headerSize, h_.version >= 5 ? f::kExtEnd : f::kFixedEnd);
  const platform::ErrorCode rc = file_.WriteAt(0, h_.raw.constData(), static_cast<std::size_t>(n));
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, name_, rc);
}

// Writes the buffered records, the header and the secondary indexes as one step. undo_ collects
// the original blocks, the old header and the file size, and an engine error rolls all of it back
// and rethrows. The Clear guard empties the buffer on both paths and resets pendingAutoInc_ from
// the header, which by then holds the new counter on success or the restored one after a rollback.
void Table::Flush() {
  if (pendingCount_ == 0) return;
  struct Clear {  // the buffer is gone whether the flush succeeds or not
    Table* t;
    ~Clear() { t->pending_.clear(); t->pending_.shrink_to_fit(); t->pendingCount_ = 0; t->pendingAutoInc_ = t->h_.autoIncrement; }
  } clear{this};
  Undo undo{h_, 0, false, {}};
  // If the file size cannot be read, it is derived from the header's block count.
  if (file_.Size(&undo.fileSize) != platform::kOk) undo.fileSize = static_cast<std::uint64_t>(h_.BlockOffset(h_.totalBlocks + 1));
  undo_ = &undo;
  try {
    if (h_.Keyed()) {
      FlushKeyed();
    } else {
      FlushAppend(pending_.data(), nullptr, pendingCount_, nullptr);
    }
    h_.autoIncrement = pendingAutoInc_;
    WriteHeader();
    UpdateSecondaryIndexes();
  } catch (const platform::EDBEngineError&) {
    undo_ = nullptr;
    RollBack(undo);
    throw;
  }
  undo_ = nullptr;
}

// Only blocks that existed when the flush began, up to the saved header's totalBlocks, are kept,
// each at most once. New blocks need no copy because RollBack cuts the file back. A short read
// keeps just the bytes that were there.
void Table::SaveForUndo(int first, int count) {
  const std::size_t bs = static_cast<std::size_t>(h_.BlockSize());
  for (int block = first; block < first + count && block <= undo_->header.totalBlocks; ++block) {
    if (undo_->blocks.count(block) != 0) continue;
    std::vector<std::uint8_t> raw(bs);
    std::size_t got = 0;
    const platform::ErrorCode rc =
        file_.ReadAt(static_cast<std::uint64_t>(h_.BlockOffset(block)), raw.data(), bs, &got);
    if (rc != platform::kOk) ThrowIoError(kReadFailure, name_, rc);
    raw.resize(got);
    undo_->blocks.emplace(block, std::move(raw));
  }
}

// Best effort: with a disk that fails every write the table keeps the state
// the kill-safe write order leaves (table.h). Putting blocks back over
// themselves and cutting the file needs no new space.
void Table::RollBack(Undo& undo) {
  for (const auto& [block, raw] : undo.blocks) {
    file_.WriteAt(static_cast<std::uint64_t>(undo.header.BlockOffset(block)), raw.data(), raw.size());
  }
  // Truncating to the saved size drops every block appended during the flush.
  file_.Truncate(undo.fileSize);
  h_ = std::move(undo.header);
  try {
    WriteHeader();  // written already when a later step failed
  } catch (const platform::EDBEngineError&) {
    // The first failure is the one to report.
  }
  // The directory is read again from the blocks put back, when needed.
  dir_.clear();
  dirLoaded_ = false;
  // When the .PX was rewritten during the flush, the directory is rebuilt from the restored blocks
  // and the .PX written again to match them.
  if (undo.indexWritten) {
    try {
      LoadDirectory();
      WriteIndex();
    } catch (const platform::EDBEngineError&) {
      // The first failure is the one to report.
    }
  }
}

// Appends `count` records, taken in `order` when one is given, to the end of the chain. It first
// fills the free slots of the current last block, then packs the rest into new blocks numbered
// after totalBlocks. For example, with cap 10, a last block holding 7 and 25 records: fill 3, rest
// 22, and 3 new blocks holding 10, 10 and 2. When `added` is given, it gets one entry per block
// touched, the old last block first.
void Table::FlushAppend(const std::uint8_t* records, const std::uint32_t* order, std::size_t count,
                        std::vector<IndexEntry>* added) {
  const int rs = h_.recordSize;
  const int cap = h_.Capacity();
  const int bs = h_.BlockSize();
  const int keyLen = h_.KeyLength();
  auto rec = [&](std::size_t i) { return records + static_cast<std::size_t>(order ? order[i] : i) * rs; };

  const int last = h_.lastBlock;
  std::vector<std::uint8_t> lastBuf;
  int lastCount = 0;
  if (last != 0) {
    lastBuf.resize(static_cast<std::size_t>(bs));
    const std::int64_t got = ReadBlocks(last, 1, lastBuf.data());
    lastCount = RecordsInBlock(lastBuf.data(), last, got);
  }
  const std::size_t fill = last != 0 ? std::min<std::size_t>(static_cast<std::size_t>(cap - lastCount), count) : 0;
  const std::size_t rest = count - fill;
  const std::size_t newBlocks = (rest + cap - 1) / cap;
  // The block limit is checked before anything is written.
  if (h_.totalBlocks + newBlocks > static_cast<std::size_t>(f::kMaxBlocks)) {
    Fail(kTableFull, QStringLiteral("The table cannot hold more than %1 blocks.").arg(f::kMaxBlocks));
  }
  const int firstNew = h_.totalBlocks + 1;

  // New blocks first: beyond the old end, nothing refers to them yet.
  const std::size_t runBlocks = std::max<std::size_t>(1, kWriteRunBytes / bs);
  std::vector<std::uint8_t> run;
  std::size_t next = fill;
  for (std::size_t j0 = 0; j0 < newBlocks; j0 += runBlocks) {
    const std::size_t n = std::min(runBlocks, newBlocks - j0);
    run.assign(n * bs, 0);
    for (std::size_t j = 0; j < n; ++j) {
      const int number = firstNew + static_cast<int>(j0 + j);
      const int inBlock = static_cast<int>(std::min<std::size_t>(cap, count - next));
      std::uint8_t* b = run.data() + j * bs;
      const bool lastNew = j0 + j + 1 == newBlocks;
      // The first new block links back to the old last block (0 when there was none), and the last
      // new block's next link is 0.
      SetBlockHeader(b, lastNew ? 0 : number + 1, j0 + j == 0 ? last : number - 1, inBlock, rs);
      std::uint8_t* out = b + f::kBlockHeaderSize;
      for (int r = 0; r < inBlock; ++r, out += rs) std::memcpy(out, rec(next + r), static_cast<std::size_t>(rs));
      if (added) added->push_back({std::string(reinterpret_cast<const char*>(rec(next)), static_cast<std::size_t>(keyLen)), number, inBlock});
      next += static_cast<std::size_t>(inBlock);
    }
    WriteBlocks(firstNew + static_cast<int>(j0), static_cast<int>(n), run.data());
  }
  // Then the old last block, now holding more records and the link.
  if (last != 0 && (fill > 0 || newBlocks > 0)) {
    std::uint8_t* b = lastBuf.data();
    if (added && fill > 0) {
      // If the old last block held no records, its first key is that of the first appended record.
      const std::uint8_t* first = lastCount > 0 ? b + f::kBlockHeaderSize : rec(0);
      added->insert(added->begin(), {std::string(reinterpret_cast<const char*>(first), static_cast<std::size_t>(keyLen)),
                                     last, lastCount + static_cast<int>(fill)});
    }
    std::uint8_t* out = b + f::kBlockHeaderSize + static_cast<std::size_t>(lastCount) * rs;
    for (std::size_t r = 0; r < fill; ++r, out += rs) std::memcpy(out, rec(r), static_cast<std::size_t>(rs));
    SetBlockHeader(b, newBlocks > 0 ? firstNew : 0, f::U16(b + f::kBlockPrev), lastCount + static_cast<int>(fill), rs);
    WriteBlocks(last, 1, b);
  }
  // The counters change only in memory; Flush writes the header afterwards.
  h_.numRecords += static_cast<std::uint32_t>(count);
  h_.usedBlocks += static_cast<int>(newBlocks);
  h_.totalBlocks += static_cast<int>(newBlocks);
  if (h_.firstBlock == 0 && newBlocks > 0) h_.firstBlock = firstNew;
  if (newBlocks > 0) h_.lastBlock = firstNew + static_cast<int>(newBlocks) - 1;
}

// Orders the buffered records by their raw key bytes, rejects duplicate keys among them, then
// stores them in one of three ways and rewrites the .PX from dir_.
void Table::FlushKeyed() {
  const int rs = h_.recordSize;
  const int keyLen = h_.KeyLength();
  const std::uint8_t* base = pending_.data();
  // Records copied from a table with the same leading key arrive in key
  // order; they need no sort.
  bool inOrder = true;
  for (std::size_t i = 1; i < pendingCount_ && inOrder; ++i) {
    inOrder = std::memcmp(base + (i - 1) * rs, base + i * rs, static_cast<std::size_t>(keyLen)) <= 0;
  }
  std::vector<std::uint32_t> order(pendingCount_);
  if (inOrder) {
    for (std::size_t i = 0; i < pendingCount_; ++i) order[i] = static_cast<std::uint32_t>(i);
  } else {
    // Sort by key; an 8-byte prefix decides most comparisons without memcmp.
    struct Item { std::uint64_t prefix; std::uint32_t index; };
    std::vector<Item> items(pendingCount_);
    const int prefixLen = std::min(keyLen, 8);
    for (std::size_t i = 0; i < pendingCount_; ++i) {
      const std::uint8_t* k = base + i * rs;
      std::uint64_t v = 0;
      // Packs up to 8 leading key bytes big-endian and zero-pads the rest, so the numbers compare
      // as memcmp does on the prefix; for example, the key bytes 41 42 give 0x4142000000000000.
      for (int j = 0; j < 8; ++j) v = (v << 8) | (j < prefixLen ? k[j] : 0);
      items[i] = {v, static_cast<std::uint32_t>(i)};
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const int c = std::memcmp(base + static_cast<std::size_t>(a.index) * rs, base + static_cast<std::size_t>(b.index) * rs,
                                static_cast<std::size_t>(keyLen));
      // Ties fall back to the buffer index, which makes the sort stable.
      return c != 0 ? c < 0 : a.index < b.index;
    });
    for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].index;
  }
  // After sorting, equal keys sit next to each other, so the first equal pair throws before any
  // block is written.
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::uint8_t* a = base + static_cast<std::size_t>(order[i - 1]) * rs;
    const std::uint8_t* b = base + static_cast<std::size_t>(order[i]) * rs;
    if (std::memcmp(a, b, static_cast<std::size_t>(keyLen)) == 0) Fail(kKeyViolation, KeyText(h_, *charset_, b));
  }
  // With no stored records the sorted batch is simply appended, and its entries become the whole
  // directory.
  if (h_.numRecords == 0) {
    // Nothing stored (a chain of empty blocks at most): pack the sorted
    // records behind whatever is there.
    std::vector<IndexEntry> added;
    FlushAppend(base, order.data(), order.size(), &added);
    dir_ = std::move(added);
    dirLoaded_ = true;
  } else if (SortsAfterStored(base + static_cast<std::size_t>(order.front()) * rs)) {
    // All behind the stored records (a copy in key order arriving in
    // batches): packed behind them as in a table without key.
    std::vector<IndexEntry> added;
    FlushAppend(base, order.data(), order.size(), &added);
    auto from = added.begin();
    // The first added entry may be the old last block, now fuller; only its count changes, since
    // its first key is unchanged.
    if (from != added.end() && from->block == dir_.back().block) {
      dir_.back().count = from->count;  // the old last block, filled up
      ++from;
    }
    dir_.insert(dir_.end(), std::make_move_iterator(from), std::make_move_iterator(added.end()));
  } else {
    // Any record that falls among the stored ones sends the whole batch through MergeKeyed.
    MergeKeyed(order);
  }
  WriteIndex();
}

// Returns true only when the directory's last entry is the header's last block, is not empty and
// agrees with the block on disk about its count, and that block's last key is strictly below
// `key`. Any doubt returns false and leaves the batch to MergeKeyed.
bool Table::SortsAfterStored(const std::uint8_t* key) {
  LoadDirectory();
  if (dir_.empty() || dir_.back().block != h_.lastBlock || dir_.back().count == 0) return false;
  std::vector<std::uint8_t> last(static_cast<std::size_t>(h_.BlockSize()));
  const std::int64_t got = ReadBlocks(h_.lastBlock, 1, last.data());
  const int n = RecordsInBlock(last.data(), h_.lastBlock, got);
  if (n != dir_.back().count) return false;
  const std::uint8_t* lastKey = last.data() + f::kBlockHeaderSize + static_cast<std::size_t>(n - 1) * h_.recordSize;
  return std::memcmp(lastKey, key, static_cast<std::size_t>(h_.KeyLength())) < 0;
}

// The directory is built once and cached: one entry per block, with its first key and its record
// count.
void Table::LoadDirectory() {
  if (dirLoaded_) return;
  dir_.clear();
  const std::size_t keyLen = static_cast<std::size_t>(h_.KeyLength());
  Cursor cursor(this);
  while (cursor.Advance()) {
    if (dir_.empty() || dir_.back().block != cursor.CurrentBlock()) {
      dir_.push_back({std::string(reinterpret_cast<const char*>(cursor.RawRecord()), keyLen), cursor.CurrentBlock(), 0});
    }
    ++dir_.back().count;
  }
  dirLoaded_ = true;
}

// Inserts each sorted record into the block whose first key is the greatest not above it, at the
// place found by binary search in that block. It works on a copy of the directory and a cache of
// changed blocks. A full block is split, or, for a record at the very end of the table, followed
// by a new block. Blocks are written only after every record is placed, so a duplicate key throws
// before any write.
void Table::MergeKeyed(const std::vector<std::uint32_t>& order) {
  LoadDirectory();
  const int rs = h_.recordSize;
  const int cap = h_.Capacity();
  const int bs = h_.BlockSize();
  const std::size_t keyLen = static_cast<std::size_t>(h_.KeyLength());
  std::vector<IndexEntry> dir = dir_;
  int total = h_.totalBlocks;
  int used = h_.usedBlocks;
  int lastBlock = h_.lastBlock;
  std::unordered_map<int, std::vector<std::uint8_t>> cache;  // changed blocks, plain
  auto load = [&](int block) -> std::uint8_t* {
    auto it = cache.find(block);
    if (it != cache.end()) return it->second.data();
    std::vector<std::uint8_t>& b = cache[block];
    b.assign(static_cast<std::size_t>(bs), 0);
    // Blocks beyond the header's count are new and start zeroed instead of being read.
    if (block <= h_.totalBlocks) {
      const std::int64_t got = ReadBlocks(block, 1, b.data());
      RecordsInBlock(b.data(), block, got);
    }
    return b.data();
  };
  for (std::uint32_t index : order) {
    const std::uint8_t* rec = pending_.data() + static_cast<std::size_t>(index) * rs;
    // The block whose first key is the last one not above the new key.
    auto it = std::upper_bound(dir.begin(), dir.end(), rec, [&](const std::uint8_t* key, const IndexEntry& e) {
      return std::memcmp(key, e.key.data(), keyLen) < 0;
    });
    // A key below every first key goes into the first block.
    std::size_t j = it == dir.begin() ? 0 : static_cast<std::size_t>(it - dir.begin()) - 1;
    std::uint8_t* blk = load(dir[j].block);
    int n = dir[j].count;
    int lo = 0, hi = n;
    // Finds the first record whose key is not below the new one; an equal key there is a
    // duplicate.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (std::memcmp(blk + f::kBlockHeaderSize + mid * rs, rec, keyLen) < 0) lo = mid + 1; else hi = mid;
    }
    int pos = lo;
    if (pos < n && std::memcmp(blk + f::kBlockHeaderSize + pos * rs, rec, keyLen) == 0) {
      Fail(kKeyViolation, KeyText(h_, *charset_, rec));
    }
    if (n == cap) {
      if (total + 1 > f::kMaxBlocks) Fail(kTableFull, QStringLiteral("The table cannot hold more blocks."));
      const int nb = ++total;
      ++used;
      std::uint8_t* nbuf = load(nb);
      // At the end of the last block the new record starts a block of its
      // own; elsewhere the block is split in half.
      const int keep = (pos == n && j + 1 == dir.size()) ? n : (n + 1) / 2;
      const int moved = n - keep;
      std::memcpy(nbuf + f::kBlockHeaderSize, blk + f::kBlockHeaderSize + keep * rs, static_cast<std::size_t>(moved) * rs);
      const int oldNext = f::U16(blk + f::kBlockNext);
      SetBlockHeader(nbuf, oldNext, dir[j].block, moved, rs);
      SetBlockHeader(blk, nb, f::U16(blk + f::kBlockPrev), keep, rs);
      // The block that followed gets its back link pointed at the new block; with none, the new
      // block becomes the last.
      if (oldNext != 0) {
        std::uint8_t* after = load(oldNext);
        f::PutU16(after + f::kBlockPrev, static_cast<std::uint32_t>(nb));
      } else {
        lastBlock = nb;
      }
      dir[j].count = keep;
      IndexEntry entry{std::string(), nb, moved};
      if (moved > 0) entry.key.assign(reinterpret_cast<const char*>(nbuf + f::kBlockHeaderSize), keyLen);
      dir.insert(dir.begin() + static_cast<std::ptrdiff_t>(j) + 1, std::move(entry));
      // A position past the kept half, or an empty new block, moves the insertion into the new
      // block. For example, with keep 5 and pos 7, the record goes to position 2 of the new block;
      // with pos 5 and records moved, it is appended to the old block.
      if (pos > keep || (pos == keep && moved == 0)) {
        ++j;
        pos -= keep;
        blk = nbuf;
      }
      n = dir[j].count;
    }
    std::uint8_t* at = blk + f::kBlockHeaderSize + pos * rs;
    std::memmove(at + rs, at, static_cast<std::size_t>(n - pos) * rs);
    std::memcpy(at, rec, static_cast<std::size_t>(rs));
    ++dir[j].count;
    SetBlockHeader(blk, f::U16(blk + f::kBlockNext), f::U16(blk + f::kBlockPrev), dir[j].count, rs);
    // A record placed first in its block becomes that block's directory key.
    if (pos == 0) dir[j].key.assign(reinterpret_cast<const char*>(rec), keyLen);
  }
  // New blocks first, then the changed ones that the header already counts.
  std::vector<int> numbers;
  numbers.reserve(cache.size());
  for (const auto& [number, data] : cache) numbers.push_back(number);
  // Numbers above the header's totalBlocks are new blocks; they sort before the existing ones,
  // each group in ascending order.
  std::sort(numbers.begin(), numbers.end(), [&](int a, int b) {
    const bool na = a > h_.totalBlocks, nb = b > h_.totalBlocks;
    return na != nb ? na : a < b;
  });
  for (int number : numbers) WriteBlocks(number, 1, cache[number].data());
  h_.numRecords += static_cast<std::uint32_t>(order.size());
  h_.totalBlocks = total;
  h_.usedBlocks = used;
  h_.lastBlock = lastBlock;
  dir_ = std::move(dir);
}

void Table::WriteIndex() {
  // Marks the running flush so that a rollback rewrites the .PX as well.
  if (undo_ != nullptr) undo_->indexWritten = true;
  WritePrimaryIndex(CompanionName(name_, QStringLiteral("PX")), h_, dir_);
}

// Discards the buffered records and prepares emptied secondary indexes. It then resets every block
// counter, writes the header and cuts the file to the header's size. For a keyed table it writes
// an empty .PX, and it commits the prepared indexes last.
void Table::Empty() {
  if (!writable_) Fail(kNotSupported, QStringLiteral("The table is open for reading only."));
  // Nothing is written while another program holds a file of the table.
  CheckNotHeldElsewhere(name_);
  pending_.clear();
  pendingCount_ = 0;
  pendingAutoInc_ = h_.autoIncrement;
  // The emptied indexes are written beside first, renamed in at the end.
  SecondaryIndexBatch indexes;
  for (const SecondaryIndexDef& def : secondary_) indexes.Prepare(*this, def, true);
  h_.numRecords = 0;
  // With all block numbers at 0, there is neither a chain nor a free list.
  h_.usedBlocks = h_.totalBlocks = h_.firstBlock = h_.lastBlock = h_.freeBlock = 0;
  // The header first: a file longer than its header counts reads as empty.
  WriteHeader();
  const platform::ErrorCode rc = file_.Truncate(static_cast<std::uint64_t>(h_.headerSize));
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, name_, rc);
  dir_.clear();
  dirLoaded_ = true;
  if (h_.Keyed()) WriteIndex();
  indexes.Commit();
}

void Table::Close() {
  Flush();
  const platform::ErrorCode rc = file_.Close();
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, name_, rc);
}

// Close flushes before closing, although Empty has already cleared the buffer.
void Table::EmptyTable(const QString& name, const QString& password) {
  std::unique_ptr<Table> t = Open(name, OpenOptions{true, password});
  t->Empty();
  t->Close();
}

// The header is written to a "~DB" scratch file and moved onto the table name, so the .DB appears
// only when complete. For a keyed table the empty .PX is written first and deleted again if the
// .DB cannot be made; a target that already exists reports kTableExists.
void Table::Create(const QString& nameIn, const TableDef& def) {
  const QString name = platform::ExpandFileName(DbName(nameIn));
  // A table created by another program after this test is caught by the error codes handled in
  // `fail`.
  if (platform::FileExists(name)) ThrowEngineError(kTableExists, name);
  const TableHeader h = BuildDbHeader(def, platform::winpath::FileName(name), name);
  const QString px = CompanionName(name, QStringLiteral("PX"));
  if (h.Keyed()) WritePrimaryIndex(px, h, {});
  // An index without its .DB is no table: it goes when the .DB cannot follow.
  const auto fail = [&](const QString& file, platform::ErrorCode rc) {
    if (h.Keyed()) platform::DeleteFile(px);
    if (rc == platform::kErrorAlreadyExists || rc == platform::kErrorFileExists) ThrowEngineError(kTableExists, name);
    ThrowIoError(kWriteFailure, file, rc);
  };
  const QString temp = CompanionName(name, QStringLiteral("~DB"));
  platform::File file;
  platform::ErrorCode rc = platform::File::Open(temp, platform::kAccessReadWrite, platform::kShareNone,
                                                platform::Disposition::kCreateAlways, &file);
  if (rc != platform::kOk) fail(temp, rc);
  rc = file.WriteAt(0, h.raw.constData(), static_cast<std::size_t>(h.raw.size()));
  if (rc == platform::kOk) rc = file.Close();
  if (rc != platform::kOk) {
    // The file is closed again after a failed write or close, so the scratch file can be deleted.
    file.Close();
    platform::DeleteFile(temp);
    fail(temp, rc);
  }
  rc = platform::MoveFile(temp, name);
  if (rc != platform::kOk) {
    platform::DeleteFile(temp);
    fail(name, rc);
  }
}

}  // namespace tables::engine
