// The files that make up one table in its folder: "<name>.DB" and beside it
// its companions "<name>.PX" (primary index), "<name>.MB" (blobs),
// "<name>.VAL" (validity checks) and the secondary indexes "<name>.Xnn" /
// "<name>.Ynn" and "<name>.XGn" / "<name>.YGn" (n a digit). Names compare
// without letter case, as in the suite's Windows folders; the files are
// given under the names the folder lists.
#pragma once

#include <QString>

#include <vector>

#include "platform/file_path.h"

namespace tables::engine {

// The name of `file` up to and with the dot of its extension: "Kassa." of
// "C:\D\Kassa.DB"; the whole name when it has no extension.
QString StemOf(const platform::FilePath& file);

// The companion of the table `db` with `extension` ("PX", "MB", "LCK").
platform::FilePath CompanionName(const platform::FilePath& db, const QString& extension);

// Whether `extension` ("PX", "x02", "YG0") names a companion file.
bool IsCompanionExtension(const QString& extension);

// The companions of `db` that exist, as full names, the .PX first, the
// rest ordered by name; none when the folder does not exist. Fails with
// kReadFailure when the folder cannot be listed.
std::vector<platform::FilePath> CompanionFiles(const platform::FilePath& db);

// `file`'s name for the table `db`: the same ending under db's name
// ("C:\D\Kassa0.X02", "C:\D\Kassa.DB" -> "C:\D\Kassa.X02").
platform::FilePath CompanionFor(const platform::FilePath& file, const platform::FilePath& db);

}  // namespace tables::engine
