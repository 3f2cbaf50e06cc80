#include "tools/support/host_files.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <filesystem>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/folder.h"

namespace tools {

int RunOnHostFile(const std::string& path,
                  const std::function<int(const platform::FilePath& file)>& work) {
  const std::filesystem::path absolute(
      platform::Canonical(std::filesystem::absolute(path).lexically_normal().string()));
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
