/*
 * Maps Windows-style paths onto host paths and back through a DriveLayout built from a prefix's
 * dosdevices links (drive letters and unc/<server>/<share> folders), or from a single z: drive at
 * the host root when no such folder exists. Host components are looked up exactly first and then
 * ignoring case, one folder at a time. An Environment pairs a shared, immutable layout with a
 * current directory and lives in one process-wide slot, built on first use from environment
 * variables and the working directory; Install and ScopedEnvironment swap that slot.
 * MissingHostCode turns a missing host path into a file-not-found or path-not-found code.
 */
#include "platform/environment.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/syscalls.h"
#include "platform/winpath.h"

namespace platform {

std::string Canonical(const std::string& hostPath) {
  // An empty result means resolution failed, for instance on a missing path; the path is then
  // returned as given.
  std::string canonical = sys::RealPath(hostPath.c_str());
  return canonical.empty() ? hostPath : canonical;
}

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  // Lstat does not follow links, so a drive link whose target is missing still counts as present.
  return sys::Lstat(path.c_str(), &st) == 0;
}

// Calls `each(name)` for the entries of a host folder until it returns
// false; nothing when the folder cannot be opened.
template <class Each>
void ForEachName(const std::string& folder, Each&& each) {
  // O_DIRECTORY makes the open fail on anything but a folder, and then no name is visited.
  const ScopedFd dir(sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ForEachFolderEntry(dir.get(), [&](const char* name, unsigned char) { return each(name); });
}

// The entry of `folder` whose name equals `component` without regard to case.
std::string FindIgnoringCase(const std::string& folder, const QString& component) {
  // When several entries differ only in case, the first one in directory order wins.
  std::string found;
  ForEachName(folder, [&](const char* name) {
    if (QString::fromUtf8(name).compare(component, Qt::CaseInsensitive) != 0) return true;
    found = name;
    return false;
  });
  return found;
}

// Joins components below a host folder, matching each without regard to case
// where the exact spelling does not exist.
std::string ResolveBelow(std::string host, const QStringList& components) {
  // Once one component is missing, the rest are joined as given without scanning folders that
  // cannot exist. Example: "/p/c:" with ["Windows","SYSTEM32"] and real "windows/system32" gives
  // "/p/c:/windows/system32"; a missing "Foo" gives "/p/c:/Foo/Bar".
  bool missing = false;
  for (const QString& component : components) {
    const std::string exact = component.toUtf8().toStdString();
    // Avoids a double slash when host is "/".
    std::string next = host + (host.ends_with('/') ? "" : "/") + exact;
    if (!missing && !Exists(next)) {
      const std::string other = FindIgnoringCase(host, component);
      if (!other.empty()) {
        next = host + (host.ends_with('/') ? "" : "/") + other;
      } else {
        missing = true;  // Nothing below a missing folder can exist.
      }
    }
    host = std::move(next);
  }
  return host;
}

bool HasForbiddenCharacter(const QString& component) {
  for (QChar c : component) {
    if (c.unicode() < 32) return true;
    switch (c.unicode()) {
      case u'<': case u'>': case u'"': case u'|': case u'?': case u'*': return true;
      default: break;
    }
  }
  return false;
}

bool IsPrefixFolder(const std::string& folder, const std::string& path) {
  if (folder == "/") return path.starts_with('/');
  // Example: "/foo" is a prefix of "/foo" and "/foo/bar" but not of "/foobar"; indexing
  // path[folder.size()] is reached only when path starts with folder and is longer.
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

// ---------------------------------------------------------------- DriveLayout

DriveLayout::DriveLayout(std::string prefixRoot) : prefixRoot_(std::move(prefixRoot)) {
  const std::string devices = prefixRoot_ + "/dosdevices";
  struct stat st;
  // Without a prefix or its dosdevices folder, the layout is a lone z: at "/" and prefixRoot_ is
  // cleared, which the other methods test.
  if (prefixRoot_.empty() || sys::Stat(devices.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    prefixRoot_.clear();
    letters_.push_back('z');
    roots_.push_back(Root{'z', QString(), "/"});
    return;
  }
  // Letters are collected in order from 'a' to 'z', so Letters().front() is the lowest drive.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string link = devices + "/" + letter + ":";
    if (!Exists(link)) continue;
    letters_.push_back(letter);
    // A link whose target is missing keeps its own path here, since Canonical falls back to the
    // unresolved path.
    roots_.push_back(Root{letter, QString(), Canonical(link)});
  }
  // Network shares: dosdevices/unc/<server>/<share>.
  const std::string unc = devices + "/unc";
  ForEachName(unc, [&](const char* serverName) {
    const std::string serverPath = unc + "/" + serverName;
    ForEachName(serverPath, [&](const char* shareName) {
      // Share roots carry letter 0 and a "\\server\share" root instead.
      const QString root = QStringLiteral("\\\\") + QString::fromUtf8(serverName) + u'\\' +
                           QString::fromUtf8(shareName);
      roots_.push_back(Root{0, root, Canonical(serverPath + "/" + shareName)});
      return true;
    });
    return true;
  });
}

std::string DriveLayout::PrefixFromEnvironment() {
  // An empty WINEPREFIX is ignored; with HOME unset the result is "/.wine".
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
    return prefix;
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

std::string UserDataFolder() {
  // A relative XDG_DATA_HOME is ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share";
}

std::string DriveLayout::HostRootOfDrive(char letter) const {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  // A letter that is not a drive of this layout gives an empty string, which callers read as "no
  // such drive".
  if (std::find(letters_.begin(), letters_.end(), letter) == letters_.end()) return {};
  if (prefixRoot_.empty()) return "/";
  return prefixRoot_ + "/dosdevices/" + letter + ":";
}

std::string DriveLayout::HostRootOfShare(const QString& server, const QString& share) const {
  if (prefixRoot_.empty()) return {};
  const std::string unc = prefixRoot_ + "/dosdevices/unc";
  // Server and share are each matched ignoring case; only a share that exists as a folder is
  // returned.
  const std::string serverDir = ResolveBelow(unc, {server});
  std::string shareDir = ResolveBelow(serverDir, {share});
  struct stat st;
  if (sys::Stat(shareDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return shareDir;
}

QString DriveLayout::ToWindows(const std::string& hostPath) const {
  const std::string path = Canonical(hostPath);
  const Root* best = nullptr;
  for (const Root& root : roots_) {
    // The deepest root holding the path wins, and at equal depth any drive replaces z:. Example:
    // c: at "/h/.wine/drive_c" and z: at "/" turn "/h/.wine/drive_c/x/y" into "C:\x\y" and "/tmp"
    // into "Z:\tmp".
    if (!IsPrefixFolder(root.canonicalFolder, path)) continue;
    if (best == nullptr) {
      best = &root;
      continue;
    }
    const bool deeper = root.canonicalFolder.size() > best->canonicalFolder.size();
    const bool sameDepth = root.canonicalFolder.size() == best->canonicalFolder.size();
    if (deeper || (sameDepth && best->letter == 'z')) best = &root;
  }
  if (best == nullptr) return QString();
  QString result = best->letter != 0 ? QString(QChar(best->letter).toUpper()) + QStringLiteral(":\\")
                                     : best->uncRoot;
  // For the root "/" only the leading slash is dropped; otherwise the root's own folder is cut
  // off.
  std::string rest = best->canonicalFolder == "/" ? path.substr(1)
                                                  : path.substr(best->canonicalFolder.size());
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  QString restText = QString::fromUtf8(rest);
  restText.replace(u'/', u'\\');
  if (restText.isEmpty()) return result;
  // Drive roots end with "\" but share roots do not, so one is added before the rest.
  if (!result.endsWith(u'\\')) result.append(u'\\');
  return result + restText;
}

// ---------------------------------------------------------------- Environment

Environment::Environment(DriveLayout layout, const std::string& hostStartDirectory)
    : layout_(std::make_shared<const DriveLayout>(std::move(layout))) {
  // A start folder outside every root falls back to the root of the lowest drive, or "C:\" when
  // the layout has no letters.
  current_ = layout_->ToWindows(hostStartDirectory);
  if (current_.isEmpty()) {
    const char first = layout_->Letters().empty() ? 'c' : layout_->Letters().front();
    current_ = QString(QChar(first).toUpper()) + QStringLiteral(":\\");
  }
}

namespace {
// One process-wide environment with no lock; Current and Install both go through it.
std::unique_ptr<Environment>& Slot() {
  static std::unique_ptr<Environment> slot;
  return slot;
}
}  // namespace

Environment& Environment::Current() {
  std::unique_ptr<Environment>& slot = Slot();
  if (!slot) {
    // An empty working directory is taken as "/".
    std::string start = sys::GetCwd();
    if (start.empty()) start = "/";
    slot = std::make_unique<Environment>(DriveLayout(DriveLayout::PrefixFromEnvironment()), start);
  }
  return *slot;
}

std::unique_ptr<Environment> Environment::Install(std::unique_ptr<Environment> env) {
  // The old environment is handed back so the caller can reinstall it; installing null makes the
  // next Current() build a fresh one.
  std::unique_ptr<Environment> previous = std::move(Slot());
  Slot() = std::move(env);
  return previous;
}

QString Environment::CurrentDirectory() const { return current_; }

QString Environment::ExpandFileName(const QString& name) const {
  return winpath::Expand(name, current_);
}

ErrorCode Environment::ToHost(const QString& name, std::string* hostPath) const {
  // ToHost expands relative names against the current directory first; ToHostFolder passes the
  // folder through as given, with asFolder set.
  return layout_->ToHost(ExpandFileName(name), false, hostPath);
}

ErrorCode Environment::ToHostFolder(const QString& folder, std::string* hostPath) const {
  return layout_->ToHost(folder, true, hostPath);
}

ErrorCode HostPathBelow(const std::string& hostFolder, const QString& relative,
                        std::string* hostPath) {
  // Prefixing "X:\" makes the relative text split into components the same way as a path below a
  // drive root.
  const QStringList components = winpath::ComponentsBelowRoot(QStringLiteral("X:\\") + relative);
  for (const QString& component : components) {
    if (HasForbiddenCharacter(component)) return kErrorInvalidName;
  }
  *hostPath = ResolveBelow(hostFolder, components);
  return kOk;
}

ErrorCode DriveLayout::ToHost(const QString& absolute, bool asFolder, std::string* hostPath) const {
  // Device paths never map to host files.
  if (winpath::IsDevicePath(absolute)) return kErrorFileNotFound;
  const QStringList components = winpath::ComponentsBelowRoot(absolute);
  for (const QString& component : components) {
    if (HasForbiddenCharacter(component)) return kErrorInvalidName;
  }
  const QChar drive = winpath::DriveLetterOf(absolute);
  std::string root;
  if (!drive.isNull()) {
    root = HostRootOfDrive(static_cast<char>(drive.unicode()));
    // A drive missing from a layout with a prefix still maps to where its link would lie, e.g.
    // "q:\data" to "<prefix>/dosdevices/q:/data"; a bare "Q:" not asked for as a folder stays
    // path-not-found.
    if (root.empty() && !PrefixRoot().empty() && (asFolder || !components.isEmpty())) {
      root = PrefixRoot() + "/dosdevices/" + static_cast<char>(drive.unicode()) + ":";
    }
  } else {
    // mid(2) drops the leading "\\" so the split gives server and share.
    const QStringList parts = winpath::UncRootOf(absolute).mid(2).split(u'\\');
    if (parts.size() == 2) root = HostRootOfShare(parts[0], parts[1]);
    if (root.empty() && !PrefixRoot().empty() && parts.size() == 2) {
      // Where the share's link would be; the share's own name then counts as
      // its first component.
      *hostPath = ResolveBelow(PrefixRoot() + "/dosdevices/unc",
                               QStringList(parts) + components);
      return kOk;
    }
  }
  if (root.empty()) return kErrorPathNotFound;
  *hostPath = ResolveBelow(root, components);
  return kOk;
}

namespace {

// ".../dosdevices/x:"
bool IsDriveLink(const std::string& path) {
  constexpr std::string_view kFolder = "/dosdevices/";
  const std::size_t n = path.size();
  // Example: "/p/dosdevices/c:" matches; the check requires exactly one character between
  // "/dosdevices/" and the colon.
  return n >= kFolder.size() + 2 && path[n - 1] == ':' &&
         path.compare(n - kFolder.size() - 2, kFolder.size(), kFolder) == 0;
}

}  // namespace

ErrorCode MissingHostCode(const std::string& host) {
  // A missing drive link is path-not-found; a missing entry directly under a drive link is
  // file-not-found whether or not the link exists.
  if (IsDriveLink(host)) return kErrorPathNotFound;
  const std::size_t slash = host.find_last_of('/');
  // A path with no slash, or only a leading one, counts as file-not-found.
  if (slash == std::string::npos || slash == 0) return kErrorFileNotFound;
  const std::string parent = host.substr(0, slash);
  if (IsDriveLink(parent)) return kErrorFileNotFound;
  struct stat st;
  // Otherwise the answer depends on the parent: "/p/dosdevices/c:/a/b" with "a" missing is
  // path-not-found, and with "a" present it is file-not-found.
  return sys::Stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kErrorFileNotFound
                                                                : kErrorPathNotFound;
}

// ---------------------------------------------------------------- ScopedEnvironment

ScopedEnvironment::ScopedEnvironment(const std::string& prefixRoot,
                                     const std::string& hostStartDirectory)
    : previous_(Environment::Install(
          std::make_unique<Environment>(DriveLayout(prefixRoot), hostStartDirectory))) {}

// The environment installed by the constructor comes back from Install and is destroyed with this
// statement.
ScopedEnvironment::~ScopedEnvironment() { Environment::Install(std::move(previous_)); }

}  // namespace platform
