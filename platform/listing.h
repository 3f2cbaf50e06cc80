// Folder listings with file attributes and wildcard patterns.
//
// Attributes as the program sees them:
//   hidden    a name beginning with "." or the hidden bit of the
//             "user.DOSATTRIB" extended attribute;
//   system    that attribute's system bit;
//   read-only no write permission for anyone (the attribute's read-only
//             bit is not looked at: the permissions decide what can be
//             written);
//   archive   every file, and a folder with that attribute's bit;
//   directory the entry is a folder (links are followed).
// "user.DOSATTRIB" holds "0x" and the attribute bits in hexadecimal, which
// is also how a Samba share's binary form of it begins.
//
// Patterns: "*" any run of characters, "?" one character, matched ignoring
// case; "*.*" matches every name, also one without a dot.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

#include "platform/errors.h"
#include "platform/file_path.h"

namespace platform {

enum FileAttribute : unsigned {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct FoundEntry {
  QString name;
  unsigned attributes = 0;
};

// Whether `name` matches `pattern`.
class WildcardPattern {
 public:
  explicit WildcardPattern(const QString& pattern);
  bool Matches(QStringView name) const;

 private:
  QString folded_;   // the pattern, case-folded
  bool all_ = false;
};

inline constexpr unsigned kAllAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

// The entries of folder `dir` that match `pattern`, without "." and "..", in the
// host's order. A pattern that matches nothing is no failure. Passes the
// fault injector as one read.
//
// Only the attributes in `wanted` are sure to be reported: leaving out
// kAttrReadOnly spares a status call per entry, which counts in folders of
// many thousands of files.
ErrorCode FindEntries(const FilePath& dir, const QString& pattern, std::vector<FoundEntry>* found,
                      unsigned wanted = kAllAttributes);

// The same, for the folders among the entries only; files are passed over
// without asking for their attributes.
ErrorCode FindFolders(const FilePath& dir, const QString& pattern, std::vector<FoundEntry>* found,
                      unsigned wanted = kAllAttributes);

}  // namespace platform
