/*
 * Builds a temporary folder holding a prefix whose dosdevices entries link drive letters to host
 * folders, and points XDG_DATA_HOME into it. It then installs a ScopedEnvironment over the prefix
 * with a chosen current directory. Restart must follow any change to the drives, as AddDrive does.
 * The destructor drops the environment, restores XDG_DATA_HOME and deletes the whole tree.
 */
#include "tests/support/temp_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/current_dir.h"
#include "tests/support/win_names.h"

namespace fs = std::filesystem;

namespace testsupport {

TempLayout::TempLayout(const QString& startDir) {
  std::string pattern = (fs::temp_directory_path() / "install-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so root_ becomes the name of the created folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  prefix_ = root_ + "/prefix";
  driveC_ = root_ + "/drive_c";
  fs::create_directories(prefix_ + "/dosdevices");
  fs::create_directories(driveC_);
  fs::create_directory_symlink(driveC_, prefix_ + "/dosdevices/c:");
  // The user's own data folder, where a save may keep a copy of a file's old
  // text, is the layout's too: tests leave nothing in the real one.
  if (const char* data = std::getenv("XDG_DATA_HOME")) previousDataHome_ = data;
  setenv("XDG_DATA_HOME", UserData().c_str(), 1);
  Restart(startDir);
}

TempLayout::~TempLayout() {
  env_.reset();
  if (previousDataHome_) {
    setenv("XDG_DATA_HOME", previousDataHome_->c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  std::error_code ignored;
  // Read-only files and folders left by a test must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::string TempLayout::AddDrive(char letter) {
  const std::string folder = root_ + "/drive_" + letter;
  fs::create_directories(folder);
  fs::create_directory_symlink(folder, prefix_ + "/dosdevices/" + letter + ":");
  // The new environment keeps the current directory it had.
  Restart(testsupport::GetCurrentDir());
  return folder;
}

void TempLayout::Restart(const QString& startDir) {
  // The old environment is destroyed before the new one is built, so two never exist at once.
  env_.reset();
  env_ = std::make_unique<platform::ScopedEnvironment>(prefix_, driveC_);
  if (testsupport::SetCurrentDir(startDir) != platform::kOk) {
    throw std::runtime_error("start directory missing: " + startDir.toStdString());
  }
}

void TempLayout::WriteFile(const std::string& belowC, const QByteArray& bytes) const {
  const fs::path path = Host(belowC);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.constData(), bytes.size());
}

QByteArray TempLayout::ReadFile(const std::string& belowC) const {
  std::ifstream in(Host(belowC), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file reads as empty bytes.
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool TempLayout::Exists(const std::string& belowC) const { return fs::exists(Host(belowC)); }

void TempLayout::MakeDir(const std::string& belowC) const { fs::create_directories(Host(belowC)); }

}  // namespace testsupport
