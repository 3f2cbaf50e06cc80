/*
 * Starts xdg-open detached on the target after passing the fault injector as a start, and reports
 * an opener that cannot be started as file not found.
 */
#include "platform/shell.h"

#include "platform/faults.h"
#include "platform/syscalls.h"

namespace platform {

ErrorCode OpenWithDesktop(const QString& target, const std::string& hostFolder) {
  if (ErrorCode fault = FaultInjector::Check(FileOp::kStart); fault != kOk) return fault;
  return sys::StartDetached(QStringLiteral("xdg-open"), {target}, hostFolder) ? kOk
                                                                               : kErrorFileNotFound;
}

}  // namespace platform
