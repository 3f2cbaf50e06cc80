// The parser of the engine's local SQL.
//
// Accepts one statement (an optional ";" after it), keywords and names in any
// letter case, white space including line breaks:
//   CREATE TABLE name ( field type, ... [, PRIMARY KEY (field, ...)] )
//   INSERT INTO name (fields) SELECT fields|* FROM name
//   INSERT INTO name (fields) VALUES (literal, ...)
//   SELECT *|fields FROM name
//   DROP TABLE name
// Types: Integer, SmallInt, Float, Money, Boolean, Date, Time, Timestamp,
// Char(n), VarChar(n). A primary key names the first fields, in order.
#pragma once

#include <QString>

#include "tables/engine/sql/statement.h"

namespace tables::engine::sql {

// What the parser did not understand, and where.
struct SyntaxError {
  enum class Kind {
    kUnexpectedToken,   // a token that does not belong there
    kUnexpectedEnd,     // the text ended early
    kInvalidKeyword,    // a keyword where a name belongs
    kUnknownType,       // a field type the engine does not have
    kInvalidSize,       // Char(n) with n outside 1..255
    kKeyNotLeading,     // the primary key is not the first fields in order
    kDuplicateField,    // a field named twice in one table or list
    kCountMismatch,     // different numbers of target and source fields
  };
  Kind kind;
  QString token;  // the token concerned ("" at the end of the text)
  int line;       // 1-based line of the token
};

// Parses `text`; throws SyntaxError.
Statement Parse(const QString& text);

// The largest Char(n) the tables hold.
inline constexpr int kMaxCharSize = 255;

}  // namespace tables::engine::sql
