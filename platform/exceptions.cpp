/*
 * Builds the texts of the failure kinds declared in exceptions.h. Each named constructor formats
 * the shown name and, where a system code is involved, appends SysErrorMessage's trimmed text
 * after a full stop. The base keeps the message both as a QString and as UTF-8 bytes, so what()
 * can return a pointer that stays valid for the object's life.
 */
#include "platform/exceptions.h"

namespace platform {

// utf8_ is built from message_ after the move, which works only because message_ is declared
// before utf8_ and members initialize in declaration order.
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

EWriteError EWriteError::KeptCopy(const QString& target, const QString& copy) {
  return EWriteError(QStringLiteral("Stream write error. \"%1\" may be incomplete; its earlier text is kept in \"%2\"")
                         .arg(target, copy));
}

// Example: codes without a text here, including 3 and 32, give "I/O error <code>", so 32 yields
// "I/O error 32".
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

// The one code is read twice: as the reader's number for TextFor, and after the cast as a system
// code for SysErrorMessage. For 2 the result is: File not found: "<name>". The file cannot be
// found.
EInOutError EInOutError::ForFile(int errorCode, const QString& absoluteName) {
  return EInOutError(errorCode, QStringLiteral("%1: \"%2\". %3")
                                    .arg(TextFor(errorCode), absoluteName,
                                         SysErrorMessage(static_cast<platform::ErrorCode>(errorCode))));
}

EConvertError EConvertError::InvalidInteger(const QString& text) {
  return EConvertError(QStringLiteral("''%1'' is not a valid integer value").arg(text));
}

}  // namespace platform
