#include "tables/engine/engine_errors.h"

#include "platform/exceptions.h"

#include <vector>

namespace tables::engine {

namespace {
struct Entry {
  std::uint16_t code;
  const char* text;
};

constexpr Entry kTexts[] = {
    {kFileCorrupt, "Corrupt file - other than header."},
    {kBlobCorrupt, "Corrupt Memo/BLOB file."},
    {kIndexCorrupt, "Corrupt index."},
    {kReadFailure, "Read failure."},
    {kWriteFailure, "Write failure."},
    {kOpenFailure, "Cannot open file."},
    {kKeyViolation, "Key violation."},
    {kNoSuchTable, "Table does not exist."},
    {kTableExists, "Table already exists."},
    {kNoTableRights, "Insufficient table rights."},
    {kHeaderCorrupt, "Corrupt table/index header."},
    {kBadFieldDef, "Invalid field definition."},
    {kTableFull, "Table is full."},
    {kNotSupported, "Capability not supported."},
    {kBadFieldValue, "Invalid field value."},
    {kTableReadOnly, "Table is read only."},
    {kReplaceFailed, "Table files could not be replaced."},
    {kSqlInvalidKeyword, "Invalid use of keyword."},
    {kSqlUnexpectedToken, "Token not expected."},
    {kSqlUnexpectedEnd, "Unexpected end of command."},
    {kSqlUnknownType, "Invalid field type."},
    {kSqlCountMismatch, "Number of fields and values do not match."},
    {kSqlUnknownField, "Field not found."},
    {kSqlTypeMismatch, "Type mismatch in expression."},
    {kSqlNoDatabase, "Invalid database name."},
    {kTableBusy, "Table is busy."},
};
}  // namespace

QString EngineErrorText(std::uint16_t code) {
  for (const Entry& e : kTexts) {
    if (e.code == code) return QString::fromLatin1(e.text);
  }
  return QString();
}

void ThrowEngineError(std::uint16_t code, const QString& file, const QString& detail) {
  std::vector<platform::EngineErrorEntry> entries;
  entries.push_back({code, 0, QStringLiteral("File: ") + file});
  if (!detail.isEmpty()) entries.push_back({code, 0, detail});
  throw platform::EDBEngineError(code, std::move(entries), &EngineErrorText);
}

void ThrowEngineErrorWith(std::uint16_t code, const QStringList& contexts) {
  std::vector<platform::EngineErrorEntry> entries;
  for (const QString& context : contexts) entries.push_back({code, 0, context});
  throw platform::EDBEngineError(code, std::move(entries), &EngineErrorText);
}

void ThrowIoError(std::uint16_t code, const QString& file, platform::ErrorCode systemCode) {
  std::vector<platform::EngineErrorEntry> entries;
  entries.push_back({code, 0, QStringLiteral("File: ") + file});
  entries.push_back({code, static_cast<std::int32_t>(systemCode),
                     platform::SysErrorMessage(systemCode)});
  throw platform::EDBEngineError(code, std::move(entries), &EngineErrorText);
}

}  // namespace tables::engine
