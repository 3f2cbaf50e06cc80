// "Restruct Kassa": the sales table `Kassa` gets its new layout, in which the
// article text `Vara` holds 20 characters:
//   Kassanr Integer, Datum Date, Vara Char(20), Antal Integer, Summa Integer,
//   keyed on (Kassanr, Datum, Vara).
// The new table is built under the scratch name `Kassa0`: the window's query
// takes the creating statement, the engine makes the table it defines like
// the old `Kassa` (engine/create_like.h), in its final form, and one pass
// copies every row of `Kassa` into it; then its files take the place of
// Kassa's (see replace_table.h). Any old layout with the fields Kassanr,
// Datum and Vara will do; what else of the old table the new one keeps (its
// Antal and Summa, its format and password, its validity checks and
// secondary indexes) is said in carry_over.h.
//
// Failures are the engine's and the data sets' (a missing `Kassa`, rows the
// new key refuses, a query open under another database name, a table that
// cannot be replaced); each ends the run where it arises. Up to the
// replacement `Kassa` is untouched and `Kassa0` stays as the engine left it
// (made as the statement alone says when there is no `Kassa`); the next run
// removes it first.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/folder.h"
#include "tables/dataset.h"

namespace tables::kassa {

// The creating statement, as four lines of the scratch edit (spaces at the
// ends included).
const QStringList& CreateLines();
inline const QString kSelectStatement = QStringLiteral("select * from Kassa");

// Completes or undoes a replacement a killed run left behind; then, on one
// listing of `dir`, refuses Kassa and Kassa0 when a file of Kassa is a link
// or the names of two files of either differ only in letter case (nothing
// has changed then); then removes the files of `Kassa0` (its .DB and
// companions). Returns Kassa's files as that listing showed them.
std::vector<platform::FilePath> PrepareRun(const platform::Folder& dir);

// The steps that make the new table in `Kassa0`, which must not exist, in
// the data directory `dbDir` (whose name must name a folder: see
// DatabaseFolder): the four lines handed to `writeEdit` (the scratch edit);
// `query` given the database name and the edit's text; the table that text
// defines made like the old Kassa, whose files are `kassaFiles` (as
// engine::TableFiles lists them), and filled; its indexes rebuilt. Returns
// the lines of the notice for what of the old table could not follow.
QStringList MakeKassa0(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit,
                       const std::vector<platform::FilePath>& kassaFiles);

// The whole run: PrepareRun; MakeKassa0; replace; and
// `query` left open on "select * from Kassa". Returns the message for what
// of the old table could not follow (empty when everything did), for the
// window to show after the grid.
QString Restructure(TQuery& query, const platform::Folder& dbDir, const ScratchEdit& writeEdit);

}  // namespace tables::kassa
