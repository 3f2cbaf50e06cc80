#include "tables/dataset.h"

#include "platform/exceptions.h"

namespace tables {

void TDataSet::Fail(const QString& text) const {
  throw platform::EDatabaseError::ForComponent(name_, text);
}

void TDataSet::CheckInactive() const {
  if (active_) Fail(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TDataSet::SetDatabaseName(const QString& name) {
  if (name == databaseName_) return;
  CheckInactive();
  databaseName_ = name;
}

void TQuery::SetSQL(const QStringList& lines) {
  Close();
  sql_ = lines;
}

void TTable::SetTableName(const QString& name) {
  if (name == tableName_) return;
  CheckInactive();
  tableName_ = name;
}

}  // namespace tables
