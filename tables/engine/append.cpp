// Table: a flush as one change of the table's files (file_change.h), and
// records appended behind the chain of blocks (unkeyed tables, and keyed
// records that sort after every stored one).
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include "tables/engine/cipher.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/table.h"

namespace tables::engine {

namespace f = format;

namespace {

// New blocks are written in runs of at most this size.
constexpr std::size_t kWriteRunBytes = 1 << 20;

}  // namespace

void Table::WriteBlocks(int first, int count, std::uint8_t* data) {
  const std::size_t blockSize = static_cast<std::size_t>(h_.BlockSize());
  if (h_.cryptKey != 0) {
    for (int i = 0; i < count; ++i) {
      cipher::EncryptBlock(data + i * blockSize, blockSize, h_.cryptKey, static_cast<unsigned>(first + i));
    }
  }
  const platform::ErrorCode rc = file_.WriteAt(static_cast<std::uint64_t>(h_.BlockOffset(first)), data,
                                               blockSize * static_cast<std::size_t>(count));
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, Name(), rc);
}

void Table::WriteHeader() {
  if (change_ != nullptr && !headerSaved_) SaveOldBlocks({});
  h_.StoreCounters();
  const int n = std::min(h_.headerSize, f::VariablePartStart(h_.version, h_.fileType));
  const platform::ErrorCode rc = file_.WriteAt(0, h_.raw.constData(), static_cast<std::size_t>(n));
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, Name(), rc);
}

void Table::Flush() { Store(true); }

void Table::Spill() { Store(false); }

// The buffer goes to the file within the open change (begun here when there
// is none); with `commit` the change then ends. A failure undoes the whole
// change, every batch spilled into it included.
void Table::Store(bool commit) {
  if (pendingCount_ == 0 && (!commit || !open_)) return;
  struct Clear {  // the buffer is gone whether the store succeeds or not
    Table* t;
    ~Clear() {
      t->pending_.clear();
      // A buffer of the size that appends spill at is kept for the next
      // batch; one that a large keyed batch grew is given back.
      if (t->pending_.capacity() > 2 * kFlushBytes) t->pending_.shrink_to_fit();
      t->pendingCount_ = 0;
      t->pendingAutoInc_ = t->h_.autoIncrement;
    }
  } clear{this};
  try {
    if (!open_) {
      std::uint64_t oldSize = 0;
      const platform::ErrorCode rc = file_.Size(&oldSize);
      if (rc != platform::kOk) ThrowIoError(kReadFailure, Name(), rc);
      auto change = std::make_unique<FileChange>(path_);
      change->ChangeInPlace(&file_, oldSize);
      PlanIndexes(*change);
      beforeChange_ = h_;
      change->Begin();
      open_ = std::move(change);
      change_ = open_.get();
      headerSaved_ = false;
      oldTotalBlocks_ = h_.totalBlocks;
    }
    if (pendingCount_ > 0) {
      if (h_.Keyed()) {
        FlushKeyed();
      } else {
        FlushAppend(pending_.data(), nullptr, pendingCount_, nullptr);
      }
      h_.autoIncrement = pendingAutoInc_;
      WriteHeader();
    }
    if (commit) {
      WriteSecondaryIndexes(*open_, false);
      open_->Commit();
      change_ = nullptr;
      open_.reset();
    }
  } catch (const platform::Exception&) {
    DropOpenChange();
    throw;
  }
}

void Table::DropOpenChange() {
  if (!open_) return;
  change_ = nullptr;
  try {
    open_->RollBack();
  } catch (const platform::Exception&) {
    // The journal stays; the next open of the table puts it back. The
    // failure that ended the change is the one to report.
  }
  open_.reset();
  h_ = beforeChange_;
  directory_.clear();
  directoryLoaded_ = false;
}

void Table::SaveOldBlocks(const std::vector<int>& blocks) {
  const std::size_t blockSize = static_cast<std::size_t>(h_.BlockSize());
  std::vector<journal::OldBytes> regions;
  if (!headerSaved_) {
    // The part of the header that WriteHeader rewrites, as the file holds it.
    const int headerBytes = std::min(h_.headerSize, f::VariablePartStart(h_.version, h_.fileType));
    journal::OldBytes header;
    header.bytes.resize(headerBytes);
    std::size_t got = 0;
    const platform::ErrorCode rc = file_.ReadAt(0, header.bytes.data(), static_cast<std::size_t>(headerBytes), &got);
    if (rc != platform::kOk) ThrowIoError(kReadFailure, Name(), rc);
    header.bytes.truncate(static_cast<qsizetype>(got));
    regions.push_back(std::move(header));
    headerSaved_ = true;
  }
  for (int block : blocks) {
    if (block > oldTotalBlocks_) continue;  // beyond the old end: cut off when undone
    journal::OldBytes region;
    region.offset = static_cast<std::uint64_t>(h_.BlockOffset(block));
    region.bytes.resize(static_cast<qsizetype>(blockSize));
    std::size_t got = 0;
    const platform::ErrorCode rc = file_.ReadAt(region.offset, region.bytes.data(), blockSize, &got);
    if (rc != platform::kOk) ThrowIoError(kReadFailure, Name(), rc);
    region.bytes.truncate(static_cast<qsizetype>(got));
    regions.push_back(std::move(region));
  }
  change_->SaveOld(regions);
}

void Table::FlushAppend(const std::uint8_t* records, const std::uint32_t* order, std::size_t count,
                        std::vector<IndexEntry>* added) {
  const int recordSize = h_.recordSize;
  const int capacity = h_.Capacity();
  const int blockSize = h_.BlockSize();
  const int keyLen = h_.KeyLength();
  auto recordAt = [&](std::size_t i) { return records + static_cast<std::size_t>(order ? order[i] : i) * recordSize; };

  const int last = h_.lastBlock;
  std::vector<std::uint8_t> lastBuf;
  int lastCount = 0;
  if (last != 0) {
    lastBuf.resize(static_cast<std::size_t>(blockSize));
    const std::int64_t got = ReadBlocks(last, 1, lastBuf.data());
    lastCount = RecordsInBlock(lastBuf.data(), last, got);
  }
  const std::size_t fill = last != 0 ? std::min<std::size_t>(static_cast<std::size_t>(capacity - lastCount), count) : 0;
  const std::size_t rest = count - fill;
  const std::size_t newBlocks = (rest + capacity - 1) / capacity;
  if (h_.totalBlocks + newBlocks > static_cast<std::size_t>(f::kMaxBlocks)) {
    Fail(kTableFull, QStringLiteral("The table cannot hold more than %1 blocks.").arg(f::kMaxBlocks));
  }
  const int firstNew = h_.totalBlocks + 1;

  // New blocks first: beyond the old end, nothing refers to them yet.
  const std::size_t runBlocks = std::max<std::size_t>(1, kWriteRunBytes / blockSize);
  std::vector<std::uint8_t> run;
  std::size_t next = fill;
  for (std::size_t j0 = 0; j0 < newBlocks; j0 += runBlocks) {
    const std::size_t n = std::min(runBlocks, newBlocks - j0);
    run.assign(n * blockSize, 0);
    for (std::size_t j = 0; j < n; ++j) {
      const int number = firstNew + static_cast<int>(j0 + j);
      const int inBlock = static_cast<int>(std::min<std::size_t>(capacity, count - next));
      std::uint8_t* b = run.data() + j * blockSize;
      const bool lastNew = j0 + j + 1 == newBlocks;
      f::PutBlockHeader(b, lastNew ? 0 : number + 1, j0 + j == 0 ? last : number - 1, inBlock, recordSize);
      std::uint8_t* out = b + f::kBlockHeaderSize;
      for (int r = 0; r < inBlock; ++r, out += recordSize) std::memcpy(out, recordAt(next + r), static_cast<std::size_t>(recordSize));
      if (added) added->push_back({std::string(reinterpret_cast<const char*>(recordAt(next)), static_cast<std::size_t>(keyLen)), number, inBlock});
      next += static_cast<std::size_t>(inBlock);
    }
    WriteBlocks(firstNew + static_cast<int>(j0), static_cast<int>(n), run.data());
    // The change syncs the file at its end; its writing to the device starts
    // now, beside the encoding of the next run.
    file_.StartWriteBack(static_cast<std::uint64_t>(h_.BlockOffset(firstNew + static_cast<int>(j0))), n * blockSize);
  }
  // Then the old last block, now holding more records and the link.
  if (last != 0 && (fill > 0 || newBlocks > 0)) {
    std::uint8_t* b = lastBuf.data();
    if (added && fill > 0) {
      const std::uint8_t* first = lastCount > 0 ? b + f::kBlockHeaderSize : recordAt(0);
      added->insert(added->begin(), {std::string(reinterpret_cast<const char*>(first), static_cast<std::size_t>(keyLen)),
                                     last, lastCount + static_cast<int>(fill)});
    }
    std::uint8_t* out = b + f::kBlockHeaderSize + static_cast<std::size_t>(lastCount) * recordSize;
    for (std::size_t r = 0; r < fill; ++r, out += recordSize) std::memcpy(out, recordAt(r), static_cast<std::size_t>(recordSize));
    f::PutBlockHeader(b, newBlocks > 0 ? firstNew : 0, f::U16(b + f::kBlockPrev), lastCount + static_cast<int>(fill), recordSize);
    SaveOldBlocks({last});
    WriteBlocks(last, 1, b);
  }
  h_.numRecords += static_cast<std::uint32_t>(count);
  h_.usedBlocks += static_cast<int>(newBlocks);
  h_.totalBlocks += static_cast<int>(newBlocks);
  if (h_.firstBlock == 0 && newBlocks > 0) h_.firstBlock = firstNew;
  if (newBlocks > 0) h_.lastBlock = firstNew + static_cast<int>(newBlocks) - 1;
}

}  // namespace tables::engine
