// Values converted to the type of the field that stores them.
#include "tables/engine/convert.h"

#include <gtest/gtest.h>

#include "tests/tables/tables_fixture.h"

namespace {

namespace te = tables::engine;

// One conversion: the input, the target field type, whether ConvertValue must succeed, and the
// expected result, which is compared only on success.
struct Case {
  te::Value in;
  te::FieldType type;
  bool ok;
  te::Value out;
};

TEST(ConvertValue, AmongTheTypes) {
  const QDate day(2026, 12, 12);
  // Worked rows: " 42 " is trimmed to 42, 2.6 becomes 3 for kShort, an ISO date string converts
  // but "12/12/2026" is refused, a timestamp keeps only its date, and for kLogical 0 and "False"
  // give false while 1.0 is refused.
  const Case cases[] = {
      {te::Value(), te::FieldType::kLong, true, te::Value()},
      {te::Value(" 42 "), te::FieldType::kLong, true, te::Value(42)},
      {te::Value(2.6), te::FieldType::kShort, true, te::Value(3)},
      {te::Value("tolv"), te::FieldType::kLong, false, te::Value()},
      {te::Value(true), te::FieldType::kLong, true, te::Value(1)},
      {te::Value(7), te::FieldType::kMoney, true, te::Value(7.0)},
      {te::Value("1.5"), te::FieldType::kNumber, true, te::Value(1.5)},
      {te::Value(day), te::FieldType::kNumber, false, te::Value()},
      {te::Value(12), te::FieldType::kAlpha, true, te::Value("12")},
      {te::Value(day), te::FieldType::kAlpha, true, te::Value("2026-12-12")},
      {te::Value("2026-12-12"), te::FieldType::kDate, true, te::Value(day)},
      {te::Value("12/12/2026"), te::FieldType::kDate, false, te::Value()},
      {te::Value(QDateTime(day, QTime(10, 30))), te::FieldType::kDate, true, te::Value(day)},
      {te::Value(day), te::FieldType::kTimestamp, true, te::Value(QDateTime(day, QTime(0, 0)))},
      {te::Value(day), te::FieldType::kTime, false, te::Value()},
      {te::Value("13:45:00"), te::FieldType::kTime, true, te::Value(QTime(13, 45))},
      {te::Value("False"), te::FieldType::kLogical, true, te::Value(false)},
      {te::Value(0), te::FieldType::kLogical, true, te::Value(false)},
      {te::Value(1.0), te::FieldType::kLogical, false, te::Value()},
  };
  for (const Case& c : cases) {
    te::Value out;
    // Every case converts into the same field definition, named F with size 20, and varies only
    // its type.
    const bool ok = te::ConvertValue(c.in, te::FieldDef{QStringLiteral("F"), c.type, 20}, &out);
    // The message shows the input through DebugText and the type as its integer value.
    EXPECT_EQ(ok, c.ok) << te::DebugText(c.in).toStdString() << " to type " << int(c.type);
    // A failing row's expected value is never compared.
    if (ok) {
      EXPECT_EQ(out, c.out) << te::DebugText(c.in).toStdString();
    }
  }
}

}  // namespace
