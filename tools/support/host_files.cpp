#include "tools/support/host_files.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/folder.h"

namespace tools {

int RunOnHostFile(const std::string& path,
                  const std::function<int(const platform::FilePath& file)>& work) {
  // A relative name needs the working folder, which may have been removed.
  std::error_code error;
  const std::filesystem::path made = std::filesystem::absolute(path, error);
  if (error) {
    std::fprintf(stderr, "\"%s\": %s\n", path.c_str(), error.message().c_str());
    return 1;
  }
  const std::filesystem::path absolute(platform::Canonical(made.lexically_normal().string()));
  const platform::Folder folder = platform::Folder::OfHost(absolute.parent_path().string());
  try {
    return work(folder.File(QString::fromStdString(absolute.filename().string())));
  } catch (const platform::Exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
    return 1;
  }
}

}  // namespace tools
