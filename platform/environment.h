// Drives, the current directory, and the way from a Windows path to a host
// file.
//
// Drive letters map to host folders through the Windows-compatible layout of
// a prefix folder ($WINEPREFIX, default ~/.wine): the link
// `dosdevices/<letter>:` points at the folder that is that drive's root, and
// `dosdevices/unc/<server>/<share>` is the network path "\\server\share".
// Without such a layout the only drive is Z:, for "/".
//
// Names ignore case, as on Windows: a component that does not exist with its
// exact spelling is found by a case-insensitive match in its folder. New files
// get the spelling the program gives them.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace platform {

class DriveLayout {
 public:
  // `prefixRoot` is the layout's folder; empty means no layout (Z: is "/").
  explicit DriveLayout(std::string prefixRoot);

  // $WINEPREFIX, else ~/.wine.
  static std::string PrefixFromEnvironment();

  const std::string& PrefixRoot() const { return prefixRoot_; }
  // Lower-case letters of the drives that have a link, a to z.
  const std::vector<char>& Letters() const { return letters_; }
  // Host path of a drive's root (the link itself), or empty.
  std::string HostRootOfDrive(char letter) const;
  // Host path of "\\server\share", or empty when the layout has no such share.
  std::string HostRootOfShare(const QString& server, const QString& share) const;
  // The Windows path of a host path, on the drive whose folder holds it (the
  // deepest match; Z: is tried last); empty when no drive holds it.
  QString ToWindows(const std::string& hostPath) const;

  // The host path of the absolute Windows name `absolute`, as
  // Environment::ToHost maps it; `asFolder` maps a drive without a link to
  // where its link would be also at its root.
  ErrorCode ToHost(const QString& absolute, bool asFolder, std::string* hostPath) const;

 private:
  struct Root {
    char letter = 0;              // 0 for a share
    QString uncRoot;              // "\\server\share" for a share
    std::string canonicalFolder;  // where the link points, resolved
  };
  std::string prefixRoot_;
  std::vector<char> letters_;
  std::vector<Root> roots_;
};

// The process's file-system view: its drive layout and its current directory.
// As in a Windows program that sets no "=X:" variables, only the current
// drive has a current directory: "D:name" and a change to "D:" mean D:'s
// root when D: is not the current drive. Entering a folder asks the drive
// services as well and lives above both (current_dir.h); this unit needs
// nothing of this layer but the system call table and path texts.
class Environment {
 public:
  Environment(DriveLayout layout, const std::string& hostStartDirectory);

  // The environment all file operations use.
  static Environment& Current();
  // Replaces it (tests build their own layout); returns the previous one.
  static std::unique_ptr<Environment> Install(std::unique_ptr<Environment> env);

  const DriveLayout& Layout() const { return *layout_; }
  // The same layout, for a value that maps names after this environment is
  // gone (a Folder).
  const std::shared_ptr<const DriveLayout>& SharedLayout() const { return layout_; }

  // The current directory, "X:\..." or "\\server\share\...", spelled as it
  // was set (letter case included), without a trailing separator except at a
  // drive root.
  QString CurrentDirectory() const;
  // Makes a spelling that CheckDirectory (current_dir.h) gave the current
  // directory.
  void SetCheckedDirectory(const QString& directory) { current_ = directory; }

  // `name` made absolute against the current directory.
  QString ExpandFileName(const QString& name) const;

  // The host path for a Windows name (made absolute first). Components that
  // exist under another letter case are found; missing ones keep the given
  // spelling. A drive without a link and a share that the layout lacks lie
  // where their links would be, so that what lies below them is missing
  // like below any missing folder; their roots themselves fail with
  // kErrorPathNotFound, and so does every drive and share without a layout.
  // Fails with kErrorInvalidName for a name with a character that Windows
  // forbids in names (control characters and < > " | ? *), and with
  // kErrorFileNotFound for a device ("NUL", "\\.\COM1"): the layer has none.
  ErrorCode ToHost(const QString& name, std::string* hostPath) const;
  // The host folder of the absolute folder `folder`, as names below it are
  // mapped: a drive without a link lies where its link would be, also at
  // its root.
  ErrorCode ToHostFolder(const QString& folder, std::string* hostPath) const;

 private:
  std::shared_ptr<const DriveLayout> layout_;
  QString current_;
};

// The host path of `relative`, a folded name below the host folder
// `hostFolder`, each component found as ToHost finds it. Fails with
// kErrorInvalidName for a character that Windows forbids in names.
ErrorCode HostPathBelow(const std::string& hostFolder, const QString& relative,
                        std::string* hostPath);

// A host path with every link and "." or ".." resolved; the path as given
// when it cannot be resolved (it, or a folder on the way, is missing).
std::string Canonical(const std::string& hostPath);

// The code for a host path that does not exist: kErrorFileNotFound when the
// folder that should hold it exists, else kErrorPathNotFound. A drive's link
// counts as an existing folder, even when it is dangling or absent, while
// the link itself counts as a missing path.
ErrorCode MissingHostCode(const std::string& hostPath);

// The user's own data folder on the host: $XDG_DATA_HOME, else
// ~/.local/share (where programs keep what belongs to the user and to no
// data directory).
std::string UserDataFolder();

// Installs an environment for the life of the object and puts the previous
// one back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string& prefixRoot, const std::string& hostStartDirectory);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::unique_ptr<Environment> previous_;
};

}  // namespace platform
