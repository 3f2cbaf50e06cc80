// One line of the key text file: "Kassanr,Tangent,Vara".
//
// The split: Kassanr = the text before the first ","; rest = the text after
// it; Tangent = the text of rest before its first ","; Vara = everything of
// rest after that comma, unchanged (blanks and further commas included,
// possibly empty). A missing comma makes the number field before it empty,
// which fails: a line needs two commas. The numbers convert by
// platform::StrToInt; the failure names the field's text as read.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tables::keytable {

struct KeyLine {
  std::int32_t kassanr = 0;
  std::int32_t tangent = 0;
  QString vara;
};

// `line` is in the ANSI code page, or in UTF-8 when `utf8` (a comma is the
// same byte in both); Vara comes back decoded, and a failing number field is
// named decoded.
KeyLine SplitKeyLine(QByteArrayView line, bool utf8 = false);

}  // namespace tables::keytable
