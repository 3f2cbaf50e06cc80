// A table as the code below Table reads it: its name, header and text, its
// records in table order, and its other files read as tables.
//
// The secondary index code builds, reads and checks an index from what a
// table hands it here, as a table builder is handed an iterator, so that it
// never needs table.h: Table (table.h) builds on it and is the one
// implementation, its Cursor the one RecordIterator.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/file_path.h"

namespace tables::engine {

class Charset;
struct TableHeader;

// Records of a table in table order.
class RecordIterator {
 public:
  RecordIterator(const RecordIterator&) = delete;
  RecordIterator& operator=(const RecordIterator&) = delete;
  virtual ~RecordIterator() = default;

  // Moves to the next record; false at the end (and then the chain has been
  // checked against the header's counts). A damaged file throws the
  // engine's errors.
  virtual bool Advance() = 0;
  // The current record's bytes.
  const std::uint8_t* RawRecord() const { return current_; }
  // The data block of the current record.
  int CurrentBlock() const { return block_; }

 protected:
  RecordIterator() = default;

  const std::uint8_t* current_ = nullptr;
  int block_ = 0;  // 0 before the first record
};

class RecordSource {
 public:
  RecordSource(const RecordSource&) = delete;
  RecordSource& operator=(const RecordSource&) = delete;
  virtual ~RecordSource() = default;

  // The .DB (or, for an index file read as a table, the .X).
  virtual const platform::FilePath& Path() const = 0;
  virtual const TableHeader& Header() const = 0;
  // The code page of the table's text (field and index names, Alpha values).
  virtual const Charset& TextCharset() const = 0;
  // The records, from the first. The source must outlive the iterator and
  // must not be written meanwhile.
  virtual std::unique_ptr<RecordIterator> Records() = 0;
  // `file`, a file of this table in .DB layout (an index's .X), opened for
  // reading; `password` for an encrypted one. Fails as opening a table does.
  virtual std::unique_ptr<RecordSource> OpenBeside(const platform::FilePath& file,
                                                   const QString& password) const = 0;

 protected:
  RecordSource() = default;
};

}  // namespace tables::engine
