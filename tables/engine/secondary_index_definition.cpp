#include "tables/engine/secondary_index_definition.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/charset.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/header.h"
#include "tables/engine/record_source.h"

namespace tables::engine {

namespace f = format;

namespace {

const std::uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const std::uint8_t*>(a.constData()); }

// "X02", "XG0": the extension of an index's data file, any letter case.
bool IsIndexDataFile(const platform::FilePath& file) {
  const QString ext = platform::winpath::Extension(file.Leaf());
  return ext.size() == 3 && ext[0].toUpper() == u'X';
}

[[noreturn]] void Corrupt(const platform::FilePath& xName, const QString& why) {
  ThrowEngineError(kIndexCorrupt, xName.Name(), why);
}

// The header of the .X file `xName`. The definition does not depend on the
// blocks: a file cut short still tells which index it is (and the check
// reports it).
TableHeader ReadIndexHeader(const platform::FilePath& xName) {
  platform::File file;
  const platform::ErrorCode rc = platform::File::Open(xName, platform::kAccessRead,
                                                      platform::kShareRead | platform::kShareWrite,
                                                      platform::Disposition::kOpenExisting, &file);
  if (rc != platform::kOk) ThrowIoError(kOpenFailure, xName.Name(), rc);
  std::uint64_t size = 0;
  const QByteArray raw = ReadHeaderBytes(file, xName.Name(), &size);
  return ParseDbHeader(raw, std::numeric_limits<std::int64_t>::max(), xName.Name());
}

// The kind of index that the file type of `x` names.
void ReadKind(const TableHeader& x, const platform::FilePath& xName, SecondaryIndexDef* def) {
  if (x.fileType != f::kSecondaryData && x.fileType != f::kSecondaryDataKept && x.fileType != f::kCompositeData &&
      x.fileType != f::kCompositeDataKept) {
    Corrupt(xName, QStringLiteral("The file is not a secondary index (file type %1).").arg(x.fileType));
  }
  def->composite = x.fileType == f::kCompositeData || x.fileType == f::kCompositeDataKept;
  def->maintained = x.fileType == f::kSecondaryDataKept || x.fileType == f::kCompositeDataKept;
}

// The table's field numbers of the `indexed` first fields of `x`, and
// whether the index descends.
void ReadIndexedFields(const TableHeader& x, int indexed, const platform::FilePath& xName, SecondaryIndexDef* def) {
  const std::uint8_t* p = Bytes(x.raw);
  if (x.version >= f::kFirstExtendedVersion) {
    const int numbers = f::kFixedEnd + f::U16(p + f::kFieldNumsRel);
    if (numbers + f::kFieldNumberSize * static_cast<int>(x.fields.size()) > x.headerSize) {
      Corrupt(xName, QStringLiteral("The field numbers are outside the header."));
    }
    for (int i = 0; i < indexed; ++i) {
      const std::uint16_t n = f::U16(p + numbers + f::kFieldNumberSize * i);
      if ((n & f::kDescendingField) != 0) def->descending = true;
      def->fields.push_back((n & ~f::kDescendingField) - 1);
    }
  } else {
    def->fields.push_back(p[f::kIndexedField] - 1);
  }
  if ((p[f::kIndexOptions] & f::kIndexDescendingBit) != 0 && def->composite) def->descending = true;
}

bool SameField(const FieldDef& a, const FieldDef& b) { return a.type == b.type && a.size == b.size; }

// Every field of `x` against the table's field it stands for.
void CheckFieldsFit(const TableHeader& t, const TableHeader& x, const SecondaryIndexDef& def,
                    const platform::FilePath& xName) {
  const int indexed = static_cast<int>(def.fields.size());
  for (int i = 0; i < indexed; ++i) {
    const int field = def.fields[static_cast<std::size_t>(i)];
    if (field < 0 || field >= static_cast<int>(t.fields.size()) ||
        !SameField(t.fields[static_cast<std::size_t>(field)], x.fields[static_cast<std::size_t>(i)])) {
      Corrupt(xName, QStringLiteral("Indexed field %1 does not match the table.").arg(i + 1));
    }
  }
  if (!def.composite && indexed != 1) Corrupt(xName, QStringLiteral("A one-field index with %1 fields.").arg(indexed));
  int keyFields = 0;
  const std::vector<FieldDef> expected = IndexDataFields(t, def, &keyFields);
  for (std::size_t i = def.fields.size(); i < x.fields.size(); ++i) {
    if (!SameField(expected[i], x.fields[i])) {
      Corrupt(xName, QStringLiteral("Field %1 of the index does not match the table's key.").arg(i + 1));
    }
  }
}

// The name of an .XGn: it follows the sort-order name and ends the used
// header.
QString CompositeName(const TableHeader& x, const Charset& text) {
  const std::uint8_t* p = Bytes(x.raw);
  const int sortName = f::kFixedEnd + f::U16(p + f::kSortNameRel);
  const int used = std::min<int>(f::U16(p + f::kUsedHeaderLen), x.headerSize);
  int at = sortName;
  while (at < used && p[at] != 0) ++at;
  int end = ++at;
  while (end < used && p[end] != 0) ++end;
  return end > at ? text.Decode(p + at, end - at) : QString();
}

// Compares the indexed fields of two .X records, Alpha text with ASCII
// letters folded to upper case when `fold`: < 0, 0, > 0.
int CompareIndexed(const TableHeader& t, const SecondaryIndexDef& def, const std::uint8_t* a,
                   const std::uint8_t* b, bool fold) {
  for (int field : def.fields) {
    const FieldDef& fd = t.fields[static_cast<std::size_t>(field)];
    const int n = StoredSize(fd);
    for (int i = 0; i < n; ++i) {
      int ca = a[i];
      int cb = b[i];
      if (fold && fd.type == FieldType::kAlpha) {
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
LetterCase LetterCaseShownByRecords(const RecordSource& table, const SecondaryIndexDef& def) {
  const TableHeader& t = table.Header();
  if (t.sortOrder != f::kSortAscii) return LetterCase::kUnknown;
  try {
    std::unique_ptr<RecordSource> x = table.OpenBeside(def.fileName, QString());
    std::vector<std::uint8_t> prev(static_cast<std::size_t>(x->Header().recordSize));
    bool first = true;
    auto records = x->Records();
    while (records->Advance()) {
      const std::uint8_t* r = records->RawRecord();
      if (!first) {
        const int bytes = CompareIndexed(t, def, prev.data(), r, false);
        const int folded = CompareIndexed(t, def, prev.data(), r, true);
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

// A one-field index is case-sensitive; an .XGn is too unless it is over an
// Alpha field, when its records may show it.
LetterCase LetterCaseOf(const RecordSource& table, const SecondaryIndexDef& def) {
  if (!def.composite) return LetterCase::kSensitive;
  const TableHeader& t = table.Header();
  const bool overText = std::any_of(def.fields.begin(), def.fields.end(), [&t](int field) {
    return t.fields[static_cast<std::size_t>(field)].type == FieldType::kAlpha;
  });
  return overText ? LetterCaseShownByRecords(table, def) : LetterCase::kSensitive;
}

}  // namespace

platform::FilePath SecondaryIndexCompanion(const platform::FilePath& xName) {
  const QString x = xName.Leaf();
  const QString ext = platform::winpath::Extension(x);
  if (ext.size() < 2) return xName;
  const qsizetype at = x.size() - ext.size();  // the letter after the dot
  QString y = x;
  y[at] = x[at].isLower() ? u'y' : u'Y';
  return xName.Sibling(y);
}

std::vector<FieldDef> IndexDataFields(const TableHeader& t, const SecondaryIndexDef& def, int* keyFields) {
  std::vector<FieldDef> out;
  for (int i : def.fields) out.push_back(t.fields[static_cast<std::size_t>(i)]);
  const FieldDef blockField{QStringLiteral("Blk Num"), FieldType::kShort, 2};
  if (t.Keyed()) {
    for (int i = 0; i < t.numKeyFields; ++i) out.push_back(t.fields[static_cast<std::size_t>(i)]);
    *keyFields = static_cast<int>(out.size());
    out.push_back(blockField);
  } else {
    out.push_back({QStringLiteral("Tup No"), FieldType::kLong, 4});
    out.push_back(blockField);
    *keyFields = static_cast<int>(out.size());
    out.push_back({QStringLiteral("Tup Offset"), FieldType::kShort, 2});
  }
  return out;
}

SecondaryIndexDef ReadSecondaryIndexDef(const RecordSource& table, const platform::FilePath& xFile) {
  const TableHeader& t = table.Header();
  const TableHeader x = ReadIndexHeader(xFile);
  SecondaryIndexDef def;
  def.fileName = xFile;
  ReadKind(x, xFile, &def);
  const int tail = t.Keyed() ? t.numKeyFields + 1 : 3;
  const int indexed = static_cast<int>(x.fields.size()) - tail;
  if (indexed < 1 || x.numKeyFields != static_cast<int>(x.fields.size()) - 1) {
    Corrupt(xFile, QStringLiteral("The index's fields do not fit the table."));
  }
  ReadIndexedFields(x, indexed, xFile, &def);
  CheckFieldsFit(t, x, def, xFile);
  def.letterCase = LetterCaseOf(table, def);
  def.name = def.composite ? CompositeName(x, table.TextCharset())
                           : t.fields[static_cast<std::size_t>(def.fields[0])].name;
  return def;
}

std::vector<SecondaryIndexDef> ListSecondaryIndexes(const RecordSource& table) {
  std::vector<SecondaryIndexDef> out;
  for (const platform::FilePath& file : CompanionFiles(table.Path())) {
    if (IsIndexDataFile(file)) out.push_back(ReadSecondaryIndexDef(table, file));
  }
  return out;
}

}  // namespace tables::engine
