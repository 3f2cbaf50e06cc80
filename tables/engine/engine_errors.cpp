/*
 * Maps engine error codes to fixed texts and throws EDBEngineError with context entries of one
 * shape: the throw helpers put a "File: " entry first, then a detail or the system's message.
 * BuildMessage turns the code's text and the entries into distinct lines. ErrorFinding reads the
 * same entries back into a one-line finding.
 */
#include "tables/engine/engine_errors.h"

#include <QStringList>

#include "platform/winpath.h"

namespace tables::engine {

namespace {

// "%.4x" of the message formatter: at least four upper-case hex digits.
QString Hex4(std::uint16_t code) {
  // Lower-case hex is upper-cased and then left-padded with zeros: 0x2c05 gives "2C05" and 0x5
  // gives "0005".
  return QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

struct Entry {
  std::uint16_t code;
  const char* text;
};

// EngineErrorText searches this table from the top, so a code listed twice would give its first
// text.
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
  // BuildMessage's add drops empty text, so an unknown code contributes no line.
  return QString();
}

void ThrowEngineError(std::uint16_t code, const QString& file, const QString& detail) {
  std::vector<EngineErrorEntry> entries;
  entries.push_back({code, 0, QStringLiteral("File: ") + file});
  if (!detail.isEmpty()) entries.push_back({code, 0, detail});
  throw EDBEngineError(code, std::move(entries), &EngineErrorText);
}

void ThrowEngineErrorWith(std::uint16_t code, const QStringList& contexts) {
  std::vector<EngineErrorEntry> entries;
  for (const QString& context : contexts) entries.push_back({code, 0, context});
  throw EDBEngineError(code, std::move(entries), &EngineErrorText);
}

void ThrowIoError(std::uint16_t code, const QString& file, platform::ErrorCode systemCode) {
  std::vector<EngineErrorEntry> entries;
  entries.push_back({code, 0, QStringLiteral("File: ") + file});
  // A nonzero system code in nativeCode keeps BuildMessage from adding the engine text again for
  // this entry, leaving the system's message as the detail.
  entries.push_back({code, static_cast<std::int32_t>(systemCode),
                     platform::SysErrorMessage(systemCode)});
  throw EDBEngineError(code, std::move(entries), &EngineErrorText);
}

EDatabaseError EDatabaseError::ForComponent(const QString& componentName, const QString& text) {
  if (componentName.isEmpty()) return EDatabaseError(text);
  return EDatabaseError(componentName + QStringLiteral(": ") + text);
}

EDBEngineError::EDBEngineError(std::uint16_t errorCode, std::vector<EngineErrorEntry> entries,
                               const TextOfCode& textOf, bool engineStarted)
    : EDatabaseError(BuildMessage(errorCode, entries, textOf, engineStarted)),
      errorCode_(errorCode),
      entries_(std::move(entries)) {}

QString EDBEngineError::BuildMessage(std::uint16_t errorCode,
                                     const std::vector<EngineErrorEntry>& entries,
                                     const TextOfCode& textOf, bool engineStarted) {
  // Before the engine has started, every code except kCodeNeverInitialize yields only this message
  // and the entries are ignored; for example, 0x2401 ends in "(error $2401)".
  if (!engineStarted && errorCode != kCodeNeverInitialize) {
    return QStringLiteral(
               "An error occurred while attempting to initialize the Borland Database "
               "Engine (error $%1)")
        .arg(Hex4(errorCode));
  }
  QStringList lines;
  auto add = [&lines](const QString& line) {
    // Lines keep their first-seen order. An empty line or one already present, ignoring letter
    // case, is skipped, so a code text repeated by each entry appears only once.
    if (!line.isEmpty() && !lines.contains(line, Qt::CaseInsensitive)) lines.append(line);
  };
  // kCodeWithoutOwnText adds no code texts at all, here or for its entries; only the entries'
  // trimmed contexts remain.
  if (errorCode != kCodeWithoutOwnText) add(textOf(errorCode));
  for (const EngineErrorEntry& entry : entries) {
    if (entry.nativeCode == 0 && errorCode != kCodeWithoutOwnText) add(textOf(entry.code));
    add(entry.context.trimmed());
  }
  // This is reached only when no code text is known and every context is empty after trimming.
  if (lines.isEmpty()) {
    return QStringLiteral("BDE error $%1").arg(Hex4(errorCode));
  }
  return lines.join(QStringLiteral("\r\n"));
}

QString ErrorFinding(const EDBEngineError& e, const QString& file) {
  QString named = platform::winpath::FileName(file);
  QStringList what;
  for (const EngineErrorEntry& entry : e.Entries()) {
    // A "File: " entry replaces the named file with winpath::FileName of the text after the
    // six-character prefix, and the last such entry wins. Every other context is
    // whitespace-simplified and joined with single spaces after ": ".
    if (entry.context.startsWith(QStringLiteral("File: "))) {
      named = platform::winpath::FileName(entry.context.mid(6));
    } else {
      what << entry.context.simplified();
    }
  }
  // With no other contexts, the code's own text is used, which is empty for an unknown code.
  if (what.isEmpty()) what << EngineErrorText(e.ErrorCode());
  return named + QStringLiteral(": ") + what.join(u' ');
}

}  // namespace tables::engine
