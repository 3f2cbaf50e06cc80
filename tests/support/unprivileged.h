// Runs part of a test as an ordinary user. Tests run as the superuser here
// and in CI, which may do what an operator may not (give a file away, write
// in a folder without the right to). For the life of the object the
// process's effective user and group are `uid` and `gid`, without
// supplementary groups; the real and saved ids stay the superuser's, which
// gives them back afterwards.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <vector>

namespace testsupport {

class ScopedUnprivileged {
 public:
  // Whether the process can become another user (it is the superuser).
  static bool Possible() { return geteuid() == 0; }

  ScopedUnprivileged(uid_t uid, gid_t gid) {
    groups_.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
    if (getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0 || setgroups(0, nullptr) != 0 ||
        setegid(gid) != 0 || seteuid(uid) != 0) {
      throw std::runtime_error("cannot become an ordinary user");
    }
  }
  ~ScopedUnprivileged() {
    if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(groups_.size(), groups_.data()) != 0) std::terminate();
  }
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

 private:
  std::vector<gid_t> groups_;
};

}  // namespace testsupport
