// Fields and values as the engine hands them out and takes them in.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <variant>
#include <vector>

namespace tables::engine {

// The type codes of the file format.
enum class FieldType : std::uint8_t {
  kAlpha = 0x01,
  kDate = 0x02,
  kShort = 0x03,
  kLong = 0x04,
  kMoney = 0x05,
  kNumber = 0x06,
  kLogical = 0x09,
  kMemo = 0x0C,
  kBlob = 0x0D,
  kFmtMemo = 0x0E,
  kOle = 0x0F,
  kGraphic = 0x10,
  kTime = 0x14,
  kTimestamp = 0x15,
  kAutoInc = 0x16,
  kBcd = 0x17,
  kBytes = 0x18,
};

bool IsKnownFieldType(std::uint8_t code);
bool IsBlobType(FieldType type);
// Types whose size is fixed by the type; the others take a size.
bool HasFixedSize(FieldType type);

struct FieldDef {
  QString name;
  FieldType type = FieldType::kAlpha;
  // Alpha, Bytes: characters/bytes; blobs: leader + 10; BCD: decimals;
  // fixed-size types: their size (filled in by the engine).
  int size = 0;
};

// Bytes the field takes in a record.
int StoredSize(const FieldDef& field);

// A BCD value as a plain decimal text ("-1.23").
struct Decimal {
  QString text;
  bool operator==(const Decimal& o) const { return text == o.text; }
};

// One value with its null state. Kinds by field type:
//   Alpha, Memo                          text
//   Short, Long Integer, Autoincrement   int
//   Number, Money                        double
//   Date / Time / Timestamp              date / time / date-time (no time zone)
//   Logical                              bool
//   Bytes, Blob, OLE, Graphic,
//   Formatted memo                       bytes (blobs as stored in the .MB)
//   BCD                                  decimal
class Value {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, QString, QDate, QTime,
                               QDateTime, bool, QByteArray, Decimal>;

  Value() = default;
  Value(std::int64_t v) : v_(v) {}        // NOLINT: plain values convert
  Value(int v) : v_(std::int64_t{v}) {}    // NOLINT
  Value(double v) : v_(v) {}              // NOLINT
  Value(QString v) : v_(std::move(v)) {}  // NOLINT
  Value(const char* v) : v_(QString::fromUtf8(v)) {}  // NOLINT
  Value(QDate v) : v_(v) {}               // NOLINT
  Value(QTime v) : v_(v) {}               // NOLINT
  Value(QDateTime v) : v_(std::move(v)) {}  // NOLINT
  Value(bool v) : v_(v) {}                // NOLINT
  Value(QByteArray v) : v_(std::move(v)) {}  // NOLINT
  Value(Decimal v) : v_(std::move(v)) {}  // NOLINT

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  template <typename T>
  bool Is() const { return std::holds_alternative<T>(v_); }
  template <typename T>
  const T& As() const { return std::get<T>(v_); }
  const Storage& Raw() const { return v_; }
  void Clear() { v_ = std::monostate{}; }

  bool operator==(const Value& o) const { return v_ == o.v_; }

 private:
  Storage v_;
};

using Record = std::vector<Value>;

// A readable form for test output and diagnostics.
QString DebugText(const Value& value);

}  // namespace tables::engine
