// Every change of the current directory that the browser makes must
// succeed: a failure is thrown with the system's code.
#pragma once

#include <QString>

#include "platform/environment.h"
#include "platform/exceptions.h"

namespace browser {

inline void EnterDirectory(const QString& path) {
  if (platform::ErrorCode error = platform::SetCurrentDir(path); error != platform::kOk) {
    throw platform::EInOutError(static_cast<int>(error));
  }
}

}  // namespace browser
