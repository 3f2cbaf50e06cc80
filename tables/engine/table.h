// A Paradox table: open it, read its records in table order, add records.
//
// Names are platform::FilePaths: names in a platform::Folder, or Windows
// names resolved through platform::Environment ("C:\Morvalla\Kassa.DB"); a
// name without an extension gets ".DB". A table's companions are named
// beside its .DB, so they lie in the same folder. A keyed
// table is its .DB and .PX files, an unkeyed one its .DB alone; blob values
// live in the .MB file.
//
// Reading: a Cursor walks the chain of data blocks, several blocks per file
// read, and decodes records on request. The chain order is the table order,
// which is key order for a keyed table. A damaged file gives an engine error
// naming it; the walk checks links, loops and counts.
//
// Writing: Add() buffers encoded records; Flush() stores the buffer. For an
// unkeyed table records are appended at the end in the order added. For a
// keyed table the buffer is sorted and merged into the blocks in key order,
// splitting full blocks, and the .PX is rewritten; when any buffered record
// has the key of a stored or another buffered record, Flush() stores none of
// them and fails with kKeyViolation; so it does, with kNotSupported, when the
// table's sort order leaves the order of a record and its neighbour unknown
// (key_collation.h). Every flush, emptying and creation is one change of the
// table's files (file_change.h): the .DB changed in place with its old bytes
// in the journal, the .PX and the secondary indexes written anew. A flush
// that fails leaves the old table, and so does a process killed during one,
// once the table is opened again.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/engine/header.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/record_source.h"
#include "tables/engine/secondary_index_definition.h"
#include "tables/engine/value.h"

namespace tables::engine {

class BlobFile;
class Charset;
class Cursor;
class FileChange;
class KeyCollation;

// Records of a table without a key go to the file whenever this many bytes
// of them are buffered, within a change of the table's files that the next
// Flush ends.
inline constexpr std::size_t kFlushBytes = 1 << 20;

struct OpenOptions {
  bool write = false;
  QString password;  // needed for an encrypted table
  // Holds the .DB against every other open (emptying, rewriting); a table
  // that someone else has open then fails with kTableBusy.
  bool exclusive = false;
  // Lets others delete or rename the .DB while it is open (the open keeps
  // reading the old file).
  bool shareDelete = false;
  // Finishes or undoes a change of the table's files that an ended process
  // left, before the table is opened (file_change.h). Only a check that
  // reports such a change without touching it opens without.
  bool recover = true;
};

// Tables are named by the FilePaths of their folders (TablePath in
// executor.h): the engine never reads the process's current directory.
class Table final : public RecordSource {
 public:
  // Fails with kNoSuchTable, kTableBusy (sharing), kHeaderCorrupt,
  // kNoTableRights (encrypted and no or a wrong password); for writing also
  // with kNotSupported when the table has a secondary index that the engine
  // cannot build (secondary_index.h) and kIndexCorrupt when one cannot be
  // read. Every write rebuilds the table's secondary indexes, as one step
  // with the write: a write that fails leaves the old index files.
  static std::unique_ptr<Table> Open(const platform::FilePath& name, const OpenOptions& options = {});
  // A file the new table is created with beside its .DB and .PX (its
  // validity checks): the name and the whole content.
  struct NewCompanion {
    platform::FilePath file;
    QByteArray bytes;
  };
  // Creates an empty table with `companions`, as one change of its files;
  // companions that lie there without a .DB (of no table) go in the same
  // change. Fails with kTableExists when the .DB exists.
  static void Create(const platform::FilePath& name, const TableDef& def,
                     const std::vector<NewCompanion>& companions = {});
  // Creates an empty table in the place of the table of that name, whose
  // files all go, as one change: afterwards there is exactly the old table
  // or exactly the new one.
  static void CreateReplacing(const platform::FilePath& name, const TableDef& def);
  // Removes every file of the table (its .DB and all companions) as one
  // change; a table without any file is no failure.
  static void RemoveFiles(const platform::FilePath& name);
  // Removes all records of a closed table, keeping its structure.
  static void EmptyTable(const platform::FilePath& name, const QString& password = QString());
  // "X" and "X.DB" name "X.DB"; other extensions are kept.
  static QString DbName(const QString& name);
  static platform::FilePath DbName(const platform::FilePath& name);
  // The companion file with `extension` ("PX", "MB").
  static platform::FilePath CompanionName(const platform::FilePath& dbName, const QString& extension);

  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // The .DB's name, as shown in messages.
  const QString& Name() const { return path_.Name(); }
  const platform::FilePath& Path() const override { return path_; }
  const TableHeader& Header() const override { return h_; }
  const std::vector<FieldDef>& Fields() const { return h_.fields; }
  int KeyFieldCount() const { return h_.numKeyFields; }
  // The index of the field named `name` (letter case ignored), or -1.
  int FieldIndex(const QString& name) const;
  std::uint32_t RecordCount() const { return h_.numRecords; }
  const Charset& TextCharset() const override { return *charset_; }

  std::unique_ptr<Cursor> Scan();
  // Scan(), for the code below Table (record_source.h).
  std::unique_ptr<RecordIterator> Records() override;
  // Opens `file` beside the table as a table, for reading.
  std::unique_ptr<RecordSource> OpenBeside(const platform::FilePath& file, const QString& password) const override;

  // Buffers one record (one value per field; missing trailing values are
  // null). Alpha text is cut to the field size; a null Autoincrement gets
  // the next number. Throws kBadFieldValue for a value of the wrong kind or
  // out of range, kNotSupported for a non-null blob value.
  void Add(const Record& record);
  // Buffers one record already in this table's encoding (RecordSize bytes,
  // plain). Only for tables without an Autoincrement field (kNotSupported).
  void AddEncoded(const std::uint8_t* record);
  // Stores the buffer, and what earlier batches of an unkeyed table stored
  // on the way, as one change of the table's files.
  void Flush();
  std::size_t Pending() const { return pendingCount_; }
  // Add and Flush.
  void Insert(const Record& record);
  // Removes all records (and drops what is buffered).
  void Empty();
  // Flushes and closes; further use is undefined. Records added since the
  // last Flush() are dropped when a table is destroyed without Close() or
  // Flush(), also those that went to the file on the way.
  void Close();

  // The value of a blob field whose bytes are at `field`.
  Value ReadBlob(const FieldDef& field, const std::uint8_t* bytes);

  // Reads `count` consecutive blocks from `first` into `out`, decrypted;
  // bytes past the end of the file read as zeros. Returns how many bytes of
  // the range the file really holds.
  std::int64_t ReadBlocks(int first, int count, std::uint8_t* out);
  // Records in block `data` (numbered `block`), checked against the block
  // size and the bytes the file holds (`available`).
  int RecordsInBlock(const std::uint8_t* data, int block, std::int64_t available) const;

 private:
  Table() = default;
  void OpenFiles(const platform::FilePath& name, const OpenOptions& options);
  // Opens path_ with the access and sharing of options_ into file_.
  void OpenDb();
  void LoadSecondaryIndexes();
  // Plans the new .PX and secondary index files of a write into `change`.
  void PlanIndexes(FileChange& change) const;
  void WriteSecondaryIndexes(FileChange& change, bool asEmpty);
  void EncodeInto(const Record& record, std::uint8_t* out);
  void WriteBlocks(int first, int count, std::uint8_t* data);
  void WriteHeader();
  void Spill();
  void Store(bool commit);
  // Undoes the change that spilled batches and a flush write into.
  void DropOpenChange();
  void FlushAppend(const std::uint8_t* records, const std::uint32_t* order, std::size_t count,
                   std::vector<IndexEntry>* added);
  void FlushKeyed();
  void MergeKeyed(const std::vector<std::uint32_t>& order);
  // Whether `key` sorts after every stored record (false when unsure).
  bool SortsAfterStored(const std::uint8_t* key);
  void LoadDirectory();
  void WriteIndex();
  // The blocks' bytes as the file holds them, and the header's the first
  // time, into the change's journal before they are overwritten (blocks
  // beyond the old end need none).
  void SaveOldBlocks(const std::vector<int>& blocks);
  void ReopenAfterReplacement();
  [[noreturn]] void Fail(std::uint16_t code, const QString& detail) const;

  platform::FilePath path_;
  platform::File file_;
  OpenOptions options_;
  bool writable_ = false;
  TableHeader h_;
  std::shared_ptr<const Charset> charset_;
  std::unique_ptr<BlobFile> blobs_;
  bool blobsOpened_ = false;

  std::vector<std::uint8_t> pending_;
  std::size_t pendingCount_ = 0;
  std::uint32_t pendingAutoInc_ = 0;
  int autoIncField_ = -1;

  // Keyed tables whose key order is not byte order (key_collation.h).
  std::shared_ptr<const KeyCollation> collation_;
  bool directoryLoaded_ = false;
  std::vector<IndexEntry> directory_;  // keyed tables: the data blocks in chain order (keyed_merge.cpp)
  std::unique_ptr<FileChange> open_;  // the change that stores are written into
  TableHeader beforeChange_;          // the header when it began
  FileChange* change_ = nullptr;      // open_, while a store runs
  int oldTotalBlocks_ = 0;        // of the file before the running flush
  bool headerSaved_ = false;      // its header's old bytes are in the journal
  std::vector<SecondaryIndexDef> secondary_;  // when open for writing

  friend class Cursor;
};

// Records of a table in table order. The table must outlive the cursor and
// must not be written meanwhile.
class Cursor final : public RecordIterator {
 public:
  explicit Cursor(Table* table);

  // Moves to the next record; false at the end (and then the chain has been
  // checked against the header's counts). RawRecord() and CurrentBlock()
  // tell the current record's bytes and data block.
  bool Advance() override;
  // One field of the current record.
  Value Get(int field);
  // Advance and decode every field.
  bool Next(Record* record);

 private:
  bool LoadBlock(int block);

  Table* table_;
  const TableHeader& h_;
  std::vector<std::uint8_t> window_;
  int windowFirst_ = 0;
  int windowCount_ = 0;
  std::int64_t windowAvailable_ = 0;
  int windowGrow_ = 16;
  std::vector<bool> visited_;

  int prevBlock_ = 0;
  const std::uint8_t* blockData_ = nullptr;
  int inBlock_ = 0;     // records in the current block
  int index_ = 0;       // next record in the block
  int blocksSeen_ = 0;
  std::uint64_t recordsSeen_ = 0;
  bool done_ = false;
};

}  // namespace tables::engine
