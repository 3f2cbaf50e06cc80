// I-check: is any of one table's seven files held by another process? The
// check of platform/holders.h against `fuser` asked about the same files,
// with 500 extra processes running that each hold 20 open files of their own.
// Each side is timed several times in this one run; the least time counts.
//
//   holders_bench WORK_DIR [PROCESSES] [FILES_EACH] [RUNS]
// prints: ours-seconds fuser-seconds
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/holders.h"

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, "x", 1) != 1) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// Starts `count` processes that each open `filesEach` files of their own and
// wait until `release` closes; their ids.
std::vector<pid_t> StartHolders(const std::string& dir, int count, int filesEach, int release[2]) {
  std::vector<pid_t> pids;
  for (int p = 0; p < count; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(release[1]);
      for (int f = 0; f < filesEach; ++f) {
        const std::string path = dir + "/p" + std::to_string(p) + "-" + std::to_string(f);
        if (::open(path.c_str(), O_CREAT | O_RDWR, 0644) < 0) ::_exit(1);
      }
      char c;
      while (::read(release[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    if (pid < 0) {
      std::perror("fork");
      break;
    }
    pids.push_back(pid);
  }
  return pids;
}

double TimeOurs(const std::vector<std::string>& files) {
  bool found = true;
  platform::Holder holder;
  const auto start = std::chrono::steady_clock::now();
  const platform::ErrorCode rc = platform::FindOtherHolderHost(files, platform::HoldKind::kAnyUse, &found, &holder);
  const double s = Seconds(std::chrono::steady_clock::now() - start);
  if (rc != platform::kOk || found) {
    std::fprintf(stderr, "unexpected answer: code %u, found %d\n", rc, found ? 1 : 0);
    std::exit(1);
  }
  return s;
}

double TimeFuser(const std::vector<std::string>& files) {
  std::vector<std::string> args{"fuser", "-s"};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "fuser", &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start fuser (Debian package psmisc)\n");
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double s = Seconds(std::chrono::steady_clock::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  // fuser exits with 1 when no process uses the files, as here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
    std::fprintf(stderr, "fuser ended with status %d\n", status);
    std::exit(1);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: holders_bench WORK_DIR [PROCESSES] [FILES_EACH] [RUNS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int processes = argc > 2 ? std::atoi(argv[2]) : 500;
  const int filesEach = argc > 3 ? std::atoi(argv[3]) : 20;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 7;

  std::vector<std::string> table;
  for (const char* ext : {"DB", "PX", "MB", "VAL", "X02", "Y02", "LCK"}) {
    table.push_back(dir + "/Kassa." + ext);
    Touch(table.back());
  }
  int release[2];
  if (::pipe2(release, O_CLOEXEC) != 0) return 1;
  const std::vector<pid_t> holders = StartHolders(dir, processes, filesEach, release);
  // Let every holder open its files before timing.
  ::usleep(500000);

  double ours = 1e9;
  double fuser = 1e9;
  for (int r = 0; r < runs; ++r) {
    ours = std::min(ours, TimeOurs(table));
    fuser = std::min(fuser, TimeFuser(table));
  }

  ::close(release[1]);
  for (pid_t pid : holders) ::waitpid(pid, nullptr, 0);
  std::printf("%.6f %.6f\n", ours, fuser);
  return 0;
}
