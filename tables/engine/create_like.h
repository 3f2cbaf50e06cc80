// Creating a table like another one: a table made to take an old table's
// place keeps, from the start, what the programs that use the old one rely
// on. Its fields and key are its own; from the old table, the model, it
// takes:
//   - the block size, and the level: the model's, at least level 5 (the
//     lowest the engine writes, and the one Integer fields need), level 7
//     staying level 7 (BuildDbHeader);
//   - the password: an encrypted model gives a table encrypted with the
//     same password;
//   - the sort order with its code page, when the caller knows that the new
//     table's keys can be written in it (key_collation.h); otherwise
//     'ascii', with the model's code page when the model is 'ascii' too and
//     the engine has that code page, else 437;
//   - the companion files it is given (the model's validity checks, when
//     they still fit), copied under the new table's name.
// The table and those companions are created as one change of its files
// (file_change.h): afterwards there is no table or all of it.
#pragma once

#include <QString>

#include <vector>

#include "platform/file_path.h"
#include "tables/engine/header.h"

namespace tables::engine {

struct TableModel {
  TableHeader header;    // the model's
  QString password;      // the one that opens it; empty when it is not encrypted
  bool keepSortOrder = false;
  std::vector<platform::FilePath> companions;  // files of the model to copy
};

// The definition of a table with the fields and key of `own` in the format
// of `model`.
TableDef DefinitionLike(const TableDef& own, const TableModel& model);

// Creates the empty table `name` (its .DB) of DefinitionLike(own, model)
// with copies of the model's companions. Fails as Table::Create does
// (kTableExists when the .DB exists, kBadFieldDef when the fields do not fit
// the model's blocks), and with kReadFailure naming a companion that cannot
// be read; nothing has been created then.
void CreateTableLike(const platform::FilePath& name, const TableDef& own, const TableModel& model);

}  // namespace tables::engine
