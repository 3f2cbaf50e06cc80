// The header of a .DB file: parsed into TableHeader with every value
// checked against the file, and built anew for a table we create.
// Offsets are in format.h.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "tables/engine/format.h"
#include "tables/engine/value.h"

namespace platform {
class File;
}

namespace tables::engine {

class Charset;

struct TableHeader {
  QByteArray raw;  // the header's bytes as on disk (headerSize bytes)

  int recordSize = 0;
  int headerSize = 0;
  std::uint8_t fileType = 0;
  int blockSizeCode = 0;
  std::uint32_t numRecords = 0;
  int usedBlocks = 0;
  int totalBlocks = 0;
  int firstBlock = 0;
  int lastBlock = 0;
  int freeBlock = 0;
  int numKeyFields = 0;
  std::uint8_t sortOrder = 0;
  int version = 0;
  std::uint32_t autoIncrement = 0;
  std::uint32_t cryptKey = 0;  // 0 = not encrypted
  unsigned codePage = 0;       // 0 = none stored
  QString sortName;
  std::vector<FieldDef> fields;
  std::vector<int> offsets;    // of each field in a record

  int BlockSize() const { return format::BlockSizeOf(blockSizeCode); }
  int Capacity() const { return (BlockSize() - format::kBlockHeaderSize) / recordSize; }
  bool Keyed() const { return fileType == format::kKeyedDb; }
  int KeyLength() const;
  std::int64_t BlockOffset(int block) const {
    return headerSize + static_cast<std::int64_t>(block - 1) * BlockSize();
  }

  // Copies the counters back into `raw` (fixed part only).
  void StoreCounters();
};

// The bytes of the header of `file` (named `name` in failures), as far as
// the file holds them: the fixed part, and the whole header when the fixed
// part gives a size the file can hold; the file's size in `fileSize`.
// ParseDbHeader judges them. Fails with kReadFailure.
QByteArray ReadHeaderBytes(platform::File& file, const QString& name, std::uint64_t* fileSize);

// Parses and checks a .DB header. `raw` holds at least the whole header
// (or the whole file when it is shorter). Throws kHeaderCorrupt naming `file`.
TableHeader ParseDbHeader(const QByteArray& raw, std::int64_t fileSize, const QString& file);

// The size of the header whose first 0x58 bytes are `fixed`.
int HeaderSizeOf(const std::uint8_t* fixed);

// What a new table looks like.
struct TableDef {
  std::vector<FieldDef> fields;
  int keyFields = 0;         // the key is the first keyFields fields
  int blockSizeCode = 0;     // 0: the smallest of 2, 4, 8, 16, 32 that holds a record
  unsigned codePage = 437;
  std::uint8_t sortOrder = format::kSortAscii;
  QString sortName = QStringLiteral("ascii");
  // The version byte is at least this: 12 gives level 7 (the 261-byte name
  // area) even with small blocks; below that the table is level 5.
  int minVersion = 0;
  // Non-empty: the table is encrypted with this password (its check word in
  // the header; data blocks encrypted as they are written).
  QString password = QString();
};

// The version byte of a table created with blocks of `blockSizeCode` KB and
// at least `minVersion`: level 7 (format::kVersion7) for blocks above 4 KB
// or when `minVersion` asks for it, else level 5 (format::kVersion5).
int CreatedVersion(int blockSizeCode, int minVersion);

// The check word of an encrypted table (at format::kEncryption2) for
// `password`, taken in the table's code page `text`.
std::uint32_t PasswordCheckWord(const Charset& text, const QString& password);

// The header of an empty table named `tableName` ("KASSA.DB"): its version
// as CreatedVersion gives it for the block size it needs. Fills in the sizes
// of fixed-size fields. Throws kBadFieldDef naming `file` for an impossible
// definition.
TableHeader BuildDbHeader(TableDef def, const QString& tableName, const QString& file);

// Writes the extension of the fixed part that data files and secondary
// indexes carry alike into `header`: the marker, the versions, the change
// time, the next field id for `fields` fields, the code page, and where the
// variable part's field numbers and sort order name begin (offsets from the
// header's start).
void PutHeaderExtension(std::uint8_t* header, int version, int fields, int fieldNumbersAt, int sortNameAt,
                        unsigned codePage);

// The header of a .PX file for `db`.
QByteArray BuildPxHeader(const TableHeader& db, const QString& indexName, int pxBlockSizeCode,
                         std::uint32_t entries, int blocks, int levels);

}  // namespace tables::engine
