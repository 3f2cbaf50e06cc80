#include "platform/strtoint.h"

#include "platform/exceptions.h"

namespace platform {

namespace {

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

}  // namespace

std::int32_t StrToInt(QStringView text) {
  const auto fail = [&text]() { return EConvertError::InvalidInteger(text.toString()); };
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }

  bool hex = false;
  if (i < n && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') ||
                text[i] == QLatin1Char('X'))) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
             (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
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
    const char16_t u = text[i].unicode();
    if (u < '0' || u > '9') throw fail();
    magnitude = magnitude * 10 + (u - '0');
    if (magnitude > limit) throw fail();
  }
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                      : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(value);
}

}  // namespace platform
