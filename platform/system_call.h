// The names of the system calls in syscalls.h, apart from the calls
// themselves: the fault injector counts and fails calls by these names, and
// the call table asks the injector before each call, so the names sit below
// both.
#pragma once

namespace platform {

enum class SystemCall : int {
  kOpen,    // an open that neither creates nor empties a file
  kCreate,  // an open with O_CREAT or O_TRUNC
  kOpenAt,
  kClose,
  kRead,
  kPread,
  kWrite,
  kPwrite,
  kDataSync,
  kSync,
  kSyncRange,
  kTruncate,
  kStat,
  kLstat,
  kFstat,
  kFstatAt,
  kAccess,
  kChmod,
  kFchmod,
  kFchown,
  kMkdir,
  kRmdir,
  kUnlink,
  kRename,
  kRenameNoReplace,
  kRealPath,
  kReadLink,
  kGetCwd,
  kGetXattr,
  kLock,
  kLease,
  kReadFolder,
  kStartDetached,
};
inline constexpr int kSystemCallCount = static_cast<int>(SystemCall::kStartDetached) + 1;

// The call's own name ("open", "chmod", ...), for messages of tests.
const char* SystemCallName(SystemCall call);

}  // namespace platform
