// A throw-away drive layout for tests: a temporary prefix folder whose
// dosdevices/c: links to a fresh folder, installed as the environment of all
// file operations for the life of the object.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "tests/support/qt_print.h"

namespace testsupport {

class TempLayout {
 public:
  // `startDir` is the Windows path of the start directory ("C:\" by default).
  explicit TempLayout(const QString& startDir = QStringLiteral("C:\\"));
  ~TempLayout();
  TempLayout(const TempLayout&) = delete;
  TempLayout& operator=(const TempLayout&) = delete;

  const std::string& Prefix() const { return prefix_; }
  // The host folder of drive C:.
  const std::string& DriveC() const { return driveC_; }
  // The user's own data folder ($XDG_DATA_HOME) while the layout lives.
  std::string UserData() const { return root_ + "/user-data"; }
  // Host path for a path below drive C: given with "/" ("Morvalla/x.txt").
  std::string Host(const std::string& belowC) const { return driveC_ + "/" + belowC; }

  // Adds drive `letter` linked to a new folder and reinstalls the environment.
  std::string AddDrive(char letter);
  // Reinstalls the environment with the current directory at `startDir`.
  void Restart(const QString& startDir);

  void WriteFile(const std::string& belowC, const QByteArray& bytes) const;
  QByteArray ReadFile(const std::string& belowC) const;
  bool Exists(const std::string& belowC) const;
  void MakeDir(const std::string& belowC) const;

 private:
  std::string root_;
  std::optional<std::string> previousDataHome_;
  std::string prefix_;
  std::string driveC_;
  std::unique_ptr<platform::ScopedEnvironment> env_;
};

}  // namespace testsupport
