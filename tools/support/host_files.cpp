/*
 * Turns a host path into an absolute, normalised, canonical path and runs the folder work on it
 * when it is a folder, else the file work on the file named in its parent folder. A platform
 * failure becomes a message on standard error and status 1.
 */
#include "tools/support/host_files.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace tools {

int RunOnHostFile(const std::string& path, const FileWork& work) { return RunOnHostFileOrFolder(path, work, {}); }

int RunOnHostFileOrFolder(const std::string& path, const FileWork& work, const FolderWork& folderWork) {
  // A relative name needs the working folder, which may have been removed.
  std::error_code error;
  const std::filesystem::path made = std::filesystem::absolute(path, error);
  if (error) {
    std::fprintf(stderr, "\"%s\": %s\n", path.c_str(), error.message().c_str());
    return 1;
  }
  const std::filesystem::path absolute(platform::Canonical(made.lexically_normal().string()));
  try {
    // RunOnHostFile passes an empty folder work, so there even a folder is handed over as a file
    // of its parent.
    if (folderWork) {
      const platform::Folder itself = platform::Folder::OfHost(absolute.string());
      if (platform::DirectoryExists(itself.Itself())) return folderWork(itself);
    }
    const platform::Folder folder = platform::Folder::OfHost(absolute.parent_path().string());
    return work(folder.File(QString::fromStdString(absolute.filename().string())));
  } catch (const platform::Exception& e) {
    // Flushed first, so the message follows all the output the work printed.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
    return 1;
  }
}

}  // namespace tools
