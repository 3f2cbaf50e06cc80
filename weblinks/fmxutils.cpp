#include "weblinks/fmxutils.h"

#include <QRegularExpression>

#include <string>

#include "platform/environment.h"
#include "platform/files.h"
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
  platform::Environment& env = platform::Environment::Current();

  std::string hostDirectory;
  if (!directory.isEmpty()) {
    if (env.ToHost(directory, &hostDirectory) != platform::kOk ||
        !platform::DirectoryExists(platform::FilePath(directory))) {
      return kShellPathNotFound;
    }
  }

  QString target = file;
  if (!HasScheme(file)) {
    const QString name = directory.isEmpty() || platform::winpath::IsAbsolute(file)
                             ? file
                             : platform::winpath::Join(directory, file);
    std::string hostPath;
    const platform::FilePath path(name);
    if (!platform::FileExists(path) && !platform::DirectoryExists(path)) return kShellFileNotFound;
    if (env.ToHost(name, &hostPath) != platform::kOk) return kShellFileNotFound;
    target = QString::fromStdString(hostPath);
  }

  return platform::OpenWithDesktop(target, hostDirectory) == platform::kOk ? kShellOk
                                                                          : kShellNoAssociation;
}

}  // namespace weblinks
