// The failure family.
//
// Every failure of the program is an object of one family rooted at
// `Exception`, carrying the text the operator will see. Handlers never catch
// them: a failure ends the running handler and travels to the one failure
// display of the application. The texts of the catalogue are built here and
// nowhere else, by the named constructors of each kind.
#pragma once

#include <QString>
#include <QByteArray>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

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

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
  static EInvalidOperation TextExceedsMemoCapacity();
};

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
  // "Unknown picture file extension (.<ext>)"
  static EInvalidGraphic UnknownExtension(const QString& extension);
};

class EJPEG : public EInvalidGraphic {
 public:
  // "JPEG error #<messageNumber>"
  explicit EJPEG(int messageNumber);
};

// A failed check of the data-access layer. The text carries the component's
// name and ": " when the component has a name.
class EDatabaseError : public Exception {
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

}  // namespace platform
