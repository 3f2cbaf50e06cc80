// The desktop's "open" action for a document or an address.
//
// On this desktop that action is `xdg-open`, looked up on PATH when the call
// is made and started detached: the program does not wait for the browser,
// and the opener's own output goes nowhere. Starting it is a file operation
// of this layer (FileOp::kStart), so a test can make it fail.
#pragma once

#include <QString>

#include <string>

#include "platform/errors.h"

namespace platform {

// Starts the opener for `target` (an address, or a host path) with
// `hostFolder` (may be empty) as its working folder. kErrorFileNotFound
// when no opener could be started.
ErrorCode OpenWithDesktop(const QString& target, const std::string& hostFolder);

}  // namespace platform
