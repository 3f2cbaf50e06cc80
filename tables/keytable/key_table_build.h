// Building the key table `Tangenter` (file "Tangenter.DB" in the data
// directory) afresh from the key text file "Tangenter.txt" there.
//
// BuildKeyTable runs the steps in this order: the statement into the
// window's scratch edit, CreateKeyTable, FillKeyTable; the window then shows
// the closing message. Every failure ends the build where it arose; what was
// stored before stays.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/folder.h"
#include "tables/dataset.h"

namespace tables::keytable {

// The creating statement, as the two lines the scratch edit holds.
inline const QStringList kCreateLines{QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer,"),
                                      QStringLiteral("Tangent Integer, Vara Char(20)) ")};
inline const QString kKeyTableFile = QStringLiteral("Tangenter.DB");

// Files of the build are named in the data directory (platform/folder.h),
// never by the current directory alone.

// Runs `statement` through `query` in the data directory `dir`, the new
// empty table taking the place of an old "Tangenter" with all its files in
// one change (tables/engine/file_change.h). Every check that can refuse the
// build comes first, so that a refused build leaves every file as it was:
// an open query under another name refuses the name, the old table's files
// may not be links, be held by another program, or lie there twice in
// letter cases that differ. `table`, the build's own cursor left open by the
// last build (perhaps in another directory), is closed first: its open would
// keep the old table from being replaced, and the fill points it anew.
void CreateKeyTable(TQuery& query, TTable& table, const platform::Folder& dir, const QString& statement);

// Points `table` at "Tangenter.DB" in `dir`, closes, empties and opens it,
// then appends and posts one record per line of "Tangenter.txt" (none when
// the file does not exist). The table stays open; the text file is closed on
// every way out.
void FillKeyTable(TTable& table, const platform::Folder& dir);

// The whole build: the two lines handed to `writeEdit` (the scratch edit),
// CreateKeyTable with the edit's text, FillKeyTable.
void BuildKeyTable(TQuery& query, TTable& table, const platform::Folder& dir,
                   const ScratchEdit& writeEdit);

}  // namespace tables::keytable
