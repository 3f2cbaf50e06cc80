// Entering a folder: changing the current directory, and checking a folder
// as entering it would without entering it.
//
// Entering asks more than where the folder lies (environment.h): a removable
// or CD-ROM drive must have a medium (drives.h), the folder must exist and
// be one, and the process must be allowed into it. This unit sits above both
// the environment and the drive services, which need neither it nor each
// other's entering.
#pragma once

#include <QString>

#include "platform/environment.h"
#include "platform/errors.h"

namespace platform {

// Checks `path` as entering it from `base` would, and changes nothing: the
// system's failure code, or kOk with the spelling the current directory
// would take in `*directory` (made absolute against `base`, letter case as
// given, no trailing separator except at a drive root).
ErrorCode CheckDirectory(const Environment& env, const QString& path, const QString& base,
                         QString* directory);
// Makes `path` the current directory of `env`; fails with the system's code
// (and changes nothing) when it is not a folder that can be entered.
ErrorCode SetCurrentDirectory(Environment& env, const QString& path);

}  // namespace platform
