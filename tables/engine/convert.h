// Converting a value to the type of the field it is stored in, as INSERT
// and the data-access classes do.
//
// Numbers convert among the number types (a fraction is rounded for the
// integer types) and to text; text converts to any type whose written form
// it holds (ISO dates "2026-12-12", times "13:45:00", "True"/"False");
// dates, times and timestamps convert among each other where a part is
// there to take. Null stays null. Range checks are the table's.
#pragma once

#include "tables/engine/value.h"

namespace tables::engine {

// False when `in` has no sensible value of `target`'s type.
bool ConvertValue(const Value& in, const FieldDef& target, Value* out);

// The value as text: integers in decimal, numbers shortest, dates, times
// and timestamps in the locale's short formats, logicals "True"/"False";
// null gives "".
QString ValueText(const Value& value);

}  // namespace tables::engine
