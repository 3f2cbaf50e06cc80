// Who else holds a file: the check that keeps us from replacing or deleting
// what another program is using.
//
// On Linux, deleting or renaming a file that another process has open
// succeeds, and that process goes on writing into a file without a name. So
// before a destructive step the caller asks whether any other process holds
// the files concerned. A file is held by another process when
//   - a process of this computer other than ours has it open: the open files
//     of every process that we may inspect, as /proc/<pid>/fd shows them (our
//     user's processes; every process for a superuser). The Windows-compatible
//     layer's server process keeps the files of all its programs open, so
//     their opens are seen there; or
//   - a byte-range lock that is not ours lies on it (F_GETLK), or a lease
//     (an open fails with EWOULDBLOCK). The layer turns its programs' file
//     locks into such locks, and a program on another computer reaches us
//     only this way, through the locks that the shared folder's file system
//     passes on, or the leases that a file server of this computer takes
//     for its clients. A lock or lease is named by the process of this
//     computer that has the file open, where there is one.
// What cannot be seen: processes of other users (without privileges), and
// programs on other computers that hold a file open without locking it.
//
// Our own process is never "another process": its opens and locks, this
// layer's sharing included, do not count. The byte-range locks that this
// layer's sharing places (files.cpp) are left to that sharing, and so are
// the opens of other processes that carry them (another instance of this
// program): the sharing decides what such an open allows, and a rename or
// deletion that it forbids fails with a sharing violation.
//
// Before the look through every process, each file is offered a write
// lease, which the system grants only when no other open of it exists: a
// file open nowhere needs no further look. The lease is released at once; a
// process that opens the file meanwhile waits that long.
//
// The answer is only true for the moment it is given: another process may
// open the file right after. Callers ask as close before their step as they
// can.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_path.h"

namespace platform {

enum class HoldKind {
  kAnyUse,   // open in any way, or a byte-range lock
  kWriting,  // open with write access (the access mode of the open)
};

struct Holder {
  std::size_t file = 0;  // index into the names asked about
  long pid = 0;          // 0 when unknown (a lock whose owner is not on this computer)
  QString program;       // the process's name, when known
  bool byLock = false;   // seen by a byte-range lock or lease rather than an open
};

// Looks for another process that holds one of `names` in the way `kind`
// says; files that do not exist are not held. Returns kOk and sets *found;
// when found, *holder says which file and who. Passes the FaultInjector as an
// open, so that tests can make the check itself fail (the caller then does
// not go on).
ErrorCode FindOtherHolder(const std::vector<FilePath>& names, HoldKind kind, bool* found,
                          Holder* holder);

// The same for host paths the caller has already resolved.
ErrorCode FindOtherHolderHost(const std::vector<std::string>& hostPaths, HoldKind kind,
                              bool* found, Holder* holder);

// Whether a process with that id runs on this computer (one that cannot be
// looked at counts as running).
bool ProcessRuns(long pid);

}  // namespace platform
