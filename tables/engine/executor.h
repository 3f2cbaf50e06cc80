// Runs statements of the engine's local SQL (see sql/parser.h) on the
// Paradox tables of one directory.
//
// A table named without ending is "<name>.DB" in the directory; a quoted
// name with ending ("Kassa.DB") is taken as it stands; a name with a drive
// or a leading "\" is a path of its own. CREATE maps the types to Paradox
// types (Integer: Long Integer, SmallInt: Short, Float: Number, Money,
// Boolean: Logical, Date, Time, Timestamp, Char(n)/VarChar(n): Alpha n) and
// fails with kTableExists when the .DB exists. INSERT converts each value to
// its field's type (convert.h); fields not named stay null; a key violation
// or a refused value leaves the target as it was. INSERT ... SELECT into a
// table that holds records stores them in one step; into an empty one it
// stores them kInsertBatch at a time (bounded memory for any source) and
// empties the target again when it fails. DROP TABLE removes the table's files once
// nobody else holds them.
//
// Errors are EDBEngineError: a statement not understood carries "Token: …"
// and "Line Number: …" as context entries; a missing field names the field.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>

#include "platform/folder.h"
#include "tables/engine/header.h"
#include "tables/engine/result_set.h"

namespace tables::engine {

inline constexpr std::size_t kInsertBatch = 65536;

// The .DB of `table` joined to `folder` (Folder::File): a name with a drive
// or a leading "\" is made absolute with `folder` as the current directory.
platform::FilePath TablePath(const platform::Folder& folder, const QString& table);

struct ExecuteOptions {
  // CREATE TABLE takes the place of a table of that name: the old table with
  // all its files and the new empty one are one change (file_change.h), so
  // that afterwards there is exactly the one or the other.
  bool createReplaces = false;
};

// Runs `text` on the tables of `folder`; a SELECT gives its result, every
// other statement nullptr.
std::unique_ptr<ResultSet> Execute(const platform::Folder& folder, const QString& text,
                                   const ExecuteOptions& options = {});

// Empties the table (records removed, structure kept) when nobody else has
// it open.
void EmptyTableFiles(const platform::FilePath& dbPath);

// The fields and key that the CREATE TABLE statement `text` gives its
// table, in the engine's default format. Fails as Execute does for a
// statement it does not understand, and with kNotSupported for a statement
// of another kind.
TableDef CreateTableDefinition(const QString& text);

// INSERT INTO target (targetFields) SELECT sourceFields FROM source, on open
// tables (`target` open for writing; no names: every field). Fails as the
// statement does (kSqlUnknownField naming the table and field,
// kSqlCountMismatch, a value the field refuses, a key violation), leaving
// the target as it was; an empty target is filled in batches and emptied
// again on failure. The target is flushed, not closed.
void CopyRecords(Table& source, const QStringList& sourceFields, Table& target, const QStringList& targetFields);

}  // namespace tables::engine
