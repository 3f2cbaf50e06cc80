// Tests name files and folders by whole Windows names ("C:\Morvalla\Kassa.DB")
// and move the current directory as the program's window does. These
// resolve such names through the environment the test installed
// (TempLayout), at the moment they are called, as the window resolves its
// names through the program's.
#pragma once

#include <QString>

#include "platform/current_dir.h"
#include "platform/environment.h"
#include "platform/file_path.h"
#include "platform/folder.h"

namespace testsupport {

inline platform::Environment& Env() { return platform::Environment::Current(); }

inline platform::FilePath WinFile(const QString& name) { return platform::ResolveFile(name, Env()); }
inline platform::Folder WinFolder(const QString& name) { return platform::Folder::Resolve(name, Env()); }

inline QString ExpandFileName(const QString& name) { return Env().ExpandFileName(name); }
inline QString GetCurrentDir() { return Env().CurrentDirectory(); }
inline platform::ErrorCode SetCurrentDir(const QString& path) {
  return platform::SetCurrentDirectory(Env(), path);
}
inline platform::ErrorCode CheckDir(const QString& path, const QString& base, QString* directory) {
  return platform::CheckDirectory(Env(), path, base, directory);
}

}  // namespace testsupport
