/*
 * Opens a table's .DB, reads its header and checks access, and reads records by walking the linked
 * chain of data blocks. OpenFiles runs recovery, opens the file, parses the header, picks a
 * Charset and checks the password. For writing it also sets up the key collation and the list of
 * secondary indexes, failing early when one cannot be rebuilt. A Cursor shares the Table's header
 * and reads through ReadBlocks, which decrypts, and RecordsInBlock, which checks counts; it keeps
 * a window of consecutive blocks and checks back links, loops and totals as it goes. Blob fields
 * go to the .MB file, opened on first need.
 */
#include "tables/engine/table.h"

#include <cstring>

#include "platform/winpath.h"
#include "tables/engine/blobs.h"
#include "tables/engine/charset.h"
#include "tables/engine/cipher.h"
#include "tables/engine/codec.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/secondary_index_build.h"
#include "tables/engine/secondary_index_records.h"

namespace tables::engine {

namespace f = format;

namespace {
// Largest window a Cursor reads at once; with 4096-byte blocks that is 64 blocks, and it is never
// less than one block.
constexpr int kWindowBytes = 256 * 1024;
}  // namespace

// A name without an extension gets .DB, with any trailing dot dropped first, so Kassa. gives
// Kassa.DB rather than Kassa..DB; Kassa.txt stays as it is.
QString Table::DbName(const QString& name) {
  if (platform::winpath::Extension(name).isEmpty()) {
    QString n = name;
    if (n.endsWith(u'.')) n.chop(1);
    return n + QStringLiteral(".DB");
  }
  return name;
}

// Only the leaf is renamed; when it needs no .DB, the path is returned unchanged.
platform::FilePath Table::DbName(const platform::FilePath& name) {
  const QString leaf = name.Leaf();
  const QString dbLeaf = DbName(leaf);
  return dbLeaf == leaf ? name : name.Sibling(dbLeaf);
}

platform::FilePath Table::CompanionName(const platform::FilePath& dbName, const QString& extension) {
  return engine::CompanionName(dbName, extension);
}

void Table::Fail(std::uint16_t code, const QString& detail) const {
  ThrowEngineError(code, Name(), detail);
}

// The constructor is private, so Open is the way to a Table; the name gets its .DB before any file
// is touched.
std::unique_ptr<Table> Table::Open(const platform::FilePath& name, const OpenOptions& options) {
  std::unique_ptr<Table> t(new Table());
  t->OpenFiles(DbName(name), options);
  return t;
}

void Table::OpenFiles(const platform::FilePath& name, const OpenOptions& options) {
  path_ = name;
  options_ = options;
  writable_ = options.write;
  // Recovery runs before the open so that the header read comes from the finished or undone
  // change, not from one left half-written.
  if (options.recover) RecoverFileChange(path_);
  OpenDb();
  std::uint64_t size = 0;
  const QByteArray raw = ReadHeaderBytes(file_, Name(), &size);
  h_ = ParseDbHeader(raw, static_cast<std::int64_t>(size), Name());
  charset_ = Charset::For(h_.codePage, h_.sortOrder);
  // A code page and sort order that Charset::For does not know fall back to code page 437 with
  // sort order 0.
  if (!charset_) charset_ = Charset::For(437, 0);
  // A nonzero cryptKey marks an encrypted table; the password is accepted only when its check word
  // equals that key.
  if (h_.cryptKey != 0) {
    if (options.password.isEmpty()) Fail(kNoTableRights, QStringLiteral("The table is encrypted."));
    if (PasswordCheckWord(*charset_, options.password) != h_.cryptKey) {
      Fail(kNoTableRights, QStringLiteral("The password is not valid for the table."));
    }
  }
  // Only keyed and unkeyed data files may be opened for writing; any other file type fails here,
  // before indexes are looked at.
  if (writable_ && (h_.fileType != f::kKeyedDb && h_.fileType != f::kUnkeyedDb)) {
    Fail(kNotSupported, QStringLiteral("Only data tables can be written."));
  }
  if (writable_ && h_.Keyed()) collation_ = KeyCollation::ForKeyOf(h_);
  if (writable_) LoadSecondaryIndexes();
  // When several fields are Autoincrement, the last one is used.
  for (std::size_t i = 0; i < h_.fields.size(); ++i) {
    if (h_.fields[i].type == FieldType::kAutoInc) autoIncField_ = static_cast<int>(i);
  }
  // New Autoincrement values continue from the header's counter.
  pendingAutoInc_ = h_.autoIncrement;
}

// Secondary indexes hold data block numbers that every write changes; the
// engine rebuilds them after each write, so it writes only tables whose
// indexes it can build.
void Table::LoadSecondaryIndexes() {
  // An empty reason means the index can be built; the first index that cannot be built fails the
  // whole open.
  secondary_ = ListSecondaryIndexes(*this);
  for (const SecondaryIndexDef& def : secondary_) {
    if (const QString why = CannotBuildReason(*this, def, true); !why.isEmpty()) {
      Fail(kNotSupported, QStringLiteral("The table has secondary index %1 that cannot be kept up to date: %2")
                              .arg(def.fileName.Leaf(), why));
    }
  }
}

// Only keyed tables have a .PX to rewrite; each secondary index plans its own files.
void Table::PlanIndexes(FileChange& change) const {
  if (h_.Keyed()) change.Write(CompanionName(path_, QStringLiteral("PX")));
  for (const SecondaryIndexDef& def : secondary_) PlanSecondaryIndex(change, def);
}

void Table::WriteSecondaryIndexes(FileChange& change, bool asEmpty) {
  for (const SecondaryIndexDef& def : secondary_) WriteSecondaryIndex(change, *this, def, asEmpty);
}

void Table::OpenDb() {
  const unsigned access = writable_ ? platform::kAccessReadWrite : platform::kAccessRead;
  // Without exclusive, others may read and write; shareDelete is added independently of exclusive.
  const unsigned share =
      (options_.exclusive ? platform::kShareNone : platform::kShareRead | platform::kShareWrite) |
      (options_.shareDelete ? platform::kShareDelete : platform::kShareNone);
  const platform::ErrorCode rc =
      platform::File::Open(path_, access, share, platform::Disposition::kOpenExisting, &file_);
  // A missing file or folder gives kNoSuchTable and a sharing or lock conflict gives kTableBusy;
  // any other failure becomes an I/O error carrying the platform code.
  if (rc == platform::kErrorFileNotFound || rc == platform::kErrorPathNotFound) {
    Fail(kNoSuchTable, QString());
  }
  if (rc == platform::kErrorSharingViolation || rc == platform::kErrorLockViolation) {
    Fail(kTableBusy, QString());
  }
  if (rc != platform::kOk) ThrowIoError(kOpenFailure, Name(), rc);
}

// After a change that put a new .DB in its place, the open still reads the
// old one: the .DB is opened again, as it was; its header is the one the
// change wrote.
void Table::ReopenAfterReplacement() {
  file_.Close();
  OpenDb();
  // The block directory described the old file's blocks, so it is cleared and marked as not
  // loaded.
  directory_.clear();
  directoryLoaded_ = false;
}

Table::~Table() = default;

int Table::FieldIndex(const QString& name) const {
  for (std::size_t i = 0; i < h_.fields.size(); ++i) {
    if (h_.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<Cursor> Table::Scan() { return std::make_unique<Cursor>(this); }

std::unique_ptr<RecordIterator> Table::Records() { return Scan(); }

std::unique_ptr<RecordSource> Table::OpenBeside(const platform::FilePath& file, const QString& password) const {
  return Open(file, OpenOptions{false, password});
}

// All blocks are read in one call from the offset of first, and each is then decrypted with its
// own block number, so block 7 of a range starting at 5 uses 7. Example: 4 blocks of 2048 bytes
// ask for 8192; a file ending 5000 bytes into the range gives got 5000 and zeros after it, a count
// that RecordsInBlock uses to find truncated blocks.
std::int64_t Table::ReadBlocks(int first, int count, std::uint8_t* out) {
  const std::size_t bytes = static_cast<std::size_t>(count) * h_.BlockSize();
  std::size_t got = 0;
  const platform::ErrorCode rc =
      file_.ReadAt(static_cast<std::uint64_t>(h_.BlockOffset(first)), out, bytes, &got);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, Name(), rc);
  if (got < bytes) std::memset(out + got, 0, bytes - got);
  if (h_.cryptKey != 0) {
    for (int i = 0; i < count; ++i) {
      cipher::DecryptBlock(out + static_cast<std::size_t>(i) * h_.BlockSize(),
                           static_cast<std::size_t>(h_.BlockSize()), h_.cryptKey,
                           static_cast<unsigned>(first + i));
    }
  }
  return static_cast<std::int64_t>(got);
}

int Table::RecordsInBlock(const std::uint8_t* data, int block, std::int64_t available) const {
  // The block header stores the offset of its last record as a signed value, negative for an empty
  // block. With recordSize 50, an offset of 100 means records at 0, 50 and 100, so 3; an offset of
  // 120 is not a multiple and fails as corrupt.
  const int add = static_cast<std::int16_t>(f::U16(data + f::kBlockLastOffset));
  if (add < 0) return 0;
  if (add % h_.recordSize != 0) {
    Fail(kFileCorrupt, QStringLiteral("Block %1 has an impossible record count.").arg(block));
  }
  const int n = add / h_.recordSize + 1;
  if (n > h_.Capacity()) {
    Fail(kFileCorrupt, QStringLiteral("Block %1 has an impossible record count.").arg(block));
  }
  // The records must also lie within the bytes the file holds, so a block cut short by the end of
  // the file fails as truncated.
  if (f::kBlockHeaderSize + static_cast<std::int64_t>(n) * h_.recordSize > available) {
    Fail(kFileCorrupt, QStringLiteral("Block %1 is truncated.").arg(block));
  }
  return n;
}

Value Table::ReadBlob(const FieldDef& field, const std::uint8_t* bytes) {
  QByteArray data;
  if (!BlobFile::ReadLeaderOnly(bytes, field.size, &data)) {
    if (!blobsOpened_) {
      // The flag is set before opening, so a failed open is not retried: later reads find no
      // blobs_ and fail with kBlobCorrupt.
      blobsOpened_ = true;
      const platform::FilePath mbName = CompanionName(path_, QStringLiteral("MB"));
      platform::File mb;
      const platform::ErrorCode rc = platform::File::Open(
          mbName, platform::kAccessRead, platform::kShareRead | platform::kShareWrite,
          platform::Disposition::kOpenExisting, &mb);
      if (rc != platform::kOk) ThrowIoError(kOpenFailure, mbName.Name(), rc);
      blobs_ = std::make_unique<BlobFile>(std::move(mb), mbName.Name(), h_.cryptKey);
    }
    if (!blobs_) Fail(kBlobCorrupt, QStringLiteral("The blob file cannot be read."));
    data = blobs_->Read(bytes, field.size);
  }
  // Only a null array gives a null value; an empty but non-null one is still returned as a value.
  if (data.isNull()) return Value();
  // A formatted memo holds rich text in a binary layout of its own; it is
  // handed out as its bytes.
  if (field.type == FieldType::kMemo) {
    // Memo text is decoded through the table's charset.
    return Value(charset_->Decode(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                  static_cast<int>(data.size())));
  }
  // Every other blob type is handed out as its raw bytes.
  return Value(std::move(data));
}

// ------------------------------------------------------------------ Cursor

Cursor::Cursor(Table* table) : table_(table), h_(table->h_) {
  // One flag per block number with index 0 unused, so blocks 1..totalBlocks index it directly.
  visited_.assign(static_cast<std::size_t>(h_.totalBlocks) + 1, false);
}

bool Cursor::LoadBlock(int block) {
  // Block numbers run from 1 to totalBlocks; 0 ends the chain and is never loaded.
  if (block < 1 || block > h_.totalBlocks) {
    table_->Fail(kFileCorrupt, QStringLiteral("The block chain leaves the file (block %1).").arg(block));
  }
  // Either a repeated block or a chain longer than usedBlocks is taken as a loop.
  if (visited_[static_cast<std::size_t>(block)] || blocksSeen_ >= h_.usedBlocks) {
    table_->Fail(kFileCorrupt, QStringLiteral("The block chain loops (block %1).").arg(block));
  }
  visited_[static_cast<std::size_t>(block)] = true;
  const int bs = h_.BlockSize();
  if (block < windowFirst_ || block >= windowFirst_ + windowCount_) {
    // Sequential chains get ever larger reads; a jump starts small again.
    const bool sequential = block == windowFirst_ + windowCount_;
    // The first read is always one block, since the empty window ends at 0 and block numbers start
    // at 1. Each read that continues the window doubles, up to kWindowBytes: with 2048-byte blocks
    // that is 1, 2, 4, up to 128 blocks, and a jump resets to 1. The count is cut at the file's
    // last block.
    windowGrow_ = sequential ? std::min(windowGrow_ * 2, std::max(1, kWindowBytes / bs)) : 1;
    const int count = std::min(windowGrow_, h_.totalBlocks - block + 1);
    window_.resize(static_cast<std::size_t>(count) * bs);
    windowAvailable_ = table_->ReadBlocks(block, count, window_.data());
    windowFirst_ = block;
    windowCount_ = count;
  }
  const std::int64_t at = static_cast<std::int64_t>(block - windowFirst_) * bs;
  blockData_ = window_.data() + at;
  // The back link must name the block the chain came from; prevBlock_ starts at 0, so the first
  // block's link must be 0.
  const int prev = f::U16(blockData_ + f::kBlockPrev);
  if (prev != prevBlock_) {
    table_->Fail(kFileCorrupt, QStringLiteral("Block %1 has a wrong back link.").arg(block));
  }
  // Only the bytes the read really returned past this block's start count, at most one block, so
  // near the end of the file they can be fewer or none.
  inBlock_ = table_->RecordsInBlock(blockData_, block, std::min<std::int64_t>(bs, windowAvailable_ - at));
  index_ = 0;
  block_ = block;
  ++blocksSeen_;
  return true;
}

bool Cursor::Advance() {
  if (done_) return false;
  // block_ 0 means the walk has not started; the loop also passes over blocks without records.
  while (block_ == 0 || index_ >= inBlock_) {
    const int next = block_ == 0 ? h_.firstBlock : f::U16(blockData_ + f::kBlockNext);
    if (next == 0) {
      done_ = true;
      current_ = nullptr;
      // At the end of the chain the walk must have seen exactly usedBlocks blocks and numRecords
      // records and stopped at lastBlock; done_ is set first, so after a failure here the next
      // call returns false.
      if (blocksSeen_ != h_.usedBlocks || recordsSeen_ != h_.numRecords ||
          block_ != h_.lastBlock) {
        table_->Fail(kFileCorrupt, QStringLiteral("The blocks do not match the header's counts."));
      }
      return false;
    }
    prevBlock_ = block_;
    LoadBlock(next);
  }
  // Records lie one after another behind the block header.
  current_ = blockData_ + f::kBlockHeaderSize + static_cast<std::size_t>(index_) * h_.recordSize;
  ++index_;
  ++recordsSeen_;
  return true;
}

// Valid only after Advance returned true; blob fields go through the table, and all others are
// decoded from the record's bytes with the table's charset.
Value Cursor::Get(int field) {
  const FieldDef& fd = h_.fields[static_cast<std::size_t>(field)];
  const std::uint8_t* p = current_ + h_.offsets[static_cast<std::size_t>(field)];
  if (IsBlobType(fd.type)) return table_->ReadBlob(fd, p);
  return DecodeField(fd, p, *table_->charset_);
}

bool Cursor::Next(Record* record) {
  if (!Advance()) return false;
  // The record is sized to the field count, and every slot is overwritten.
  record->resize(h_.fields.size());
  for (std::size_t i = 0; i < h_.fields.size(); ++i) (*record)[i] = Get(static_cast<int>(i));
  return true;
}

}  // namespace tables::engine
