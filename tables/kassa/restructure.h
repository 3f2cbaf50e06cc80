// "Restruct Kassa": the sales table `Kassa` gets its new layout, in which the
// article text `Vara` holds 20 characters:
//   Kassanr Integer, Datum Date, Vara Char(20), Antal Integer, Summa Integer,
//   keyed on (Kassanr, Datum, Vara).
// The new table is built under the scratch name `Kassa0` through the window's
// query, every row of `Kassa` is copied into it, and its files take the place
// of Kassa's (see replace_table.h). Any old layout with the fields Kassanr,
// Datum and Vara will do; what else of the old table the new one keeps (its
// Antal and Summa, its format and password, its validity checks and secondary
// indexes) is said in carry_over.h.
//
// Failures are the engine's and the data sets' (a missing `Kassa`, rows the
// new key refuses, a query open under another database name, a table that
// cannot be replaced); each ends the run where it arises. Up to the
// replacement `Kassa` is untouched and `Kassa0` stays as the engine left it;
// the next run removes it first.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/folder.h"
#include "tables/dataset.h"

namespace tables::kassa {

// The creating statement, as four lines of the scratch edit (spaces at the
// ends included).
const QStringList& CreateLines();
// The copying statement for an old table without Antal and Summa (see
// InsertStatement in carry_over.h).
inline const QString kInsertStatement =
    QStringLiteral("INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM Kassa");
inline const QString kSelectStatement = QStringLiteral("select * from Kassa");

// Completes or undoes a replacement a killed run left behind, then removes
// the files of `Kassa0` (its .DB and companions) from `dir` (a removal that
// fails is ignored: creating the table then says why).
void PrepareRun(const platform::Folder& dir);

// The whole run on `query` in the data directory `dbDir` (whose name must
// name a folder: see DatabaseFolder): PrepareRun; the four lines handed to `writeEdit`
// (the scratch edit); create from the edit's text; copy; companions carried over; replace; and
// `query` left open on "select * from Kassa". Returns the message for what
// of the old table could not follow (empty when everything did), for the
// window to show after the grid.
QString Restructure(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit);

}  // namespace tables::kassa
