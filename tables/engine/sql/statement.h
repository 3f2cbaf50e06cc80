// The statements of the engine's local SQL, as the parser hands them over.
//
// Names keep the spelling of the statement; comparisons ignore case. A table
// name is the bare name ("Kassa") or a quoted file name ("Kassa.DB").
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace tables::engine::sql {

enum class ColumnType {
  kInteger,
  kSmallInt,
  kFloat,
  kMoney,
  kBoolean,
  kDate,
  kTime,
  kTimestamp,
  kChar,
  kVarChar,
};

struct ColumnDefinition {
  QString name;
  ColumnType type = ColumnType::kInteger;
  int size = 0;  // characters, for kChar and kVarChar
};

struct Literal {
  enum class Kind { kNull, kInteger, kNumber, kString };
  Kind kind = Kind::kNull;
  qint64 integer = 0;
  double number = 0;
  QString text;
};

struct CreateTable {
  QString table;
  std::vector<ColumnDefinition> columns;
  int keyFields = 0;  // the primary key is the first keyFields columns
};

struct InsertSelect {
  QString target;
  QStringList targetFields;
  QString source;
  QStringList sourceFields;  // empty: "*"
};

struct InsertValues {
  QString target;
  QStringList fields;
  std::vector<Literal> values;
};

struct Select {
  QString table;
  QStringList fields;  // empty: "*"
};

struct DropTable {
  QString table;
};

using Statement = std::variant<CreateTable, InsertSelect, InsertValues, Select, DropTable>;

}  // namespace tables::engine::sql
