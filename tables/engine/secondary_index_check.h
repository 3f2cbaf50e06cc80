// Checking the files of a secondary index against the records of its table.
#pragma once

#include <QString>
#include <QStringList>

#include "tables/engine/secondary_index_definition.h"

namespace tables::engine {

class RecordSource;

// What is wrong with the files of `def` against the records of `table`, one
// text per finding ("holds 3 records, the table 4"), none when they agree:
// the .X read as a table (header, chain, counts), its key order, its .Y
// against its blocks, and its records against the table's. An index that
// the suite's engine brings up to date only when it uses it may lag behind
// the records; so may one whose records the engine cannot work out
// (CannotBuildReason); their records are not compared.
QStringList CheckSecondaryIndex(RecordSource& table, const SecondaryIndexDef& def,
                                const QString& password = QString());

}  // namespace tables::engine
