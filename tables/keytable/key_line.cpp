#include "tables/keytable/key_line.h"

#include "platform/strtoint.h"

namespace tables::keytable {

KeyLine SplitKeyLine(const QString& line) {
  // No comma: the first number field is empty (and fails).
  const qsizetype p1 = line.indexOf(QLatin1Char(','));  // -1 when none
  KeyLine key;
  const QStringView all(line);
  key.kassanr = platform::StrToInt(all.left(p1 < 0 ? 0 : p1));
  const QStringView rest = all.mid(p1 < 0 ? all.size() : p1 + 1);
  const qsizetype p2 = rest.indexOf(QLatin1Char(','));
  key.tangent = platform::StrToInt(rest.left(p2 < 0 ? 0 : p2));
  key.vara = rest.mid(p2 < 0 ? rest.size() : p2 + 1).toString();
  return key;
}

}  // namespace tables::keytable
