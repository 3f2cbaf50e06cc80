/*
 * Creates names of each odd kind on the host. For a named pipe, a background thread opens the pipe
 * for writing whenever a reader appears, so the reader gets an empty file. The constructor starts
 * the thread only for an existing FIFO, and the destructor stops it by opening a reader itself and
 * then joining.
 */
#include "tests/support/odd_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

const char* OddKindName(OddKind kind) {
  switch (kind) {
    case OddKind::kPipe: return "pipe";
    case OddKind::kDeviceLink: return "link to a device";
    case OddKind::kFolder: return "folder";
    case OddKind::kSocket: return "socket";
  }
  return "?";
}

void MakeOddFile(OddKind kind, const std::string& hostPath) {
  // Any earlier file or tree at the name is removed first, so each kind is created fresh.
  std::filesystem::remove_all(hostPath);
  switch (kind) {
    case OddKind::kPipe:
      if (mkfifo(hostPath.c_str(), 0666) != 0) throw std::runtime_error("mkfifo " + hostPath);
      return;
    case OddKind::kDeviceLink:
      std::filesystem::create_symlink("/dev/null", hostPath);
      return;
    case OddKind::kFolder:
      std::filesystem::create_directory(hostPath);
      return;
    case OddKind::kSocket: {
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      // The path and its closing null must both fit in sun_path, hence the >= test.
      if (hostPath.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
      std::memcpy(address.sun_path, hostPath.c_str(), hostPath.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const bool bound =
          fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      if (fd >= 0) close(fd);
      if (!bound) throw std::runtime_error("bind " + hostPath);
      return;
    }
  }
}

PipeWriter::PipeWriter(std::string hostPath) : path_(std::move(hostPath)) {
  struct stat st;
  if (lstat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;  // nothing to answer
  // The pipe itself, reached through this descriptor even after its name is
  // removed; opening it so neither reads nor writes nor waits.
  pathFd_ = open(path_.c_str(), O_PATH | O_CLOEXEC);
  if (pathFd_ < 0) return;
  const std::string self = "/proc/self/fd/" + std::to_string(pathFd_);
  thread_ = std::thread([this, self] {
    while (!stop_) {
      const int fd = open(self.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
      if (fd < 0) return;
      // Checked again after the open so that the destructor's own reader does not count as a
      // reader from the test.
      if (!stop_) opened_ = true;
      close(fd);
    }
  });
}

PipeWriter::~PipeWriter() {
  if (pathFd_ < 0) return;
  stop_ = true;
  // A reader of our own lets the writer's waiting open return.
  const std::string self = "/proc/self/fd/" + std::to_string(pathFd_);
  // stop_ is set first, so the thread leaves its loop once this non-blocking reader releases its
  // open. The reader stays open until the join so that the open cannot wait again.
  const int fd = open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (thread_.joinable()) thread_.join();
  if (fd >= 0) close(fd);
  close(pathFd_);
}

}  // namespace testsupport
