/*
 * Reads the bytes of a blob field. A value that fits in the field's leader comes straight from the
 * record. Any other value is read from the .MB file in whole units, decrypted when a key is set,
 * and taken from either a single-blob block or one slot of a sub-allocated block. Every failed
 * check throws kBlobCorrupt naming the file, and the size taken at construction bounds every read.
 */
#include "tables/engine/blobs.h"

#include "tables/engine/cipher.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"

namespace tables::engine {

namespace f = format;

BlobFile::BlobFile(platform::File file, QString name, std::uint32_t cryptKey)
    : file_(std::move(file)), name_(std::move(name)), cryptKey_(cryptKey) {
  // The size is read only here, so reads are checked against the file as it was when this object
  // was made.
  const platform::ErrorCode rc = file_.Size(&size_);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, name_, rc);
}

// Offset word and length both 0 mean a null value. Offset 0 with a length up to the leader means
// the value is in the leader. For example, with fieldSize 20 and a 10-byte descriptor, length 7
// gives the first 7 bytes, while length 12 returns false and Read then fails.
bool BlobFile::ReadLeaderOnly(const std::uint8_t* field, int fieldSize, QByteArray* value) {
  const std::uint8_t* d = field + fieldSize - f::kBlobDescriptor;
  const std::uint32_t where = f::U32(d + f::kBlobOffset);
  const std::uint32_t length = f::U32(d + f::kBlobLength);
  if (where == 0 && length == 0) {
    *value = QByteArray();
    return true;
  }
  if (where != 0) return false;
  const int leader = fieldSize - f::kBlobDescriptor;
  if (length > static_cast<std::uint32_t>(leader)) return false;
  *value = QByteArray(reinterpret_cast<const char*>(field), static_cast<qsizetype>(length));
  return true;
}

QByteArray BlobFile::ReadUnits(std::uint64_t offset, int units) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(units) * f::kMbUnit;
  // A read may reach up to one unit past the end. Bytes the file lacks stay zero, because `got`
  // does not shorten `out`.
  if (offset + bytes > size_ + f::kMbUnit) {
    ThrowEngineError(kBlobCorrupt, name_, QStringLiteral("A blob lies outside the file."));
  }
  QByteArray out(static_cast<qsizetype>(bytes), '\0');
  std::size_t got = 0;
  const platform::ErrorCode rc = file_.ReadAt(offset, out.data(), out.size(), &got);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, name_, rc);
  if (cryptKey_ != 0) {
    cipher::DecryptBlob(reinterpret_cast<std::uint8_t*>(out.data()), out.size(), cryptKey_);
  }
  return out;
}

QByteArray BlobFile::Read(const std::uint8_t* field, int fieldSize) {
  QByteArray value;
  if (ReadLeaderOnly(field, fieldSize, &value)) return value;
  auto fail = [this](const QString& why) { ThrowEngineError(kBlobCorrupt, name_, why); };
  const std::uint8_t* d = field + fieldSize - f::kBlobDescriptor;
  const std::uint32_t where = f::U32(d + f::kBlobOffset);
  const std::uint32_t length = f::U32(d + f::kBlobLength);
  // The masks split the word into a unit-aligned file offset and a slot number.
  const std::uint64_t offset = where & f::kBlobUnitMask;
  const int index = static_cast<int>(where & f::kBlobSlotMask);
  // Here offset 0 can only mean that ReadLeaderOnly found the length too long for the leader.
  if (where == 0) fail(QStringLiteral("A blob is longer than its leader."));
  if (offset % f::kMbUnit != 0 || offset == 0 || offset >= size_) {
    fail(QStringLiteral("A blob points outside the file."));
  }
  QByteArray unit = ReadUnits(offset, 1);
  const auto* b = reinterpret_cast<const std::uint8_t*>(unit.constData());
  // The block's header must repeat the descriptor's length, and the value must fit both in the
  // block's units and before the file's end. Further units are read only when there are any.
  if (index == f::kMbWholeBlock) {
    const int units = f::U16(b + f::kMbBlockUnits);
    const std::uint32_t stored = f::U32(b + f::kMbSingleLength);
    if (b[f::kMbBlockType] != f::kMbSingleBlob || stored != length || units < 1 ||
        static_cast<std::uint64_t>(length) + f::kMbSingleData >
            static_cast<std::uint64_t>(units) * f::kMbUnit ||
        offset + f::kMbSingleData + length > size_) {
      fail(QStringLiteral("A blob block is damaged."));
    }
    if (units > 1) unit = ReadUnits(offset, units);
    return unit.mid(f::kMbSingleData, static_cast<qsizetype>(length));
  }
  if (b[f::kMbBlockType] != f::kMbSubAllocated || index >= f::kMbSlots) {
    fail(QStringLiteral("A blob block is damaged."));
  }
  const std::uint8_t* slot = b + f::kMbSlotTable + f::kMbSlotSize * index;
  const int start = slot[f::kMbSlotStart] * f::kMbChunk;
  const int chunks = slot[f::kMbSlotChunks];
  const int last = slot[f::kMbSlotLastBytes];
  // A value spans `chunks` chunks, and the last chunk holds `last` bytes. For example, 3 chunks
  // with last 5 make 2 * kMbChunk + 5 bytes, which must equal the descriptor's length, start past
  // the slot table and end inside the unit.
  const std::uint32_t slotLength = chunks == 0 ? 0 : static_cast<std::uint32_t>((chunks - 1) * f::kMbChunk + last);
  if (start < f::kMbSlotTable + f::kMbSlotSize * f::kMbSlots || chunks == 0 || last < 1 ||
      last > f::kMbChunk || slotLength != length ||
      static_cast<std::uint64_t>(start) + length > f::kMbUnit) {
    fail(QStringLiteral("A blob slot is damaged."));
  }
  return unit.mid(start, static_cast<qsizetype>(length));
}

}  // namespace tables::engine
