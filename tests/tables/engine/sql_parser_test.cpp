/*
 * Exercises Parse, which returns a variant holding one statement struct (CreateTable,
 * InsertSelect, Select, InsertValues or DropTable). Each test pulls the expected alternative out
 * with std::get, which throws std::bad_variant_access if Parse returned another kind. Rejected
 * text throws SyntaxError carrying a kind, the offending token and a 1-based line number. The
 * first test covers the statements the program sends, the second other accepted spellings and
 * column types, and the third a table of rejected inputs.
 */
#include "tables/engine/sql/parser.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

using namespace tables::engine::sql;

namespace {

// CRLF breaks inside the statement and trailing blank lines after it must be accepted.
TEST(SqlParser, TheProgramsStatements) {
  // The key table, as the window hands it over: two lines and a final break.
  const auto keys = std::get<CreateTable>(
      Parse(QStringLiteral("CREATE TABLE Tangenter ( Kassanr Integer,\r\n"
                           "Tangent Integer, Vara Char(20)) \r\n\r\n")));
  EXPECT_EQ(keys.table, QStringLiteral("Tangenter"));
  ASSERT_EQ(keys.columns.size(), 3u);
  EXPECT_EQ(keys.columns[2].name, QStringLiteral("Vara"));
  EXPECT_EQ(keys.columns[2].type, ColumnType::kChar);
  EXPECT_EQ(keys.columns[2].size, 20);
  // With no Primary Key clause, keyFields stays 0.
  EXPECT_EQ(keys.keyFields, 0);

  const auto sales = std::get<CreateTable>(
      Parse(QStringLiteral("CREATE TABLE Kassa0 ( Kassanr Integer,\r\n"
                           "Datum Date, Vara Char(20), \r\n"
                           " Antal Integer, Summa Integer, \r\n"
                           " Primary Key(Kassanr,Datum,Vara))\r\n\r\n")));
  ASSERT_EQ(sales.columns.size(), 5u);
  EXPECT_EQ(sales.columns[1].type, ColumnType::kDate);
  // Primary Key(Kassanr,Datum,Vara) names the first three columns in their order, so keyFields
  // counts them: 3.
  EXPECT_EQ(sales.keyFields, 3);

  const auto copy = std::get<InsertSelect>(Parse(QStringLiteral(
      "INSERT INTO Kassa0 (Kassanr,Datum,Vara) SELECT Kassanr,Datum,Vara FROM Kassa")));
  EXPECT_EQ(copy.target, QStringLiteral("Kassa0"));
  EXPECT_EQ(copy.source, QStringLiteral("Kassa"));
  // Both lists name the same three fields in the same order.
  EXPECT_EQ(copy.targetFields, copy.sourceFields);

  const auto view = std::get<Select>(Parse(QStringLiteral("select * from Tangenter")));
  EXPECT_EQ(view.table, QStringLiteral("Tangenter"));
  // "*" yields an empty field list rather than the table's column names.
  EXPECT_TRUE(view.fields.isEmpty());
}

TEST(SqlParser, OtherAcceptedForms) {
  // The double quotes around the table name are dropped and the dot is kept. A doubled single
  // quote stands for one quote, a trailing semicolon is allowed, and NULL becomes a kNull literal.
  const auto values = std::get<InsertValues>(Parse(
      QStringLiteral("insert into \"Kassa.DB\" (Kassanr, Datum, Vara, Summa)\n"
                     "values (-3, '2026-12-12', 'Kaffe ''bryggt''', NULL);")));
  EXPECT_EQ(values.target, QStringLiteral("Kassa.DB"));
  ASSERT_EQ(values.values.size(), 4u);
  EXPECT_EQ(values.values[0].integer, -3);
  EXPECT_EQ(values.values[2].text, QStringLiteral("Kaffe 'bryggt'"));
  EXPECT_EQ(values.values[3].kind, Literal::Kind::kNull);

  const auto fields = std::get<Select>(Parse(QStringLiteral("SeLeCt vara , KASSANR From t")));
  // Keywords match in any letter case, while field names keep the case they were written in.
  EXPECT_EQ(fields.fields, (QStringList{QStringLiteral("vara"), QStringLiteral("KASSANR")}));

  const auto all = std::get<CreateTable>(Parse(QStringLiteral(
      "create table T (a SmallInt, b Float, c Money, d Boolean, e Time, f Timestamp, "
      "g VarChar(255), h Date)")));
  // Index 6 is g, the VarChar(255) column, so 255 is an accepted size.
  EXPECT_EQ(all.columns[6].type, ColumnType::kVarChar);
  EXPECT_EQ(all.columns[6].size, 255);

  EXPECT_EQ(std::get<DropTable>(Parse(QStringLiteral("DROP TABLE Kassa0"))).table,
            QStringLiteral("Kassa0"));
  // "select *" in an INSERT ... SELECT leaves sourceFields empty, just as it leaves fields empty
  // in a plain Select.
  EXPECT_TRUE(std::get<InsertSelect>(Parse(QStringLiteral("insert into a (x) select * from b")))
                  .sourceFields.isEmpty());
}

TEST(SqlParser, WhatItDoesNotUnderstandAndWhere) {
  using K = SyntaxError::Kind;
  const struct {
    const char* text;
    K kind;
    const char* token;
    int line;
  } cases[] = {
      {"", K::kUnexpectedEnd, "", 1},
      {"CREATE TABLE T (a Integer,\r\nb Integer", K::kUnexpectedEnd, "", 2},
      {"CREATE TABLE T (a Integer,\r\n b Blob)", K::kUnknownType, "Blob", 2},
      {"CREATE TABLE T (a Char(0))", K::kInvalidSize, "0", 1},
      {"CREATE TABLE T (a Char(256))", K::kInvalidSize, "256", 1},
      {"CREATE TABLE T (a Integer, b Date,\n\n Primary Key(b))", K::kKeyNotLeading, "(", 3},
      {"CREATE TABLE T (a Integer, b Date, Primary Key(a, c))", K::kKeyNotLeading, "(", 1},
      {"CREATE TABLE T (a Integer, A Date)", K::kDuplicateField, "A", 1},
      {"CREATE TABLE Select (a Integer)", K::kInvalidKeyword, "Select", 1},
      {"CREATE TABLE T (from Integer)", K::kInvalidKeyword, "from", 1},
      {"SELECT * FROM T WHERE a = 1", K::kUnexpectedToken, "WHERE", 1},
      {"SELECT * FROM T; x", K::kUnexpectedToken, "x", 1},
      {"UPDATE T SET a = 1", K::kUnexpectedToken, "UPDATE", 1},
      {"INSERT INTO T (a, b) VALUES (1)", K::kCountMismatch, "(", 1},
      {"INSERT INTO T (a, b) SELECT a FROM U", K::kCountMismatch, "a", 1},
      {"INSERT INTO T (a, a) SELECT a, b FROM U", K::kDuplicateField, "a", 1},
      {"SELECT 'open string FROM T", K::kUnexpectedEnd, "'open string FROM T", 1},
      {"DROP T", K::kUnexpectedToken, "T", 1},
  };
  // Any input that parses is reported as a failure; a thrown SyntaxError must match all three
  // expected parts.
  for (const auto& c : cases) {
    try {
      Parse(QString::fromUtf8(c.text));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SyntaxError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.text;
      EXPECT_EQ(e.token, QString::fromUtf8(c.token)) << c.text;
      EXPECT_EQ(e.line, c.line) << c.text;
    }
  }
}

}  // namespace
