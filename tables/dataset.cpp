/*
 * Provides data sets over the table engine. TDataSet holds the folder, the active flag with its
 * change listeners, and the TField list that BuildFields fills. TQuery passes SQL text to
 * engine::Execute and walks the rows of the result. TTable opens one table through the session,
 * keeps it held through hold_, and appends records with Append and Post. TField reads its column
 * from the owner's CurrentRecord and writes into EditRecord. Every refusal goes through Fail as an
 * EDatabaseError naming the component, and BulkPost lets unkeyed appends gather and be stored
 * together.
 */
#include "tables/dataset.h"

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "tables/engine/convert.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/executor.h"
#include "tables/engine/session.h"

namespace tables {

namespace {

// Table1 reads and writes its table shared; its files may be deleted under
// it (the key table build deletes the old table while Table1 still holds it
// from the build before, and closes it afterwards).
engine::OpenOptions WriteOptions() {
  engine::OpenOptions options;
  options.write = true;
  options.shareDelete = true;
  return options;
}

// The engine starts at the first table operation; it asks the operator for
// passwords through the prompt the program installed.
void StartEngine() { engine::Session::Get().EnsureStarted(); }

}  // namespace

// ------------------------------------------------------------------ TField

TField::TField(TDataSet* owner, int index, engine::FieldDef def)
    : owner_(owner), index_(index), def_(std::move(def)) {}

// Only alphanumeric fields report a size; every other type reports 0.
int TField::Size() const { return def_.type == engine::FieldType::kAlpha ? def_.size : 0; }

int TField::DisplayWidth() const {
  switch (def_.type) {
    case engine::FieldType::kAlpha: return def_.size;
    case engine::FieldType::kShort: return 6;
    case engine::FieldType::kLogical: return 5;
    case engine::FieldType::kTimestamp: return 18;
    default: return 10;
  }
}

engine::Value TField::Value() const {
  const engine::Record* record = owner_->CurrentRecord();
  // With no current record, or a record shorter than this field's index, the result is a null
  // Value.
  if (record == nullptr || index_ >= static_cast<int>(record->size())) return engine::Value();
  return (*record)[static_cast<std::size_t>(index_)];
}

QString TField::AsString() const { return engine::ValueText(Value()); }

void TField::SetAsInteger(std::int64_t value) {
  engine::Record* record = owner_->EditRecord();
  // Fail always throws, so the conversion below runs only when an edit record exists.
  if (record == nullptr) owner_->Fail(QStringLiteral("Dataset not in edit or insert mode"));
  engine::Value converted;
  // ConvertValue fits the integer to the field's type, and a refusal throws here.
  if (!engine::ConvertValue(engine::Value(value), def_, &converted)) {
    owner_->Fail(QStringLiteral("Field '%1' cannot take an integer value").arg(def_.name));
  }
  (*record)[static_cast<std::size_t>(index_)] = converted;
}

void TField::SetAsString(const QString& text) {
  engine::Record* record = owner_->EditRecord();
  if (record == nullptr) owner_->Fail(QStringLiteral("Dataset not in edit or insert mode"));
  engine::Value converted;
  if (def_.type == engine::FieldType::kAlpha) {
    // Text for an alphanumeric field is cut to the field size, never refused: "Stockholm" in a
    // field of size 5 stores "Stock".
    converted = engine::Value(text.left(def_.size));
  } else if (text.isEmpty()) {
    // For a non-alphanumeric field, empty text stores a null value instead of trying a conversion.
    converted = engine::Value();
  } else if (!engine::ConvertValue(engine::Value(text), def_, &converted)) {
    owner_->Fail(QStringLiteral("'%1' is not a valid value for field '%2'").arg(text, def_.name));
  }
  (*record)[static_cast<std::size_t>(index_)] = converted;
}

// ---------------------------------------------------------------- TDataSet

TDataSet::~TDataSet() = default;

void TDataSet::Fail(const QString& text) const {
  throw engine::EDatabaseError::ForComponent(name_, text);
}

void TDataSet::CheckInactive() const {
  if (active_) Fail(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TDataSet::CheckActive() const {
  if (!active_) Fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::SetDatabaseName(const platform::Folder& folder) {
  // Moving to a folder of another name needs a closed data set. The same name is accepted while
  // open.
  if (folder.Name() != DatabaseName()) CheckInactive();
  database_ = folder;
}

void TDataSet::Close() {
  fields_.clear();
  SetActive(false);
}

void TDataSet::SetActive(bool active) {
  // Listeners hear only real changes: setting the current state again calls nothing.
  if (active == active_) return;
  active_ = active;
  // A copy: a listener may add or remove listeners.
  const auto listeners = listeners_;
  // Listeners run in the order they were added.
  for (const auto& entry : listeners) entry.second();
}

void TDataSet::AddStateListener(const void* owner, std::function<void()> listener) {
  listeners_.emplace_back(owner, std::move(listener));
}

void TDataSet::RemoveStateListener(const void* owner) {
  // Every listener registered under this owner is removed.
  std::erase_if(listeners_, [owner](const auto& entry) { return entry.first == owner; });
}

const platform::Folder& DatabaseFolder(const platform::Folder& folder) {
  const QString& name = folder.Name();
  // A bare name such as "DATA", with no drive colon or backslash, is refused with kSqlNoDatabase;
  // an empty name passes.
  if (!name.isEmpty() && !name.contains(u':') && !name.contains(u'\\')) {
    engine::ThrowEngineErrorWith(engine::kSqlNoDatabase, {QStringLiteral("Database: ") + name});
  }
  return folder;
}

const platform::Folder& TDataSet::Directory() const {
  // A data set never falls back to the current directory: which folder that
  // is depends on what ran before.
  if (!database_) engine::ThrowEngineErrorWith(engine::kSqlNoDatabase, {});
  return DatabaseFolder(*database_);
}

void TDataSet::BuildFields(const std::vector<engine::FieldDef>& defs) {
  fields_.clear();
  for (std::size_t i = 0; i < defs.size(); ++i) {
    // Each field keeps its owner and its index into the record. Clearing fields_ destroys them, so
    // a TField& kept across Close or a new BuildFields no longer refers to a live field.
    fields_.push_back(std::make_unique<TField>(this, static_cast<int>(i), defs[i]));
  }
}

TField& TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) {
    Fail(QStringLiteral("Field index out of range"));
  }
  return *fields_[static_cast<std::size_t>(index)];
}

TField* TDataSet::FindField(const QString& name) const {
  for (const auto& field : fields_) {
    // The match ignores case, and with duplicate names the first one is returned.
    if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) return field.get();
  }
  return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const {
  TField* field = FindField(name);
  if (field == nullptr) Fail(QStringLiteral("Field '%1' not found").arg(name));
  return *field;
}

// ------------------------------------------------------------------ TQuery

TQuery::~TQuery() = default;

void TQuery::SetSQL(const QStringList& lines) {
  // Closing first drops the rows and fields of the previous statement.
  Close();
  sql_ = lines;
}

QString LinesWithCrLf(const QStringList& lines) {
  QString text;
  // Every line, the last one included, ends in CR LF; an empty list gives empty text, which Run
  // refuses.
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

// A trailing LF adds an empty line: "a\n" gives "a\r\n\r\n".
QString EditText(const QString& plain) { return LinesWithCrLf(plain.split(u'\n')); }

QString TQuery::Text() const { return LinesWithCrLf(sql_); }

void TQuery::Run(bool wantRows, const engine::ExecuteOptions& options) {
  const QString text = Text();
  if (text.isEmpty()) Fail(QStringLiteral("No SQL statement available"));
  StartEngine();
  // The engine reads statements in the ANSI code page.
  const QString ansi = platform::AnsiToUnicode(platform::UnicodeToAnsi(text));
  // Directory() throws when no folder is set, before anything is executed.
  std::unique_ptr<engine::ResultSet> result = engine::Execute(Directory(), ansi, options);
  // For ExecSQL any result set is dropped and the data set stays inactive.
  if (!wantRows) return;
  if (!result) Fail(QStringLiteral("Error creating cursor handle"));
  result_ = std::move(result);
  BuildFields(result_->Fields());
  // The position is set before SetActive, so listeners already see the first row.
  First();
  SetActive(true);
}

void TQuery::ExecSQL() {
  CheckInactive();
  Run(false);
}

void TQuery::ExecSQLReplacing() {
  CheckInactive();
  // This differs from ExecSQL only in the options passed to engine::Execute.
  Run(false, engine::ExecuteOptions{true});
}

void TQuery::Open() {
  // Opening an active query does not run its statement again.
  if (Active()) return;
  Run(true);
}

void TQuery::Close() {
  result_.reset();
  recNo_ = 0;
  // eof_ with recNo_ 0 is the state in which CurrentRecord returns null.
  eof_ = true;
  TDataSet::Close();
}

void TQuery::First() {
  recNo_ = 0;
  // An empty result leaves eof_ set at row 0.
  eof_ = RowAt(0) == nullptr;
}

void TQuery::Next() {
  if (eof_) return;
  // On the last row, Next sets eof_ and leaves recNo_ on that row.
  if (RowAt(recNo_ + 1) == nullptr) {
    eof_ = true;
  } else {
    ++recNo_;
  }
}

std::int64_t TQuery::RecordCount() const { return result_ ? result_->RecordCount() : 0; }

const engine::Record* TQuery::RowAt(std::int64_t index) const {
  return result_ ? result_->Row(index) : nullptr;
}

QString TQuery::TextAt(std::int64_t index, int field) const {
  const engine::Record* row = RowAt(index);
  // An absent row or a field index out of range gives empty text.
  if (row == nullptr || field < 0 || field >= static_cast<int>(row->size())) return QString();
  return engine::ValueText((*row)[static_cast<std::size_t>(field)]);
}

// Returns null when eof_ is set at row 0, as for an empty or closed result; otherwise the row at
// recNo_.
const engine::Record* TQuery::CurrentRecord() const { return eof_ && recNo_ == 0 ? nullptr : RowAt(recNo_); }

// ------------------------------------------------------------------ TTable

TTable::~TTable() {
  // An appended record that was never posted is dropped without being stored.
  pending_.clear();
  appending_ = false;
}

void TTable::SetTableName(const QString& name) {
  // Setting the same name is accepted while open; any other name needs a closed table.
  if (name == tableName_) return;
  CheckInactive();
  tableName_ = name;
}

platform::FilePath TTable::TablePath() const { return engine::TablePath(Directory(), tableName_); }

void TTable::Open() {
  if (Active()) return;
  StartEngine();
  std::unique_ptr<engine::Table> table =
      engine::Session::Get().OpenTable(TablePath(), WriteOptions());
  // The hold is taken only after OpenTable has succeeded, on the path the engine reports.
  hold_.Acquire(table->Path(), true);
  table_ = std::move(table);
  BuildFields(table_->Fields());
  SetActive(true);
}

void TTable::Close() {
  // What was appended and not posted is dropped; posted records are stored.
  pending_.clear();
  appending_ = false;
  // table_ is moved out before TDataSet::Close, so listeners notified of the close already see no
  // table (RecordCount 0), and the engine table closes only after they have run.
  hold_.Release();
  std::unique_ptr<engine::Table> table = std::move(table_);
  TDataSet::Close();
  if (table) table->Close();
}

void TTable::EmptyTable() {
  CheckInactive();
  StartEngine();
  // This works on the closed table's files, found by TablePath.
  engine::EmptyTableFiles(TablePath());
}

void TTable::Append() {
  CheckActive();
  // The new record starts with one null value per field, and CurrentRecord exposes it while
  // appending.
  pending_.assign(table_->Fields().size(), engine::Value());
  appending_ = true;
}

void TTable::Post() {
  CheckActive();
  // A Post without a preceding Append does nothing.
  if (!appending_) return;
  table_->Add(pending_);
  // A failed store keeps the record appended, as it was before the Post.
  const bool gather = bulkDepth_ > 0 && table_->KeyFieldCount() == 0 &&
                      table_->Pending() < BulkPost::kBatchRecords;
  // Records gather only inside BulkPost, on an unkeyed table, while fewer than
  // BulkPost::kBatchRecords are pending. A keyed table stores each record at once.
  if (!gather) table_->Flush();
  appending_ = false;
  pending_.clear();
  // A keyed table has written a new index file: hold that one.
  if (table_->KeyFieldCount() > 0) hold_.Acquire(table_->Path(), true);
}

// A closed table reports 0.
std::int64_t TTable::RecordCount() const { return table_ ? table_->RecordCount() : 0; }

// Only the record being appended is current; a TTable gives no access to stored records.
const engine::Record* TTable::CurrentRecord() const { return appending_ ? &pending_ : nullptr; }

// ---------------------------------------------------------------- BulkPost

void TTable::StorePosted() {
  // With no table open there is nothing to store.
  if (table_ != nullptr) table_->Flush();
}

void BulkPost::Run(TTable& table, const std::function<void()>& posts) {
  // The depth makes every Post inside `posts` gather, and nested runs each store on their way out.
  ++table.bulkDepth_;
  try {
    posts();
  } catch (...) {
    // The depth is restored before storing, so the table leaves bulk mode even when `posts`
    // throws.
    --table.bulkDepth_;
    // A failed store replaces the failure on its way: the records it lost
    // are what the operator must hear of.
    table.StorePosted();
    throw;
  }
  --table.bulkDepth_;
  // After success, the records that are still gathered are stored.
  table.StorePosted();
}

}  // namespace tables
