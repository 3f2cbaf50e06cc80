/*
 * Runs each sweep and takes, restores and compares folder snapshots. `RunSweep` makes one
 * fault-free counting run per operation kind. It then makes one faulted run per counted operation,
 * calling `prepare` before each run and `check` after it. Snapshots key files and folders by
 * relative path, so `prepare` can put a folder back and `check` can compare against expected
 * states.
 */
#include "tests/faults/sweep.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/exceptions.h"

namespace fs = std::filesystem;
using platform::FileOp;

namespace faulttest {

namespace {

// Kinds are swept in this order; every injection of one kind runs before the next kind is counted.
constexpr std::array<FileOp, 10> kAllOps = {
    FileOp::kOpen,         FileOp::kRead,        FileOp::kWrite, FileOp::kFlush,
    FileOp::kRename,       FileOp::kDelete,      FileOp::kCreateFolder,
    FileOp::kPermissions,  FileOp::kClose,       FileOp::kStart};

// How many operations of kind `op` the operation makes when nothing fails.
long CountOps(const Sweep& sweep, FileOp op) {
  sweep.prepare();
  platform::ScopedFaultReset reset;
  // Armed at the largest n with no error, nothing fails, yet the injector still counts operations
  // of `op`.
  platform::FaultInjector::FailNthOf(op, std::numeric_limits<long>::max(), platform::kOk);
  sweep.operation();
  // Read before `reset` leaves scope, while the count from this run is still held.
  return platform::FaultInjector::Counted();
}

}  // namespace

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::kOpen: return "open";
    case FileOp::kRead: return "read";
    case FileOp::kWrite: return "write";
    case FileOp::kFlush: return "flush";
    case FileOp::kRename: return "rename";
    case FileOp::kDelete: return "delete";
    case FileOp::kCreateFolder: return "create folder";
    case FileOp::kPermissions: return "permission change";
    case FileOp::kClose: return "close";
    case FileOp::kStart: return "program start";
  }
  return "?";
}

std::string Describe(const Injection& injection) {
  return std::string(OpName(injection.op)) + " #" + std::to_string(injection.n) + " fails with " +
         std::to_string(injection.code);
}

platform::ErrorCode DefaultCode(FileOp op) {
  switch (op) {
    case FileOp::kWrite: return platform::kErrorDiskFull;
    case FileOp::kFlush: return platform::kErrorWriteFault;
    case FileOp::kRead: return platform::kErrorReadFault;
    case FileOp::kClose: return platform::kErrorWriteFault;
    default: return platform::kErrorAccessDenied;
  }
}

long RunSweep(const Sweep& sweep) {
  long injections = 0;
  for (FileOp op : kAllOps) {
    const long count = CountOps(sweep, op);
    // A kind the run never uses counts 0 and gets no injection.
    for (long n = 1; n <= count; ++n) {
      const Injection injection{op, n, sweep.codeFor(op)};
      SCOPED_TRACE(Describe(injection));
      sweep.prepare();
      std::exception_ptr failure;
      {
        // The fault is disarmed at the end of this block, so `check` (which may reopen tables or
        // press again) runs without faults.
        platform::ScopedFaultReset reset;
        platform::FaultInjector::FailNthOf(op, n, injection.code);
        try {
          sweep.operation();
        } catch (const platform::Exception&) {
          failure = std::current_exception();
        }
      }
      sweep.check(injection, failure);
      ++injections;
    }
  }
  return injections;
}

Snapshot TakeSnapshot(const std::string& hostFolder) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(hostFolder)) {
    const std::string relative = fs::relative(entry.path(), hostFolder).string();
    if (entry.is_directory()) {
      // A trailing "/" with empty bytes marks a folder, so empty folders are compared and restored
      // too.
      snapshot[relative + "/"] = QByteArray();
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    snapshot[relative] = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  return snapshot;
}

void RestoreSnapshot(const std::string& hostFolder, const Snapshot& snapshot) {
  // Everything below the folder goes first, so files absent from the snapshot do not survive.
  for (const auto& entry : fs::directory_iterator(hostFolder)) fs::remove_all(entry.path());
  for (const auto& [relative, bytes] : snapshot) {
    const fs::path path = fs::path(hostFolder) / relative;
    if (!relative.empty() && relative.back() == '/') {
      fs::create_directories(path);
      continue;
    }
    // Parents are made here too, so a snapshot without folder entries still restores.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
  }
}

std::string DescribeDifference(const Snapshot& expected, const Snapshot& actual) {
  std::string text;
  for (const auto& [name, bytes] : expected) {
    const auto it = actual.find(name);
    if (it == actual.end()) {
      text += " missing " + name + ";";
    } else if (it->second != bytes) {
      text += " changed " + name + ";";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (expected.find(name) == expected.end()) text += " extra " + name + ";";
  }
  // For example, expected {A} against actual {A with other bytes, B} gives " changed A; extra B;",
  // and equal snapshots give " none".
  return text.empty() ? " none" : text;
}

}  // namespace faulttest
