// The engine's failures, its error codes and their texts, in one table.
//
// Codes follow the numbering style of the suite's own database engine: the
// high byte is the category, the low byte the error within it. The table in
// engine_errors.cpp is the only place that knows a text.
//
//   code    name              text
//   0x2301  kFileCorrupt      "Corrupt file - other than header."
//   0x2303  kBlobCorrupt      "Corrupt Memo/BLOB file."
//   0x2305  kIndexCorrupt     "Corrupt index."
//   0x2401  kReadFailure      "Read failure."
//   0x2402  kWriteFailure     "Write failure."
//   0x2403  kOpenFailure      "Cannot open file."
//   0x2601  kKeyViolation     "Key violation."
//   0x2701  kNoSuchTable      "Table does not exist."
//   0x2702  kTableExists      "Table already exists."
//   0x2902  kNoTableRights    "Insufficient table rights."  (password missing or wrong)
//   0x2C04  kHeaderCorrupt    "Corrupt table/index header."
//   0x2C05  kBadFieldDef      "Invalid field definition."
//   0x2C06  kTableFull        "Table is full."
//   0x2C07  kNotSupported     "Capability not supported."
//   0x2C08  kBadFieldValue    "Invalid field value."
//   0x2C09  kTableReadOnly    "Table is read only."  (a file of the table may not be written)
//   0x2C0A  kReplaceFailed    "Table files could not be replaced."  (moving a
//                             table's files into the place of another's)
//   0x2E01  kSqlInvalidKeyword   "Invalid use of keyword."
//   0x2E02  kSqlUnexpectedToken  "Token not expected."
//   0x2E03  kSqlUnexpectedEnd    "Unexpected end of command."
//   0x2E04  kSqlUnknownType      "Invalid field type."
//   0x2E05  kSqlCountMismatch    "Number of fields and values do not match."
//   0x2E06  kSqlUnknownField     "Field not found."
//   0x2E07  kSqlTypeMismatch     "Type mismatch in expression."
//   0x2E08  kSqlNoDatabase       "Invalid database name."
//   0x3303  kTableBusy        "Table is busy."
//
// The 0x2Exx codes are the local SQL's: a statement that is not understood
// carries "Token: <token>" and "Line Number: <n>" as context entries. A
// missing field carries "Field: <name>" and the table's file.
//
// Every error carries context entries; the first names the file concerned
// ("File: C:\Morvalla\Kassa.DB"), further ones say what was wrong. An entry
// caused by the file system carries the system error code as native code.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/errors.h"
#include "platform/exceptions.h"

namespace tables::engine {

// A failed check of the data-access layer. The text carries the component's
// name and ": " when the component has a name.
class EDatabaseError : public platform::Exception {
 public:
  using Exception::Exception;
  static EDatabaseError ForComponent(const QString& componentName, const QString& text);
};

// One entry of the table engine's error context.
struct EngineErrorEntry {
  std::uint16_t code = 0;
  std::int32_t nativeCode = 0;
  QString context;
};

// A failure reported by the table engine, with the engine's list of errors.
class EDBEngineError : public EDatabaseError {
 public:
  using TextOfCode = std::function<QString(std::uint16_t)>;

  // `textOf` gives the engine's text for a code; `engineStarted` is false
  // when the engine could not be started at all.
  EDBEngineError(std::uint16_t errorCode, std::vector<EngineErrorEntry> entries,
                 const TextOfCode& textOf, bool engineStarted = true);

  std::uint16_t ErrorCode() const { return errorCode_; }
  const std::vector<EngineErrorEntry>& Entries() const { return entries_; }

  static QString BuildMessage(std::uint16_t errorCode,
                              const std::vector<EngineErrorEntry>& entries,
                              const TextOfCode& textOf, bool engineStarted);

  // Codes with a rule of their own in the message building.
  static constexpr std::uint16_t kCodeWithoutOwnText = 0x2EC4;
  static constexpr std::uint16_t kCodeNeverInitialize = 0x2F01;

 private:
  std::uint16_t errorCode_;
  std::vector<EngineErrorEntry> entries_;
};

enum EngineError : std::uint16_t {
  kFileCorrupt = 0x2301,
  kBlobCorrupt = 0x2303,
  kIndexCorrupt = 0x2305,
  kReadFailure = 0x2401,
  kWriteFailure = 0x2402,
  kOpenFailure = 0x2403,
  kKeyViolation = 0x2601,
  kNoSuchTable = 0x2701,
  kTableExists = 0x2702,
  kNoTableRights = 0x2902,
  kHeaderCorrupt = 0x2C04,
  kBadFieldDef = 0x2C05,
  kTableFull = 0x2C06,
  kNotSupported = 0x2C07,
  kBadFieldValue = 0x2C08,
  kTableReadOnly = 0x2C09,
  kReplaceFailed = 0x2C0A,
  kSqlInvalidKeyword = 0x2E01,
  kSqlUnexpectedToken = 0x2E02,
  kSqlUnexpectedEnd = 0x2E03,
  kSqlUnknownType = 0x2E04,
  kSqlCountMismatch = 0x2E05,
  kSqlUnknownField = 0x2E06,
  kSqlTypeMismatch = 0x2E07,
  kSqlNoDatabase = 0x2E08,
  kTableBusy = 0x3303,
};

// The text of a code; empty for a code the engine does not know.
QString EngineErrorText(std::uint16_t code);

// Throws EDBEngineError for `code` about `file`, with `detail` as a
// second context entry when it is not empty.
[[noreturn]] void ThrowEngineError(std::uint16_t code, const QString& file,
                                   const QString& detail = QString());

// Throws EDBEngineError for `code` with the given context entries,
// in order.
[[noreturn]] void ThrowEngineErrorWith(std::uint16_t code, const QStringList& contexts);

// Throws the engine error for a failed file-system call on `file`.
[[noreturn]] void ThrowIoError(std::uint16_t code, const QString& file,
                               platform::ErrorCode systemCode);

// An engine error as a finding of a check: "<file it names>: <what>"
// (`file` when it names none).
QString ErrorFinding(const EDBEngineError& e, const QString& file);

}  // namespace tables::engine
