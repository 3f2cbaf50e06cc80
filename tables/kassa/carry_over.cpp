#include "tables/kassa/carry_over.h"

#include <cmath>
#include <memory>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/charset.h"
#include "tables/engine/convert.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/session.h"
#include "tables/engine/table.h"
#include "tables/engine/companions.h"
#include "tables/kassa/sort_order_kept.h"

namespace tables::kassa {

using engine::CompanionFiles;
using engine::CompanionFor;

namespace te = tables::engine;

namespace {

const char* const kCarriedNames[] = {"Antal", "Summa"};

bool IsIntegerType(te::FieldType type) {
  return type == te::FieldType::kShort || type == te::FieldType::kLong || type == te::FieldType::kAutoInc;
}
bool IsNumberType(te::FieldType type) {
  return type == te::FieldType::kNumber || type == te::FieldType::kMoney || type == te::FieldType::kBcd;
}

// Whether an Integer field holds `value` exactly.
bool LongHolds(const te::Value& value) {
  if (value.IsNull()) return true;
  static const te::FieldDef kLongField{QStringLiteral("Long"), te::FieldType::kLong, 4};
  te::Value converted;
  if (!te::ConvertValue(value, kLongField, &converted) || !converted.Is<std::int64_t>()) return false;
  const std::int64_t n = converted.As<std::int64_t>();
  if (n < -0x7FFFFFFF || n > 0x7FFFFFFF) return false;
  if (value.Is<double>()) return value.As<double>() == static_cast<double>(n);
  if (value.Is<te::Decimal>()) {
    bool ok = false;
    const double d = value.As<te::Decimal>().text.toDouble(&ok);
    return ok && d == static_cast<double>(n) && std::abs(d) < 1e15;
  }
  return true;
}

bool SameFormat(const te::TableHeader& h, const te::TableDef& def) {
  const int version = def.blockSizeCode > 4 || def.minVersion >= 12 ? 12 : 11;
  return h.blockSizeCode == def.blockSizeCode && h.version == version && h.sortOrder == def.sortOrder &&
         h.codePage == def.codePage && h.cryptKey == 0 && def.password.isEmpty();
}

// Gives the table `db` a copy of `from` as its companion `to`.
void CopyCompanion(const platform::FilePath& from, const platform::FilePath& db, const platform::FilePath& to) {
  QByteArray bytes;
  const platform::ErrorCode rc = platform::ReadFileBytes(from, platform::kShareRead, &bytes);
  if (rc != platform::kOk) te::ThrowIoError(te::kReadFailure, from.Name(), rc);
  te::FileChange change(db);
  change.Write(to);
  change.Begin();
  change.WriteScratch(to, bytes);
  change.Commit();
}

bool HasExtension(const platform::FilePath& file, const QString& ext) {
  return platform::winpath::Extension(file.Leaf()).compare(ext, Qt::CaseInsensitive) == 0;
}

}  // namespace

OldKassa InspectOldKassa(const platform::FilePath& kassaDb) {
  OldKassa old;
  old.db = kassaDb;
  std::unique_ptr<te::Table> table;
  te::Session::Get().WithPasswords(kassaDb, [&](const QString& password) {
    table = te::Table::Open(kassaDb, te::OpenOptions{false, password});
    old.password = table->Header().cryptKey != 0 ? password : QString();
  });
  old.db = table->Path();
  old.header = table->Header();

  // The carried fields: integer types as they are; numbers when every value
  // is a whole number in range (one scan for all of them).
  std::vector<int> toScan;
  std::vector<bool> lossless(std::size(kCarriedNames), true);
  std::vector<int> fieldOf(std::size(kCarriedNames), -1);
  for (std::size_t i = 0; i < std::size(kCarriedNames); ++i) {
    const int f = table->FieldIndex(QString::fromLatin1(kCarriedNames[i]));
    const te::FieldType type = f >= 0 ? table->Fields()[static_cast<std::size_t>(f)].type : te::FieldType::kAlpha;
    if (f < 0 || (!IsIntegerType(type) && !IsNumberType(type))) {
      lossless[i] = false;
      continue;
    }
    fieldOf[i] = f;
    if (IsNumberType(type)) toScan.push_back(static_cast<int>(i));
  }
  if (!toScan.empty()) {
    std::unique_ptr<te::Cursor> cursor = table->Scan();
    while (cursor->Advance()) {
      for (int i : toScan) {
        if (lossless[static_cast<std::size_t>(i)] && !LongHolds(cursor->Get(fieldOf[static_cast<std::size_t>(i)]))) {
          lossless[static_cast<std::size_t>(i)] = false;
        }
      }
    }
  }
  for (std::size_t i = 0; i < std::size(kCarriedNames); ++i) {
    if (lossless[i]) old.carriedFields << table->Fields()[static_cast<std::size_t>(fieldOf[i])].name;
  }
  old.indexes = te::ListSecondaryIndexes(*table);
  return old;
}

QString InsertStatement(const OldKassa& old) {
  QString fields = QStringLiteral("Kassanr,Datum,Vara");
  for (const QString& name : old.carriedFields) fields += u',' + name;
  return QStringLiteral("INSERT INTO Kassa0 (%1) SELECT %1 FROM Kassa").arg(fields);
}

te::TableDef NewKassaDef(const te::TableHeader& created, const OldKassa& old) {
  te::TableDef def;
  def.fields = created.fields;
  def.keyFields = created.numKeyFields;
  const te::TableHeader& h = old.header;
  def.blockSizeCode = h.blockSizeCode;
  def.minVersion = h.version >= 12 ? 12 : 0;
  if (h.sortOrder == 0x00 && h.codePage != 0 && te::Charset::For(h.codePage, h.sortOrder)) {
    def.codePage = h.codePage;
  } else if (h.sortOrder != 0x00 && SortOrderNotice(created, old).isEmpty()) {
    def.codePage = h.codePage;
    def.sortOrder = h.sortOrder;
    def.sortName = h.sortName;
  }
  def.password = old.password;
  return def;
}

void AdoptFormat(const platform::FilePath& kassa0Db, const OldKassa& old) {
  te::TableDef def;
  {
    std::unique_ptr<te::Table> created = te::Table::Open(kassa0Db);
    def = NewKassaDef(created->Header(), old);
    if (SameFormat(created->Header(), def)) return;
  }
  // The table is empty: written anew in the old table's format.
  te::Table::CreateReplacing(kassa0Db, def);
}

bool ValidityChecksFit(const std::vector<te::FieldDef>& oldFields, const std::vector<te::FieldDef>& newFields) {
  if (oldFields.size() > newFields.size()) return false;
  for (std::size_t i = 0; i < oldFields.size(); ++i) {
    const te::FieldDef& a = oldFields[i];
    const te::FieldDef& b = newFields[i];
    if (a.name.compare(b.name, Qt::CaseInsensitive) != 0 || a.type != b.type) return false;
    if (a.type == te::FieldType::kAlpha ? a.size > b.size : a.size != b.size) return false;
  }
  return true;
}

QStringList CarryCompanions(const OldKassa& old, const platform::FilePath& kassa0Db) {
  QStringList lines;
  std::unique_ptr<te::Table> kassa0 = te::Table::Open(kassa0Db, te::OpenOptions{false, old.password});
  if (kassa0->Header().sortOrder != old.header.sortOrder) {
    if (const QString line = SortOrderNotice(kassa0->Header(), old); !line.isEmpty()) lines << line;
  }
  const std::vector<te::FieldDef>& newFields = kassa0->Fields();
  for (const platform::FilePath& file : CompanionFiles(old.db)) {
    if (!HasExtension(file, QStringLiteral("VAL"))) continue;
    if (ValidityChecksFit(old.header.fields, newFields)) {
      CopyCompanion(file, kassa0Db, CompanionFor(file, kassa0Db));
    } else {
      lines << QStringLiteral("Valideringsfilen %1 togs bort: den gäller fält som inte finns kvar "
                              "på samma plats i den nya tabellen.")
                   .arg(file.Leaf());
    }
  }
  // Each index over the same fields by name, built from the new records.
  for (const te::SecondaryIndexDef& def : old.indexes) {
    te::SecondaryIndexDef carried = def;
    carried.fileName = CompanionFor(def.fileName, kassa0Db);
    carried.fields.clear();
    QStringList missing;
    for (int field : def.fields) {
      const QString& name = old.header.fields[static_cast<std::size_t>(field)].name;
      const int at = kassa0->FieldIndex(name);
      if (at < 0) missing << name;
      carried.fields.push_back(at);
    }
    if (!missing.isEmpty()) {
      lines << QStringLiteral("Indexet %1 togs bort: %2 %3 finns inte i den nya tabellen.")
                   .arg(def.fileName.Leaf(),
                        missing.size() == 1 ? QStringLiteral("fältet") : QStringLiteral("fälten"),
                        missing.join(QStringLiteral(", ")));
      continue;
    }
    if (!te::CannotBuildReason(*kassa0, carried, kassa0->RecordCount() > 0).isEmpty()) {
      lines << QStringLiteral("Indexet %1 togs bort: det kan inte byggas om för den nya tabellen.")
                   .arg(def.fileName.Leaf());
      continue;
    }
    te::BuildSecondaryIndex(*kassa0, carried);
  }
  return lines;
}

QString Notice(const QStringList& lines) {
  if (lines.isEmpty()) return QString();
  return QStringLiteral("Kassa har fått den nya layouten, men allt från den gamla tabellen "
                        "kunde inte följa med:\n") +
         lines.join(u'\n');
}

}  // namespace tables::kassa
