#include "platform/strtoint.h"

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace platform {

namespace {

int HexDigit(char16_t u) {
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

// One rule for both kinds of text: `Text` is indexed by position and gives
// UTF-16 units (ANSI bytes below 0x80 are the same characters, and no byte
// above is part of a number).
template <typename Text, typename Fail>
std::int32_t Convert(const Text& text, const Fail& fail) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }

  bool hex = false;
  if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) throw fail();  // empty, lone sign, lone prefix

  if (hex) {
    std::uint32_t value = 0;
    int significant = 0;
    for (; i < n; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) throw fail();
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) throw fail();
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  // Decimal: accumulate the magnitude, which may reach 2^31 for a "-".
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  for (; i < n; ++i) {
    const char16_t u = text[i];
    if (u < '0' || u > '9') throw fail();
    magnitude = magnitude * 10 + (u - '0');
    if (magnitude > limit) throw fail();
  }
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                      : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(value);
}

// A text's positions as UTF-16 units.
struct Units16 {
  QStringView text;
  qsizetype size() const { return text.size(); }
  char16_t operator[](qsizetype i) const { return text[i].unicode(); }
};
struct UnitsAnsi {
  QByteArrayView text;
  qsizetype size() const { return text.size(); }
  char16_t operator[](qsizetype i) const { return static_cast<unsigned char>(text[i]); }
};

}  // namespace

std::int32_t StrToInt(QStringView text) {
  return Convert(Units16{text}, [&text]() { return EConvertError::InvalidInteger(text.toString()); });
}

std::int32_t StrToInt(QByteArrayView ansiText) {
  return Convert(UnitsAnsi{ansiText},
                 [&ansiText]() { return EConvertError::InvalidInteger(AnsiToUnicode(ansiText)); });
}

}  // namespace platform
