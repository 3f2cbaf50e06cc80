#include "weblinks/fmxutils.h"

#include <QRegularExpression>

#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/shell.h"
#include "platform/winpath.h"

namespace weblinks {

namespace {

// A scheme is two or more letters (so that "C:\x" stays a file name),
// digits, "+", "-" or "." after the first, and then ":".
bool HasScheme(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(text).hasMatch();
}

}  // namespace

int ShellOpenFile(const QString& file, const QString& parameters, const QString& directory,
                  int showCommand) {
  (void)parameters;
  (void)showCommand;
  // Names come as a Windows program hands them to the shell: against the
  // process's drives and current directory as they are now.
  const platform::Environment& env = platform::Environment::Current();

  std::string hostDirectory;
  if (!directory.isEmpty()) {
    const platform::FilePath folder = platform::ResolveFile(directory, env);
    if (folder.ToHost(&hostDirectory) != platform::kOk || !platform::DirectoryExists(folder)) {
      return kShellPathNotFound;
    }
  }

  QString target = file;
  if (!HasScheme(file)) {
    const QString name = directory.isEmpty() || platform::winpath::IsAbsolute(file)
                             ? file
                             : platform::winpath::Join(directory, file);
    std::string hostPath;
    const platform::FilePath path = platform::ResolveFile(name, env);
    if (!platform::FileExists(path) && !platform::DirectoryExists(path)) return kShellFileNotFound;
    if (path.ToHost(&hostPath) != platform::kOk) return kShellFileNotFound;
    target = QString::fromStdString(hostPath);
  }

  return platform::OpenWithDesktop(target, hostDirectory) == platform::kOk ? kShellOk
                                                                          : kShellNoAssociation;
}

}  // namespace weblinks
