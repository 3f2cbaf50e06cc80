#include "tables/kassa/carry_over.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "platform/files.h"
#include "platform/winpath.h"
#include "tables/engine/convert.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/session.h"
#include "tables/engine/table.h"
#include "tables/engine/companions.h"
#include "tables/kassa/sort_order_kept.h"

namespace tables::kassa {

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

bool HasExtension(const platform::FilePath& file, const QString& ext) {
  return platform::winpath::Extension(file.Leaf()).compare(ext, Qt::CaseInsensitive) == 0;
}

}  // namespace

OldKassa InspectOldKassa(const platform::FilePath& kassaDb) {
  OldKassa old;
  old.db = kassaDb;
  std::unique_ptr<te::Table>& table = old.table;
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

QStringList CopiedFields(const OldKassa& old) {
  return QStringList{QStringLiteral("Kassanr"), QStringLiteral("Datum"), QStringLiteral("Vara")} + old.carriedFields;
}

te::TableModel NewKassaModel(const te::TableHeader& layout, const OldKassa& old,
                             const std::vector<platform::FilePath>& oldCompanions, QStringList* notice) {
  if (!old.droppedFields.isEmpty()) {
    *notice << (old.droppedFields.size() == 1
                    ? QStringLiteral("Fältet %1 togs bort: det finns inte i den nya tabellen.")
                    : QStringLiteral("Fälten %1 togs bort: de finns inte i den nya tabellen."))
                   .arg(old.droppedFields.join(QStringLiteral(", ")));
  }
  te::TableModel model;
  model.header = old.header;
  model.password = old.password;
  if (old.header.sortOrder != 0x00) {
    const QString line = SortOrderNotice(layout, old);
    model.keepSortOrder = line.isEmpty();
    if (!line.isEmpty()) *notice << line;
  }
  for (const platform::FilePath& file : oldCompanions) {
    if (!HasExtension(file, QStringLiteral("VAL"))) continue;
    if (ValidityChecksFit(old.header.fields, layout.fields)) {
      model.companions.push_back(file);
    } else {
      *notice << QStringLiteral("Valideringsfilen %1 togs bort: den gäller fält som inte finns kvar "
                                "på samma plats i den nya tabellen.")
                     .arg(file.Leaf());
    }
  }
  return model;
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

void CarryIndexes(const OldKassa& old, te::Table& kassa0, QStringList* notice) {
  // Each index over the same fields by name, built from the new records.
  std::vector<te::SecondaryIndexDef> carried;
  for (const te::SecondaryIndexDef& def : old.indexes) {
    te::SecondaryIndexDef index = def;
    index.fileName = CompanionFor(def.fileName, kassa0.Path());
    index.fields.clear();
    QStringList missing;
    for (int field : def.fields) {
      const QString& name = old.header.fields[static_cast<std::size_t>(field)].name;
      const int at = kassa0.FieldIndex(name);
      if (at < 0) missing << name;
      index.fields.push_back(at);
    }
    if (!missing.isEmpty()) {
      *notice << QStringLiteral("Indexet %1 togs bort: %2 %3 finns inte i den nya tabellen.")
                     .arg(def.fileName.Leaf(),
                          missing.size() == 1 ? QStringLiteral("fältet") : QStringLiteral("fälten"),
                          missing.join(QStringLiteral(", ")));
      continue;
    }
    if (!te::CannotBuildReason(kassa0, index, kassa0.RecordCount() > 0).isEmpty()) {
      *notice << QStringLiteral("Indexet %1 togs bort: det kan inte byggas om för den nya tabellen.")
                     .arg(def.fileName.Leaf());
      continue;
    }
    carried.push_back(std::move(index));
  }
  if (carried.empty()) return;
  te::FileChange change(kassa0.Path());
  for (const te::SecondaryIndexDef& index : carried) te::PlanSecondaryIndex(change, index);
  change.Begin();
  for (const te::SecondaryIndexDef& index : carried) te::WriteSecondaryIndex(change, kassa0, index);
  change.Commit();
}

QString Notice(const QStringList& lines) {
  if (lines.isEmpty()) return QString();
  return QStringLiteral("Kassa har fått den nya layouten, men allt från den gamla tabellen "
                        "kunde inte följa med:\n") +
         lines.join(u'\n');
}

}  // namespace tables::kassa
