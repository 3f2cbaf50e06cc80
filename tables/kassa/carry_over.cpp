#include "tables/kassa/carry_over.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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
// The fields of the new layout, as the creating statement names them.
const char* const kNewNames[] = {"Kassanr", "Datum", "Vara", "Antal", "Summa"};
// Those of them that are Integer fields.
const char* const kIntegerNames[] = {"Kassanr", "Antal", "Summa"};

bool IsIntegerType(te::FieldType type) {
  return type == te::FieldType::kShort || type == te::FieldType::kLong || type == te::FieldType::kAutoInc;
}

bool InIntegerRange(std::int64_t n) { return n >= -0x7FFFFFFF && n <= 0x7FFFFFFF; }

// Whether an Integer field holds `value` exactly: a whole number in its range,
// or a text that is one written as the field would give it back ("2", not
// "02" or "2 st"). Dates, times, logicals and blobs it does not hold.
bool IntegerHolds(const te::Value& value) {
  if (value.IsNull()) return true;
  if (value.Is<std::int64_t>()) return InIntegerRange(value.As<std::int64_t>());
  if (value.Is<double>()) {
    const double d = value.As<double>();
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 0x7FFFFFFF;
  }
  if (value.Is<te::Decimal>()) {
    // "-12.500": whole when every digit after the point is 0.
    const QString& text = value.As<te::Decimal>().text;
    const qsizetype point = text.indexOf(u'.');
    for (qsizetype i = point + 1; point >= 0 && i < text.size(); ++i) {
      if (text[i] != u'0') return false;
    }
    bool ok = false;
    const qlonglong n = (point >= 0 ? text.left(point) : text).toLongLong(&ok);
    return ok && InIntegerRange(n);
  }
  if (value.Is<QString>()) {
    bool ok = false;
    const qlonglong n = value.As<QString>().toLongLong(&ok);
    return ok && InIntegerRange(n) && QString::number(n) == value.As<QString>();
  }
  return false;
}

// Values of one old field that its Integer field in the new layout cannot
// hold: how many rows, and the first of them as the operator knows it.
struct Loss {
  QString field;
  std::int64_t rows = 0;
  QString firstRow;
};

// The old fields that the new layout holds as Integers and whose values do not
// all fit. Integer types always fit; the others are read, in one scan.
std::vector<Loss> FindLosses(te::Table& table) {
  const std::vector<te::FieldDef>& fields = table.Fields();
  std::vector<int> toScan;
  for (const char* name : kIntegerNames) {
    const int f = table.FieldIndex(QString::fromLatin1(name));
    if (f >= 0 && !IsIntegerType(fields[static_cast<std::size_t>(f)].type)) toScan.push_back(f);
  }
  std::vector<Loss> losses(toScan.size());
  if (toScan.empty()) return losses;
  const int rowFields[] = {table.FieldIndex(QStringLiteral("Kassanr")), table.FieldIndex(QStringLiteral("Datum")),
                           table.FieldIndex(QStringLiteral("Vara"))};
  std::unique_ptr<te::Cursor> cursor = table.Scan();
  while (cursor->Advance()) {
    for (std::size_t i = 0; i < toScan.size(); ++i) {
      const te::Value value = cursor->Get(toScan[i]);
      if (IntegerHolds(value)) continue;
      Loss& loss = losses[i];
      if (loss.rows++ > 0) continue;
      loss.field = fields[static_cast<std::size_t>(toScan[i])].name;
      // "Kassanr 1, Datum 2024-03-01, Vara Kaffe och Summa 37,5"
      QStringList parts;
      for (int f : rowFields) {
        if (f >= 0) parts << fields[static_cast<std::size_t>(f)].name + u' ' + te::ValueText(cursor->Get(f));
      }
      loss.firstRow = parts.join(QStringLiteral(", "));
      if (std::find(std::begin(rowFields), std::end(rowFields), toScan[i]) == std::end(rowFields)) {
        loss.firstRow += QStringLiteral(" och ") + loss.field + u' ' + te::ValueText(value);
      }
    }
  }
  std::erase_if(losses, [](const Loss& loss) { return loss.rows == 0; });
  return losses;
}

// Stops the run: the fields whose values would be lost, each with its rows.
[[noreturn]] void ThrowLosses(const platform::FilePath& kassaDb, const std::vector<Loss>& losses) {
  QStringList contexts{QStringLiteral("File: ") + kassaDb.Name()};
  for (const Loss& loss : losses) {
    contexts << QStringLiteral("Fältet %1 har värden som det nya heltalsfältet inte kan hålla utan förlust: "
                               "%2, den första med %3.")
                    .arg(loss.field,
                         loss.rows == 1 ? QStringLiteral("1 rad") : QStringLiteral("%1 rader").arg(loss.rows),
                         loss.firstRow);
  }
  contexts << QStringLiteral("Kassa har inte ändrats.");
  te::ThrowEngineErrorWith(te::kBadFieldValue, contexts);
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

  // Fields the new layout does not name stay behind; the notice names them.
  for (const te::FieldDef& field : table->Fields()) {
    const bool named = std::any_of(std::begin(kNewNames), std::end(kNewNames), [&](const char* name) {
      return field.name.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0;
    });
    if (!named) old.droppedFields << field.name;
  }
  // The values of the fields the new layout holds as Integers must fit
  // without loss, or the run stops here, before anything is replaced.
  if (const std::vector<Loss> losses = FindLosses(*table); !losses.empty()) ThrowLosses(old.db, losses);
  for (const char* name : kCarriedNames) {
    const int f = table->FieldIndex(QString::fromLatin1(name));
    if (f >= 0) old.carriedFields << table->Fields()[static_cast<std::size_t>(f)].name;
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
  if (!old.droppedFields.isEmpty()) {
    lines << (old.droppedFields.size() == 1
                  ? QStringLiteral("Fältet %1 togs bort: det finns inte i den nya tabellen.")
                  : QStringLiteral("Fälten %1 togs bort: de finns inte i den nya tabellen."))
                 .arg(old.droppedFields.join(QStringLiteral(", ")));
  }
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
