#include "tests/support/wine_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

bool IsExecutable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }
bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The environment of this process with `extra` ("NAME=value") put in.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.compare(0, name.size(), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Runs the layer's server program with `args` in the test run's prefix, to
// its end (killed after `timeoutMs`); its exit status, or -1. Its standard
// streams are /dev/null: a server it starts outlives it and would otherwise
// hold the caller's output open.
int RunWineServer(const std::vector<std::string>& args, int timeoutMs) {
  std::vector<std::string> argv = {WINEPEER_WINESERVER};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment({"WINEPREFIX=" + std::string(WINEPEER_PREFIX), "WINEDEBUG=-all"});
  std::vector<char*> argp = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (RemainingMs(deadline) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    ::usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program that connects to a server while it is ending fails at once
// ("wine client error: recvmsg: Connection reset by peer"). A server ends a
// few seconds after its last program, and one that a program started holds
// that program's output pipes, so it may also die with the test that read
// them. So the tests keep one server of their own running through the run:
// started here, away from every pipe and with a long persistence, before
// every program (a second one sees the first and leaves it), ended by
// StopWineServer and by the run's cleanup test, and gone by itself ten
// minutes after the last program when a run is interrupted.
void KeepWineServerRunning() { RunWineServer({"-p600"}, 30000); }

}  // namespace

bool StopWineServer(int timeoutMs) {
  RunWineServer({"-k"}, timeoutMs);  // fails when none runs, which is fine
  return RunWineServer({"--wait"}, timeoutMs) == 0;
}

std::string WinePeerPrefix() { return WINEPEER_PREFIX; }

std::string WinePeerProgram(const std::string& name) { return std::string(WINEPEER_BIN_DIR) + "/" + name + ".exe"; }

bool WinePeerRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

std::string WinePeerUnavailable() {
  if (!IsExecutable(WINEPEER_WINE)) return "wine is not installed (Debian packages wine, wine64)";
  if (!IsFile(WinePeerProgram("holder")))
    return "the Windows test programs are not built (Debian package gcc-mingw-w64-x86-64)";
  if (!IsFile(WinePeerPrefix() + "/.booted"))
    return "the wine prefix " + WinePeerPrefix() + " is not booted (the test WinePeer.BootPrefix does it)";
  return {};
}

std::string WindowsPathOf(const std::string& hostPath) {
  std::string out = "Z:";
  for (char c : hostPath) out += c == '/' ? '\\' : c;
  return out;
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                  const std::vector<std::string>& extraEnv) {
  std::unique_ptr<ChildProcess> child(new ChildProcess);
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    child->startError_ = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd >= 0) ::close(fd);
    return child;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(extraEnv);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    child->startError_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
    for (int fd : {in[1], out[0], err[0]}) ::close(fd);
    return child;
  }
  // A child that ends early must not end us with SIGPIPE when we close its input.
  ::signal(SIGPIPE, SIG_IGN);
  child->pid_ = pid;
  child->input_ = in[1];
  child->output_ = out[0];
  child->errors_ = err[0];
  return child;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    CloseInput();
    Wait(10000);
  }
  for (int fd : {input_, output_, errors_})
    if (fd >= 0) ::close(fd);
}

bool ChildProcess::Pump(int timeoutMs) {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  const nfds_t count = errors_ >= 0 ? 2 : 1;
  if (output_ < 0) return false;
  if (::poll(fds, count, timeoutMs) <= 0) return true;
  char buffer[4096];
  if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
    const ssize_t got = ::read(errors_, buffer, sizeof buffer);
    if (got > 0) {
      errorText_.append(buffer, static_cast<std::size_t>(got));
    } else {
      ::close(errors_);
      errors_ = -1;
    }
  }
  if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) return true;
  const ssize_t got = ::read(output_, buffer, sizeof buffer);
  if (got <= 0) {
    ::close(output_);
    output_ = -1;
    return false;
  }
  partial_.append(buffer, static_cast<std::size_t>(got));
  for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    std::string line = partial_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
    partial_.erase(0, end + 1);
  }
  return true;
}

bool ChildProcess::Reap(bool block) {
  if (ended_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (got != pid_) return false;
  ended_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // What it wrote before it ended is in the pipes; a process it left behind
  // (the layer's server) may keep them open, so nothing waits for their end.
  while (output_ >= 0) {
    pollfd fd = {output_, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0) break;
    const std::size_t before = lines_.size() + partial_.size();
    if (!Pump(0) || lines_.size() + partial_.size() == before) break;
  }
  return true;
}

bool ChildProcess::WaitForLine(const std::string& line, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t seen = 0;
  for (;;) {
    for (; seen < lines_.size(); ++seen)
      if (lines_[seen] == line) return true;
    if (ended_ || output_ < 0 || RemainingMs(deadline) == 0) return false;
    if (!Pump(std::min(RemainingMs(deadline), 100))) continue;
    Reap(false);
  }
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

int ChildProcess::Wait(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Reap(false)) {
    if (pid_ <= 0) return -1;
    if (RemainingMs(deadline) == 0) {
      ::kill(pid_, SIGKILL);
      Reap(true);
      break;
    }
    if (output_ >= 0) {
      Pump(std::min(RemainingMs(deadline), 50));
    } else {
      ::usleep(20000);
    }
  }
  return status_;
}

std::string ChildProcess::Diagnostics() const {
  std::string out = startError_;
  out += "\noutput:";
  for (const std::string& line : lines_) out += "\n  " + line;
  if (!partial_.empty()) out += "\n  " + partial_;
  out += "\nerrors:\n" + errorText_;
  return out;
}

std::unique_ptr<ChildProcess> WinProgram::Start(const std::string& name, const std::vector<std::string>& args) {
  KeepWineServerRunning();
  std::vector<std::string> argv = {WINEPEER_WINE, WinePeerProgram(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  return ChildProcess::Start(argv, {"WINEPREFIX=" + WinePeerPrefix(), "WINEDEBUG=-all",
                                    "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe="});
}

RunResult RunWinProgram(const std::string& name, const std::vector<std::string>& args, int timeoutMs) {
  std::unique_ptr<ChildProcess> child = WinProgram::Start(name, args);
  child->CloseInput();
  RunResult result;
  result.exitStatus = child->Wait(timeoutMs);
  result.lines = child->Lines();
  result.diagnostics = child->Diagnostics();
  return result;
}

}  // namespace testsupport
