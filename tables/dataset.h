// The data-access classes of the window: `TDataSet` with its two kinds
// `TQuery` (runs one statement, holds its last result) and `TTable` (opens
// one table for appending), `TField` (one field of a data set) and
// `TDataSource`, the link from a data set to a view.
//
// A data set accepts a new database name only while it is closed; the same
// name is always accepted. Failed checks are EDatabaseError, their text
// prefixed with the component's name and ": "; the engine's failures are
// EDBEngineError (tables/engine/engine_errors.h). The engine starts at the
// first operation that touches a table.
//
// Storing: TTable::Post hands the record to the file at once (written to the
// operating system, not to the device), so a record that was posted is in
// the table before the handler goes on, whatever happens to the program next.
// Storing at each Post rather than when control returns to the event loop
// keeps the promise also when a failure is shown before the loop runs again
// (the failure display runs a loop of its own) and costs one block and one
// header write per record; bulk copies go through INSERT ... SELECT, which
// stores in one step, and long runs of posts can gather under a BulkPost,
// which stores them in batches and at the latest when it ends (also on the
// way out of a failure, before the failure is shown; a failed store is then
// the failure shown). A keyed table also
// rewrites its index at each Post.
//
// Sharing: TTable holds its table shared and lets it be deleted under it; a
// TQuery result holds its table shared and not deletable (see
// tables/engine/holds.h).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

#include "platform/folder.h"
#include "tables/engine/executor.h"
#include "tables/engine/holds.h"
#include "tables/engine/result_set.h"
#include "tables/engine/table.h"

namespace tables {

class TDataSet;

class TField {
 public:
  TField(TDataSet* owner, int index, engine::FieldDef def);

  const QString& FieldName() const { return def_.name; }
  engine::FieldType DataType() const { return def_.type; }
  // Characters of a text field; 0 for the other types.
  int Size() const;
  int Index() const { return index_; }
  // Characters a view gives the field: integer and date fields 10, text
  // fields their size.
  int DisplayWidth() const;

  // The value in the current record (null when there is none).
  engine::Value Value() const;
  bool IsNull() const { return Value().IsNull(); }
  // Integers in decimal, dates in the system's short date format, text as
  // stored; null gives "".
  QString AsString() const;

  // Only on a record being appended (TTable). Text is cut to the field's size.
  void SetAsInteger(std::int64_t value);
  void SetAsString(const QString& text);

 private:
  TDataSet* owner_;
  int index_;
  engine::FieldDef def_;
};

class TDataSet {
 public:
  explicit TDataSet(QString name) : name_(std::move(name)) {}
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const QString& Name() const { return name_; }

  // The data directory as the caller named it (Folder::Name); empty while
  // none was set.
  QString DatabaseName() const { return database_ ? database_->Name() : QString(); }
  // The folder of the tables, resolved by the caller. A name containing ":"
  // or "\" names a directory of tables; another one, or none set, fails at
  // the first operation (see DatabaseFolder). The same name is taken with its new
  // folder; another name only while the data set is closed.
  void SetDatabaseName(const platform::Folder& folder);

  bool Active() const { return active_; }
  virtual void Close();

  // The fields of the open data set, in order.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) const;
  // Letter case ignored; fails with "Field '<name>' not found".
  TField& FieldByName(const QString& name) const;
  // nullptr when there is no such field.
  TField* FindField(const QString& name) const;

  // Thrown by the classes' checks and by TField.
  [[noreturn]] void Fail(const QString& text) const;

  // Views (through their data source) learn here that the data set opened
  // or closed, so that they fetch its fields and rows anew. `owner` names
  // the listener for removal.
  void AddStateListener(const void* owner, std::function<void()> listener);
  void RemoveStateListener(const void* owner);

 protected:
  friend class TField;
  // Tells the listeners when the state changes.
  void SetActive(bool active);
  // Fails with "Cannot perform this operation on an open dataset" when open.
  void CheckInactive() const;
  // Fails with "Cannot perform this operation on a closed dataset" when closed.
  void CheckActive() const;
  void BuildFields(const std::vector<engine::FieldDef>& defs);
  void ClearFields() { fields_.clear(); }
  // The current record, or nullptr.
  virtual const engine::Record* CurrentRecord() const = 0;
  // The record being edited, or nullptr when none is.
  virtual engine::Record* EditRecord() { return nullptr; }
  // The folder of the tables set; fails while none was set.
  const platform::Folder& Directory() const;

 private:
  QString name_;
  std::optional<platform::Folder> database_;
  bool active_ = false;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<std::pair<const void*, std::function<void()>>> listeners_;
};

// `folder`, when its name names a folder: a name with ":" or "\", or the
// empty name. Throws kSqlNoDatabase for another name (an alias).
const platform::Folder& DatabaseFolder(const platform::Folder& folder);

// Statement lines as the engine gets them: every line followed by CR LF.
QString LinesWithCrLf(const QStringList& lines);
// The whole text of a multi-line edit (its lines separated by "\n") as the
// statement's one line: every line of it followed by CR LF.
QString EditText(const QString& plain);
// Puts statement lines into the window's scratch edit and gives back the
// edit's whole text, its lines separated by "\n".
using ScratchEdit = std::function<QString(const QStringList&)>;

class TQuery : public TDataSet {
 public:
  using TDataSet::TDataSet;
  ~TQuery() override;

  const QStringList& SQL() const { return sql_; }
  // Replacing the statement closes an open result.
  void SetSQL(const QStringList& lines);
  // The statement as the engine gets it: every line followed by CR LF.
  QString Text() const;

  // Runs a statement that returns no rows; the query stays closed. Fails with
  // "No SQL statement available" when the text is empty.
  void ExecSQL();
  // The same for a CREATE TABLE that takes the place of a table of that name,
  // in one change with the removal of all the old table's files.
  void ExecSQLReplacing();
  // Runs a SELECT and keeps its read-only result; the first row is current.
  void Open();
  void Close() override;

  // Navigation over the result, read lazily.
  void First();
  void Next();
  bool Eof() const { return eof_; }
  // The current row's number, from 0.
  std::int64_t RecNo() const { return recNo_; }
  // The records of the table behind the result (from its header).
  std::int64_t RecordCount() const;
  // Row `index` of the result, read on demand; nullptr past the end. For
  // views that show rows by number.
  const engine::Record* RowAt(std::int64_t index) const;
  // Field `field` of row `index` as TField::AsString shows it; "" past the
  // end.
  QString TextAt(std::int64_t index, int field) const;
  // The result itself (nullptr while closed).
  engine::ResultSet* Result() const { return result_.get(); }

 protected:
  const engine::Record* CurrentRecord() const override;

 private:
  void Run(bool wantRows, const engine::ExecuteOptions& options = {});

  QStringList sql_;
  std::unique_ptr<engine::ResultSet> result_;
  std::int64_t recNo_ = 0;
  bool eof_ = true;
};

class TTable : public TDataSet {
 public:
  using TDataSet::TDataSet;
  ~TTable() override;

  const QString& TableName() const { return tableName_; }
  // "Tangenter.DB": the ending selects the Paradox driver; no ending means
  // ".DB". Only while closed (the same name is always accepted).
  void SetTableName(const QString& name);

  // Opens the table for reading and writing, shared with other programs.
  void Open();
  // Closes; a record appended but not posted is dropped.
  void Close() override;
  // Removes all records, keeping the structure: only on the closed table,
  // and only when no other program has it open.
  void EmptyTable();

  // Starts a new blank record (posting nothing yet).
  void Append();
  // Stores the appended record (in a bulk post: see BulkPost).
  void Post();
  bool Appending() const { return appending_; }
  std::int64_t RecordCount() const;

 protected:
  const engine::Record* CurrentRecord() const override;
  engine::Record* EditRecord() override { return appending_ ? &pending_ : nullptr; }

 private:
  platform::FilePath TablePath() const;
  // Stores what the engine still buffers (a bulk post's records).
  void StorePosted();

  QString tableName_;
  friend class BulkPost;

  std::unique_ptr<engine::Table> table_;
  engine::IndexHold hold_;
  int bulkDepth_ = 0;
  engine::Record pending_;
  bool appending_ = false;
};

// A bulk post on an unkeyed TTable: while `posts` runs, Post gathers
// records and stores them kBatchRecords at a time instead of one by one (one
// block write per batch instead of one block and one header write per
// record), so memory stays bounded whatever the number of records. What was
// posted is stored when `posts` returns, and also when a failure ends it,
// before that failure goes on: the records are then in the file before the
// failure display runs, as with single posts. When that last store fails, its
// failure is the one that goes on, in place of the failure that ended
// `posts`: it is the one that cost records. A keyed table stores at each Post
// as usual (its key checks stay per record).
class BulkPost {
 public:
  static constexpr std::size_t kBatchRecords = 4096;

  static void Run(TTable& table, const std::function<void()>& posts);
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
