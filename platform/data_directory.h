// How a file in the data directory is named: the one rule that the key table
// build, the restructure and the table engine all use, so that they always
// mean the same file.
#pragma once

#include <QString>

namespace platform {

// `name` in the directory `directory`: the directory, one "\" and the name.
// A directory that ends with a separator ("C:\") gets none added, and a bare
// drive ("C:") means that drive's root, as "C:" + "\" + name says; it is
// never taken as the drive's own current directory. An empty directory is
// the current directory: the name is returned as it is.
QString InDataDirectory(const QString& directory, const QString& name);

}  // namespace platform
