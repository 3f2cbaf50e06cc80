#include "tables/keytable/key_line.h"

#include "platform/codepage.h"
#include "platform/strtoint.h"

namespace tables::keytable {

KeyLine SplitKeyLine(QByteArrayView line) {
  // No comma: the number field before the missing comma is empty (and fails).
  const qsizetype p1 = line.indexOf(',');  // -1 when none
  KeyLine key;
  key.kassanr = platform::StrToInt(line.first(p1 < 0 ? 0 : p1));
  const QByteArrayView rest = line.sliced(p1 < 0 ? line.size() : p1 + 1);
  const qsizetype p2 = rest.indexOf(',');
  key.tangent = platform::StrToInt(rest.first(p2 < 0 ? 0 : p2));
  key.vara = platform::AnsiToUnicode(rest.sliced(p2 < 0 ? rest.size() : p2 + 1));
  return key;
}

}  // namespace tables::keytable
