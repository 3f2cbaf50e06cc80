// Fault sweeps: an operation is run once for every file operation it makes,
// with exactly that one operation failing, and a checker judges each run.
//
// The sweep first runs the operation with nothing armed to count its file
// operations of each kind (open, read, write, flush, rename, delete, create
// folder, permission change, close, program start). Then, for each kind and each n up to that count, it puts the files
// back into their state before (`prepare`), arms the n-th operation of that
// kind to fail with the kind's error code, runs the operation and hands the
// injection and what the operation threw (null when it finished) to `check`.
// Failures other than the platform family escape to the test as errors.
#pragma once

#include <QByteArray>

#include <exception>
#include <functional>
#include <map>
#include <string>

#include "platform/errors.h"
#include "platform/faults.h"

namespace faulttest {

struct Injection {
  platform::FileOp op;
  long n;  // 1-based among the operations of kind `op`
  platform::ErrorCode code;
};

const char* OpName(platform::FileOp op);
std::string Describe(const Injection& injection);

// The code an operation of each kind fails with by default: a full disk for
// writes, a write fault for flushes and closes, a read fault for reads,
// access denied for the others.
platform::ErrorCode DefaultCode(platform::FileOp op);

struct Sweep {
  std::function<void()> prepare;
  std::function<void()> operation;
  std::function<void(const Injection&, const std::exception_ptr& failure)> check;
  std::function<platform::ErrorCode(platform::FileOp)> codeFor = DefaultCode;
};

// Runs the sweep; returns the number of injections made (0 means the
// operation made no file operation, which a test should treat as a fault).
long RunSweep(const Sweep& sweep);

// The files below a host folder, by path relative to it, with their bytes.
using Snapshot = std::map<std::string, QByteArray>;
Snapshot TakeSnapshot(const std::string& hostFolder);
// Puts exactly the files of `snapshot` below the folder (others removed).
void RestoreSnapshot(const std::string& hostFolder, const Snapshot& snapshot);
// Lists the differences, for a failure message.
std::string DescribeDifference(const Snapshot& expected, const Snapshot& actual);

}  // namespace faulttest
