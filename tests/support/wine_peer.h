// The Windows test peer: small Windows programs of our own (tests/winpeer/)
// run under the Windows-compatible layer, as the suite's programs run beside
// ours. Also starts native child processes the same way.
//
// The prefix is booted once per ctest run by the fixture WinePeer; the .exe
// files are cross-compiled by the build. When wine, the cross compiler or the
// prefix is missing a test skips with the reason, except under CI=true where
// it fails:
//
//   TEST(Beside, X) {
//     REQUIRE_WINE_PEER();
//     auto holder = testsupport::WinProgram::Start("holder", {testsupport::WindowsPathOf(file)});
//     ASSERT_TRUE(holder->WaitForLine("holding")) << holder->Diagnostics();
//     ...
//     holder->CloseInput();  // the holder lets go and ends
//     EXPECT_EQ(0, holder->Wait());
//   }
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Empty when the peer can run here, else why not.
std::string WinePeerUnavailable();
// Whether a missing peer is a failure (CI=true) rather than a skip.
bool WinePeerRequired();

#define REQUIRE_WINE_PEER()                                                  \
  do {                                                                       \
    const std::string why_ = ::testsupport::WinePeerUnavailable();           \
    if (!why_.empty()) {                                                     \
      if (::testsupport::WinePeerRequired()) FAIL() << why_;                 \
      GTEST_SKIP() << why_;                                                  \
    }                                                                        \
  } while (0)

// Ends the test run's wine server and waits for its end, so that the next
// program starts one that reads the prefix's registry and dosdevices afresh.
// False when it did not end within `timeoutMs`.
bool StopWineServer(int timeoutMs = 120000);

// The booted prefix of this test run (its dosdevices hold c: and z:).
std::string WinePeerPrefix();
// The built program tests/winpeer/<name>.c.
std::string WinePeerProgram(const std::string& name);
// The Windows name of an absolute host path through the prefix's drive Z:
// ("/tmp/x/Kassa.DB" gives "Z:\tmp\x\Kassa.DB").
std::string WindowsPathOf(const std::string& hostPath);

// A child process with a pipe to its standard input and its standard output
// read line by line. Its other descriptors are closed, so that it inherits
// no file of ours. Ending the object closes the input, gives the child some
// time to end and then kills it.
class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH) with `extraEnv` ("NAME=value") added.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& extraEnv = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it started; Diagnostics() says why not.
  bool Started() const { return pid_ > 0; }

  // Reads output lines until one equals `line`; false at the end of the
  // output, when the child ends first or after `timeoutMs`.
  bool WaitForLine(const std::string& line, int timeoutMs = 60000);
  // Closes the child's standard input.
  void CloseInput();
  // Waits for the child to end (killing it after `timeoutMs`); its exit
  // status, or -1 when it was killed or ended by a signal.
  int Wait(int timeoutMs = 60000);
  // Every output line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }
  // The lines and the error output so far, for failure messages.
  std::string Diagnostics() const;

 private:
  ChildProcess() = default;
  // Reads what is there within `timeoutMs`; false when the output has ended.
  bool Pump(int timeoutMs);
  bool Reap(bool block);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string partial_;
  std::string errorText_;
  std::string startError_;
  std::vector<std::string> lines_;
};

// A Windows program of tests/winpeer/ under wine in the test run's prefix.
struct WinProgram {
  static std::unique_ptr<ChildProcess> Start(const std::string& name, const std::vector<std::string>& args);
};

// Runs a child to its end and collects its output.
struct RunResult {
  int exitStatus = -1;
  std::vector<std::string> lines;
  std::string diagnostics;
};
RunResult RunWinProgram(const std::string& name, const std::vector<std::string>& args, int timeoutMs = 120000);

}  // namespace testsupport
