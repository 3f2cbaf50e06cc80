#include "platform/exceptions.h"

#include <QStringList>

namespace platform {

namespace {
// "%.4x" of the message formatter: at least four upper-case hex digits.
QString Hex4(std::uint16_t code) {
  return QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}
}  // namespace

Exception::Exception(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

EFOpenError EFOpenError::ForFile(const QString& absoluteName, ErrorCode code) {
  return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(absoluteName, SysErrorMessage(code)));
}

EFCreateError EFCreateError::ForFile(const QString& absoluteName, ErrorCode code) {
  return EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                           .arg(absoluteName, SysErrorMessage(code)));
}

QString EInOutError::TextFor(int errorCode) {
  switch (errorCode) {
    case 2: return QStringLiteral("File not found");
    case 4: return QStringLiteral("Too many open files");
    case 5: return QStringLiteral("File access denied");
    case 100: return QStringLiteral("Read beyond end of file");
    case 101: return QStringLiteral("Disk full");
    case 106: return QStringLiteral("Invalid numeric input");
    // The original mapping's entry for 3 ("Invalid file name - %s") came
    // without a value for its placeholder; the plain code form says more.
    default: return QStringLiteral("I/O error %1").arg(errorCode);
  }
}

EInOutError::EInOutError(int errorCode) : Exception(TextFor(errorCode)), errorCode_(errorCode) {}

EInOutError::EInOutError(int errorCode, const QString& message)
    : Exception(message), errorCode_(errorCode) {}

EInOutError EInOutError::ForFile(int errorCode, const QString& absoluteName) {
  return EInOutError(errorCode, QStringLiteral("%1: \"%2\". %3")
                                    .arg(TextFor(errorCode), absoluteName,
                                         SysErrorMessage(static_cast<platform::ErrorCode>(errorCode))));
}

EConvertError EConvertError::InvalidInteger(const QString& text) {
  return EConvertError(QStringLiteral("''%1'' is not a valid integer value").arg(text));
}

EInvalidOperation EInvalidOperation::TextExceedsMemoCapacity() {
  return EInvalidOperation(QStringLiteral("Text exceeds memo capacity"));
}

EInvalidGraphic EInvalidGraphic::UnknownExtension(const QString& extension) {
  return EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}

EJPEG::EJPEG(int messageNumber)
    : EInvalidGraphic(QStringLiteral("JPEG error #%1").arg(messageNumber)) {}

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
  if (!engineStarted && errorCode != kCodeNeverInitialize) {
    return QStringLiteral(
               "An error occurred while attempting to initialize the Borland Database "
               "Engine (error $%1)")
        .arg(Hex4(errorCode));
  }
  QStringList lines;
  auto add = [&lines](const QString& line) {
    if (!line.isEmpty() && !lines.contains(line, Qt::CaseInsensitive)) lines.append(line);
  };
  if (errorCode != kCodeWithoutOwnText) add(textOf(errorCode));
  for (const EngineErrorEntry& entry : entries) {
    if (entry.nativeCode == 0 && errorCode != kCodeWithoutOwnText) add(textOf(entry.code));
    add(entry.context.trimmed());
  }
  if (lines.isEmpty()) {
    return QStringLiteral("BDE error $%1").arg(Hex4(errorCode));
  }
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace platform
