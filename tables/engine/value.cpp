/*
 * Classifies field type codes, gives the bytes each field takes in a record, and renders a Value
 * as text for diagnostics. StoredSize uses fixed sizes for the numeric, date, time and logical
 * types and the definition's size for the rest. DebugText visits the variant and formats each
 * alternative in its own way, so values of different kinds read differently.
 */
#include "tables/engine/value.h"

namespace tables::engine {

// Casting and then switching over every enumerator accepts exactly the listed codes; any other
// byte, such as 0x07, falls out of the switch and returns false.
bool IsKnownFieldType(std::uint8_t code) {
  // Every type of the enum, and no other code; a type added there must be
  // added here (the compiler names a missing one).
  switch (static_cast<FieldType>(code)) {
    case FieldType::kAlpha: case FieldType::kDate: case FieldType::kShort: case FieldType::kLong:
    case FieldType::kMoney: case FieldType::kNumber: case FieldType::kLogical: case FieldType::kMemo:
    case FieldType::kBlob: case FieldType::kFmtMemo: case FieldType::kOle: case FieldType::kGraphic:
    case FieldType::kTime: case FieldType::kTimestamp: case FieldType::kAutoInc: case FieldType::kBcd:
    case FieldType::kBytes:
      return true;
  }
  return false;
}

bool IsBlobType(FieldType type) {
  switch (type) {
    case FieldType::kMemo: case FieldType::kBlob: case FieldType::kFmtMemo:
    case FieldType::kOle: case FieldType::kGraphic:
      return true;
    default:
      return false;
  }
}

// Alpha, Bytes and BCD take a size from the definition, and so do the blob types through
// IsBlobType; kLong, for example, is fixed, while kMemo is not.
bool HasFixedSize(FieldType type) {
  switch (type) {
    case FieldType::kAlpha: case FieldType::kBytes: case FieldType::kBcd:
      return false;
    default:
      return !IsBlobType(type);
  }
}

// Alpha, Bytes and the blob types fall to the default and use field.size. BCD is always 17 bytes,
// whatever its decimals, and an autoincrement field takes 4 bytes like a long integer.
int StoredSize(const FieldDef& field) {
  switch (field.type) {
    case FieldType::kLogical: return 1;
    case FieldType::kShort: return 2;
    case FieldType::kDate: case FieldType::kLong: case FieldType::kTime:
    case FieldType::kAutoInc: return 4;
    case FieldType::kMoney: case FieldType::kNumber: case FieldType::kTimestamp: return 8;
    case FieldType::kBcd: return 17;
    default: return field.size;
  }
}

QString DebugText(const Value& value) {
  struct Visitor {
    QString operator()(std::monostate) const { return QStringLiteral("null"); }
    QString operator()(std::int64_t v) const { return QString::number(v); }
    // Seventeen significant digits are enough for any double to read back as the same value.
    QString operator()(double v) const { return QString::number(v, 'g', 17); }
    QString operator()(const QString& v) const { return u'"' + v + u'"'; }
    QString operator()(const QDate& v) const { return v.toString(Qt::ISODate); }
    QString operator()(const QTime& v) const { return v.toString(Qt::ISODateWithMs); }
    QString operator()(const QDateTime& v) const { return v.toString(Qt::ISODateWithMs); }
    QString operator()(bool v) const { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    // Bytes appear as lowercase hex, e.g. {0x01, 0xAB} gives "01ab".
    QString operator()(const QByteArray& v) const { return QString::fromLatin1(v.toHex()); }
    // Decimals appear without quotes, so they read differently from text.
    QString operator()(const Decimal& v) const { return v.text; }
  };
  return std::visit(Visitor{}, value.Raw());
}

}  // namespace tables::engine
