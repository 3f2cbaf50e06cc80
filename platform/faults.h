// Fault injection for the file operations of this layer.
//
// Every file operation the program makes passes through here first, so that a
// test can make the n-th operation fail with a chosen system error code and
// check that nothing is lost. In the program nothing is armed and the check
// is one comparison.
#pragma once

#include <functional>

#include "platform/errors.h"

namespace platform {

enum class FileOp { kOpen, kRead, kWrite, kFlush, kRename, kDelete, kCreateFolder };

class FaultInjector {
 public:
  // From now on, count operations (of any kind, or only of `op`); the n-th
  // one (1-based) fails with `code`. Later ones succeed again.
  static void FailNth(long n, ErrorCode code);
  static void FailNthOf(FileOp op, long n, ErrorCode code);
  // Every operation from the n-th on fails (a full disk, a vanished share).
  static void FailFrom(long n, ErrorCode code);
  // Disarms and resets the count.
  static void Reset();
  // Operations counted since the last arming or reset.
  static long Counted();

  // For crash tests: `observer` is called before each counted operation
  // with its kind and its number among the counted ones; it may end the
  // process there. Arming or Reset removes it.
  static void Observe(std::function<void(FileOp op, long n)> observer);

  // Called by the layer before each operation: kOk, or the code to fail with.
  static ErrorCode Check(FileOp op);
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
