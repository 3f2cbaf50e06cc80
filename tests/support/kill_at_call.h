// Crash tests: an operation run in a child process that ends itself with
// SIGKILL just before its n-th system call that changes a file (a write, a
// truncation, a rename, a removal, a change of mode or owner, an open that
// creates or empties), as a killed process would end it there. Calls
// that only read, and syncs, change nothing a kill could reveal, so a kill
// before them equals a kill before the next changing call.
#pragma once

#include <functional>

#include "platform/syscalls.h"

namespace testsupport {

// Whether a kill before `call` can leave the files otherwise than a kill
// before the next call.
bool ChangesFiles(platform::SystemCall call);

enum class KillOutcome {
  kKilled,    // killed before its n-th changing call
  kFinished,  // ended normally before reaching it
  kFailed,    // ended with a failure (an exception) before reaching it
};

// Runs `operation` in a child process killed before its n-th (1-based)
// system call of those that `counts` (by default the calls that change
// files).
KillOutcome RunKilledBeforeCall(long n, const std::function<void()>& operation,
                                const std::function<bool(platform::SystemCall)>& counts = ChangesFiles);

}  // namespace testsupport
