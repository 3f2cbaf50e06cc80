#include "textfiles/text_file.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/holders.h"
#include "textfiles/text_codec.h"

namespace textfiles {

using platform::ErrorCode;
using platform::File;
using platform::kOk;

EInvalidUtf8 EInvalidUtf8::ForFile(const QString& absoluteName) {
  return EInvalidUtf8(
      QStringLiteral("Cannot read file \"%1\". It begins with the UTF-8 mark but is not valid UTF-8")
          .arg(absoluteName));
}

EInvalidOperation EInvalidOperation::TextExceedsMemoCapacity() {
  return EInvalidOperation(QStringLiteral("Text exceeds memo capacity"));
}

QString LoadTextFile(const QString& name) {
  File file;
  if (ErrorCode error = File::Open(name, platform::kAccessRead, platform::kShareRead,
                                   platform::Disposition::kOpenExisting, &file);
      error != kOk) {
    throw platform::EFOpenError::ForFile(platform::ExpandFileName(name), error);
  }
  std::uint64_t size = 0;
  if (file.Size(&size) != kOk) throw platform::EReadError();
  // No encoding makes fewer than one UTF-16 unit of three bytes (after a
  // mark of at most three), so a larger file cannot fit and is not read.
  if (size > 3 * static_cast<std::uint64_t>(kMemoCapacity) + 3) {
    throw EInvalidOperation::TextExceedsMemoCapacity();
  }
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  std::size_t got = 0;
  if (file.Read(bytes.data(), bytes.size(), &got) != kOk) throw platform::EReadError();
  bytes.resize(static_cast<qsizetype>(got));
  file.Close();

  QString text;
  if (!DecodeFileBytes(bytes, &text)) {
    throw EInvalidUtf8::ForFile(platform::ExpandFileName(name));
  }
  if (text.size() > kMemoCapacity) throw EInvalidOperation::TextExceedsMemoCapacity();
  return text;
}

namespace {

// A host name for the new file beside the target that no other save uses:
// the target's own name, the process and a counter. The open that creates it
// refuses an existing file, so a clash only costs another try.
std::string TemporaryNameFor(const std::string& hostTarget) {
  static std::atomic<unsigned> counter{0};
  const std::size_t nameStart = hostTarget.find_last_of('/') + 1;
  return hostTarget.substr(0, nameStart) + "~" + hostTarget.substr(nameStart) + "." +
         std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Removes the new file on every way out except a completed replace.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
  ~TemporaryFile() {
    file_.Close();
    if (!kept_) platform::DeleteHostFile(name_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& Name() const { return name_; }
  File& Handle() { return file_; }
  void Keep() { kept_ = true; }

 private:
  std::string name_;
  File file_;
  bool kept_ = false;
};

}  // namespace

void SaveTextFile(const QString& name, QStringView text) {
  SaveFileBytes(name, EncodeForFile(text));
}

void SaveFileBytes(const QString& name, const QByteArray& bytes) {
  const QString target = platform::ExpandFileName(name);
  // Through a link the bytes go to the file it leads to, which is replaced
  // in its own folder; the link stays as it is.
  std::string hostTarget;
  if (ErrorCode error = platform::LinkTarget(target, &hostTarget); error != kOk) {
    throw platform::EFCreateError::ForFile(target, error);
  }

  // The target as a plain open for writing would find it: read-only, held by
  // another program, a folder, or a folder on the way missing. The open is
  // kept until the replace so that no other program takes the file
  // meanwhile; it lets the file be renamed over, which the replace needs.
  File guard;
  const ErrorCode guardError =
      File::OpenHost(hostTarget, platform::kAccessReadWrite, platform::kShareDelete,
                     platform::Disposition::kOpenExisting, &guard);
  const bool targetExists = guardError == kOk;
  if (!targetExists && guardError != platform::kErrorFileNotFound) {
    throw platform::EFCreateError::ForFile(target, guardError);
  }

  std::unique_ptr<TemporaryFile> temporary;
  ErrorCode createError = kOk;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::make_unique<TemporaryFile>(TemporaryNameFor(hostTarget));
    createError =
        File::OpenHost(candidate->Name(), platform::kAccessReadWrite, platform::kShareNone,
                       platform::Disposition::kCreateNew, &candidate->Handle());
    if (createError == kOk) {
      temporary = std::move(candidate);
      break;
    }
    candidate->Keep();  // not ours: it was there before, or never came into being
    if (createError != platform::kErrorFileExists) break;
  }
  if (!temporary) throw platform::EFCreateError::ForFile(target, createError);

  if (temporary->Handle().Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) != kOk ||
      temporary->Handle().Flush() != kOk || temporary->Handle().Close() != kOk) {
    throw platform::EWriteError();
  }
  if (targetExists) {
    if (ErrorCode error = platform::CopyHostPermissions(hostTarget, temporary->Name());
        error != kOk) {
      throw platform::EFCreateError::ForFile(target, error);
    }
  }
  if (targetExists) {
    // A program that has the file open for writing would go on writing into
    // the old file once ours takes its name, and its next save would undo
    // ours: such a file is not replaced. A process that opens it between
    // this look and the replace is not seen; Linux offers nothing that
    // closes that gap, so the look comes last.
    bool held = false;
    platform::Holder holder;
    ErrorCode error = platform::FindOtherHolderHost({hostTarget}, platform::HoldKind::kWriting,
                                                 &held, &holder);
    if (error == kOk && held) error = platform::kErrorSharingViolation;
    if (error != kOk) throw platform::EFCreateError::ForFile(target, error);
  }
  if (ErrorCode error = platform::ReplaceHostFile(temporary->Name(), hostTarget); error != kOk) {
    throw platform::EFCreateError::ForFile(target, error);
  }
  temporary->Keep();
}

}  // namespace textfiles
