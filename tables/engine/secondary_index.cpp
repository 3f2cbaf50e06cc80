/*
 * Builds, reads and checks the secondary indexes of a table: an .X data file in table layout whose
 * records hold the indexed fields, the table's key and a block number, plus its companion index
 * file (.Y/.YG). ReadDefinition turns an .X header into a SecondaryIndexDef. CollectRecords
 * derives the .X records from a table scan and puts them in key order. WriteSecondaryIndex lays
 * those records into blocks and builds the companion through BuildIndexFile, writing both as
 * scratch files of a FileChange. CheckSecondaryIndex first scans the .X for order, then compares
 * its blocks with the companion's level-1 entries, and last compares its content with what the
 * table gives, through a hash sum first and a sorted comparison only on mismatch.
 */
#include "tables/engine/secondary_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/charset.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/key_order.h"
#include "tables/engine/header.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/table_check.h"
#include "tables/engine/table.h"

namespace tables::engine {

namespace f = format;

namespace {

const std::uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const std::uint8_t*>(a.constData()); }

// "Kassa." of "C:\Morvalla\Kassa.DB".
QString Stem(const QString& path) {
  // Only the extension's letters are cut, so the dot stays on the stem.
  const QString file = platform::winpath::FileName(path);
  return file.left(file.size() - platform::winpath::Extension(file).size());
}

// "X02", "XG0" (the extension without its dot), any letter case.
bool IsIndexDataExtension(const QString& ext) {
  // For example, "X02", "xg3" and "XG0" pass, while "X0A" and "XA1" do not.
  return ext.size() == 3 && ext[0].toUpper() == u'X' && (ext[1].isDigit() || ext[1].toUpper() == u'G') &&
         ext[2].isDigit();
}

// Returns the fixed header part, or the whole header when the fixed part names a larger size that
// still fits in the file. A short file yields fewer bytes, which are left for ParseDbHeader to
// reject. The file is opened with read and write sharing allowed.
QByteArray ReadHeaderBytes(const platform::FilePath& name, std::uint64_t* fileSize) {
  platform::File file;
  platform::ErrorCode rc = platform::File::Open(name, platform::kAccessRead,
                                                platform::kShareRead | platform::kShareWrite,
                                                platform::Disposition::kOpenExisting, &file);
  if (rc != platform::kOk) ThrowIoError(kOpenFailure, name.Name(), rc);
  rc = file.Size(fileSize);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, name.Name(), rc);
  QByteArray raw(f::kFixedEnd, '\0');
  std::size_t got = 0;
  rc = file.ReadAt(0, raw.data(), raw.size(), &got);
  if (rc != platform::kOk) ThrowIoError(kReadFailure, name.Name(), rc);
  raw.truncate(static_cast<qsizetype>(got));
  if (got == f::kFixedEnd) {
    const int hs = HeaderSizeOf(Bytes(raw));
    if (hs > f::kFixedEnd && static_cast<std::uint64_t>(hs) <= *fileSize) {
      raw.resize(hs);
      rc = file.ReadAt(0, raw.data(), raw.size(), &got);
      if (rc != platform::kOk) ThrowIoError(kReadFailure, name.Name(), rc);
      raw.truncate(static_cast<qsizetype>(got));
    }
  }
  return raw;
}

// Field names are ignored; only type and size must agree.
bool SameField(const FieldDef& a, const FieldDef& b) { return a.type == b.type && a.size == b.size; }

// The fields of the .X file of `def`: indexed fields, then the table's key
// fields and "Blk Num" (keyed) or "Tup No", "Blk Num", "Tup Offset".
std::vector<FieldDef> IndexDataFields(const TableHeader& t, const SecondaryIndexDef& def, int* keyFields) {
  std::vector<FieldDef> out;
  for (int i : def.fields) out.push_back(t.fields[static_cast<std::size_t>(i)]);
  const FieldDef shortField{QStringLiteral("Blk Num"), FieldType::kShort, 2};
  if (t.Keyed()) {
    for (int i = 0; i < t.numKeyFields; ++i) out.push_back(t.fields[static_cast<std::size_t>(i)]);
    *keyFields = static_cast<int>(out.size());
    out.push_back(shortField);
  } else {
    out.push_back({QStringLiteral("Tup No"), FieldType::kLong, 4});
    out.push_back(shortField);
    *keyFields = static_cast<int>(out.size());
    out.push_back({QStringLiteral("Tup Offset"), FieldType::kShort, 2});
  }
  return out;
}

// Compares the indexed fields of two .X records, Alpha text with ASCII
// letters folded to upper case when `fold`: < 0, 0, > 0.
int CompareIndexed(const TableHeader& t, const SecondaryIndexDef& def, const std::uint8_t* a,
                   const std::uint8_t* b, bool fold) {
  // Relies on IndexDataFields putting the indexed fields first, so they sit at the start of each
  // .X record in the same order as def.fields.
  for (int field : def.fields) {
    const FieldDef& fd = t.fields[static_cast<std::size_t>(field)];
    const int n = StoredSize(fd);
    for (int i = 0; i < n; ++i) {
      int ca = a[i];
      int cb = b[i];
      if (fold && fd.type == FieldType::kAlpha) {
        // Only ASCII a to z are folded; every other byte compares raw.
        if (ca >= 'a' && ca <= 'z') ca -= 'a' - 'A';
        if (cb >= 'a' && cb <= 'z') cb -= 'a' - 'A';
      }
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    a += n;
    b += n;
  }
  return 0;
}

// Where an .XGn over Alpha fields records whether it ignores letter case is
// not known, but the order of its records can show it, for the 'ascii' sort
// order (byte order, or byte order with ASCII letters folded): two
// neighbours in byte order that folding would swap show a case-sensitive
// index, two neighbours out of byte order an index that folds. No such pair
// (or a file that cannot be read): unknown.
LetterCase LetterCaseShownByRecords(const TableHeader& t, const SecondaryIndexDef& def) {
  // Only sort order 0 is read this way; any other sort order gives kUnknown at once.
  if (t.sortOrder != 0) return LetterCase::kUnknown;
  try {
    std::unique_ptr<Table> x = Table::Open(def.fileName);
    std::vector<std::uint8_t> prev(static_cast<std::size_t>(x->Header().recordSize));
    bool first = true;
    auto cursor = x->Scan();
    while (cursor->Advance()) {
      const std::uint8_t* r = cursor->RawRecord();
      if (!first) {
        const int bytes = CompareIndexed(t, def, prev.data(), r, false);
        const int folded = CompareIndexed(t, def, prev.data(), r, true);
        // For example, "B" before "a" is in byte order (0x42 < 0x61) but folding gives "B" > "A",
        // so the index does not fold. "a" before "B" is out of byte order yet ordered once folded,
        // so the index folds.
        if (bytes < 0 && folded > 0) return LetterCase::kSensitive;
        if (bytes > 0 && folded <= 0) return LetterCase::kInsensitive;
      }
      std::memcpy(prev.data(), r, prev.size());
      first = false;
    }
  } catch (const EDBEngineError& e) {
    // A damaged or encrypted file shows nothing; a file that could not be
    // opened or read is a failure of its own, not an unknown letter case.
    if (e.ErrorCode() == kOpenFailure || e.ErrorCode() == kReadFailure || e.ErrorCode() == kTableBusy) throw;
  }
  return LetterCase::kUnknown;
}

SecondaryIndexDef ReadDefinition(const Table& table, const platform::FilePath& xName) {
  auto fail = [&xName](const QString& why) { ThrowEngineError(kIndexCorrupt, xName.Name(), why); };
  const TableHeader& t = table.Header();
  std::uint64_t size = 0;
  const QByteArray raw = ReadHeaderBytes(xName, &size);
  // The definition does not depend on the blocks: a file cut short still
  // tells which index it is (and CheckSecondaryIndex reports it).
  const TableHeader x = ParseDbHeader(raw, std::numeric_limits<std::int64_t>::max(), xName.Name());
  // Only the four secondary data file types are accepted.
  if (x.fileType != f::kSecondaryData && x.fileType != f::kSecondaryDataKept && x.fileType != f::kCompositeData &&
      x.fileType != f::kCompositeDataKept) {
    fail(QStringLiteral("The file is not a secondary index (file type %1).").arg(x.fileType));
  }
  SecondaryIndexDef def;
  def.fileName = xName;
  def.composite = x.fileType == f::kCompositeData || x.fileType == f::kCompositeDataKept;
  def.maintained = x.fileType == f::kSecondaryDataKept || x.fileType == f::kCompositeDataKept;
  const int nx = static_cast<int>(x.fields.size());
  // The tail holds the table's key fields plus "Blk Num" (keyed), or "Tup No", "Blk Num" and "Tup
  // Offset" (no key). For example, nx 4 with two key fields leaves one indexed field.
  const int tail = t.Keyed() ? t.numKeyFields + 1 : 3;
  const int indexed = nx - tail;
  // Every field but the last must be a key field, as BuildIndexDataHeader writes them.
  if (indexed < 1 || x.numKeyFields != nx - 1) {
    fail(QStringLiteral("The index's fields do not fit the table."));
  }
  const std::uint8_t* p = Bytes(x.raw);
  const int nt = static_cast<int>(t.fields.size());
  // Extended headers list the 1-based table field number of each .X field, with a flag bit for
  // descending order. Older headers give only one indexed field, in a single byte.
  if (x.version >= f::kFirstExtendedVersion) {
    const int nums = f::kFixedEnd + f::U16(p + f::kFieldNumsRel);
    if (nums + f::kFieldNumberSize * nx > x.headerSize) fail(QStringLiteral("The field numbers are outside the header."));
    for (int i = 0; i < indexed; ++i) {
      const std::uint16_t n = f::U16(p + nums + f::kFieldNumberSize * i);
      if ((n & f::kDescendingField) != 0) def.descending = true;
      def.fields.push_back((n & ~f::kDescendingField) - 1);
    }
  } else {
    def.fields.push_back(p[f::kIndexedField] - 1);
  }
  // The header's descending option counts only for a composite index.
  if ((p[f::kIndexOptions] & f::kIndexDescendingBit) != 0 && def.composite) def.descending = true;
  for (int i = 0; i < indexed; ++i) {
    const int field = def.fields[static_cast<std::size_t>(i)];
    // Each indexed field must exist in the table and match its type and size.
    if (field < 0 || field >= nt || !SameField(t.fields[static_cast<std::size_t>(field)], x.fields[static_cast<std::size_t>(i)])) {
      fail(QStringLiteral("Indexed field %1 does not match the table.").arg(i + 1));
    }
  }
  if (!def.composite && indexed != 1) fail(QStringLiteral("A one-field index with %1 fields.").arg(indexed));
  int keyFields = 0;
  const std::vector<FieldDef> expected = IndexDataFields(t, def, &keyFields);
  // The fields after the indexed ones must match what IndexDataFields derives from the table.
  for (int i = indexed; i < nx; ++i) {
    if (!SameField(expected[static_cast<std::size_t>(i)], x.fields[static_cast<std::size_t>(i)])) {
      fail(QStringLiteral("Field %1 of the index does not match the table's key.").arg(i + 1));
    }
  }
  // A composite index without Alpha fields is case sensitive by definition. With any Alpha field,
  // its records are asked instead.
  if (def.composite) {
    def.letterCase = LetterCase::kSensitive;
    for (int field : def.fields) {
      if (t.fields[static_cast<std::size_t>(field)].type == FieldType::kAlpha) def.letterCase = LetterCase::kUnknown;
    }
    if (def.letterCase == LetterCase::kUnknown) def.letterCase = LetterCaseShownByRecords(t, def);
    // The name follows the sort-order name and ends the used header.
    const int sortOff = f::kFixedEnd + f::U16(p + f::kSortNameRel);
    const int used = std::min<int>(f::U16(p + f::kUsedHeaderLen), x.headerSize);
    int at = sortOff;
    while (at < used && p[at] != 0) ++at;
    int end = ++at;
    while (end < used && p[end] != 0) ++end;
    if (end > at) def.name = table.TextCharset().Decode(p + at, end - at);
  } else {
    // A one-field index takes its field's name.
    def.name = t.fields[static_cast<std::size_t>(def.fields[0])].name;
  }
  return def;
}

// The header of the .X file of `def` for `t`, with no blocks.
TableHeader BuildIndexDataHeader(const Table& table, const SecondaryIndexDef& def) {
  const TableHeader& t = table.Header();
  const QString& file = def.fileName.Name();
  int keyFields = 0;
  const std::vector<FieldDef> fields = IndexDataFields(t, def, &keyFields);
  const int nf = static_cast<int>(fields.size());
  std::vector<QByteArray> names;
  int recordSize = 0;
  for (const FieldDef& fd : fields) {
    // Each field name is encoded to at most 26 bytes.
    names.push_back(table.TextCharset().Encode(fd.name, 26));
    recordSize += StoredSize(fd);
  }
  const int version = t.version;
  const int nameArea = f::NameAreaOf(version);
  const std::uint8_t fileType = def.composite ? (def.maintained ? f::kCompositeDataKept : f::kCompositeData)
                                              : (def.maintained ? f::kSecondaryDataKept : f::kSecondaryData);
  const f::VariablePart layout = f::VariablePartOf(version, fileType, nf);
  int namesLen = 0;
  for (const QByteArray& n : names) namesLen += static_cast<int>(n.size()) + 1;
  const int fieldNumsOff = layout.FieldNumbers(namesLen);
  const int sortNameOff = layout.SortName(namesLen);
  const QByteArray sortName = t.sortName.toLatin1();
  const QByteArray indexName = def.composite ? table.TextCharset().Encode(def.name, 255) : QByteArray();
  int used = sortNameOff + static_cast<int>(sortName.size()) + 1;
  if (def.composite) used += static_cast<int>(indexName.size()) + 1;
  // Rounds the used length up to the next multiple of kDefaultHeaderSize.
  const int headerSize = (used + f::kDefaultHeaderSize - 1) / f::kDefaultHeaderSize * f::kDefaultHeaderSize;
  int code = t.blockSizeCode;
  while (recordSize > f::BlockSizeOf(code) - f::kBlockHeaderSize) code *= 2;

  QByteArray raw(headerSize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(raw.data());
  f::PutU16(p + f::kRecordSize, static_cast<std::uint32_t>(recordSize));
  f::PutU16(p + f::kHeaderSize, static_cast<std::uint32_t>(headerSize));
  p[f::kFileType] = fileType;
  p[f::kBlockSizeCode] = static_cast<std::uint8_t>(code);
  f::PutU16(p + f::kCounter12, f::kIndexCounter12);
  // Stores the first indexed field 1-based, which is where ReadDefinition looks in older versions.
  p[f::kIndexedField] = static_cast<std::uint8_t>(def.fields[0] + 1);
  f::PutU32(p + f::kRuntimePointer16, f::kKeyedRuntimePointer);
  f::PutU16(p + f::kNumFields, static_cast<std::uint32_t>(nf));
  f::PutU16(p + f::kNumKeyFields, static_cast<std::uint32_t>(keyFields));
  f::PutU32(p + f::kEncryption1, f::kEncryptionMoved);
  p[f::kSortOrder] = t.sortOrder;
  p[f::kPxChangeCopy] = f::kXChangeCopy;
  p[f::kChangeCount1] = 1;
  // The second change count is copied from the table's header.
  p[f::kChangeCount2] = Bytes(t.raw)[f::kChangeCount2];
  f::PutU32(p + f::kTableNamePtr, f::kPointerBase + layout.tableNamePointer);
  f::PutU32(p + f::kFieldInfoPtr, f::kPointerBase + layout.fieldInfo);
  p[f::kVersion] = static_cast<std::uint8_t>(version);
  std::memcpy(p + f::kConstant3E, f::kUnencryptedMark, sizeof f::kUnencryptedMark);
  f::PutU16(p + f::kUsedHeaderLen, static_cast<std::uint32_t>(used));
  // The option byte is written only for a composite index in version 7 or later.
  if (def.composite && version >= f::kVersion7) p[f::kIndexOptions] = def.descending ? (f::kIndexAscending | f::kIndexDescendingBit) : f::kIndexAscending;
  PutHeaderExtension(p, version, nf, fieldNumsOff, sortNameOff, t.codePage);

  int namePos = layout.fieldNames;
  const int indexed = static_cast<int>(def.fields.size());
  for (int i = 0; i < nf; ++i) {
    const FieldDef& fd = fields[static_cast<std::size_t>(i)];
    p[layout.fieldInfo + f::kFieldInfoSize * i] = static_cast<std::uint8_t>(fd.type);
    p[layout.fieldInfo + f::kFieldInfoSize * i + 1] =
        static_cast<std::uint8_t>(fd.type == FieldType::kBcd ? fd.size : StoredSize(fd));
    f::PutU32(p + layout.fieldNamePointers + f::kPointerSize * i, f::kPointerBase + namePos);
    const QByteArray& n = names[static_cast<std::size_t>(i)];
    std::memcpy(p + namePos, n.constData(), static_cast<std::size_t>(n.size()));
    namePos += static_cast<int>(n.size()) + 1;
    // Indexed fields record their 1-based table field number, flagged when descending. Tail fields
    // record their own position in the .X.
    std::uint32_t number = static_cast<std::uint32_t>(i + 1);
    if (i < indexed) {
      number = static_cast<std::uint32_t>(def.fields[static_cast<std::size_t>(i)] + 1);
      if (def.descending) number |= f::kDescendingField;
    }
    f::PutU16(p + fieldNumsOff + f::kFieldNumberSize * i, number);
  }
  f::PutU32(p + layout.tableNamePointer, f::kPointerBase + layout.tableName);
  const QString ext = platform::winpath::Extension(file);
  // The stem plus the upper-case extension, cut to leave room for a terminating NUL.
  const QByteArray title = (Stem(file) + ext.toUpper()).toLatin1().left(nameArea - 1);
  std::memcpy(p + layout.tableName, title.constData(), static_cast<std::size_t>(title.size()));
  std::memcpy(p + sortNameOff, sortName.constData(), static_cast<std::size_t>(sortName.size()));
  if (def.composite) {
    // The index name goes after the sort name and its NUL, where ReadDefinition expects it.
    std::memcpy(p + sortNameOff + sortName.size() + 1, indexName.constData(), static_cast<std::size_t>(indexName.size()));
  }
  return ParseDbHeader(raw, headerSize, file);
}

// The .X records of `def` for every record of `table`, flat, and their order.
struct BuiltRecords {
  int recordSize = 0;   // of an .X record
  int keyLength = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> order;
};

// Where the bytes of an .X record come from in a table record.
struct Piece {
  int offset;
  int size;
};
// Keyed layout only: the key fields lie at offset 0 of a table record and span KeyLength bytes.
std::vector<Piece> PiecesOf(const TableHeader& t, const SecondaryIndexDef& def) {
  std::vector<Piece> pieces;
  for (int i : def.fields) {
    pieces.push_back({t.offsets[static_cast<std::size_t>(i)], StoredSize(t.fields[static_cast<std::size_t>(i)])});
  }
  pieces.push_back({0, t.KeyLength()});
  return pieces;
}
// The .X record (keyed table) of the table record `src` in block `block`.
void MakeRecord(const std::vector<Piece>& pieces, const std::uint8_t* src, int block, std::uint8_t* r) {
  for (const Piece& piece : pieces) {
    std::memcpy(r, src + piece.offset, static_cast<std::size_t>(piece.size));
    r += piece.size;
  }
  // The data block number fills the last 2 bytes, sign-flipped.
  f::PutFlippedShort(r, block);
}

// A 64-bit hash of a record (FNV-1a, then mixed).
std::uint64_t RecordHash(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

// The sum of the hashes of the .X records the table's records give.
std::uint64_t ExpectedHashSum(Table& table, const SecondaryIndexDef& def, int recordSize) {
  const std::vector<Piece> pieces = PiecesOf(table.Header(), def);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(recordSize));
  std::uint64_t sum = 0;
  auto cursor = table.Scan();
  while (cursor->Advance()) {
    MakeRecord(pieces, cursor->RawRecord(), cursor->CurrentBlock(), record.data());
    sum += RecordHash(record.data(), record.size());
  }
  return sum;
}

BuiltRecords CollectRecords(Table& table, const SecondaryIndexDef& def, int recordSize) {
  const TableHeader& t = table.Header();
  BuiltRecords out;
  out.recordSize = recordSize;
  out.keyLength = recordSize - 2;
  // An empty table yields no records and an empty order.
  if (t.numRecords == 0) return out;
  const std::vector<Piece> pieces = PiecesOf(t, def);
  // The buffer is sized from the header's record count; the break below keeps a longer chain from
  // overrunning it.
  out.bytes.resize(static_cast<std::size_t>(t.numRecords) * recordSize);
  std::size_t n = 0;
  auto cursor = table.Scan();
  while (cursor->Advance()) {
    if (n == t.numRecords) break;  // the cursor fails on the count mismatch below
    MakeRecord(pieces, cursor->RawRecord(), cursor->CurrentBlock(), out.bytes.data() + n * recordSize);
    ++n;
  }
  // In a sort order that does not order text by its bytes, the records go
  // in the order every rule gives them, or not at all.
  int keyFields = 0;
  const std::vector<FieldDef> fields = IndexDataFields(t, def, &keyFields);
  // The collation covers the key fields only (everything but "Blk Num") and follows the table's
  // sort order and code page.
  const std::shared_ptr<const KeyCollation> collation = KeyCollation::For(
      {fields.begin(), fields.begin() + keyFields}, t.sortOrder, t.sortName, Charset::For(t.codePage, t.sortOrder));
  out.order = KeyOrder(out.bytes.data(), n, static_cast<std::size_t>(recordSize),
                       static_cast<std::size_t>(out.keyLength), collation.get());
  // With a collation, each neighbouring pair must be strictly less under every rule. An equal
  // pair, or one the rules disagree on, aborts with kNotSupported and the collation's explanation.
  for (std::size_t i = 1; collation && i < n; ++i) {
    const std::uint8_t* a = out.bytes.data() + static_cast<std::size_t>(out.order[i - 1]) * recordSize;
    const std::uint8_t* b = out.bytes.data() + static_cast<std::size_t>(out.order[i]) * recordSize;
    if (collation->Agree(a, b) != KeyCollation::Order::kLess) {
      ThrowEngineError(kNotSupported, def.fileName.Name(), collation->UnknownOrderText(a, b));
    }
  }
  return out;
}

}  // namespace

// Swaps the letter after the dot for a Y in the same letter case, for example "Kassa.X02" to
// "Kassa.Y02" and "kassa.xg0" to "kassa.yg0". An extension shorter than two letters returns the
// name unchanged.
platform::FilePath SecondaryIndexCompanion(const platform::FilePath& xName) {
  const QString x = xName.Leaf();
  const QString ext = platform::winpath::Extension(x);
  if (ext.size() < 2) return xName;
  const qsizetype at = x.size() - ext.size();  // the letter after the dot
  QString y = x;
  y[at] = x[at].isLower() ? u'y' : u'Y';
  return xName.Sibling(y);
}

SecondaryIndexDef ReadSecondaryIndexDef(const Table& table, const platform::FilePath& xFile) {
  return ReadDefinition(table, xFile);
}

std::vector<SecondaryIndexDef> ListSecondaryIndexes(Table& table) {
  const platform::FilePath& db = table.Path();
  const QString stem = Stem(db.Leaf());
  std::vector<platform::DirEntry> entries;
  if (const platform::ErrorCode rc = platform::ListDirectory(db.Parent(), &entries); rc != platform::kOk) {
    ThrowIoError(kReadFailure, db.Name(), rc);
  }
  std::vector<platform::FilePath> names;
  for (const platform::DirEntry& e : entries) {
    // Keeps files whose names start with the table's stem (letter case ignored) and carry a
    // three-letter extension.
    if (e.isDirectory || e.name.size() != stem.size() + 3 || !e.name.startsWith(stem, Qt::CaseInsensitive)) continue;
    if (IsIndexDataExtension(e.name.mid(stem.size()))) {
      names.push_back(db.Sibling(e.name));
    }
  }
  // Sorted by name with letter case ignored, so "X02" comes before "XG0", since digits sort before
  // letters.
  std::sort(names.begin(), names.end(), [](const platform::FilePath& a, const platform::FilePath& b) {
    return a.Name().compare(b.Name(), Qt::CaseInsensitive) < 0;
  });
  std::vector<SecondaryIndexDef> out;
  out.reserve(names.size());
  // An unreadable or mismatched file throws, which fails the whole listing.
  for (const platform::FilePath& name : names) out.push_back(ReadDefinition(table, name));
  return out;
}

// An empty result means the index can be built. With `withRecords` false, only the checks that
// matter for an empty index are made. The first failing check gives the reason.
QString CannotBuildReason(const Table& table, const SecondaryIndexDef& def, bool withRecords) {
  const TableHeader& t = table.Header();
  if (t.version < 5) return QStringLiteral("Indexes of tables before Paradox 4 are not built.");
  if (t.cryptKey != 0) {
    return QStringLiteral("Whether the suite's engine encrypts the index files of an encrypted table is not known.");
  }
  if (def.fields.empty()) return QStringLiteral("The index has no fields.");
  for (int field : def.fields) {
    if (field < 0 || field >= static_cast<int>(t.fields.size()) ||
        IsBlobType(t.fields[static_cast<std::size_t>(field)].type)) {
      return QStringLiteral("The index's fields are not fields of the table that can be indexed.");
    }
  }
  if (!withRecords) return QString();
  if (!t.Keyed()) return QStringLiteral("How the suite's engine numbers the records of a table without a key in an index is not known.");
  if (def.descending) return QStringLiteral("How the suite's engine stores a descending index is not known.");
  // In a sort order that does not order text by its bytes, the records
  // decide when the index is built (key_collation.h).
  if (def.letterCase != LetterCase::kSensitive) {
    return QStringLiteral("How the suite's engine marks and orders an index that ignores letter case is not known.");
  }
  return QString();
}

std::vector<SecondaryRecord> ExpectedSecondaryRecords(Table& table, const SecondaryIndexDef& def) {
  // Record-dependent limits apply only when the table has records.
  if (const QString why = CannotBuildReason(table, def, table.RecordCount() > 0); !why.isEmpty()) {
    ThrowEngineError(kNotSupported, def.fileName.Name(), why);
  }
  int keyFields = 0;
  const std::vector<FieldDef> fields = IndexDataFields(table.Header(), def, &keyFields);
  int recordSize = 0;
  for (const FieldDef& fd : fields) recordSize += StoredSize(fd);
  const BuiltRecords built = CollectRecords(table, def, recordSize);
  std::vector<SecondaryRecord> out;
  out.reserve(built.order.size());
  // Each result holds an .X key and its block number, in key order.
  for (std::uint32_t i : built.order) {
    const std::uint8_t* r = built.bytes.data() + static_cast<std::size_t>(i) * built.recordSize;
    out.push_back({std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(built.keyLength)),
                   f::FlippedBlockNumber(r + built.keyLength)});
  }
  return out;
}

std::vector<SecondaryRecord> ReadSecondaryRecords(const Table& table, const SecondaryIndexDef& def,
                                                  const QString& password) {
  std::unique_ptr<Table> x = Table::Open(def.fileName, OpenOptions{false, password});
  const TableHeader& h = x->Header();
  const int keyLength = h.KeyLength();
  const bool keyed = table.Header().Keyed();
  // Keyed: the block number follows the key. Without a key, "Blk Num" is the last key field, so
  // its offset is that of field numKeyFields - 1.
  const int blockAt = keyed ? keyLength : h.offsets[static_cast<std::size_t>(h.numKeyFields - 1)];
  std::vector<SecondaryRecord> out;
  auto cursor = x->Scan();
  while (cursor->Advance()) {
    const std::uint8_t* r = cursor->RawRecord();
    out.push_back({std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(keyLength)),
                   f::FlippedBlockNumber(r + blockAt)});
  }
  return out;
}

QStringList CheckSecondaryIndex(Table& table, const SecondaryIndexDef& def, const QString& password) {
  QStringList findings;
  const QString xFile = def.fileName.Leaf();
  const platform::FilePath yName = SecondaryIndexCompanion(def.fileName);
  const QString yFile = yName.Leaf();
  std::vector<IndexEntry> blocks;  // of the .X: first key, block, records
  std::unique_ptr<Table> x;
  // `count` is the number of .X records read.
  std::uint64_t count = 0;
  std::uint64_t sum = 0;  // of the records' hashes: the same for the same records in any order
  try {
    x = Table::Open(def.fileName, OpenOptions{false, password});
    const std::size_t keyLength = static_cast<std::size_t>(x->Header().KeyLength());
    const std::shared_ptr<const KeyCollation> collation = KeyCollation::ForKeyOf(x->Header());
    const std::size_t rs = static_cast<std::size_t>(x->Header().recordSize);
    std::vector<std::uint8_t> prev(keyLength);
    auto cursor = x->Scan();
    while (cursor->Advance()) {
      const std::uint8_t* r = cursor->RawRecord();
      // Consecutive records in one data block form one level-1 entry: the first key, the block and
      // the number of records.
      if (blocks.empty() || blocks.back().block != cursor->CurrentBlock()) {
        blocks.push_back({std::string(reinterpret_cast<const char*>(r), keyLength), cursor->CurrentBlock(), 0});
      }
      ++blocks.back().count;
      // Stops at the first record that may not follow its predecessor under the key's collation.
      if (count > 0 && !MayFollow(collation.get(), prev.data(), r, keyLength)) {
        findings << QStringLiteral("%1: records out of key order (record %2, block %3)")
                        .arg(xFile).arg(count + 1).arg(cursor->CurrentBlock());
        return findings;
      }
      std::memcpy(prev.data(), r, keyLength);
      sum += RecordHash(r, rs);
      ++count;
    }
  } catch (const EDBEngineError& e) {
    // Any engine error while reading the .X ends the check with that single finding.
    findings << ErrorFinding(e, def.fileName.Name());
    return findings;
  }
  try {
    // The companion is read against the .X header; only the first entry that differs is reported.
    const std::vector<IndexEntry> leaves = ReadPrimaryIndex(
        yName, x->Header(), def.composite ? f::kCompositeIndex : f::kSecondaryIndex);
    if (leaves.size() != blocks.size()) {
      findings << QStringLiteral("%1: %2 entries for %3 blocks of %4").arg(yFile).arg(leaves.size()).arg(blocks.size()).arg(xFile);
    } else {
      for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (leaves[i].key != blocks[i].key || leaves[i].block != blocks[i].block || leaves[i].count != blocks[i].count) {
          findings << QStringLiteral("%1: entry %2 does not match block %3 of %4").arg(yFile).arg(i + 1).arg(blocks[i].block).arg(xFile);
          break;
        }
      }
    }
  } catch (const EDBEngineError& e) {
    findings << ErrorFinding(e, yName.Name());
  }
  // The content is compared only for a maintained index that could be built as it stands.
  if (!def.maintained || !CannotBuildReason(table, def, table.RecordCount() > 0).isEmpty()) return findings;
  // The .X is in strictly increasing key order, so it holds the right records
  // when it holds the same set as the table gives; a hash sum tells that
  // without sorting, the sorted comparison then says where they differ.
  if (count == table.RecordCount() && sum == ExpectedHashSum(table, def, static_cast<int>(x->Header().recordSize))) {
    return findings;
  }
  std::vector<SecondaryRecord> expected;
  try {
    expected = ExpectedSecondaryRecords(table, def);
  } catch (const EDBEngineError& e) {
    // Records whose order no rule settles differ from the index all the same.
    if (e.ErrorCode() != kNotSupported) throw;
    findings << QStringLiteral("%1: its records do not match the table's records").arg(xFile);
    return findings;
  }
  const std::vector<SecondaryRecord> actual = ReadSecondaryRecords(table, def, password);
  if (expected.size() != actual.size()) {
    findings << QStringLiteral("%1: holds %2 records, the table %3").arg(xFile).arg(actual.size()).arg(expected.size());
    return findings;
  }
  // Reports the first position where key or block differ.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].key != actual[i].key) {
      findings << QStringLiteral("%1: record %2 does not match the table's records").arg(xFile).arg(i + 1);
      return findings;
    }
    if (expected[i].block != actual[i].block) {
      findings << QStringLiteral("%1: record %2 points to block %3, its record is in block %4")
                      .arg(xFile).arg(i + 1).arg(actual[i].block).arg(expected[i].block);
      return findings;
    }
  }
  // Reached when the sorted lists agree although the count or hash sum did not; this is still
  // reported as a mismatch.
  findings << QStringLiteral("%1: its records do not match the table's records").arg(xFile);
  return findings;
}

void BuildSecondaryIndex(Table& table, const SecondaryIndexDef& def) {
  // The files must be named to the change before Begin, and both are written as scratch before
  // Commit.
  FileChange change(table.Path());
  PlanSecondaryIndex(change, def);
  change.Begin();
  WriteSecondaryIndex(change, table, def);
  change.Commit();
}

void PlanSecondaryIndex(FileChange& change, const SecondaryIndexDef& def) {
  change.Write(def.fileName);
  change.Write(SecondaryIndexCompanion(def.fileName));
}

void WriteSecondaryIndex(FileChange& change, Table& table, const SecondaryIndexDef& def, bool asEmpty) {
  // With `asEmpty`, only a header is written, and record-dependent limits are not checked.
  if (const QString why = CannotBuildReason(table, def, !asEmpty && table.RecordCount() > 0); !why.isEmpty()) {
    ThrowEngineError(kNotSupported, def.fileName.Name(), why);
  }
  TableHeader x = BuildIndexDataHeader(table, def);
  const BuiltRecords built = asEmpty ? BuiltRecords{} : CollectRecords(table, def, x.recordSize);
  const int rs = x.recordSize;
  const int cap = x.Capacity();
  const std::size_t bs = static_cast<std::size_t>(x.BlockSize());
  const std::size_t count = built.order.size();
  // Rounds up. For example, 1000 records with a capacity of 30 give 34 blocks, the last holding
  // 10.
  const std::size_t blocks = (count + cap - 1) / cap;
  if (blocks > static_cast<std::size_t>(f::kMaxBlocks)) {
    ThrowEngineError(kTableFull, def.fileName.Name(), QStringLiteral("The index cannot hold more blocks."));
  }
  std::vector<std::uint8_t> data(blocks * bs, 0);
  std::vector<IndexEntry> leaves;
  leaves.reserve(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t* blk = data.data() + b * bs;
    const std::size_t first = b * cap;
    const int inBlock = static_cast<int>(std::min<std::size_t>(cap, count - first));
    const int number = static_cast<int>(b) + 1;
    // Blocks are numbered from 1 and linked in order; the last has next 0 and the first has
    // previous 0.
    f::PutU16(blk + f::kBlockNext, b + 1 < blocks ? static_cast<std::uint32_t>(number + 1) : 0);
    f::PutU16(blk + f::kBlockPrev, static_cast<std::uint32_t>(number - 1));
    // Offset of the block's last record from its data start. For example, 10 records of 12 bytes
    // give 108.
    f::PutU16(blk + f::kBlockLastOffset, static_cast<std::uint32_t>((inBlock - 1) * rs) & 0xFFFF);
    std::uint8_t* out = blk + f::kBlockHeaderSize;
    for (int r = 0; r < inBlock; ++r, out += rs) {
      std::memcpy(out, built.bytes.data() + static_cast<std::size_t>(built.order[first + r]) * rs,
                  static_cast<std::size_t>(rs));
    }
    // The level-1 entry takes the block's first key, its number and its record count.
    leaves.push_back({std::string(reinterpret_cast<const char*>(blk + f::kBlockHeaderSize),
                                  static_cast<std::size_t>(x.KeyLength())),
                      number, inBlock});
  }
  x.numRecords = static_cast<std::uint32_t>(count);
  x.usedBlocks = x.totalBlocks = static_cast<int>(blocks);
  // An empty index has first block 0 and last block 0.
  x.firstBlock = blocks > 0 ? 1 : 0;
  x.lastBlock = static_cast<int>(blocks);
  x.StoreCounters();
  const platform::FilePath yName = SecondaryIndexCompanion(def.fileName);
  // The companion's inner name uses the upper-case extension, as the .X title does.
  const QString yTitle = Stem(yName.Leaf()) + platform::winpath::Extension(yName.Leaf()).toUpper();
  const QByteArray y = BuildIndexFile(x, leaves, yTitle, def.composite ? f::kCompositeIndex : f::kSecondaryIndex);
  change.WriteScratch(def.fileName, x.raw, data.data(), data.size());
  change.WriteScratch(yName, y);
}

}  // namespace tables::engine
