// Fault injection for the file operations of this layer.
//
// Every file operation the program makes passes through here first, so that a
// test can make the n-th operation fail with a chosen system error code and
// check that nothing is lost. Below the operations, every system call of the
// table in syscalls.h passes here too (FailCall). In the program nothing is
// armed and each check is one comparison.
#pragma once

#include <functional>

#include "platform/errors.h"
#include "platform/system_call.h"

namespace platform {

enum class FileOp {
  kOpen,
  kRead,
  kWrite,
  kFlush,
  kRename,
  kDelete,
  kCreateFolder,
  kPermissions,  // a change of a file's permission bits
  kClose,        // an explicit close, whose failure is reported
  kStart,        // the start of another program
};

class FaultInjector {
 public:
  // From now on, count operations (of any kind, or only of `op`); the n-th
  // one (1-based) fails with `code`. Later ones succeed again.
  static void FailNth(long n, ErrorCode code);
  static void FailNthOf(FileOp op, long n, ErrorCode code);
  // Every operation from the n-th on fails (a full disk, a vanished share).
  static void FailFrom(long n, ErrorCode code);
  // The n-th call (1-based) of the system call `call` made from now on fails
  // with the host error `err` (an errno value). Independent of the file
  // operations' count above; Reset disarms it too.
  static void FailCall(SystemCall call, long n, int err);
  // From now on `decide` is asked before each system call of the table in
  // syscalls.h, with the call and its number among all calls made since: it
  // returns the errno to fail the call with, or 0. Reset removes it.
  static void FailCalls(std::function<int(SystemCall call, long n)> decide);
  // Disarms and resets the count.
  static void Reset();
  // Operations counted since the last arming or reset.
  static long Counted();

  // For crash tests: `observer` is called before each counted operation
  // with its kind and its number among the counted ones; it may end the
  // process there. Arming or Reset removes it.
  static void Observe(std::function<void(FileOp op, long n)> observer);

  // For crash tests below the operations: `observer` is called before each
  // system call of the table in syscalls.h with the call and its number
  // among all calls made since; it may end the process there. Reset removes
  // it; arming the file operations does not.
  static void ObserveCalls(std::function<void(SystemCall call, long n)> observer);

  // Called by the layer before each operation: kOk, or the code to fail with.
  static ErrorCode Check(FileOp op);
  // Called by the system call table before each call: 0, or the errno to
  // fail with.
  static int CheckCall(SystemCall call);
};

// Disarms on scope exit.
class ScopedFaultReset {
 public:
  ScopedFaultReset() { FaultInjector::Reset(); }
  ~ScopedFaultReset() { FaultInjector::Reset(); }
  ScopedFaultReset(const ScopedFaultReset&) = delete;
  ScopedFaultReset& operator=(const ScopedFaultReset&) = delete;
};

}  // namespace platform
