// Names that are no regular file, for the readers' refusal tests: a named
// pipe, a link to a device, a folder, a socket.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

enum class OddKind { kPipe, kDeviceLink, kFolder, kSocket };

const char* OddKindName(OddKind kind);

// Creates `hostPath` as the odd kind. A pipe comes with a PipeWriter so that
// a reader that opens it anyway reads an empty file instead of waiting for
// ever; the test then fails on its expectation rather than hanging.
void MakeOddFile(OddKind kind, const std::string& hostPath);

// While alive, answers every open of the pipe for reading with a writer
// that closes at once (the reader sees an empty file). For any other kind of
// name it does nothing.
class PipeWriter {
 public:
  explicit PipeWriter(std::string hostPath);
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  // Whether some reader opened the pipe.
  bool WasOpened() const { return opened_; }

 private:
  std::string path_;
  int pathFd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> opened_{false};
  std::thread thread_;
};

}  // namespace testsupport
