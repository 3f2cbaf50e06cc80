/*
 * Converts a Value to what a target field stores, and renders any value as text. ConvertValue
 * chooses a branch by the target's field type, and each branch tests the input's kind in turn. A
 * branch returns false for a kind it cannot take and leaves `out` untouched. Text is parsed with
 * QString's number parsing and Qt's ISO date and time forms. ValueText serves as the fallback for
 * text targets and also stands alone.
 */
#include "tables/engine/convert.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace tables::engine {

namespace {

// Accepts only whole decimal numbers, with surrounding blanks ignored. "12.0" fails here, and the
// caller then tries it as a double.
bool TextToInteger(const QString& text, std::int64_t* out) {
  bool ok = false;
  *out = text.trimmed().toLongLong(&ok);
  return ok;
}

bool TextToDouble(const QString& text, double* out) {
  bool ok = false;
  *out = text.trimmed().toDouble(&ok);
  return ok;
}

// Case is ignored; "1" and "0" are not accepted.
bool TextToBool(const QString& text, bool* out) {
  const QString t = text.trimmed().toLower();
  if (t == u"true" || t == u"t" || t == u"yes") return *out = true, true;
  if (t == u"false" || t == u"f" || t == u"no") return *out = false, true;
  return false;
}

// A bare ISO date that the date-time parse refuses is taken at midnight, so "2026-12-12" gives
// 2026-12-12 00:00.
QDateTime TextToDateTime(const QString& text) {
  QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
  }
  return dt;
}

// The value as a number, when it is one or holds one.
bool AsDouble(const Value& in, double* out) {
  if (in.Is<std::int64_t>()) return *out = static_cast<double>(in.As<std::int64_t>()), true;
  if (in.Is<double>()) return *out = in.As<double>(), true;
  if (in.Is<bool>()) return *out = in.As<bool>() ? 1 : 0, true;
  if (in.Is<QString>()) return TextToDouble(in.As<QString>(), out);
  if (in.Is<Decimal>()) return TextToDouble(in.As<Decimal>().text, out);
  return false;
}

}  // namespace

bool ConvertValue(const Value& in, const FieldDef& target, Value* out) {
  if (in.IsNull()) {
    *out = Value();
    return true;
  }
  switch (target.type) {
    case FieldType::kAlpha:
    case FieldType::kMemo:
    case FieldType::kFmtMemo:
      // Byte values are refused rather than turned into the "(bytes)" placeholder.
      if (in.Is<QByteArray>()) return false;
      if (in.Is<QString>()) return *out = in, true;
      // Dates and times in the written form that converts back.
      if (in.Is<QDate>()) return *out = Value(in.As<QDate>().toString(Qt::ISODate)), true;
      if (in.Is<QTime>()) return *out = Value(in.As<QTime>().toString(Qt::ISODate)), true;
      if (in.Is<QDateTime>()) return *out = Value(in.As<QDateTime>().toString(Qt::ISODate)), true;
      *out = Value(ValueText(in));
      return true;
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoInc: {
      std::int64_t i = 0;
      if (in.Is<std::int64_t>()) {
        i = in.As<std::int64_t>();
      } else if (in.Is<QString>()) {
        // Integer text is taken as is. Other number text is parsed as a double and rounded half
        // away from zero: "12.6" gives 13, "-2.5" gives -3.
        if (!TextToInteger(in.As<QString>(), &i)) {
          double d = 0;
          if (!TextToDouble(in.As<QString>(), &d) || !std::isfinite(d)) return false;
          i = std::llround(d);
        }
      } else {
        double d = 0;
        // The 9e18 bound keeps llround within int64. Fractions round: 2.5 gives 3, true gives 1,
        // and Decimal "12.345" gives 12.
        if (!AsDouble(in, &d) || !std::isfinite(d) || std::fabs(d) > 9e18) return false;
        i = std::llround(d);
      }
      *out = Value(i);
      return true;
    }
    case FieldType::kNumber:
    case FieldType::kMoney: {
      double d = 0;
      if (!AsDouble(in, &d)) return false;
      *out = Value(d);
      return true;
    }
    case FieldType::kBcd: {
      double d = 0;
      if (!AsDouble(in, &d)) return false;
      *out = Value(Decimal{QString::number(d, 'f', target.size)});
      return true;
    }
    case FieldType::kLogical: {
      bool b = false;
      if (in.Is<bool>()) {
        b = in.As<bool>();
      } else if (in.Is<QString>()) {
        // Text must be one of TextToBool's words; integers are true when non-zero, and doubles are
        // refused.
        if (!TextToBool(in.As<QString>(), &b)) return false;
      } else if (in.Is<std::int64_t>()) {
        b = in.As<std::int64_t>() != 0;
      } else {
        return false;
      }
      *out = Value(b);
      return true;
    }
    case FieldType::kDate:
      if (in.Is<QDate>()) return *out = in, true;
      // A timestamp keeps only its date; text may hold a date or a full date-time.
      if (in.Is<QDateTime>()) return *out = Value(in.As<QDateTime>().date()), true;
      if (in.Is<QString>()) {
        const QDateTime dt = TextToDateTime(in.As<QString>());
        if (!dt.isValid()) return false;
        return *out = Value(dt.date()), true;
      }
      return false;
    case FieldType::kTime:
      if (in.Is<QTime>()) return *out = in, true;
      if (in.Is<QDateTime>()) return *out = Value(in.As<QDateTime>().time()), true;
      if (in.Is<QString>()) {
        // Only ISO time text such as "13:45:00" is accepted.
        const QTime t = QTime::fromString(in.As<QString>().trimmed(), Qt::ISODate);
        if (!t.isValid()) return false;
        return *out = Value(t), true;
      }
      return false;
    case FieldType::kTimestamp:
      if (in.Is<QDateTime>()) return *out = in, true;
      // A date becomes a timestamp at midnight.
      if (in.Is<QDate>()) return *out = Value(QDateTime(in.As<QDate>(), QTime(0, 0))), true;
      if (in.Is<QString>()) {
        const QDateTime dt = TextToDateTime(in.As<QString>());
        if (!dt.isValid()) return false;
        return *out = Value(dt), true;
      }
      return false;
    case FieldType::kBytes:
    case FieldType::kBlob:
    case FieldType::kOle:
    case FieldType::kGraphic:
      if (!in.Is<QByteArray>()) return false;
      *out = in;
      return true;
  }
  // Reached only for a field type the switch does not list.
  return false;
}

QString ValueText(const Value& value) {
  if (value.IsNull()) return QString();
  if (value.Is<std::int64_t>()) return QString::number(value.As<std::int64_t>());
  // 15 significant digits in 'g' form: 0.1 gives "0.1", and 1e20 gives "1e+20".
  if (value.Is<double>()) return QString::number(value.As<double>(), 'g', 15);
  if (value.Is<QString>()) return value.As<QString>();
  // Looked up only here: the system locale is costly to get for every value.
  const QLocale locale = QLocale::system();
  if (value.Is<QDate>()) return locale.toString(value.As<QDate>(), QLocale::ShortFormat);
  if (value.Is<QTime>()) return locale.toString(value.As<QTime>(), QLocale::ShortFormat);
  if (value.Is<QDateTime>()) return locale.toString(value.As<QDateTime>(), QLocale::ShortFormat);
  if (value.Is<bool>()) return value.As<bool>() ? QStringLiteral("True") : QStringLiteral("False");
  if (value.Is<Decimal>()) return value.As<Decimal>().text;
  // Byte values show a placeholder instead of their content.
  if (value.Is<QByteArray>()) return QStringLiteral("(bytes)");
  return QString();
}

}  // namespace tables::engine
