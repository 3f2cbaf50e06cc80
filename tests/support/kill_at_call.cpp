/*
 * Runs an operation in a forked child that watches its system calls through the fault injector and
 * kills itself with SIGKILL at the n-th counted one. The parent waits for the child and maps how
 * it ended to a KillOutcome.
 */
#include "tests/support/kill_at_call.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/faults.h"

namespace testsupport {

bool ChangesFiles(platform::SystemCall call) {
  using platform::SystemCall;
  switch (call) {
    case SystemCall::kCreate:
    case SystemCall::kWrite:
    case SystemCall::kPwrite:
    case SystemCall::kTruncate:
    case SystemCall::kChmod:
    case SystemCall::kFchmod:
    case SystemCall::kFchown:
    case SystemCall::kMkdir:
    case SystemCall::kRmdir:
    case SystemCall::kUnlink:
    case SystemCall::kRename:
    case SystemCall::kRenameNoReplace:
      return true;
    default:
      return false;
  }
}

KillOutcome RunKilledBeforeCall(long n, const std::function<void()>& operation,
                                const std::function<bool(platform::SystemCall)>& counts) {
  const pid_t pid = fork();
  if (pid == 0) {
    platform::FaultInjector::Reset();
    long counted = 0;
    platform::FaultInjector::ObserveCalls([n, &counted, &counts](platform::SystemCall call, long) {
      // counted rises only for calls that counts accepts, so with n = 3 the third such call
      // triggers the kill; an n of zero or less never matches.
      if (counts(call) && ++counted == n) kill(getpid(), SIGKILL);
    });
    try {
      operation();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return KillOutcome::kKilled;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? KillOutcome::kFinished : KillOutcome::kFailed;
}

}  // namespace testsupport
