#include "tables/engine/executor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "tables/engine/charset.h"
#include "tables/engine/codec.h"
#include "tables/engine/companions.h"
#include "tables/engine/convert.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/header.h"
#include "tables/engine/other_holders.h"
#include "tables/engine/session.h"
#include "tables/engine/sql/parser.h"

namespace tables::engine {

namespace {

OpenOptions WriteOptions() {
  OpenOptions options;
  options.write = true;
  return options;
}

[[noreturn]] void ThrowSyntax(const sql::SyntaxError& e) {
  using Kind = sql::SyntaxError::Kind;
  std::uint16_t code = kSqlUnexpectedToken;
  QString detail;
  switch (e.kind) {
    case Kind::kUnexpectedToken: code = kSqlUnexpectedToken; break;
    case Kind::kUnexpectedEnd: code = kSqlUnexpectedEnd; break;
    case Kind::kInvalidKeyword: code = kSqlInvalidKeyword; break;
    case Kind::kUnknownType: code = kSqlUnknownType; break;
    case Kind::kInvalidSize:
      code = kBadFieldDef;
      detail = QStringLiteral("A Char field holds 1 to %1 characters.").arg(sql::kMaxCharSize);
      break;
    case Kind::kKeyNotLeading:
      code = kNotSupported;
      detail = QStringLiteral("The primary key must name the first fields of the table, in order.");
      break;
    case Kind::kDuplicateField:
      code = kBadFieldDef;
      detail = QStringLiteral("A field is named twice.");
      break;
    case Kind::kCountMismatch: code = kSqlCountMismatch; break;
  }
  QStringList contexts;
  if (!detail.isEmpty()) contexts << detail;
  if (!e.token.isEmpty()) contexts << QStringLiteral("Token: ") + e.token;
  contexts << QStringLiteral("Line Number: %1").arg(e.line);
  ThrowEngineErrorWith(code, contexts);
}

FieldDef MapColumn(const sql::ColumnDefinition& column) {
  FieldDef f;
  f.name = column.name;
  switch (column.type) {
    case sql::ColumnType::kInteger: f.type = FieldType::kLong; break;
    case sql::ColumnType::kSmallInt: f.type = FieldType::kShort; break;
    case sql::ColumnType::kFloat: f.type = FieldType::kNumber; break;
    case sql::ColumnType::kMoney: f.type = FieldType::kMoney; break;
    case sql::ColumnType::kBoolean: f.type = FieldType::kLogical; break;
    case sql::ColumnType::kDate: f.type = FieldType::kDate; break;
    case sql::ColumnType::kTime: f.type = FieldType::kTime; break;
    case sql::ColumnType::kTimestamp: f.type = FieldType::kTimestamp; break;
    case sql::ColumnType::kChar:
    case sql::ColumnType::kVarChar:
      f.type = FieldType::kAlpha;
      f.size = column.size;
      break;
  }
  return f;
}

// The number of the field `name` (letter case ignored) in `table`.
int FieldIndex(const Table& table, const QString& name) {
  const auto& fields = table.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  ThrowEngineErrorWith(kSqlUnknownField,
                       {QStringLiteral("File: ") + table.Name(), QStringLiteral("Field: ") + name});
}

std::vector<int> FieldIndexes(const Table& table, const QStringList& names) {
  std::vector<int> out;
  if (names.isEmpty()) {
    for (std::size_t i = 0; i < table.Fields().size(); ++i) out.push_back(static_cast<int>(i));
  }
  for (const QString& name : names) out.push_back(FieldIndex(table, name));
  return out;
}

// One field copied as its bytes from a source record into a target record.
struct ByteCopy {
  int from;  // offset in the source record
  int to;    // offset in the target record
  int size;  // bytes of the source field
  bool text;  // Alpha: copied up to its first NUL, the rest stays zero
};

// Fields that both tables store alike are copied as their bytes, which spares
// decoding and encoding every value: the same type, the same code page for
// text, and no text longer than the target field. Empty when any pair needs
// converting, or when the target numbers its records itself. A null value is
// all zero bytes in every type, as are the target's fields not copied.
std::vector<ByteCopy> ByteCopies(const Table& source, const std::vector<int>& from, const Table& target,
                                 const std::vector<int>& to) {
  for (const FieldDef& fd : target.Fields()) {
    if (fd.type == FieldType::kAutoInc) return {};
  }
  const TableHeader& sh = source.Header();
  const TableHeader& th = target.Header();
  const QString sourceCharset = Charset::ConverterName(sh.codePage, sh.sortOrder);
  const bool sameCharset =
      !sourceCharset.isEmpty() && sourceCharset == Charset::ConverterName(th.codePage, th.sortOrder);
  std::vector<ByteCopy> copies;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const auto f = static_cast<std::size_t>(from[i]);
    const auto t = static_cast<std::size_t>(to[i]);
    const FieldDef& a = source.Fields()[f];
    const FieldDef& b = target.Fields()[t];
    if (a.type != b.type) return {};
    switch (a.type) {
      case FieldType::kAlpha:
        if (!sameCharset || a.size > b.size) return {};
        copies.push_back({sh.offsets[f], th.offsets[t], a.size, true});
        break;
      case FieldType::kDate:
      case FieldType::kShort:
      case FieldType::kLong:
      case FieldType::kMoney:
      case FieldType::kNumber:
      case FieldType::kLogical:
      case FieldType::kTime:
      case FieldType::kTimestamp:
        copies.push_back({sh.offsets[f], th.offsets[t], StoredSize(a), false});
        break;
      default:
        return {};
    }
  }
  return copies;
}

void Convert(const Table& table, int field, const Value& in, Value* out) {
  const FieldDef& def = table.Fields()[static_cast<std::size_t>(field)];
  if (!ConvertValue(in, def, out)) {
    ThrowEngineErrorWith(kSqlTypeMismatch,
                         {QStringLiteral("File: ") + table.Name(), QStringLiteral("Field: ") + def.name});
  }
}

// Text copied into a table of another code page loses every character that
// code page lacks (it would be stored as "?"): the copy stops instead, naming
// the source row (counted from 1 in table order) and the character.
void RequireTextKept(const Table& source, std::uint64_t row, const Table& target, int field, const Value& value) {
  const FieldDef& def = target.Fields()[static_cast<std::size_t>(field)];
  if (def.type != FieldType::kAlpha || !value.Is<QString>()) return;
  const QString stored = value.As<QString>().left(def.size);
  const qsizetype at = target.TextCharset().Missing(stored);
  if (at < 0) return;
  const QString character = stored.mid(at, stored[at].isHighSurrogate() ? 2 : 1);
  ThrowEngineErrorWith(
      kBadFieldValue,
      {QStringLiteral("File: ") + target.Name(),
       QStringLiteral("Row %1 of %2, field %3: the character \"%4\" (U+%5) is not in code page %6.")
           .arg(row)
           .arg(source.Name(), def.name, character)
           .arg(QStringLiteral("%1").arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0')).toUpper())
           .arg(target.Header().codePage)});
}

Value LiteralValue(const sql::Literal& literal) {
  switch (literal.kind) {
    case sql::Literal::Kind::kNull: return Value();
    case sql::Literal::Kind::kInteger: return Value(static_cast<std::int64_t>(literal.integer));
    case sql::Literal::Kind::kNumber: return Value(literal.number);
    case sql::Literal::Kind::kString: return Value(literal.text);
  }
  return Value();
}

TableDef DefinitionOf(const sql::CreateTable& s) {
  TableDef def;
  for (const auto& column : s.columns) def.fields.push_back(MapColumn(column));
  def.keyFields = s.keyFields;
  return def;
}

void RunCreate(const platform::Folder& dir, const sql::CreateTable& s, bool replaces) {
  const TableDef def = DefinitionOf(s);
  if (replaces) {
    Table::CreateReplacing(TablePath(dir, s.table), def);
  } else {
    Table::Create(TablePath(dir, s.table), def);
  }
}

void RunInsertSelect(const platform::Folder& dir, const sql::InsertSelect& s) {
  Session& session = Session::Get();
  std::unique_ptr<Table> source = session.OpenTable(TablePath(dir, s.source), OpenOptions{});
  std::unique_ptr<Table> target = session.OpenTable(TablePath(dir, s.target), WriteOptions());
  CopyRecords(*source, s.sourceFields, *target, s.targetFields);
  target->Close();
}

void RunInsertValues(const platform::Folder& dir, const sql::InsertValues& s) {
  std::unique_ptr<Table> target =
      Session::Get().OpenTable(TablePath(dir, s.target), WriteOptions());
  const std::vector<int> to = FieldIndexes(*target, s.fields);
  if (to.size() != s.values.size()) {
    ThrowEngineErrorWith(kSqlCountMismatch, {QStringLiteral("File: ") + target->Name()});
  }
  Record record(target->Fields().size());
  for (std::size_t i = 0; i < to.size(); ++i) {
    Convert(*target, to[i], LiteralValue(s.values[i]), &record[static_cast<std::size_t>(to[i])]);
  }
  target->Insert(record);
  target->Close();
}

std::unique_ptr<ResultSet> RunSelect(const platform::Folder& dir, const sql::Select& s) {
  std::unique_ptr<Table> table = Session::Get().OpenTable(TablePath(dir, s.table), OpenOptions{});
  std::vector<int> columns = FieldIndexes(*table, s.fields);
  IndexHold hold;
  hold.Acquire(table->Path());
  return std::make_unique<ResultSet>(std::move(table), std::move(columns), std::move(hold));
}

void RunDrop(const platform::Folder& dir, const sql::DropTable& s) {
  const platform::FilePath path = TablePath(dir, s.table);
  RecoverFileChange(path);
  // Held against everyone but our own deleting while the files go.
  platform::File db;
  const platform::ErrorCode rc = platform::File::Open(
      path, platform::kAccessRead, platform::kShareDelete, platform::Disposition::kOpenExisting, &db);
  if (rc == platform::kErrorFileNotFound || rc == platform::kErrorPathNotFound) {
    ThrowEngineError(kNoSuchTable, path.Name());
  }
  if (rc == platform::kErrorSharingViolation || rc == platform::kErrorLockViolation) {
    ThrowEngineError(kTableBusy, path.Name());
  }
  if (rc != platform::kOk) ThrowIoError(kOpenFailure, path.Name(), rc);
  CheckCompanionsFree(path);
  // Every companion goes with the table, in one change: an index or validity
  // check left behind would be taken for one of a later table of the same
  // name.
  Table::RemoveFiles(path);
}

sql::Statement ParseStatement(const QString& text) {
  try {
    return sql::Parse(text);
  } catch (const sql::SyntaxError& e) {
    ThrowSyntax(e);
  }
}

}  // namespace

platform::FilePath TablePath(const platform::Folder& folder, const QString& table) {
  return folder.File(Table::DbName(table));
}

std::unique_ptr<ResultSet> Execute(const platform::Folder& directory, const QString& text,
                                   const ExecuteOptions& options) {
  Session::Get().EnsureStarted();
  const sql::Statement statement = ParseStatement(text);
  if (const auto* s = std::get_if<sql::CreateTable>(&statement)) RunCreate(directory, *s, options.createReplaces);
  if (const auto* s = std::get_if<sql::InsertSelect>(&statement)) RunInsertSelect(directory, *s);
  if (const auto* s = std::get_if<sql::InsertValues>(&statement)) RunInsertValues(directory, *s);
  if (const auto* s = std::get_if<sql::DropTable>(&statement)) RunDrop(directory, *s);
  if (const auto* s = std::get_if<sql::Select>(&statement)) return RunSelect(directory, *s);
  return nullptr;
}

void EmptyTableFiles(const platform::FilePath& dbPath) {
  Session::Get().EnsureStarted();
  Session::Get().WithPasswords(dbPath, [&](const QString& password) {
    std::unique_ptr<Table> table = Table::Open(dbPath, OpenOptions{true, password, true});
    CheckCompanionsFree(table->Path());
    table->Empty();
    table->Close();
  });
}

TableDef CreateTableDefinition(const QString& text) {
  const sql::Statement statement = ParseStatement(text);
  const auto* s = std::get_if<sql::CreateTable>(&statement);
  if (s == nullptr) ThrowEngineErrorWith(kNotSupported, {QStringLiteral("The statement does not create a table.")});
  return DefinitionOf(*s);
}

void CopyRecords(Table& source, const QStringList& sourceFields, Table& target, const QStringList& targetFields) {
  const std::vector<int> to = FieldIndexes(target, targetFields);
  const std::vector<int> from = FieldIndexes(source, sourceFields);
  if (to.size() != from.size()) {
    ThrowEngineErrorWith(kSqlCountMismatch, {QStringLiteral("File: ") + target.Name()});
  }
  // A refused value or a repeated key leaves the target as it was. A target
  // that holds records gets everything in one Flush, which stores all or
  // nothing. An empty target (the usual case: a table just created for the
  // copy) is filled in batches, so memory stays bounded however large the
  // source, and is emptied again when the copy fails.
  const bool inBatches = target.RecordCount() == 0;
  const std::vector<ByteCopy> copies = ByteCopies(source, from, target, to);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(target.Header().recordSize));
  std::unique_ptr<Cursor> cursor = source.Scan();
  Record record;
  std::uint64_t row = 0;
  try {
    while (cursor->Advance()) {
      ++row;
      if (!copies.empty()) {
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        const std::uint8_t* in = cursor->RawRecord();
        for (const ByteCopy& c : copies) {
          const std::uint8_t* field = in + c.from;
          const void* nul = c.text ? std::memchr(field, 0, static_cast<std::size_t>(c.size)) : nullptr;
          const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field)
                                    : static_cast<std::size_t>(c.size);
          std::memcpy(bytes.data() + c.to, field, n);
        }
        target.AddEncoded(bytes.data());
      } else {
        record.assign(target.Fields().size(), Value());
        for (std::size_t i = 0; i < to.size(); ++i) {
          Value& value = record[static_cast<std::size_t>(to[i])];
          Convert(target, to[i], cursor->Get(from[i]), &value);
          RequireTextKept(source, row, target, to[i], value);
        }
        target.Add(record);
      }
      if (inBatches && target.Pending() >= kInsertBatch) target.Flush();
    }
    target.Flush();
  } catch (...) {
    if (inBatches) {
      try {
        target.Empty();
      } catch (const platform::Exception&) {
        // The copy's own failure is the one to report.
      }
    }
    throw;
  }
}

}  // namespace tables::engine
