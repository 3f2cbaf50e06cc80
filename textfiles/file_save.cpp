#include "textfiles/file_save.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/holders.h"
#include "textfiles/save_names.h"

namespace textfiles {

namespace {

using platform::ErrorCode;
using platform::File;
using platform::kOk;

// A file of the save's own (the new text, or a copy of the old one), removed
// on every way out unless kept.
class OwnFile {
 public:
  explicit OwnFile(std::string host) : host_(std::move(host)) {}
  ~OwnFile() {
    file_.Close();
    // Nothing is lost when this fails: the target holds its text.
    if (!kept_) platform::DeleteHostFile(host_);
  }
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;

  const std::string& Host() const { return host_; }
  File& Handle() { return file_; }
  void Keep() { kept_ = true; }

 private:
  std::string host_;
  File file_;
  bool kept_ = false;
};

// Creates a file of the save's own, trying a new name while one is taken.
// Null, with the reason in *error, when the folder takes none.
std::unique_ptr<OwnFile> CreateOwnFile(const std::function<std::string()>& nextName, ErrorCode* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto file = std::make_unique<OwnFile>(nextName());
    *error = File::OpenHost(file->Host(), platform::kAccessReadWrite, platform::kShareNone,
                            platform::Disposition::kCreateNew, &file->Handle());
    if (*error == kOk) return file;
    file->Keep();  // not ours: it was there before, or never came into being
    if (*error != platform::kErrorFileExists) break;
  }
  return nullptr;
}

ErrorCode WriteAndFlush(File& file, const QByteArray& bytes) {
  ErrorCode error = file.WriteAt(0, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (error == kOk) error = file.Truncate(static_cast<std::uint64_t>(bytes.size()));
  if (error == kOk) error = file.Flush();
  return error;
}

// A program that has the file open for writing would go on writing into it
// (the old file, once ours takes its name) and its next save would undo ours:
// such a file is not saved over. A process that opens it after this look is
// not seen; Linux offers nothing that closes that gap, so the look comes last.
void RefuseWhenHeld(const QString& target, const std::string& hostTarget) {
  bool held = false;
  platform::Holder holder;
  ErrorCode error = platform::FindOtherHolderHost({hostTarget}, platform::HoldKind::kWriting, &held, &holder);
  if (error == kOk && held) error = platform::kErrorSharingViolation;
  if (error != kOk) throw platform::EFCreateError::ForFile(target, error);
}

bool FolderTakesNoNewFile(ErrorCode error) {
  return error == platform::kErrorAccessDenied || error == platform::kErrorWriteProtect;
}

enum class Replaced { kDone, kCannotKeepOwner, kFolderTakesNoNewFile };

// The new text in a new file beside the target, with the target's
// `ownership` (null for a target that does not exist yet), renamed over it.
Replaced Replace(const QString& target, const std::string& hostTarget, const QByteArray& bytes,
                 const platform::Ownership* ownership) {
  ErrorCode error = kOk;
  const std::unique_ptr<OwnFile> fresh = CreateOwnFile([&] { return NewFileFor(hostTarget); }, &error);
  if (!fresh) {
    if (ownership != nullptr && FolderTakesNoNewFile(error)) return Replaced::kFolderTakesNoNewFile;
    throw platform::EFCreateError::ForFile(target, error);
  }
  if (WriteAndFlush(fresh->Handle(), bytes) != kOk) throw platform::EWriteError();
  if (ownership != nullptr) {
    error = fresh->Handle().SetOwnership(*ownership);
    if (error == platform::kErrorAccessDenied) return Replaced::kCannotKeepOwner;
    if (error != kOk) throw platform::EFCreateError::ForFile(target, error);
  }
  if (fresh->Handle().Close() != kOk) throw platform::EWriteError();
  if (ownership != nullptr) RefuseWhenHeld(target, hostTarget);
  if (error = platform::ReplaceHostFile(fresh->Host(), hostTarget); error != kOk) {
    throw platform::EFCreateError::ForFile(target, error);
  }
  fresh->Keep();
  return Replaced::kDone;
}

// How a host path is shown: its Windows name where a drive reaches it.
QString Shown(const std::string& host, const platform::DriveLayout& layout) {
  const QString windows = layout.ToWindows(host);
  return windows.isEmpty() ? QString::fromStdString(host) : windows;
}

// A copy of `old`, the target's text, flushed: beside the target when
// `beside`, else (or when that fails) in the user's data folder. Only the
// operator may read it. Throws EFCreateError naming the last copy tried.
std::unique_ptr<OwnFile> KeepCopy(const std::string& hostTarget, const QByteArray& old, bool beside,
                                  const platform::DriveLayout& layout) {
  std::vector<std::string> folders;
  if (beside) folders.push_back(hostTarget.substr(0, hostTarget.find_last_of('/')));
  folders.push_back(OwnDataFolder());
  ErrorCode error = kOk;
  std::string tried;
  for (const std::string& folder : folders) {
    if (folder == OwnDataFolder() && (error = platform::CreateHostDirectories(folder)) != kOk) {
      tried = folder;
      continue;
    }
    std::unique_ptr<OwnFile> copy = CreateOwnFile(
        [&] { return tried = folder + "/" + CopyNameFor(hostTarget); }, &error);
    if (!copy) continue;
    error = copy->Handle().SetPermissions(0600);
    if (error == kOk) error = WriteAndFlush(copy->Handle(), old);
    if (error == kOk) error = copy->Handle().Close();
    if (error == kOk) return copy;
  }
  throw platform::EFCreateError::ForFile(Shown(tried, layout), error);
}

// The new text written over the old one in `file`, the open target, with a
// copy of the old text kept until the new one is on the device.
void RewriteInPlace(File& file, const QString& target, const std::string& hostTarget, const QByteArray& bytes,
                    bool copyBeside, const platform::DriveLayout& layout) {
  std::uint64_t size = 0;
  ErrorCode error = file.Size(&size);
  QByteArray old(static_cast<qsizetype>(size), Qt::Uninitialized);
  std::size_t got = 0;
  if (error == kOk) error = file.ReadAt(0, old.data(), static_cast<std::size_t>(size), &got);
  if (error != kOk) throw platform::EFCreateError::ForFile(target, error);
  old.resize(static_cast<qsizetype>(got));

  const std::unique_ptr<OwnFile> copy = KeepCopy(hostTarget, old, copyBeside, layout);
  RefuseWhenHeld(target, hostTarget);
  error = WriteAndFlush(file, bytes);
  if (error == kOk) error = file.Close();
  if (error == kOk) return;  // the copy goes
  if (file.IsOpen() && WriteAndFlush(file, old) == kOk) throw platform::EWriteError();
  copy->Keep();
  throw platform::EWriteError::KeptCopy(target, Shown(copy->Host(), layout));
}

}  // namespace

void SaveFileBytes(const platform::FilePath& name, const QByteArray& bytes, const platform::DriveLayout& layout) {
  const QString& target = name.Name();
  // Through a link the bytes go to the file it leads to, which is saved in
  // its own folder; the link stays as it is.
  std::string hostTarget;
  if (ErrorCode error = platform::LinkTarget(name, &hostTarget); error != kOk) {
    throw platform::EFCreateError::ForFile(target, error);
  }

  // The target as a plain open for writing would find it: read-only, held by
  // another program, a folder, or a folder on the way missing. The open is
  // kept to the end so that no other program takes the file meanwhile; it
  // lets the file be renamed over, which a replace needs.
  File guard;
  const ErrorCode guardError = File::OpenHost(hostTarget, platform::kAccessReadWrite, platform::kShareDelete,
                                              platform::Disposition::kOpenExisting, &guard);
  if (guardError != kOk && guardError != platform::kErrorFileNotFound) {
    throw platform::EFCreateError::ForFile(target, guardError);
  }
  RemoveUnfinishedSaves(hostTarget);
  if (guardError == platform::kErrorFileNotFound) {
    Replace(target, hostTarget, bytes, nullptr);
    return;
  }
  platform::Ownership ownership;
  if (ErrorCode error = guard.GetOwnership(&ownership); error != kOk) {
    throw platform::EFCreateError::ForFile(target, error);
  }
  if (ownership.links > 1) {
    RewriteInPlace(guard, target, hostTarget, bytes, true, layout);
    return;
  }
  switch (Replace(target, hostTarget, bytes, &ownership)) {
    case Replaced::kDone: return;
    case Replaced::kCannotKeepOwner: RewriteInPlace(guard, target, hostTarget, bytes, true, layout); return;
    case Replaced::kFolderTakesNoNewFile: RewriteInPlace(guard, target, hostTarget, bytes, false, layout); return;
  }
}

}  // namespace textfiles
