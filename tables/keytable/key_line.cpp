/*
 * Splits one key-text line at its first two commas into two numbers and the remaining text. The
 * text is decoded as UTF-8 or as the ANSI code page.
 */
#include "tables/keytable/key_line.h"

#include "platform/codepage.h"
#include "platform/strtoint.h"

namespace tables::keytable {

namespace {

bool IsAscii(QByteArrayView bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::int32_t Number(QByteArrayView field, bool utf8) {
  // A field that is pure ASCII converts from its bytes as they are; only a UTF-8 field with higher
  // bytes is decoded first.
  if (utf8 && !IsAscii(field)) return platform::StrToInt(QString::fromUtf8(field));
  return platform::StrToInt(field);
}

}  // namespace

KeyLine SplitKeyLine(QByteArrayView line, bool utf8) {
  // No comma: the number field before the missing comma is empty (and fails).
  const qsizetype p1 = line.indexOf(',');  // -1 when none
  KeyLine key;
  key.kassanr = Number(line.first(p1 < 0 ? 0 : p1), utf8);
  const QByteArrayView rest = line.sliced(p1 < 0 ? line.size() : p1 + 1);
  const qsizetype p2 = rest.indexOf(',');
  key.tangent = Number(rest.first(p2 < 0 ? 0 : p2), utf8);
  // For example, "12,7,Kaffe, mörk" gives p1 = 2, rest "7,Kaffe, mörk", Tangent 7 and Vara "Kaffe,
  // mörk".
  const QByteArrayView vara = rest.sliced(p2 < 0 ? rest.size() : p2 + 1);
  key.vara = utf8 ? QString::fromUtf8(vara) : platform::AnsiToUnicode(vara);
  return key;
}

}  // namespace tables::keytable
