// The .PX primary index of a keyed table.
//
// Index blocks have the 6-byte header of data blocks; an entry is the key
// (encoded as in the record) followed by three Short values (sign-flipped):
// block (unsigned: blocks are numbered up to 65,535), count, 0. Level-1
// entries point at data blocks (first key, block,
// records in it); each higher level points at index blocks (first key of the
// child, child block, sum of its counts). The root is block 1; the other
// blocks follow level by level from the top, left to right, and all blocks
// are linked 1 -> 2 -> ... in that order. Each block holds at most
// capacity - 1 entries, as the files of the suite's engine do.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_path.h"
#include "tables/engine/header.h"

namespace tables::engine {

struct IndexEntry {
  std::string key;  // KeyLength() bytes
  int block = 0;
  int count = 0;
};

// The bytes of the index of `db` for its data blocks `leaves` (in chain
// order), named `fileName` inside. `fileType` is 1 for a .PX; the index of a
// secondary index's data file (.Ynn, .YGn) has the same layout with its own
// file type.
QByteArray BuildIndexFile(const TableHeader& db, const std::vector<IndexEntry>& leaves,
                          const QString& fileName, std::uint8_t fileType);

// Reads `pxName` from its root and returns its level-1 entries in order;
// checks the file's length against its header (whole blocks), links,
// levels, first keys and counts. Throws kIndexCorrupt.
std::vector<IndexEntry> ReadPrimaryIndex(const platform::FilePath& pxName, const TableHeader& db,
                                         std::uint8_t fileType = 1);

}  // namespace tables::engine
