/*
 * Reads, checks and builds the header of a table data file, and builds the header of its primary
 * index. ReadHeaderBytes loads the fixed part, then the whole header whose size that part names.
 * ParseDbHeader checks those bytes and turns them into a TableHeader that keeps the raw bytes,
 * which StoreCounters later updates in place. BuildDbHeader checks a TableDef, lays out a fresh
 * header by the variable-part rules of format.h, and returns it by parsing it again, so new and
 * read headers pass the same checks. BuildPxHeader derives an index header from a parsed table
 * header.
 */
#include "tables/engine/header.h"

#include <QDateTime>
#include <QSet>

#include <cstring>

#include "platform/files.h"
#include "tables/engine/charset.h"
#include "tables/engine/cipher.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"

namespace tables::engine {

namespace f = format;

namespace {

// At most this many bytes of a password count for its check word.
constexpr int kPasswordBytes = 4096;

// Views the array's storage as unsigned bytes; the non-const overload below goes through data(),
// which detaches a shared array before writing.
const std::uint8_t* Bytes(const QByteArray& a) {
  return reinterpret_cast<const std::uint8_t*>(a.constData());
}
std::uint8_t* Bytes(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

// Size limits per type; types not listed pass with any size byte, and callers replace the size of
// fixed-size types with StoredSize.
bool ValidFieldSize(FieldType type, int size) {
  switch (type) {
    case FieldType::kAlpha: case FieldType::kBytes: return size >= 1 && size <= 255;
    case FieldType::kBcd: return size >= 0 && size <= 32;
    case FieldType::kMemo: case FieldType::kBlob: case FieldType::kFmtMemo:
    case FieldType::kOle: case FieldType::kGraphic: return size >= 10 && size <= 250;
    default: return true;
  }
}

}  // namespace

// Key fields come first in the record, so the key is the prefix of the first numKeyFields fields.
// Key fields of stored sizes 10 and 4 give 14, and BuildPxHeader then sets a .PX record size of 14
// + 6 = 20.
int TableHeader::KeyLength() const {
  int n = 0;
  for (int i = 0; i < numKeyFields; ++i) n += StoredSize(fields[static_cast<std::size_t>(i)]);
  return n;
}

// Copies the in-memory counters into raw. The total block count goes to both of its header slots,
// and the autoincrement word only from version 5, the first version to define it.
void TableHeader::StoreCounters() {
  std::uint8_t* p = Bytes(raw);
  f::PutU32(p + f::kNumRecords, numRecords);
  f::PutU16(p + f::kUsedBlocks, static_cast<std::uint32_t>(usedBlocks));
  f::PutU16(p + f::kTotalBlocks, static_cast<std::uint32_t>(totalBlocks));
  f::PutU16(p + f::kTotalBlocksCopy, static_cast<std::uint32_t>(totalBlocks));
  f::PutU16(p + f::kFirstBlock, static_cast<std::uint32_t>(firstBlock));
  f::PutU16(p + f::kLastBlock, static_cast<std::uint32_t>(lastBlock));
  f::PutU16(p + f::kFreeBlock, static_cast<std::uint32_t>(freeBlock));
  if (version >= f::kFirstExtendedVersion) f::PutU32(p + f::kAutoIncrement, autoIncrement);
}

// Needs at least the first four bytes of the header.
int HeaderSizeOf(const std::uint8_t* fixed) { return f::U16(fixed + f::kHeaderSize); }

// The first read takes the 0x58-byte fixed part; a shorter result is returned as is, so
// ParseDbHeader reports the truncation. The whole header is reread from offset 0 only if its
// stated size is larger and fits in the file. Otherwise the short array makes ParseDbHeader reject
// the header size. Example: a header size of 0x800 in a 10 KB file gives a second read of 2048
// bytes.
QByteArray ReadHeaderBytes(platform::File& file, const QString& name, std::uint64_t* fileSize) {
  platform::ErrorCode rc = file.Size(fileSize);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, name, rc);
  QByteArray raw(f::kFixedEnd, '\0');
  std::size_t got = 0;
  rc = file.ReadAt(0, raw.data(), raw.size(), &got);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, name, rc);
  raw.truncate(static_cast<qsizetype>(got));
  if (got != f::kFixedEnd) return raw;
  const int size = HeaderSizeOf(Bytes(raw));
  if (size > f::kFixedEnd && static_cast<std::uint64_t>(size) <= *fileSize) {
    raw.resize(size);
    rc = file.ReadAt(0, raw.data(), raw.size(), &got);
    if (rc != platform::kOk) ThrowIoError(kReadFailure, name, rc);
    raw.truncate(static_cast<qsizetype>(got));
  }
  return raw;
}

// Blocks over 4 KB or a requested minimum of 12 give version 12, with its 261-byte name area;
// anything else gives 11. Code 8 gives 12; code 4 with minimum 0 gives 11.
int CreatedVersion(int blockSizeCode, int minVersion) {
  return blockSizeCode > 4 || minVersion >= f::kVersion7 ? f::kVersion7 : f::kVersion5;
}

// Only the first kPasswordBytes bytes of the password, encoded in the table's charset, enter the
// checksum.
std::uint32_t PasswordCheckWord(const Charset& text, const QString& password) {
  return cipher::PasswordChecksum(text.Encode(password, kPasswordBytes));
}

// Each fail throws, so every later step may rely on the checks before it: the type, version and
// size checks come before any offset of the variable part is trusted.
TableHeader ParseDbHeader(const QByteArray& raw, std::int64_t fileSize, const QString& file) {
  auto fail = [&file](const QString& why) { ThrowEngineError(kHeaderCorrupt, file, why); };
  if (raw.size() < f::kFixedEnd) fail(QStringLiteral("The header is truncated."));
  const std::uint8_t* p = Bytes(raw);
  TableHeader h;
  h.recordSize = f::U16(p + f::kRecordSize);
  h.headerSize = f::U16(p + f::kHeaderSize);
  h.fileType = p[f::kFileType];
  h.blockSizeCode = p[f::kBlockSizeCode];
  h.numRecords = f::U32(p + f::kNumRecords);
  h.usedBlocks = f::U16(p + f::kUsedBlocks);
  h.totalBlocks = f::U16(p + f::kTotalBlocks);
  h.firstBlock = f::U16(p + f::kFirstBlock);
  h.lastBlock = f::U16(p + f::kLastBlock);
  h.freeBlock = f::U16(p + f::kFreeBlock);
  h.numKeyFields = f::U16(p + f::kNumKeyFields);
  h.sortOrder = p[f::kSortOrder];
  h.version = p[f::kVersion];
  h.autoIncrement = f::U32(p + f::kAutoIncrement);
  const int nf = f::U16(p + f::kNumFields);

  // Accepts keyed and unkeyed tables and the secondary data file types; index file types and
  // values above 8 are rejected.
  if (f::IsIndexFile(h.fileType) || h.fileType > f::kLastFileType) {
    fail(QStringLiteral("The file is not a table (file type %1).").arg(h.fileType));
  }
  if (h.version < 3 || h.version > 12) fail(QStringLiteral("Unknown version %1.").arg(h.version));
  // The header must cover the fixed part, lie inside the file and have been read completely.
  if (h.headerSize < f::kFixedEnd || h.headerSize > fileSize || h.headerSize > raw.size()) {
    fail(QStringLiteral("Header size %1 is impossible.").arg(h.headerSize));
  }
  if (h.blockSizeCode < 1 || h.blockSizeCode > f::kMaxBlockSizeCode) {
    fail(QStringLiteral("Block size code %1 is impossible.").arg(h.blockSizeCode));
  }
  if (nf < 1 || h.numKeyFields > nf) fail(QStringLiteral("Field counts are impossible."));
  if (h.fileType == f::kKeyedDb && h.numKeyFields == 0) {
    fail(QStringLiteral("A keyed table without key fields."));
  }
  // For version 11 with 3 fields, field info starts at 120, the table-name pointer at 126, the
  // field-name pointers at 130, the table name at 142 and the field names at 221. That last offset
  // must not pass the header size.
  const f::VariablePart layout = f::VariablePartOf(h.version, h.fileType, nf);
  const bool extended = layout.fieldInfo == f::kExtEnd;
  if (layout.fieldNames > h.headerSize) fail(QStringLiteral("Too many fields for the header."));

  // Extended files keep the code page, and their real encryption word moves to 0x5C when 0x25
  // holds the moved marker or zero. Older files use 0x25 as it stands.
  if (extended) {
    h.codePage = f::U16(p + f::kCodePage);
    const std::uint32_t enc1 = f::U32(p + f::kEncryption1);
    h.cryptKey = (enc1 == f::kEncryptionMoved || enc1 == 0) ? f::U32(p + f::kEncryption2) : enc1;
  } else {
    h.cryptKey = f::U32(p + f::kEncryption1);
  }
  // The charset may be null; field names are then decoded as Latin-1.
  std::shared_ptr<const Charset> charset = Charset::For(h.codePage, h.sortOrder);

  // sum builds each field's record offset, and pos walks the field names, each ending in a NUL. A
  // name that runs to the header's end fails instead of reading past it.
  int sum = 0;
  int pos = layout.fieldNames;
  for (int i = 0; i < nf; ++i) {
    const std::uint8_t type = p[layout.fieldInfo + f::kFieldInfoSize * i];
    const std::uint8_t size = p[layout.fieldInfo + f::kFieldInfoSize * i + 1];
    if (!IsKnownFieldType(type)) fail(QStringLiteral("Field %1 has unknown type %2.").arg(i + 1).arg(type));
    FieldDef fd;
    fd.type = static_cast<FieldType>(type);
    fd.size = size;
    if (!ValidFieldSize(fd.type, fd.size)) fail(QStringLiteral("Field %1 has an impossible size.").arg(i + 1));
    if (HasFixedSize(fd.type)) fd.size = StoredSize(fd);
    if (i < h.numKeyFields && IsBlobType(fd.type)) fail(QStringLiteral("A blob field in the key."));
    int end = pos;
    while (end < h.headerSize && p[end] != 0) ++end;
    if (end >= h.headerSize) fail(QStringLiteral("The field names are truncated."));
    fd.name = charset ? charset->Decode(p + pos, end - pos)
                      : QString::fromLatin1(reinterpret_cast<const char*>(p + pos), end - pos);
    pos = end + 1;
    h.offsets.push_back(sum);
    sum += StoredSize(fd);
    h.fields.push_back(std::move(fd));
  }
  // The stored sizes must add up to the record size, and a record must fit a block after its
  // 6-byte header: with code 1, at most 1018 bytes.
  if (sum != h.recordSize || h.recordSize == 0) {
    fail(QStringLiteral("Record size %1 does not match the fields.").arg(h.recordSize));
  }
  if (h.recordSize > h.BlockSize() - f::kBlockHeaderSize) {
    fail(QStringLiteral("A record does not fit in a block."));
  }
  // The sort-order name sits at 0x58 plus the stored offset. An offset that points into the fixed
  // part, into the extension or past the header is ignored. The name ends at a NUL or at the
  // header's end, without failing.
  if (extended) {
    const int sortOff = f::kFixedEnd + f::U16(p + f::kSortNameRel);
    if (sortOff > f::kExtEnd && sortOff < h.headerSize) {
      int end = sortOff;
      while (end < h.headerSize && p[end] != 0) ++end;
      h.sortName = QString::fromLatin1(reinterpret_cast<const char*>(p + sortOff), end - sortOff);
    }
  }

  // Block counts against each other and against the file.
  if (h.usedBlocks > h.totalBlocks || h.firstBlock > h.totalBlocks ||
      h.lastBlock > h.totalBlocks || h.freeBlock > h.totalBlocks ||
      (h.usedBlocks == 0) != (h.firstBlock == 0) || (h.usedBlocks == 0) != (h.lastBlock == 0)) {
    fail(QStringLiteral("Block counts are impossible."));
  }
  // With the block layout of format.h, a header of 0x800 bytes, code 2 and 3 blocks puts block 3
  // at 2048 + 2 * 2048 = 6144, so the file must be longer than that.
  if (h.totalBlocks > 0 && h.BlockOffset(h.totalBlocks) >= fileSize) {
    fail(QStringLiteral("The file is shorter than its blocks."));
  }
  // Compared in 64 bits so that the product cannot overflow.
  if (h.numRecords > static_cast<std::uint64_t>(h.usedBlocks) * h.Capacity()) {
    fail(QStringLiteral("Record count %1 is impossible.").arg(h.numRecords));
  }
  // Only the header's own bytes are kept; StoreCounters later writes into this copy.
  h.raw = raw.left(h.headerSize);
  return h;
}

// def is taken by value because field sizes are normalized in place. Unlike parsing, building
// fails when the code page has no charset.
TableHeader BuildDbHeader(TableDef def, const QString& tableName, const QString& file) {
  auto fail = [&file](const QString& why) { ThrowEngineError(kBadFieldDef, file, why); };
  const int nf = static_cast<int>(def.fields.size());
  if (nf < 1 || nf > 255) fail(QStringLiteral("A table needs 1 to 255 fields."));
  if (def.keyFields < 0 || def.keyFields > nf || def.keyFields > 16) {
    fail(QStringLiteral("Impossible number of key fields."));
  }
  std::shared_ptr<const Charset> charset = Charset::For(def.codePage, def.sortOrder);
  if (!charset) fail(QStringLiteral("Code page %1 is not available.").arg(def.codePage));
  QSet<QString> seen;
  int recordSize = 0;
  std::vector<QByteArray> names;
  for (int i = 0; i < nf; ++i) {
    FieldDef& fd = def.fields[static_cast<std::size_t>(i)];
    if (!IsKnownFieldType(static_cast<std::uint8_t>(fd.type))) fail(QStringLiteral("Unknown field type."));
    if (HasFixedSize(fd.type)) fd.size = StoredSize(fd);
    // A blob field with size 0 gets the smallest allowed size: 11 for a memo, which needs more
    // than the 10-byte descriptor, and 10 for the others.
    if (IsBlobType(fd.type) && fd.size == 0) fd.size = fd.type == FieldType::kMemo ? 11 : 10;
    if (!ValidFieldSize(fd.type, fd.size) || (fd.type == FieldType::kMemo && fd.size < 11)) {
      fail(QStringLiteral("Field %1 has an impossible size.").arg(fd.name));
    }
    if (i < def.keyFields && IsBlobType(fd.type)) fail(QStringLiteral("A blob field cannot be a key."));
    // Encoding up to 26 bytes lets a too-long name show as a length mismatch. Each character must
    // encode to exactly one byte, and no byte may be NUL.
    const QByteArray name = charset->Encode(fd.name, 26);
    if (fd.name.isEmpty() || fd.name.size() > 25 || name.size() != fd.name.size() ||
        name.contains('\0')) {
      fail(QStringLiteral("Invalid field name \"%1\".").arg(fd.name));
    }
    // Names are compared upper-cased, so "Name" and "NAME" clash.
    if (seen.contains(fd.name.toUpper())) fail(QStringLiteral("Duplicate field name \"%1\".").arg(fd.name));
    seen.insert(fd.name.toUpper());
    names.push_back(name);
    recordSize += StoredSize(fd);
  }
  // Code 0 picks the smallest of 2 to 32 KB blocks that holds a record: a 3000-byte record misses
  // 2042 but fits 4090, giving code 4. If none fits, code stays 0 and the check below fails.
  int code = def.blockSizeCode;
  if (code == 0) {
    for (int c : {2, 4, 8, 16, 32}) {
      if (recordSize <= f::BlockSizeOf(c) - f::kBlockHeaderSize) { code = c; break; }
    }
  }
  if (code < 1 || code > f::kMaxBlockSizeCode || recordSize > f::BlockSizeOf(code) - f::kBlockHeaderSize) {
    fail(QStringLiteral("The record is too large."));
  }
  const int version = CreatedVersion(code, def.minVersion);
  const int nameArea = f::NameAreaOf(version);
  const std::uint8_t fileType = def.keyFields > 0 ? f::kKeyedDb : f::kUnkeyedDb;

  // namesLen counts each name's NUL, and used ends after the sort name's NUL. The header size
  // rounds used up to a multiple of 0x800: 300 gives 2048, and 2049 gives 4096.
  const f::VariablePart layout = f::VariablePartOf(version, fileType, nf);
  int namesLen = 0;
  for (const QByteArray& n : names) namesLen += static_cast<int>(n.size()) + 1;
  const int fieldNumsOff = layout.FieldNumbers(namesLen);
  const int sortNameOff = layout.SortName(namesLen);
  const QByteArray sortName = def.sortName.toLatin1();
  const int used = sortNameOff + static_cast<int>(sortName.size()) + 1;
  const int headerSize = (used + f::kDefaultHeaderSize - 1) / f::kDefaultHeaderSize * f::kDefaultHeaderSize;

  QByteArray raw(headerSize, '\0');
  std::uint8_t* p = Bytes(raw);
  f::PutU16(p + f::kRecordSize, static_cast<std::uint32_t>(recordSize));
  f::PutU16(p + f::kHeaderSize, static_cast<std::uint32_t>(headerSize));
  p[f::kFileType] = fileType;
  p[f::kBlockSizeCode] = static_cast<std::uint8_t>(code);
  f::PutU16(p + f::kCounter12, f::kDbCounter12);
  if (fileType == f::kKeyedDb) f::PutU32(p + f::kRuntimePointer16, f::kKeyedRuntimePointer);
  f::PutU16(p + f::kNumFields, static_cast<std::uint32_t>(nf));
  f::PutU16(p + f::kNumKeyFields, static_cast<std::uint32_t>(def.keyFields));
  // Built headers always hold the moved marker here, so parsing reads the word at 0x5C: the
  // password check word, or zero.
  f::PutU32(p + f::kEncryption1, f::kEncryptionMoved);
  p[f::kSortOrder] = def.sortOrder;
  p[f::kChangeCount1] = 1;
  p[f::kChangeCount2] = 1;
  f::PutU32(p + f::kTableNamePtr, f::kPointerBase + layout.tableNamePointer);
  f::PutU32(p + f::kFieldInfoPtr, f::kPointerBase + layout.fieldInfo);
  p[f::kVersion] = static_cast<std::uint8_t>(version);
  // The 1F 0F mark appears only without a password. With one, the two crypt-info pointers address
  // the bytes just past used.
  if (def.password.isEmpty()) {
    std::memcpy(p + f::kConstant3E, f::kUnencryptedMark, sizeof f::kUnencryptedMark);
  } else {
    // Encrypted: the check word at kEncryption2, the constant bytes zero, the two
    // crypt-info pointers set (stale addresses, as in the suite's files).
    f::PutU32(p + f::kEncryption2, PasswordCheckWord(*charset, def.password));
    f::PutU32(p + f::kCryptInfoPtr, f::kPointerBase + used);
    f::PutU32(p + f::kCryptInfoEndPtr, f::kPointerBase + used + 2);
  }
  f::PutU16(p + f::kUsedHeaderLen, static_cast<std::uint32_t>(used));
  // CreatedVersion gives 11 or 12 here, so every built header gets the extension.
  PutHeaderExtension(p, version, nf, fieldNumsOff, sortNameOff, def.codePage);
  f::PutU16(p + f::kExtCounter, 1);

  // Field info, name pointers, packed names and field numbers 1..n are written together per field.
  // Each pointer is the pointer base plus its name's offset in the header.
  int namePos = layout.fieldNames;
  for (int i = 0; i < nf; ++i) {
    const FieldDef& fd = def.fields[static_cast<std::size_t>(i)];
    p[layout.fieldInfo + f::kFieldInfoSize * i] = static_cast<std::uint8_t>(fd.type);
    p[layout.fieldInfo + f::kFieldInfoSize * i + 1] = static_cast<std::uint8_t>(fd.size);
    f::PutU32(p + layout.fieldNamePointers + f::kPointerSize * i, f::kPointerBase + namePos);
    const QByteArray& n = names[static_cast<std::size_t>(i)];
    std::memcpy(p + namePos, n.constData(), static_cast<std::size_t>(n.size()));
    namePos += static_cast<int>(n.size()) + 1;
    f::PutU16(p + fieldNumsOff + f::kFieldNumberSize * i, static_cast<std::uint32_t>(i + 1));
  }
  f::PutU32(p + layout.tableNamePointer, f::kPointerBase + layout.tableName);
  // Cut to one byte less than the name area, so the zeroed buffer keeps a terminating NUL.
  const QByteArray tname = tableName.toLatin1().left(nameArea - 1);
  std::memcpy(p + layout.tableName, tname.constData(), static_cast<std::size_t>(tname.size()));
  std::memcpy(p + sortNameOff, sortName.constData(), static_cast<std::size_t>(sortName.size()));

  // Passing headerSize as the file size lets the size checks pass. With all block counts still
  // zero, the block checks are trivially met. The result carries the fields and offsets that
  // parsing fills in.
  return ParseDbHeader(raw, headerSize, file);
}

// Offsets are stored relative to 0x58, so a field-number array at 300 is written as 212. The
// modification time is the current Unix second, cut to 32 bits.
void PutHeaderExtension(std::uint8_t* header, int version, int fields, int fieldNumbersAt, int sortNameAt,
                        unsigned codePage) {
  std::uint8_t* p = header;
  p[f::kMarker56] = f::kMarker56Value;
  f::PutU16(p + f::kExtVersion1, f::kExtVersionBase + version);
  f::PutU16(p + f::kExtVersion2, f::kExtVersionBase + version);
  f::PutU32(p + f::kModifiedTime, static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
  f::PutU16(p + f::kNextFieldId, static_cast<std::uint32_t>(fields + 1));
  f::PutU16(p + f::kFieldNumsRel, static_cast<std::uint32_t>(fieldNumbersAt - f::kFixedEnd));
  f::PutU16(p + f::kCodePage, codePage);
  p[f::kExt6C] = 1;
  p[f::kExt6D] = 1;
  f::PutU16(p + f::kSortNameRel, static_cast<std::uint32_t>(sortNameAt - f::kFixedEnd));
}

// The index header is a fixed 0x800 bytes, and its blocks form the plain chain 1..blocks. Its
// fields are the table's key fields, whose type-and-size pairs are copied from the start of the
// table's variable part. Index files have no field-name pointers or names. For version 11 with 2
// key fields, field info starts at 88, the table-name pointer at 92, the table name at 96, and the
// used length ends at 175.
QByteArray BuildPxHeader(const TableHeader& db, const QString& indexName, int pxBlockSizeCode,
                         std::uint32_t entries, int blocks, int levels) {
  const int nk = db.numKeyFields;
  const int nameArea = f::NameAreaOf(db.version);
  const f::VariablePart layout = f::VariablePartOf(db.version, f::kPrimaryIndex, nk);
  QByteArray raw(f::kDefaultHeaderSize, '\0');
  std::uint8_t* p = Bytes(raw);
  const std::uint8_t* d = Bytes(db.raw);
  f::PutU16(p + f::kRecordSize, static_cast<std::uint32_t>(db.KeyLength() + f::kEntryTail));
  f::PutU16(p + f::kHeaderSize, f::kDefaultHeaderSize);
  p[f::kFileType] = f::kPrimaryIndex;
  p[f::kBlockSizeCode] = static_cast<std::uint8_t>(pxBlockSizeCode);
  f::PutU32(p + f::kNumRecords, entries);
  f::PutU16(p + f::kUsedBlocks, static_cast<std::uint32_t>(blocks));
  f::PutU16(p + f::kTotalBlocks, static_cast<std::uint32_t>(blocks));
  f::PutU16(p + f::kTotalBlocksCopy, static_cast<std::uint32_t>(blocks));
  f::PutU16(p + f::kFirstBlock, blocks > 0 ? 1 : 0);
  f::PutU16(p + f::kLastBlock, static_cast<std::uint32_t>(blocks));
  f::PutU16(p + f::kCounter12, f::kIndexCounter12);
  f::PutU16(p + f::kRootBlock, 1);
  p[f::kIndexLevels] = static_cast<std::uint8_t>(levels);
  f::PutU16(p + f::kNumFields, static_cast<std::uint32_t>(nk));
  p[f::kSortOrder] = db.sortOrder;
  // The index records the table's first change count at the time it is built.
  p[f::kPxChangeCopy] = d[f::kChangeCount1];
  f::PutU32(p + f::kTableNamePtr, f::kPointerBase + layout.tableNamePointer);
  f::PutU32(p + f::kFieldInfoPtr, f::kPointerBase + layout.fieldInfo);
  p[f::kVersion] = static_cast<std::uint8_t>(db.version);
  f::PutU32(p + f::kAutoIncrement, 1);
  f::PutU16(p + f::kUsedHeaderLen, static_cast<std::uint32_t>(layout.fieldNames));
  // The key fields' info, copied from the table's.
  std::memcpy(p + layout.fieldInfo, d + f::VariablePartStart(db.version, db.fileType),
              static_cast<std::size_t>(f::kFieldInfoSize) * static_cast<std::size_t>(nk));
  f::PutU32(p + layout.tableNamePointer, f::kPointerBase + layout.tableName);
  const QByteArray name = indexName.toLatin1().left(nameArea - 1);
  std::memcpy(p + layout.tableName, name.constData(), static_cast<std::size_t>(name.size()));
  return raw;
}

}  // namespace tables::engine
