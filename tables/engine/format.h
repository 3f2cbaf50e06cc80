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

// The variable part follows at kExtEnd (version >= 5 .DB) or kFixedEnd:
// field info (type, size) x nf; table-name pointer; field-name pointers x nf
// (.DB only); table name (79 bytes, 261 from version 12); field names ASCIIZ
// (.DB only); version >= 5: field numbers u16 x nf and the sort-order name.
inline constexpr int kNameArea = 79;
inline constexpr int kNameArea7 = 261;
inline constexpr int kVersion7 = 12;
inline constexpr int kVersion5 = 11;
inline constexpr int kDefaultHeaderSize = 0x800;
// Base of the run-time pointers we store (stale memory addresses on disk).
inline constexpr std::uint32_t kPointerBase = 0x6B000000;

enum FileType : std::uint8_t {
  kKeyedDb = 0,
  kPrimaryIndex = 1,
  kUnkeyedDb = 2,
  kSecondaryData = 3,     // .Xnn non-incremental; 5, 6, 8 are the other kinds
  kSecondaryIndex = 4,
};

// ---- Blocks (data and index).
inline constexpr int kBlockNext = 0;            // u16, 0 = last
inline constexpr int kBlockPrev = 2;            // u16, 0 = first
inline constexpr int kBlockLastOffset = 4;      // i16: (records - 1) * recordSize
inline constexpr int kBlockHeaderSize = 6;
inline constexpr int kMaxBlocks = 65535;

// ---- Blob descriptor: the last 10 bytes of a blob field.
inline constexpr int kBlobDescriptor = 10;
inline constexpr int kBlobOffset = 0;           // u32: 4K block offset | slot index
inline constexpr int kBlobLength = 4;           // u32
inline constexpr int kBlobModNumber = 8;        // u16

// ---- .MB file: 4096-byte units; each block starts with type u8, units u16.
inline constexpr int kMbUnit = 4096;
inline constexpr int kMbSingleBlob = 2;         // type 2: u32 length @3, u16 mod @7, data @9
inline constexpr int kMbSingleData = 9;
inline constexpr int kMbSubAllocated = 3;       // type 3: 64 slots of 5 bytes @12
inline constexpr int kMbSlotTable = 12;
inline constexpr int kMbSlotSize = 5;
inline constexpr int kMbSlots = 64;
inline constexpr int kMbChunk = 16;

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
