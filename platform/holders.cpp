#include "platform/holders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/share_locks.h"
#include "platform/syscalls.h"

namespace platform {

namespace {

struct Target {
  dev_t dev = 0;
  ino_t ino = 0;
  std::size_t index = 0;
  std::string host;
};

// Closing our probes releases no lock of ours: this process takes only open
// file description locks, which belong to the descriptions that hold them,
// never traditional per-process ones.
using Fd = ScopedFd;

QString ProgramName(long pid) {
  if (pid <= 0) return {};
  QByteArray name;
  if (ReadHostFileBytes("/proc/" + std::to_string(pid) + "/comm", &name) != kOk) return {};
  while (name.endsWith('\n') || name.endsWith('\0')) name.chop(1);
  return QString::fromLocal8Bit(name);
}

// Whether the open `fdName` of process `pid` has write access, from the
// "flags:" line of its fdinfo (octal open flags).
bool OpenForWriting(int proc, const char* pid, const char* fdName) {
  const std::string path = std::string(pid) + "/fdinfo/" + fdName;
  const Fd fd(sys::OpenAt(proc, path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  char buffer[256];
  const ssize_t got = sys::Read(fd.get(), buffer, sizeof buffer - 1);
  if (got <= 0) return false;
  buffer[got] = '\0';
  const char* flags = std::strstr(buffer, "flags:");
  if (flags == nullptr) return false;
  const long value = std::strtol(flags + 6, nullptr, 8);
  return (value & O_ACCMODE) == O_WRONLY || (value & O_ACCMODE) == O_RDWR;
}

// Whether the open `fdName` of process `pid` belongs to this layer's sharing:
// an instance of this program (or another user of the same engine) places
// its open file description locks on the sharing's bytes of every file it
// opens, and fdinfo lists them. Such an open is not "another program": the
// sharing itself decides what it lets us do (a rename over a file it holds
// against deletion fails with a sharing violation).
bool OpenOfOurSharing(int proc, const char* pid, const char* fdName) {
  const std::string path = std::string(pid) + "/fdinfo/" + fdName;
  const Fd fd(sys::OpenAt(proc, path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  char buffer[4096];
  const ssize_t got = sys::Read(fd.get(), buffer, sizeof buffer - 1);
  if (got <= 0) return false;
  buffer[got] = '\0';
  // "lock:\t1: OFDLCK ADVISORY  READ -1 fe:00:123 <start> <end>"
  for (const char* line = std::strstr(buffer, "lock:"); line != nullptr; line = std::strstr(line + 1, "lock:")) {
    const char* end = std::strchr(line, '\n');
    const std::string text(line, end != nullptr ? static_cast<std::size_t>(end - line) : std::strlen(line));
    if (text.find("OFDLCK") == std::string::npos) continue;
    const std::size_t lastSpace = text.find_last_of(' ');
    const std::size_t startAt = text.find_last_of(' ', lastSpace - 1);
    if (lastSpace == std::string::npos || startAt == std::string::npos) continue;
    const long long start = std::strtoll(text.c_str() + startAt + 1, nullptr, 10);
    if (start >= share_locks::kLockBase && start < share_locks::kLockBase + share_locks::kLockBytes) return true;
  }
  return false;
}

bool AllDigits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// One pass over the open files of every process we may inspect. Processes
// that vanish meanwhile, or that we may not inspect, are passed over. The
// folders are read in large steps and each open file is looked at with one
// fstatat: this pass is most of the check's cost.
bool FindOpen(const std::vector<Target>& targets, HoldKind kind, Holder* holder) {
  const Fd proc(sys::Open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (proc.get() < 0) return false;
  const long self = ::getpid();
  bool found = false;
  ForEachFolderEntry(proc.get(), [&](const char* pidName, unsigned char) {
    if (!AllDigits(pidName)) return true;
    const long pid = std::strtol(pidName, nullptr, 10);
    if (pid == self) return true;
    char fdPath[32];
    std::snprintf(fdPath, sizeof fdPath, "%s/fd", pidName);
    const Fd fdDir(sys::OpenAt(proc.get(), fdPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fdDir.get() < 0) return true;
    ForEachFolderEntry(fdDir.get(), [&](const char* fdName, unsigned char) {
      struct stat st {};
      // Follows the link to the open file itself.
      if (sys::FstatAt(fdDir.get(), fdName, &st) != 0 || !S_ISREG(st.st_mode)) return true;
      for (const Target& t : targets) {
        if (t.ino != st.st_ino || t.dev != st.st_dev) continue;
        if (kind == HoldKind::kWriting && !OpenForWriting(proc.get(), pidName, fdName)) continue;
        if (OpenOfOurSharing(proc.get(), pidName, fdName)) continue;
        holder->file = t.index;
        holder->pid = pid;
        found = true;
        return false;
      }
      return true;
    });
    return !found;
  });
  return found;
}

// Whether a byte-range lock of another process lies on the file: the whole
// file but the bytes of this layer's sharing. F_GETLK never reports the
// caller's own traditional locks; our own open file description locks lie
// only on the sharing's bytes.
bool FindLock(const Target& target, Holder* holder) {
  const int raw = sys::Open(target.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (raw < 0) {
    // A lease (the oplock that a file server such as Samba takes for a
    // client on another computer) makes a non-blocking open fail so.
    if (errno != EWOULDBLOCK) return false;
    holder->file = target.index;
    holder->byLock = true;
    holder->pid = 0;
    return true;
  }
  const Fd fd(raw);
  using share_locks::kLockBase;
  using share_locks::kLockBytes;
  const off_t ranges[][2] = {{0, kLockBase}, {kLockBase + kLockBytes, 0}};  // start, length (0: to the end)
  for (const auto& range : ranges) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = range[0];
    probe.l_len = range[1];
    if (sys::Lock(fd.get(), F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) continue;
    holder->file = target.index;
    holder->byLock = true;
    // An open file description lock reports -1; a lock from another
    // computer may report 0 or a process id of that computer.
    holder->pid = probe.l_pid > 0 && probe.l_pid != ::getpid() ? probe.l_pid : 0;
    return true;
  }
  return false;
}

// Whether no open of the file exists but ours now: a write lease is granted
// only then. False also when no lease can be taken (a network file system,
// a file of another user): the caller must look further.
bool NoOtherOpen(const Target& target) {
  const Fd fd(sys::Open(target.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return false;
  if (sys::Lease(fd.get(), F_WRLCK) != 0) return false;
  sys::Lease(fd.get(), F_UNLCK);
  return true;
}

}  // namespace

ErrorCode FindOtherHolderHost(const std::vector<std::string>& hostPaths, HoldKind kind,
                              bool* found, Holder* holder) {
  *found = false;
  *holder = Holder{};
  if (ErrorCode fault = FaultInjector::Check(FileOp::kOpen); fault != kOk) return fault;
  std::vector<Target> targets;
  for (std::size_t i = 0; i < hostPaths.size(); ++i) {
    struct stat st {};
    if (sys::Stat(hostPaths[i].c_str(), &st) != 0) continue;  // no file, nobody holds it
    targets.push_back({st.st_dev, st.st_ino, i, hostPaths[i]});
  }
  if (targets.empty()) return kOk;
  // Locks first: they are the cheaper test and the only one that reaches
  // programs on other computers.
  if (kind == HoldKind::kAnyUse) {
    for (const Target& t : targets) {
      if (FindLock(t, holder)) {
        *found = true;
        break;
      }
    }
  }
  if (*found && holder->pid == 0) {
    // A lock or lease whose owner it does not name: a process of this
    // computer that has the file open names it.
    Holder named;
    if (FindOpen(targets, kind, &named)) {
      *holder = named;
      holder->byLock = true;
    }
  }
  // Looking through every process's open files is most of the check's cost;
  // a file that nobody but this lookup has open needs none of it.
  if (!*found && std::all_of(targets.begin(), targets.end(), NoOtherOpen)) return kOk;
  if (!*found) *found = FindOpen(targets, kind, holder);
  if (*found) holder->program = ProgramName(holder->pid);
  return kOk;
}

ErrorCode FindOtherHolder(const std::vector<FilePath>& names, HoldKind kind, bool* found,
                          Holder* holder) {
  std::vector<std::string> hosts;
  hosts.reserve(names.size());
  for (const FilePath& name : names) {
    std::string host;
    if (name.ToHost(&host) != kOk) {
      host.clear();  // no such drive or path: nothing there to hold
    }
    hosts.push_back(std::move(host));
  }
  return FindOtherHolderHost(hosts, kind, found, holder);
}

bool ProcessRuns(long pid) {
  if (pid <= 0) return true;
  struct stat st;
  const std::string proc = "/proc/" + std::to_string(pid);
  return sys::Stat(proc.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace platform
