/*
 * Lists a host folder's entries whose names match a wildcard, with attributes from the entry type,
 * its permissions and its "user.DOSATTRIB" extended attribute. FindEntries and FindFolders both
 * run Find, which resolves the FilePath to a host path, passes the fault injector, opens the
 * folder and walks it with ForEachFolderEntry. The WildcardPattern is built once per listing and
 * tested before any status or attribute call.
 */
#include "platform/listing.h"

#include <cerrno>
#include <string>

#include "platform/faults.h"
#include "platform/syscalls.h"

namespace platform {

namespace {

constexpr char kDosAttributeName[] = "user.DOSATTRIB";

// The bits of "0x<hex>" at the start of the attribute's value, or -1 when
// the entry has no readable attribute.
long DosAttributeBits(const std::string& path) {
  char value[64];
  // A read error gives a negative size, which fails the size test, as does a value too short to
  // hold "0x" and a digit.
  const ssize_t size = sys::GetXattr(path.c_str(), kDosAttributeName, value, sizeof value);
  if (size < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return -1;
  long bits = 0;
  bool any = false;
  for (ssize_t i = 2; i < size; ++i) {
    const char c = value[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    bits = bits * 16 + digit;
    any = true;
    // A value longer than six hex digits is treated as unreadable instead of being accumulated
    // further.
    if (bits > 0xFFFFFF) return -1;
  }
  return any ? bits : -1;
}

ErrorCode CodeForOpenDir(int err) {
  return err == ENOENT ? kErrorPathNotFound : ErrorFromErrno(err);
}

}  // namespace

WildcardPattern::WildcardPattern(const QString& pattern) {
  // Both forms match every name, "*.*" also one without a dot, so Matches skips the scan for them.
  all_ = pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*");
  folded_ = pattern.toCaseFolded();
}

bool WildcardPattern::Matches(QStringView name) const {
  if (all_) return true;
  const QChar* p = folded_.constData();
  const qsizetype pn = folded_.size();
  // starP is the last star seen and starN the name position up to which it absorbs characters. For
  // "a*c" on "abxc", the star takes nothing and fails on 'b', then takes "b" and fails on 'x',
  // then takes "bx" and 'c' matches.
  qsizetype pi = 0, ni = 0, starP = -1, starN = 0;
  while (ni < name.size()) {
    if (pi < pn && p[pi] == u'*') {
      starP = pi++;
      starN = ni;
      continue;
    }
    if (pi < pn && (p[pi] == u'?' || p[pi] == name[ni].toCaseFolded())) {
      ++pi;
      ++ni;
      continue;
    }
    if (starP < 0) return false;
    // Let the last star take one more character and try again.
    pi = starP + 1;
    ni = ++starN;
  }
  while (pi < pn && p[pi] == u'*') ++pi;
  return pi == pn;
}

namespace {

ErrorCode Find(const FilePath& dir, const QString& pattern, std::vector<FoundEntry>* found,
               unsigned wanted, bool foldersOnly) {
  found->clear();
  std::string host;
  if (ErrorCode error = dir.ToHost(&host); error != kOk) return error;
  if (ErrorCode fault = FaultInjector::Check(FileOp::kRead); fault != kOk) return fault;
  const ScopedFd folder(sys::Open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return CodeForOpenDir(errno);
  const WildcardPattern matcher(pattern);
  std::string path = host + (host.ends_with('/') ? "" : "/");
  const std::size_t base = path.size();
  const bool read = ForEachFolderEntry(folder.get(), [&](const char* raw, unsigned char type) {
    // Links and entries of unknown type may still lead to folders, so only they go on to the
    // status call.
    if (foldersOnly && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) return true;
    QString name = QString::fromUtf8(raw);
    if (!matcher.Matches(name)) return true;
    // Attributes are read only for the names that match: a pattern usually
    // selects a small part of a large folder.
    unsigned attributes = 0;
    const bool typeKnown = type == DT_REG || type == DT_DIR;
    // A status call is skipped only when read-only is not wanted and the type is a plain file or
    // folder. Otherwise fstatat follows links, and a failed call leaves the entry without the
    // directory bit.
    if ((wanted & kAttrReadOnly) == 0 && typeKnown) {
      if (type == DT_DIR) attributes |= kAttrDirectory;
    } else if (struct stat st; sys::FstatAt(folder.get(), raw, &st) == 0) {
      if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
      if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
    }
    if (foldersOnly && (attributes & kAttrDirectory) == 0) return true;
    // The path buffer is reused, cut back to the folder prefix for each name.
    path.resize(base);
    path += raw;
    const long dos = DosAttributeBits(path);
    if (dos >= 0) {
      constexpr unsigned kFromDos = kAttrHidden | kAttrSystem | kAttrArchive;
      attributes |= static_cast<unsigned>(dos) & kFromDos;
    }
    if ((attributes & kAttrDirectory) == 0) attributes |= kAttrArchive;
    if (raw[0] == '.') attributes |= kAttrHidden;
    found->push_back(FoundEntry{std::move(name), attributes});
    return true;
  });
  return read ? kOk : ErrorFromErrno(errno);
}

}  // namespace

ErrorCode FindEntries(const FilePath& dir, const QString& pattern, std::vector<FoundEntry>* found,
                      unsigned wanted) {
  return Find(dir, pattern, found, wanted, false);
}

ErrorCode FindFolders(const FilePath& dir, const QString& pattern, std::vector<FoundEntry>* found,
                      unsigned wanted) {
  return Find(dir, pattern, found, wanted, true);
}

}  // namespace platform
