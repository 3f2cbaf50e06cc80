// The on-disk layout of Paradox table files (.DB data, .PX primary index,
// .MB blobs): every offset and constant of the format, stated once.
//
// Byte order: header fields, block headers and blob descriptors are
// little-endian. Field values inside records (and keys inside index entries)
// are big-endian with the sign bit flipped, so that memcmp of two encoded
// keys gives their order (see codec.h).
//
// A .DB file is a header of HeaderSize bytes followed by blocks of
// BlockSizeCode * 1024 bytes, numbered from 1: block n starts at
// HeaderSize + (n - 1) * blockSize. The used blocks form a doubly linked
// chain from FirstBlock to LastBlock; records sit packed from byte 6 of a
// block. Blocks outside the chain are free and linked from FreeBlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tables::engine::format {

// ---- Fixed header, all file kinds (0x00-0x57).
inline constexpr int kRecordSize = 0x00;       // u16; .PX: key length + 6
inline constexpr int kHeaderSize = 0x02;       // u16: file offset of block 1
inline constexpr int kFileType = 0x04;         // u8, see FileType
inline constexpr int kBlockSizeCode = 0x05;    // u8: block size / 1024
inline constexpr int kNumRecords = 0x06;       // u32 (.PX: index entries of all levels)
inline constexpr int kUsedBlocks = 0x0A;       // u16: length of the chain
inline constexpr int kTotalBlocks = 0x0C;      // u16: chain + free blocks
inline constexpr int kFirstBlock = 0x0E;       // u16, 0 when there are no blocks
inline constexpr int kLastBlock = 0x10;        // u16, 0 when there are no blocks
inline constexpr int kCounter12 = 0x12;        // u16, meaning unknown; 3 (.DB) or 4 (.PX)
inline constexpr int kRuntimePointer16 = 0x16; // u32: non-zero in keyed .DB files
inline constexpr int kRootBlock = 0x1E;        // u16, .PX only
inline constexpr int kIndexLevels = 0x20;      // u8, .PX only
inline constexpr int kNumFields = 0x21;        // u16 (.PX: key fields)
inline constexpr int kNumKeyFields = 0x23;     // u16
inline constexpr int kEncryption1 = 0x25;     // u32, see the cipher
inline constexpr int kSortOrder = 0x29;        // u8: language driver id
inline constexpr int kPxChangeCopy = 0x2C;     // u8, .PX: copy of the .DB's 0x2D
inline constexpr int kChangeCount1 = 0x2D;     // u8
inline constexpr int kChangeCount2 = 0x2E;     // u8
inline constexpr int kTableNamePtr = 0x30;     // u32 run-time pointer
inline constexpr int kFieldInfoPtr = 0x34;     // u32 run-time pointer
inline constexpr int kVersion = 0x39;          // u8: 3, 4, 5-9, 10-11, 12
inline constexpr int kTotalBlocksCopy = 0x3A;  // u16, same as kTotalBlocks
inline constexpr int kConstant3E = 0x3E;       // u8 x2: 1F 0F in unencrypted .DB files, else 0
inline constexpr int kCryptInfoPtr = 0x40;     // u32 run-time pointer, 0 unless encrypted
inline constexpr int kCryptInfoEndPtr = 0x44;  // u32 run-time pointer, 0 unless encrypted
inline constexpr int kAutoIncrement = 0x49;    // u32: last autoincrement value (version >= 5)
inline constexpr int kFreeBlock = 0x4D;        // u16: first free block, 0 = none
inline constexpr int kUsedHeaderLen = 0x51;    // u16: end of the used header bytes
inline constexpr int kMarker56 = 0x56;         // u8: 0x20 in version >= 5 .DB files
inline constexpr int kFixedEnd = 0x58;

// ---- Extension of version >= 5 .DB files (0x58-0x77).
inline constexpr int kExtVersion1 = 0x58;      // u16: 0x0100 + version
inline constexpr int kExtVersion2 = 0x5A;      // u16: same
inline constexpr int kEncryption2 = 0x5C;      // u32: password checksum or 0
inline constexpr int kModifiedTime = 0x60;     // u32: Unix seconds
inline constexpr int kNextFieldId = 0x64;      // u16: fields + 1 for a new table
inline constexpr int kFieldNumsRel = 0x66;     // u16: field-number array - 0x58
inline constexpr int kCodePage = 0x6A;         // u16
inline constexpr int kExt6C = 0x6C;            // u8 1
inline constexpr int kExt6D = 0x6D;            // u8 1
inline constexpr int kSortNameRel = 0x6E;      // u16: sort-order name - 0x58
inline constexpr int kExtCounter = 0x70;       // u16
inline constexpr int kExtEnd = 0x78;

// Level of the format, from the version byte.
inline constexpr int kVersion7 = 12;           // 261-byte name area
inline constexpr int kVersion5 = 11;
inline constexpr int kFirstExtendedVersion = 5;  // has the extension; sort-order name
inline constexpr int kDefaultHeaderSize = 0x800;
// Base of the run-time pointers we store (stale memory addresses on disk).
inline constexpr std::uint32_t kPointerBase = 0x6B000000;
// Stored at kRuntimePointer16 in keyed .DB and .Xnn files (any non-zero value).
inline constexpr std::uint32_t kKeyedRuntimePointer = kPointerBase + 0x1000;
// Stored at kEncryption1 by version >= 5 .DB and .Xnn files; the real word is at kEncryption2.
inline constexpr std::uint32_t kEncryptionMoved = 0xFF00FF00u;
inline constexpr std::uint8_t kUnencryptedMark[2] = {0x1F, 0x0F};  // at kConstant3E
inline constexpr std::uint8_t kMarker56Value = 0x20;
inline constexpr std::uint32_t kExtVersionBase = 0x0100;  // + version at kExtVersion1/2
inline constexpr int kDbCounter12 = 3;         // at kCounter12 in .DB files
inline constexpr int kIndexCounter12 = 4;      // at kCounter12 in .PX and .Xnn files
inline constexpr std::uint8_t kXChangeCopy = 0xFF;  // at kPxChangeCopy in every .Xnn file seen

enum FileType : std::uint8_t {
  kKeyedDb = 0,
  kPrimaryIndex = 1,            // .PX
  kUnkeyedDb = 2,
  kSecondaryData = 3,           // .Xnn, brought up to date when used
  kSecondaryIndex = 4,          // .Ynn
  kSecondaryDataKept = 5,       // .Xnn kept up to date
  kCompositeData = 6,           // .XGn, brought up to date when used
  kCompositeIndex = 7,          // .YGn
  kCompositeDataKept = 8,       // .XGn kept up to date
  kLastFileType = 8,
};

// ---- Sort orders: the language driver ids at kSortOrder (with, from
// version 5, the driver's name after the field numbers). sort_orders.h
// tells what is known of how each orders text.
inline constexpr std::uint8_t kSortAscii = 0x00;      // "ascii", DOS code page
inline constexpr std::uint8_t kSortChina = 0x03;      // "china", code page 936
inline constexpr std::uint8_t kSortAnsii850 = 0x11;   // "ANSII850", Windows
inline constexpr std::uint8_t kSortBlRom800 = 0x14;   // "BLROM800", HP Roman-8
inline constexpr std::uint8_t kSortDbWinWe0 = 0x40;   // "DBWINWE0", Windows
inline constexpr std::uint8_t kSortDbWinUs0 = 0x4C;   // "DBWINUS0", Windows
inline constexpr std::uint8_t kSortSpanish = 0x5D;    // "spanish", DOS
inline constexpr std::uint8_t kSortAnsiIntl = 0x62;   // "ANSIINTL", Windows
inline constexpr std::uint8_t kSortNordan = 0x82;     // "nordan", DOS
inline constexpr std::uint8_t kSortIntl = 0xB7;       // "intl", DOS
inline constexpr std::uint8_t kSortNordan4 = 0xE6;    // "nordan" (a second id), DOS
inline constexpr std::uint8_t kSortSwedfin = 0xF0;    // "swedfin", DOS

// Index files (.PX, .Ynn, .YGn) have neither the extension nor field names.
constexpr bool IsIndexFile(int fileType) {
  return fileType == kPrimaryIndex || fileType == kSecondaryIndex || fileType == kCompositeIndex;
}

// ---- Secondary index data files (.Xnn, .XGn).
inline constexpr int kIndexedField = 0x15;     // u8: table field number of the first indexed field
inline constexpr int kIndexOptions = 0x55;     // u8, level-7 .XGn: 0x01 ascending, 0x11 descending
inline constexpr std::uint8_t kIndexAscending = 0x01;
inline constexpr std::uint8_t kIndexDescendingBit = 0x10;  // kIndexAscending | this: descending
inline constexpr std::uint16_t kDescendingField = 0x8000;  // in the field-number array

// ---- The variable part of the header.
// It starts at kExtEnd (version >= 5 .DB and .Xnn) or kFixedEnd and holds,
// without gaps: field info (type u8, size u8) x fields; the table-name
// pointer (u32); field-name pointers (u32 x fields, not in index files); the
// table name (kNameArea, kNameArea7 from version 12); the field names ASCIIZ
// (not in index files); from version 5 the field numbers (u16 x fields) and
// the sort-order name ASCIIZ. Zeros follow up to the header size.
inline constexpr int kNameArea = 79;
inline constexpr int kNameArea7 = 261;
inline constexpr int kFieldInfoSize = 2;       // type, size
inline constexpr int kPointerSize = 4;
inline constexpr int kFieldNumberSize = 2;

constexpr int NameAreaOf(int version) { return version >= kVersion7 ? kNameArea7 : kNameArea; }

constexpr int VariablePartStart(int version, int fileType) {
  return version >= kFirstExtendedVersion && !IsIndexFile(fileType) ? kExtEnd : kFixedEnd;
}

struct VariablePart {
  int fields = 0;
  int fieldInfo = 0;
  int tableNamePointer = 0;
  int fieldNamePointers = 0;
  int tableName = 0;
  int fieldNames = 0;  // = the end of the table name in index files

  // Past the field names, which take `namesLength` bytes with their NULs.
  int FieldNumbers(int namesLength) const { return fieldNames + namesLength; }
  int SortName(int namesLength) const { return FieldNumbers(namesLength) + kFieldNumberSize * fields; }
};

constexpr VariablePart VariablePartOf(int version, int fileType, int fields) {
  VariablePart v;
  v.fields = fields;
  v.fieldInfo = VariablePartStart(version, fileType);
  v.tableNamePointer = v.fieldInfo + kFieldInfoSize * fields;
  v.fieldNamePointers = v.tableNamePointer + kPointerSize;
  v.tableName = v.fieldNamePointers + (IsIndexFile(fileType) ? 0 : kPointerSize * fields);
  v.fieldNames = v.tableName + NameAreaOf(version);
  return v;
}

// ---- Blocks (data and index): BlockSizeOf(code at kBlockSizeCode) bytes.
inline constexpr int kBlockUnit = 1024;
inline constexpr int kMaxBlockSizeCode = 32;
constexpr int BlockSizeOf(int code) { return code * kBlockUnit; }
inline constexpr int kBlockNext = 0;            // u16, 0 = last
inline constexpr int kBlockPrev = 2;            // u16, 0 = first
inline constexpr int kBlockLastOffset = 4;      // i16: (records - 1) * recordSize
inline constexpr int kBlockHeaderSize = 6;
inline constexpr int kMaxBlocks = 65535;

inline void PutU16(std::uint8_t* p, std::uint32_t v);
inline void PutBlockHeader(std::uint8_t* block, int next, int prev, int records, int recordSize) {
  PutU16(block + kBlockNext, static_cast<std::uint32_t>(next));
  PutU16(block + kBlockPrev, static_cast<std::uint32_t>(prev));
  PutU16(block + kBlockLastOffset, static_cast<std::uint32_t>((records - 1) * recordSize) & 0xFFFF);
}

// ---- Index entries (.PX, .Ynn): the key, then a tail of three numbers
// stored like Short field values (big-endian, sign bit flipped).
inline constexpr int kEntryBlock = 0;           // after the key: the block below (leaf: data block)
inline constexpr int kEntryCount = 2;           // records below, at most kMaxEntryCount
inline constexpr int kEntryUnused = 4;          // 0
inline constexpr int kEntryTail = 6;
inline constexpr int kMaxEntryCount = 32767;

// A number stored like a Short field value: big-endian, sign bit flipped.
inline constexpr int kFlippedShortSize = 2;
inline void PutFlippedShort(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(((v >> 8) & 0xFF) ^ 0x80);
  p[1] = static_cast<std::uint8_t>(v & 0xFF);
}
inline int FlippedShort(const std::uint8_t* p) {
  return static_cast<std::int16_t>(((p[0] ^ 0x80) << 8) | p[1]);
}
// A block number stored that way (an index entry's block, an .X record's
// Blk Num): unsigned, since blocks are numbered up to kMaxBlocks.
inline int FlippedBlockNumber(const std::uint8_t* p) { return ((p[0] ^ 0x80) << 8) | p[1]; }

// ---- Blob descriptor: the last 10 bytes of a blob field.
inline constexpr int kBlobDescriptor = 10;
inline constexpr int kBlobOffset = 0;           // u32: 4K block offset | slot index
inline constexpr int kBlobLength = 4;           // u32
inline constexpr int kBlobModNumber = 8;        // u16

// ---- .MB file: 4096-byte units; each block starts with type u8, units u16.
inline constexpr int kMbUnit = 4096;
inline constexpr int kMbBlockType = 0;          // u8
inline constexpr int kMbBlockUnits = 1;         // u16
inline constexpr int kMbSingleBlob = 2;         // type 2: one blob
inline constexpr int kMbSingleLength = 3;       // u32
inline constexpr int kMbSingleModNumber = 7;    // u16
inline constexpr int kMbSingleData = 9;
inline constexpr int kMbSubAllocated = 3;       // type 3: up to kMbSlots small blobs
inline constexpr int kMbSlotTable = 12;
inline constexpr int kMbSlotSize = 5;
inline constexpr int kMbSlotStart = 0;          // u8: offset / kMbChunk
inline constexpr int kMbSlotChunks = 1;         // u8: chunks used
inline constexpr int kMbSlotModNumber = 2;      // u16
inline constexpr int kMbSlotLastBytes = 4;      // u8: bytes used in the last chunk
inline constexpr int kMbSlots = 64;
inline constexpr int kMbChunk = 16;
// The descriptor's kBlobOffset: the unit's offset, and in the low byte the
// slot index, or kMbWholeBlock for a type-2 block.
inline constexpr std::uint32_t kBlobUnitMask = 0xFFFFFF00u;
inline constexpr std::uint32_t kBlobSlotMask = 0xFF;
inline constexpr int kMbWholeBlock = 0xFF;

// ---- Little-endian access.
inline std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

}  // namespace tables::engine::format
