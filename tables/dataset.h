// The data-access classes of the window: `TDataSet` with its two kinds
// `TQuery` (runs one statement) and `TTable` (opens one table), and
// `TDataSource`, the link from a data set to a view.
//
// A data set accepts a new database name only while it is closed; the same
// name is always accepted. Failed checks are EDatabaseError, their text
// prefixed with the component's name and ": ".
#pragma once

#include <QString>
#include <QStringList>

namespace tables {

class TDataSet {
 public:
  explicit TDataSet(QString name) : name_(std::move(name)) {}
  virtual ~TDataSet() = default;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const QString& Name() const { return name_; }

  const QString& DatabaseName() const { return databaseName_; }
  // A name containing ":" or "\" names a directory of tables.
  void SetDatabaseName(const QString& name);

  bool Active() const { return active_; }
  virtual void Close() { active_ = false; }

 protected:
  void SetActive(bool active) { active_ = active; }
  // Fails with "Cannot perform this operation on an open dataset" when open.
  void CheckInactive() const;
  [[noreturn]] void Fail(const QString& text) const;

 private:
  QString name_;
  QString databaseName_;
  bool active_ = false;
};

class TQuery : public TDataSet {
 public:
  using TDataSet::TDataSet;
  const QStringList& SQL() const { return sql_; }
  // Replacing the statement closes an open result.
  void SetSQL(const QStringList& lines);

 private:
  QStringList sql_;
};

class TTable : public TDataSet {
 public:
  using TDataSet::TDataSet;
  const QString& TableName() const { return tableName_; }
  void SetTableName(const QString& name);

 private:
  QString tableName_;
};

class TDataSource {
 public:
  explicit TDataSource(QString name) : name_(std::move(name)) {}
  const QString& Name() const { return name_; }
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet) { dataSet_ = dataSet; }

 private:
  QString name_;
  TDataSet* dataSet_ = nullptr;
};

}  // namespace tables
