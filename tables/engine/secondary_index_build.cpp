/*
 * Writes a secondary index's .X and .Y files from a table's records. WriteSecondaryIndex first
 * rejects indexes that cannot be built. It then lays out the .X header once in an
 * IndexHeaderLayout, which PutFixedPart, PutFields and PutNames fill at the offsets it fixes. It
 * copies the collected records, in their order, into chained blocks and sets the header counters.
 * It builds the .Y from one entry per block. Both files go to a FileChange as scratch writes, so
 * BuildSecondaryIndex plans them before Begin and commits only after both are written.
 */
#include "tables/engine/secondary_index_build.h"

#include <algorithm>
#include <cstring>

#include "platform/winpath.h"
#include "tables/engine/charset.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/format.h"
#include "tables/engine/header.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/record_source.h"
#include "tables/engine/secondary_index_records.h"

namespace tables::engine {

namespace f = format;

namespace {

// Field and index names are stored with at most this many bytes.
constexpr int kFieldNameBytes = 26;
constexpr int kIndexNameBytes = 255;

// The name an index file gives itself in its header: "Kassa.X02" with the
// extension in capitals.
QString TitleOf(const platform::FilePath& file) {
  // The extension is put in capitals and appended to the stem StemOf gives, so a file "Kassa.x02"
  // names itself "Kassa.X02".
  return StemOf(file) + platform::winpath::Extension(file.Leaf()).toUpper();
}

// One of four file types, chosen by whether the index is composite and whether it is kept up to
// date on every write.
std::uint8_t IndexDataFileType(const SecondaryIndexDef& def) {
  if (def.composite) return def.maintained ? f::kCompositeDataKept : f::kCompositeData;
  return def.maintained ? f::kSecondaryDataKept : f::kSecondaryData;
}

// Where everything of an .X header goes, worked out before it is written.
struct IndexHeaderLayout {
  std::vector<FieldDef> fields;
  // Set by IndexDataFields to how many of the leading fields form the key; it is written to the
  // header as the key field count.
  int keyFields = 0;
  std::vector<QByteArray> fieldNames;
  int recordSize = 0;
  std::uint8_t fileType = 0;
  f::VariablePart variable;
  int fieldNumbers = 0;  // offsets in the header
  int sortName = 0;
  QByteArray sortNameBytes;
  QByteArray indexName;  // .XGn only
  int used = 0;
  int headerSize = 0;
  int blockSizeCode = 0;
};

IndexHeaderLayout LayOutHeader(const RecordSource& table, const SecondaryIndexDef& def) {
  const TableHeader& t = table.Header();
  IndexHeaderLayout l;
  l.fields = IndexDataFields(t, def, &l.keyFields);
  int namesLength = 0;
  for (const FieldDef& fd : l.fields) {
    // Each name is cut to kFieldNameBytes; the +1 below counts the zero byte that ends it in the
    // header.
    l.fieldNames.push_back(table.TextCharset().Encode(fd.name, kFieldNameBytes));
    namesLength += static_cast<int>(l.fieldNames.back().size()) + 1;
    l.recordSize += StoredSize(fd);
  }
  l.fileType = IndexDataFileType(def);
  l.variable = f::VariablePartOf(t.version, l.fileType, static_cast<int>(l.fields.size()));
  l.fieldNumbers = l.variable.FieldNumbers(namesLength);
  l.sortName = l.variable.SortName(namesLength);
  l.sortNameBytes = t.sortName.toLatin1();
  if (def.composite) l.indexName = table.TextCharset().Encode(def.name, kIndexNameBytes);
  // The used length ends after the sort name's zero byte and, for an .XGn, after the index name
  // and its own zero byte, matching where PutNames writes them.
  l.used = l.sortName + static_cast<int>(l.sortNameBytes.size()) + 1;
  if (def.composite) l.used += static_cast<int>(l.indexName.size()) + 1;
  // Rounds up to a whole number of default header units, so a used length of one unit plus one
  // byte takes two units.
  l.headerSize = (l.used + f::kDefaultHeaderSize - 1) / f::kDefaultHeaderSize * f::kDefaultHeaderSize;
  // The table's block size, larger where an .X record does not fit.
  l.blockSizeCode = t.blockSizeCode;
  while (l.recordSize > f::BlockSizeOf(l.blockSizeCode) - f::kBlockHeaderSize) l.blockSizeCode *= 2;
  return l;
}

// The fixed part, with the extension that .X files carry as data files do.
void PutFixedPart(const TableHeader& t, const SecondaryIndexDef& def, const IndexHeaderLayout& l, std::uint8_t* p) {
  const int fieldCount = static_cast<int>(l.fields.size());
  f::PutU16(p + f::kRecordSize, static_cast<std::uint32_t>(l.recordSize));
  f::PutU16(p + f::kHeaderSize, static_cast<std::uint32_t>(l.headerSize));
  p[f::kFileType] = l.fileType;
  p[f::kBlockSizeCode] = static_cast<std::uint8_t>(l.blockSizeCode);
  f::PutU16(p + f::kCounter12, f::kIndexCounter12);
  // The header holds the first indexed field's table number counted from 1.
  p[f::kIndexedField] = static_cast<std::uint8_t>(def.fields[0] + 1);
  f::PutU32(p + f::kRuntimePointer16, f::kKeyedRuntimePointer);
  f::PutU16(p + f::kNumFields, static_cast<std::uint32_t>(fieldCount));
  f::PutU16(p + f::kNumKeyFields, static_cast<std::uint32_t>(l.keyFields));
  f::PutU32(p + f::kEncryption1, f::kEncryptionMoved);
  p[f::kSortOrder] = t.sortOrder;
  p[f::kPxChangeCopy] = f::kXChangeCopy;
  p[f::kChangeCount1] = 1;
  // Change count 2 is copied byte for byte from the table's raw header rather than set anew.
  p[f::kChangeCount2] = reinterpret_cast<const std::uint8_t*>(t.raw.constData())[f::kChangeCount2];
  f::PutU32(p + f::kTableNamePtr, f::kPointerBase + l.variable.tableNamePointer);
  f::PutU32(p + f::kFieldInfoPtr, f::kPointerBase + l.variable.fieldInfo);
  p[f::kVersion] = static_cast<std::uint8_t>(t.version);
  std::memcpy(p + f::kConstant3E, f::kUnencryptedMark, sizeof f::kUnencryptedMark);
  f::PutU16(p + f::kUsedHeaderLen, static_cast<std::uint32_t>(l.used));
  // Only a composite index in version 7 or later gets the options byte; other headers keep the
  // zero of the blank buffer.
  if (def.composite && t.version >= f::kVersion7) {
    p[f::kIndexOptions] = def.descending ? (f::kIndexAscending | f::kIndexDescendingBit) : f::kIndexAscending;
  }
  PutHeaderExtension(p, t.version, fieldCount, l.fieldNumbers, l.sortName, t.codePage);
}

// Each field's type, size, name and number: the indexed fields carry the
// table's field numbers (marked when descending), the others their own.
void PutFields(const SecondaryIndexDef& def, const IndexHeaderLayout& l, std::uint8_t* p) {
  int namePos = l.variable.fieldNames;
  const int indexed = static_cast<int>(def.fields.size());
  for (int i = 0; i < static_cast<int>(l.fields.size()); ++i) {
    const FieldDef& fd = l.fields[static_cast<std::size_t>(i)];
    p[l.variable.fieldInfo + f::kFieldInfoSize * i] = static_cast<std::uint8_t>(fd.type);
    p[l.variable.fieldInfo + f::kFieldInfoSize * i + 1] =
        static_cast<std::uint8_t>(fd.type == FieldType::kBcd ? fd.size : StoredSize(fd));
    f::PutU32(p + l.variable.fieldNamePointers + f::kPointerSize * i, f::kPointerBase + namePos);
    const QByteArray& name = l.fieldNames[static_cast<std::size_t>(i)];
    std::memcpy(p + namePos, name.constData(), static_cast<std::size_t>(name.size()));
    namePos += static_cast<int>(name.size()) + 1;
    // Indexed fields take the table's 1-based numbers, the rest their own positions: fields {3, 0}
    // of a five-field .X give 4, 1, 3, 4, 5, with the first two marked when descending.
    std::uint32_t number = static_cast<std::uint32_t>(i + 1);
    if (i < indexed) {
      number = static_cast<std::uint32_t>(def.fields[static_cast<std::size_t>(i)] + 1);
      if (def.descending) number |= f::kDescendingField;
    }
    f::PutU16(p + l.fieldNumbers + f::kFieldNumberSize * i, number);
  }
}

// The file's own name, the sort order's and an .XGn's name.
void PutNames(const TableHeader& t, const SecondaryIndexDef& def, const IndexHeaderLayout& l, std::uint8_t* p) {
  f::PutU32(p + l.variable.tableNamePointer, f::kPointerBase + l.variable.tableName);
  // Cut to one byte less than the name area so the zero-filled buffer leaves a terminating zero.
  const QByteArray title = TitleOf(def.fileName).toLatin1().left(f::NameAreaOf(t.version) - 1);
  std::memcpy(p + l.variable.tableName, title.constData(), static_cast<std::size_t>(title.size()));
  std::memcpy(p + l.sortName, l.sortNameBytes.constData(), static_cast<std::size_t>(l.sortNameBytes.size()));
  if (def.composite) {
    // The index name starts one past the sort name's end, skipping its zero byte.
    std::memcpy(p + l.sortName + l.sortNameBytes.size() + 1, l.indexName.constData(),
                static_cast<std::size_t>(l.indexName.size()));
  }
}

// The header of the .X file of `def` for `table`, with no blocks.
TableHeader BuildIndexDataHeader(const RecordSource& table, const SecondaryIndexDef& def) {
  const TableHeader& t = table.Header();
  const IndexHeaderLayout layout = LayOutHeader(table, def);
  QByteArray raw(layout.headerSize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(raw.data());
  PutFixedPart(t, def, layout, p);
  PutFields(def, layout, p);
  PutNames(t, def, layout, p);
  // Parsing the built bytes back gives a header whose Capacity, BlockSize and KeyLength the block
  // filling relies on.
  return ParseDbHeader(raw, layout.headerSize, def.fileName.Name());
}

// The blocks of an .X holding `records` in their order, and the .Y's
// entries for them.
struct IndexBlocks {
  std::vector<std::uint8_t> data;
  std::vector<IndexEntry> leaves;
};

IndexBlocks FillBlocks(const TableHeader& x, const IndexRecords& records, const SecondaryIndexDef& def) {
  const int recordSize = x.recordSize;
  const std::size_t perBlock = static_cast<std::size_t>(x.Capacity());
  const std::size_t blockSize = static_cast<std::size_t>(x.BlockSize());
  const std::size_t count = records.order.size();
  // Ceiling division: 10 records at 4 per block need 3 blocks, the last holding 2; no records give
  // no blocks.
  const std::size_t blocks = (count + perBlock - 1) / perBlock;
  if (blocks > static_cast<std::size_t>(f::kMaxBlocks)) {
    ThrowEngineError(kTableFull, def.fileName.Name(), QStringLiteral("The index cannot hold more blocks."));
  }
  IndexBlocks out;
  out.data.assign(blocks * blockSize, 0);
  out.leaves.reserve(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t* block = out.data.data() + b * blockSize;
    const std::size_t first = b * perBlock;
    const int inBlock = static_cast<int>(std::min(perBlock, count - first));
    const int number = static_cast<int>(b) + 1;
    // Block b+1 links forward to the next number and back to the one before; 0 ends the chain at
    // both ends.
    f::PutBlockHeader(block, b + 1 < blocks ? number + 1 : 0, number - 1, inBlock, recordSize);
    std::uint8_t* at = block + f::kBlockHeaderSize;
    for (int r = 0; r < inBlock; ++r, at += recordSize) {
      std::memcpy(at, records.Record(first + r), static_cast<std::size_t>(recordSize));
    }
    // A .Y entry is the key part of the block's first record with the block's number and record
    // count.
    out.leaves.push_back({std::string(reinterpret_cast<const char*>(block + f::kBlockHeaderSize),
                                      static_cast<std::size_t>(x.KeyLength())),
                          number, inBlock});
  }
  return out;
}

// `x`'s counters for `records` records in `blocks` blocks, chained from 1.
void CountBlocks(std::size_t records, std::size_t blocks, TableHeader* x) {
  x->numRecords = static_cast<std::uint32_t>(records);
  x->usedBlocks = x->totalBlocks = static_cast<int>(blocks);
  // An empty index has first block 0 and, because lastBlock equals the count, last block 0 too.
  x->firstBlock = blocks > 0 ? 1 : 0;
  x->lastBlock = static_cast<int>(blocks);
  // StoreCounters writes the counters into the raw header; WriteSecondaryIndex writes that raw
  // header out after this call.
  x->StoreCounters();
}

}  // namespace

void BuildSecondaryIndex(RecordSource& table, const SecondaryIndexDef& def) {
  // Plan, Begin, write and Commit must come in this order; an exception before Commit leaves the
  // old files in place.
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

void WriteSecondaryIndex(FileChange& change, RecordSource& table, const SecondaryIndexDef& def, bool asEmpty) {
  // An emptied or already empty table is checked as having no records, so record-dependent reasons
  // do not block the build.
  const bool withRecords = !asEmpty && table.Header().numRecords > 0;
  if (const QString why = CannotBuildReason(table, def, withRecords); !why.isEmpty()) {
    ThrowEngineError(kNotSupported, def.fileName.Name(), why);
  }
  TableHeader x = BuildIndexDataHeader(table, def);
  // With asEmpty no records are collected, giving an .X with no blocks and a .Y with no leaves.
  const IndexRecords records = asEmpty ? IndexRecords{} : CollectIndexRecords(table, def);
  const IndexBlocks blocks = FillBlocks(x, records, def);
  CountBlocks(records.order.size(), blocks.leaves.size(), &x);
  const platform::FilePath yName = SecondaryIndexCompanion(def.fileName);
  const QByteArray y = BuildIndexFile(x, blocks.leaves, TitleOf(yName),
                                      def.composite ? f::kCompositeIndex : f::kSecondaryIndex);
  // The .X is written as its header followed by all blocks in chain order, so block b+1 is the
  // b+1-th block after the header.
  change.WriteScratch(def.fileName, x.raw, blocks.data.data(), blocks.data.size());
  change.WriteScratch(yName, y);
}

}  // namespace tables::engine
