// Reading blob values (Memo, Formatted memo, Blob, OLE, Graphic).
//
// A blob field of n bytes is a leader of n - 10 bytes (a copy of the value's
// start) and a 10-byte descriptor: u32 offset|slot, u32 length, u16
// modification number. Offset 0 with a length: the whole value is in the
// leader. Slot 0xFF: a single-blob block (type 2) at the offset; otherwise
// slot `index` of a sub-allocated block (type 3). Layout in format.h.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "platform/files.h"

namespace tables::engine {

class BlobFile {
 public:
  // `file` is the open .MB file named `name`; `cryptKey` 0 when plain.
  BlobFile(platform::File file, QString name, std::uint32_t cryptKey);

  // The stored bytes of the blob field at `field` (`fieldSize` bytes); null
  // QByteArray for a null value. Throws kBlobCorrupt naming the .MB file.
  QByteArray Read(const std::uint8_t* field, int fieldSize);

  // The value when it lies wholly in the leader, without touching the .MB;
  // false when the .MB is needed.
  static bool ReadLeaderOnly(const std::uint8_t* field, int fieldSize, QByteArray* value);

 private:
  // `units` 4 KB units at `offset`, decrypted.
  QByteArray ReadUnits(std::uint64_t offset, int units);

  platform::File file_;
  QString name_;
  std::uint32_t cryptKey_;
  std::uint64_t size_ = 0;
};

}  // namespace tables::engine
