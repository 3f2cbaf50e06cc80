// "Restruct Kassa": the sales table `Kassa` gets its new layout, in which the
// article text `Vara` holds 20 characters:
//   Kassanr Integer, Datum Date, Vara Char(20), Antal Integer, Summa Integer,
//   keyed on (Kassanr, Datum, Vara).
// The new table is built under the scratch name `Kassa0` through the window's
// query, the three key fields of every row of `Kassa` are copied into it (the
// other fields stay empty), and its files take the place of Kassa's (see
// replace_table.h). Only Kassanr, Datum and Vara of the old table are read,
// so any old layout with those three fields will do.
//
// Failures are the engine's and the data sets' (a missing `Kassa`, rows the
// new key refuses, a query open under another database name, a table that
// cannot be replaced); each ends the run where it arises. Up to the
// replacement `Kassa` is untouched and `Kassa0` stays as the engine left it;
// the next run removes it first.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "tables/dataset.h"

namespace tables::kassa {

// The creating statement, as four lines of the scratch edit (spaces at the
// ends included).
const QStringList& CreateLines();
inline const QString kInsertStatement =
    QStringLiteral("INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM Kassa");
inline const QString kSelectStatement = QStringLiteral("select * from Kassa");

// The text of a multi-line edit as the statement gets it: each line followed
// by CR LF. `plain` has its lines separated by "\n".
QString EditText(const QString& plain);

// Completes or undoes a replacement a killed run left behind, then removes
// "Kassa0.DB" and "Kassa0.PX" from `dir` (a removal that fails is ignored:
// creating the table then says why).
void PrepareRun(const QString& dir);

// The whole run on `query`: PrepareRun; the four lines handed to `writeEdit`,
// which puts them into the scratch edit and gives back its text (lines
// separated by "\n"); create; copy; replace; and `query` left open on
// "select * from Kassa".
void Restructure(TQuery& query, const QString& dbDir,
                 const std::function<QString(const QStringList&)>& writeEdit);

}  // namespace tables::kassa
