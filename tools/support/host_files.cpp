#include "tools/support/host_files.h"

#include <filesystem>

namespace tools {

HostFiles::HostFiles() : environment_("", std::filesystem::current_path().string()) {}

QString HostFiles::Name(const std::string& path) const {
  const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  return platform::Environment::Current().Layout().ToWindows(absolute);
}

}  // namespace tools
