// One line of the key text file: "Kassanr,Tangent,Vara".
//
// The split: p1 = position of the first "," (none: the whole line is the
// first field and the rest is empty); Kassanr = the text before it; rest =
// the text after it; Tangent = the text of rest before its first ","; Vara =
// everything of rest after that comma, unchanged (blanks and further commas
// included, possibly empty). With fewer than two commas a number field is
// empty and fails. The numbers convert by platform::StrToInt.
#pragma once

#include <QString>

#include <cstdint>

namespace tables::keytable {

struct KeyLine {
  std::int32_t kassanr = 0;
  std::int32_t tangent = 0;
  QString vara;
};

KeyLine SplitKeyLine(const QString& line);

}  // namespace tables::keytable
