/*
 * Turns the fixed-width bytes of a record field into a Value and back, choosing the path by field
 * type. Decoding first handles the types with their own null test (Alpha by empty text, Bytes by
 * all-zero bytes, BCD by all-zero bytes inside DecodeBcd). It then treats all-zero bytes as null
 * for every other type before reading integers with GetInt or doubles with GetDouble. Encoding
 * zero-fills the field first, then checks the Value's kind and range for the type before writing.
 * BCD passes through a decimal text on both sides.
 */
#include "tables/engine/codec.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tables::engine {

namespace {

// Subtracted from QDate's Julian day number in DaysOf and added back in DateOfDays.
constexpr std::int64_t kJulianDayOfDayZero = 1721425;  // 0001-01-01 is day 1
// A double, so days * kMsPerDay in EncodeField is computed in floating point like the stored
// value.
constexpr double kMsPerDay = 86400000.0;

bool AllZero(const std::uint8_t* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Reads an n-byte field, n from 1 to 8, flipping the top bit back and sign-extending. For n = 2,
// bytes 80 05 give 5; bytes 7F FB give 0xFFFB, which is shifted left 48 and arithmetically back to
// -5.
std::int64_t GetInt(const std::uint8_t* p, int n) {
  std::uint64_t v = static_cast<std::uint8_t>(p[0] ^ 0x80);
  for (int i = 1; i < n; ++i) v = (v << 8) | p[i];
  const int shift = 64 - 8 * n;
  return static_cast<std::int64_t>(v << shift) >> shift;  // sign-extend
}

// Inverse of GetInt: writes the low n bytes of v big-endian, then flips the top bit, so -5 in two
// bytes goes FF FB, then 7F FB. Higher bits of v are dropped. PutChecked checks the range first;
// the Time path passes milliseconds below 86400000, which fit in 4 bytes.
void PutInt(std::uint8_t* p, int n, std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(u);
    u >>= 8;
  }
  p[0] ^= 0x80;
}

double GetDouble(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
  if (bits & 0x8000000000000000ULL) {
    bits ^= 0x8000000000000000ULL;
  } else {
    bits = ~bits;
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Because of the -0.0 step, -0.0 is never inverted to 0x7FFF...FF and both zeros share one
// encoding, 80 00 ... 00, which is not the all-zero null.
void PutDouble(std::uint8_t* p, double d) {
  if (d == 0.0) d = 0.0;  // -0.0 is stored as +0.0
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  if (bits & 0x8000000000000000ULL) {
    bits = ~bits;
  } else {
    bits ^= 0x8000000000000000ULL;
  }
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(bits);
    bits >>= 8;
  }
}

// A number out of an int or a double value.
bool NumberOf(const Value& v, double* out) {
  if (v.Is<std::int64_t>()) { *out = static_cast<double>(v.As<std::int64_t>()); return true; }
  if (v.Is<double>()) { *out = v.As<double>(); return true; }
  return false;
}

// A double is accepted only when it is whole and within about ±9.2e18, inside the int64 range, so
// the cast cannot overflow. NaN fails the first test and infinities the second; 3.0 gives 3, and
// 3.5 is refused.
bool IntegerOf(const Value& v, std::int64_t* out) {
  if (v.Is<std::int64_t>()) { *out = v.As<std::int64_t>(); return true; }
  if (v.Is<double>()) {
    const double d = v.As<double>();
    if (std::trunc(d) != d || std::fabs(d) > 9.2e18) return false;
    *out = static_cast<std::int64_t>(d);
    return true;
  }
  return false;
}

// Allows ±(2^(8n-1) - 1): for n = 2, -32767 to 32767. -32768 is 0x8000, which becomes 00 00 once
// its top bit is flipped, the null pattern, so it is refused.
EncodeResult PutChecked(std::uint8_t* p, int n, std::int64_t v) {
  const std::int64_t max = (std::int64_t{1} << (8 * n - 1)) - 1;
  if (v > max || v < -max) return EncodeResult::kOutOfRange;
  PutInt(p, n, v);
  return EncodeResult::kOk;
}

}  // namespace

std::int64_t DaysOf(const QDate& date) { return date.toJulianDay() - kJulianDayOfDayZero; }
QDate DateOfDays(std::int64_t days) { return QDate::fromJulianDay(days + kJulianDayOfDayZero); }

// Reads 32 nibbles, high nibble first, from bytes 1 to 16. A cleared top bit in byte 0 marks a
// negative value whose nibbles are inverted back. Nibbles above 9 show as 9, and the decimal count
// is capped at 32.
QString DecodeBcd(const std::uint8_t* p) {
  if (AllZero(p, 17)) return QString();
  const bool negative = (p[0] & 0x80) == 0;
  const int decimals = std::min(p[0] & 0x3F, 32);
  char digits[32];
  for (int i = 0; i < 32; ++i) {
    int d = (p[1 + i / 2] >> ((i % 2) ? 0 : 4)) & 0x0F;
    if (negative) d = 15 - d;
    digits[i] = static_cast<char>('0' + std::min(d, 9));
  }
  const int intDigits = 32 - decimals;
  // Leading zeros of the integer part are skipped, but one digit is kept: with 2 decimals the
  // digits ...0012345 read as 123.45, and all-zero integer digits with 05 read as 0.05.
  int first = 0;
  while (first < intDigits - 1 && digits[first] == '0') ++first;
  QString text;
  // Negative bytes whose digits are all zero read without a sign, so they give 0, not -0.
  bool nonZero = false;
  for (int i = 0; i < 32; ++i) nonZero = nonZero || digits[i] != '0';
  if (negative && nonZero) text += u'-';
  // With all 32 digits after the point there is no integer digit, so a 0 goes in front of the
  // point.
  if (intDigits == 0) text += u'0';
  for (int i = first; i < intDigits; ++i) text += QChar(digits[i]);
  if (decimals > 0) {
    text += u'.';
    for (int i = intDigits; i < 32; ++i) text += QChar(digits[i]);
  }
  return text;
}

// The integer part is right-aligned in 32 - decimals places, and the fraction is cut or
// zero-padded to `decimals` digits, then two digits go in each byte. The fraction is truncated:
// "1.239" with 2 decimals stores 1.23. "1e5", ",5", "-" and a second point are refused.
bool EncodeBcd(const QString& textIn, int decimals, std::uint8_t* p) {
  QString text = textIn.trimmed();
  bool negative = false;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    negative = text[0] == u'-';
    text.remove(0, 1);
  }
  const qsizetype point = text.indexOf(u'.');
  QString intPart = point < 0 ? text : text.left(point);
  QString fracPart = point < 0 ? QString() : text.mid(point + 1);
  if (intPart.isEmpty() && fracPart.isEmpty()) return false;
  for (QChar c : intPart + fracPart) {
    if (c < u'0' || c > u'9') return false;
  }
  while (intPart.size() > 1 && intPart[0] == u'0') intPart.remove(0, 1);
  // A zero integer part takes no digit place, so "0.5" still fits when decimals is 32.
  if (intPart == QStringLiteral("0")) intPart.clear();
  if (intPart.size() > 32 - decimals) return false;
  fracPart = fracPart.left(decimals).leftJustified(decimals, u'0');
  const QString digits = intPart.rightJustified(32 - decimals, u'0') + fracPart;
  bool nonZero = false;
  for (QChar c : digits) nonZero = nonZero || c != u'0';
  // Digits that end up all zero are stored as non-negative: "-0.001" with 2 decimals gives the
  // same bytes as 0.
  negative = negative && nonZero;
  // 0x40 is always set, so byte 0 is never zero and a stored 0 differs from the all-zero null.
  p[0] = static_cast<std::uint8_t>((negative ? 0x00 : 0x80) | 0x40 | decimals);
  for (int i = 0; i < 16; ++i) {
    int hi = digits[2 * i].unicode() - '0';
    int lo = digits[2 * i + 1].unicode() - '0';
    if (negative) { hi = 15 - hi; lo = 15 - lo; }
    p[1 + i] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
  return true;
}

Value DecodeField(const FieldDef& field, const std::uint8_t* p, const Charset& charset) {
  const int n = StoredSize(field);
  switch (field.type) {
    case FieldType::kAlpha: {
      QString text = charset.Decode(p, n);
      if (text.isEmpty()) return Value();
      return Value(std::move(text));
    }
    case FieldType::kBytes: {
      if (AllZero(p, n)) return Value();
      return Value(QByteArray(reinterpret_cast<const char*>(p), n));
    }
    case FieldType::kBcd: {
      QString text = DecodeBcd(p);
      if (text.isEmpty()) return Value();
      return Value(Decimal{std::move(text)});
    }
    default:
      break;
  }
  if (AllZero(p, n)) return Value();
  switch (field.type) {
    case FieldType::kShort: case FieldType::kLong: case FieldType::kAutoInc:
      return Value(GetInt(p, n));
    case FieldType::kLogical:
      // 0x80 reads as 0 (false) and 0x81 as 1 (true).
      return Value(GetInt(p, 1) != 0);
    case FieldType::kDate: {
      const QDate date = DateOfDays(GetInt(p, 4));
      // Day counts QDate cannot represent give an invalid date, which reads as null.
      return date.isValid() ? Value(date) : Value();
    }
    case FieldType::kTime: {
      const std::int64_t ms = GetInt(p, 4);
      // Milliseconds outside one day read as null rather than being wrapped.
      if (ms < 0 || ms >= 86400000) return Value();
      return Value(QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
    }
    case FieldType::kNumber: case FieldType::kMoney:
      return Value(GetDouble(p));
    case FieldType::kTimestamp: {
      const double v = GetDouble(p);
      // Values outside 0 to 4e14 ms, and NaN, read as null, which keeps the rounded total well
      // inside int64. 86400000.5 rounds to 86400001 ms: day 1, 0001-01-01, at 00:00:00.001.
      if (!std::isfinite(v) || v < 0 || v > 4e14) return Value();
      const auto total = static_cast<std::int64_t>(std::llround(v));
      const QDate date = DateOfDays(total / 86400000);
      const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(total % 86400000));
      return Value(QDateTime(date, time, Qt::UTC));
    }
    default:
      return Value();
  }
}

EncodeResult EncodeField(const FieldDef& field, const Value& value, const Charset& charset,
                         std::uint8_t* p) {
  const int n = StoredSize(field);
  // Because of this fill, a null value, shorter text or a shorter byte array leaves zeros behind.
  // Each failing return below happens before any write, so a failed field is left null.
  std::memset(p, 0, static_cast<std::size_t>(n));
  if (value.IsNull()) return EncodeResult::kOk;
  switch (field.type) {
    case FieldType::kAlpha: {
      if (!value.Is<QString>()) return EncodeResult::kWrongKind;
      const QByteArray bytes = charset.Encode(value.As<QString>(), n);
      std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
      return EncodeResult::kOk;
    }
    case FieldType::kBytes: {
      if (!value.Is<QByteArray>()) return EncodeResult::kWrongKind;
      const QByteArray& b = value.As<QByteArray>();
      // A longer byte array is cut to the field size without an error.
      std::memcpy(p, b.constData(), static_cast<std::size_t>(std::min<qsizetype>(b.size(), n)));
      return EncodeResult::kOk;
    }
    case FieldType::kShort: case FieldType::kLong: case FieldType::kAutoInc: {
      std::int64_t v;
      if (!IntegerOf(value, &v)) return EncodeResult::kWrongKind;
      return PutChecked(p, n, v);
    }
    case FieldType::kLogical:
      if (!value.Is<bool>()) return EncodeResult::kWrongKind;
      p[0] = value.As<bool>() ? 0x81 : 0x80;
      return EncodeResult::kOk;
    case FieldType::kDate:
      if (!value.Is<QDate>() || !value.As<QDate>().isValid()) return EncodeResult::kWrongKind;
      return PutChecked(p, 4, DaysOf(value.As<QDate>()));
    case FieldType::kTime:
      if (!value.Is<QTime>() || !value.As<QTime>().isValid()) return EncodeResult::kWrongKind;
      // A valid QTime has fewer than 86400000 milliseconds, which fit in 4 bytes, so no range
      // check is needed.
      PutInt(p, 4, value.As<QTime>().msecsSinceStartOfDay());
      return EncodeResult::kOk;
    case FieldType::kNumber: case FieldType::kMoney: {
      double d;
      if (!NumberOf(value, &d)) return EncodeResult::kWrongKind;
      if (!std::isfinite(d)) return EncodeResult::kOutOfRange;
      PutDouble(p, d);
      return EncodeResult::kOk;
    }
    case FieldType::kTimestamp: {
      if (!value.Is<QDateTime>() || !value.As<QDateTime>().isValid()) {
        return EncodeResult::kWrongKind;
      }
      const QDateTime& dt = value.As<QDateTime>();
      const std::int64_t days = DaysOf(dt.date());
      // Dates before 0001-01-01 are refused. 0001-01-02 12:00 gives 2 * 86400000 + 43200000 =
      // 216000000.
      if (days < 1) return EncodeResult::kOutOfRange;
      PutDouble(p, static_cast<double>(days) * kMsPerDay + dt.time().msecsSinceStartOfDay());
      return EncodeResult::kOk;
    }
    case FieldType::kBcd: {
      QString text;
      if (value.Is<Decimal>()) {
        text = value.As<Decimal>().text;
      } else if (value.Is<std::int64_t>()) {
        text = QString::number(value.As<std::int64_t>());
      } else if (value.Is<double>()) {
        // Here the double is rounded to `field.size` decimals by QString::number (3.14159 with
        // size 2 gives "3.14"), while Decimal text is truncated later by EncodeBcd.
        text = QString::number(value.As<double>(), 'f', field.size);
      } else {
        return EncodeResult::kWrongKind;
      }
      // Every EncodeBcd refusal is reported as out of range, text that is not a number included.
      return EncodeBcd(text, field.size, p) ? EncodeResult::kOk : EncodeResult::kOutOfRange;
    }
    default:
      // Blob fields: only null is written.
      return EncodeResult::kWrongKind;
  }
}

}  // namespace tables::engine
