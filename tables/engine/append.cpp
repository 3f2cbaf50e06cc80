// Table: a flush as one step that is undone when it fails, and records
// appended behind the chain of blocks (unkeyed tables, and keyed records
// that sort after every stored one).
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include "tables/engine/cipher.h"
#include "tables/engine/engine_errors.h"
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
  if (undo_ != nullptr) SaveForUndo(first, count);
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
  h_.StoreCounters();
  const int n = std::min(h_.headerSize, f::VariablePartStart(h_.version, h_.fileType));
  const platform::ErrorCode rc = file_.WriteAt(0, h_.raw.constData(), static_cast<std::size_t>(n));
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, Name(), rc);
}

void Table::Flush() {
  if (pendingCount_ == 0) return;
  struct Clear {  // the buffer is gone whether the flush succeeds or not
    Table* t;
    ~Clear() { t->pending_.clear(); t->pending_.shrink_to_fit(); t->pendingCount_ = 0; t->pendingAutoInc_ = t->h_.autoIncrement; }
  } clear{this};
  Undo undo{h_, 0, false, {}, false};
  if (file_.Size(&undo.fileSize) != platform::kOk) undo.fileSize = static_cast<std::uint64_t>(h_.BlockOffset(h_.totalBlocks + 1));
  undo_ = &undo;
  try {
    if (h_.Keyed()) {
      FlushKeyed();
    } else {
      FlushAppend(pending_.data(), nullptr, pendingCount_, nullptr);
    }
    h_.autoIncrement = pendingAutoInc_;
    undo.headerWritten = true;
    WriteHeader();
    UpdateSecondaryIndexes();
  } catch (const EDBEngineError&) {
    undo_ = nullptr;
    RollBack(undo);
    throw;
  }
  undo_ = nullptr;
}

void Table::SaveForUndo(int first, int count) {
  const std::size_t blockSize = static_cast<std::size_t>(h_.BlockSize());
  for (int block = first; block < first + count && block <= undo_->header.totalBlocks; ++block) {
    if (undo_->blocks.count(block) != 0) continue;
    std::vector<std::uint8_t> raw(blockSize);
    std::size_t got = 0;
    const platform::ErrorCode rc =
        file_.ReadAt(static_cast<std::uint64_t>(h_.BlockOffset(block)), raw.data(), blockSize, &got);
    if (rc != platform::kOk) ThrowIoError(kReadFailure, Name(), rc);
    raw.resize(got);
    undo_->blocks.emplace(block, std::move(raw));
  }
}

// Putting blocks back over themselves and cutting the file needs no new
// space, so this works on a full disk. When a step of it fails too (a disk
// that fails every write), the table keeps the state the kill-safe write
// order leaves (table.h), which may read as an error: that failure is then
// the one reported, since it may have cost the stored records, not only the
// ones of the failed write. A file left longer than its blocks costs nothing.
void Table::RollBack(Undo& undo) {
  std::exception_ptr notPutBack;
  const auto attempt = [&notPutBack](const std::function<void()>& step) {
    try {
      step();
    } catch (const EDBEngineError&) {
      if (!notPutBack) notPutBack = std::current_exception();
    }
  };
  // Puts a block back; a write that fails counts only when the file does not
  // hold the block's old bytes anyway (the failed write never got there).
  const auto putBack = [&](std::uint64_t offset, const void* bytes, std::size_t size) {
    const platform::ErrorCode rc = file_.WriteAt(offset, bytes, size);
    if (rc == platform::kOk) return;
    std::vector<std::uint8_t> now(size);
    std::size_t got = 0;
    if (file_.ReadAt(offset, now.data(), size, &got) == platform::kOk && got == size &&
        std::memcmp(now.data(), bytes, size) == 0) {
      return;
    }
    ThrowIoError(kWriteFailure, Name(), rc);
  };
  for (const auto& saved : undo.blocks) {
    const std::vector<std::uint8_t>& raw = saved.second;
    const auto at = static_cast<std::uint64_t>(undo.header.BlockOffset(saved.first));
    attempt([&] { putBack(at, raw.data(), raw.size()); });
  }
  file_.Truncate(undo.fileSize);
  h_ = std::move(undo.header);
  if (undo.headerWritten) attempt([&] { WriteHeader(); });
  // The directory is read again from the blocks put back, when needed.
  directory_.clear();
  directoryLoaded_ = false;
  if (undo.indexWritten) {
    attempt([&] {
      LoadDirectory();
      WriteIndex();
    });
  }
  if (!notPutBack) return;
  try {
    std::rethrow_exception(notPutBack);
  } catch (const EDBEngineError& e) {
    std::vector<EngineErrorEntry> entries = e.Entries();
    entries.push_back({e.ErrorCode(), 0, QStringLiteral("The failed write could not be undone; the table may be damaged.")});
    throw EDBEngineError(e.ErrorCode(), std::move(entries), &EngineErrorText);
  }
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
    WriteBlocks(last, 1, b);
  }
  h_.numRecords += static_cast<std::uint32_t>(count);
  h_.usedBlocks += static_cast<int>(newBlocks);
  h_.totalBlocks += static_cast<int>(newBlocks);
  if (h_.firstBlock == 0 && newBlocks > 0) h_.firstBlock = firstNew;
  if (newBlocks > 0) h_.lastBlock = firstNew + static_cast<int>(newBlocks) - 1;
}

}  // namespace tables::engine
