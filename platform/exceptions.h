// The failure family.
//
// Every failure of the program is an object of one family rooted at
// `Exception`, carrying the text the operator will see. Handlers never catch
// them: a failure ends the running handler and travels to the one failure
// display of the application. This file holds the root and the failures of
// this layer; each layer above declares its own kinds beside its code (the
// table engine's in tables/engine/engine_errors.h, the picture's in
// app/picture_errors.h). The texts are built by the named constructors of
// each kind and nowhere else.
#pragma once

#include <QString>
#include <QByteArray>

#include <exception>
#include <utility>

#include "platform/errors.h"

namespace platform {

class Exception : public std::exception {
 public:
  explicit Exception(QString message);

  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

  // A failure may carry the failure that caused it.
  void SetInner(std::exception_ptr inner) { inner_ = std::move(inner); }
  const std::exception_ptr& Inner() const { return inner_; }

 private:
  QString message_;
  QByteArray utf8_;
  std::exception_ptr inner_;
};

// The silent stop: the failure display drops it.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  // "Cannot open file "<absoluteName>". <system text>"
  static EFOpenError ForFile(const QString& absoluteName, ErrorCode code);
};

class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  // "Cannot create file "<absoluteName>". <system text>"
  static EFCreateError ForFile(const QString& absoluteName, ErrorCode code);
};

class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError(QStringLiteral("Stream write error")) {}
  // A file written in place that could not be put back: "Stream write
  // error. "<target>" may be incomplete; its earlier text is kept in
  // "<copy>""
  static EWriteError KeptCopy(const QString& target, const QString& copy);

 private:
  explicit EWriteError(QString message) : EStreamError(std::move(message)) {}
};

class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError(QStringLiteral("Stream read error")) {}
};

// Input/output failure of the text-file reader and the directory browser,
// carrying the system's error code (or the reader's own codes 100 to 106).
class EInOutError : public Exception {
 public:
  explicit EInOutError(int errorCode);
  int ErrorCode() const { return errorCode_; }
  static QString TextFor(int errorCode);
  // The failure for a file that the reader refuses to open, naming it:
  // "<TextFor(code)>: "<absoluteName>". <system text>"
  static EInOutError ForFile(int errorCode, const QString& absoluteName);

 private:
  EInOutError(int errorCode, const QString& message);

  int errorCode_;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
  // "''<text>'' is not a valid integer value"
  static EConvertError InvalidInteger(const QString& text);
};

}  // namespace platform
