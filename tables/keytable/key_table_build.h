// Building the key table `Tangenter` (file "Tangenter.DB" in the data
// directory) afresh from the key text file "Tangenter.txt" there.
//
// The window's handler runs the steps in this order: the statement into its
// scratch edit, CreateKeyTable, FillKeyTable, the closing message. Every
// failure ends the build where it arose; what was stored before stays.
#pragma once

#include <QString>

#include "tables/dataset.h"

namespace tables::keytable {

// The creating statement, as the two lines the scratch edit holds.
inline const QString kCreateStatementLine1 = QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer,");
inline const QString kCreateStatementLine2 = QStringLiteral("Tangent Integer, Vara Char(20)) ");
inline const QString kKeyTableFile = QStringLiteral("Tangenter.DB");
inline const QString kKeyTextFile = QStringLiteral("Tangenter.txt");

// Files of the build are named from the data directory, never from the
// current directory (platform/data_directory.h).

// Deletes an old "Tangenter.DB" (the result is not examined), then runs
// `statement` through `query` under the database name `dbDir`. An open
// query under another name refuses the name.
void CreateKeyTable(TQuery& query, const QString& dbDir, const QString& statement);

// Points `table` at "Tangenter.DB" in `dbDir`, closes, empties and opens it,
// then appends and posts one record per line of "Tangenter.txt" (none when
// the file does not exist). The table stays open; the text file is closed on
// every way out.
void FillKeyTable(TTable& table, const QString& dbDir);

}  // namespace tables::keytable
