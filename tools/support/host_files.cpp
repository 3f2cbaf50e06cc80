#include "tools/support/host_files.h"

#include <QByteArray>

#include <cstdio>
#include <filesystem>

#include "platform/environment.h"
#include "platform/exceptions.h"

namespace tools {

int RunOnHostFile(const std::string& path, const std::function<int(const QString& name)>& work) {
  const platform::ScopedEnvironment hostOnly("", std::filesystem::current_path().string());
  const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  try {
    return work(platform::Environment::Current().Layout().ToWindows(absolute));
  } catch (const platform::Exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
    return 1;
  }
}

}  // namespace tools
