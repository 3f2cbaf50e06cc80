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
// above is part of a number). Nothing for a text that is no valid number.
template <typename Text>
std::optional<std::int32_t> Convert(const Text& text) {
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
  if (i == n) return std::nullopt;  // empty, lone sign, lone prefix

  if (hex) {
    std::uint32_t value = 0;
    int significant = 0;
    for (; i < n; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) return std::nullopt;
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
    if (u < '0' || u > '9') return std::nullopt;
    magnitude = magnitude * 10 + (u - '0');
    if (magnitude > limit) return std::nullopt;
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
  if (const std::optional<std::int32_t> value = Convert(Units16{text})) return *value;
  throw EConvertError::InvalidInteger(text.toString());
}

std::int32_t StrToInt(QByteArrayView ansiText) {
  if (const std::optional<std::int32_t> value = Convert(UnitsAnsi{ansiText})) return *value;
  throw EConvertError::InvalidInteger(AnsiToUnicode(ansiText));
}

std::optional<std::int32_t> TryStrToInt(QByteArrayView ansiText) {
  return Convert(UnitsAnsi{ansiText});
}

}  // namespace platform
