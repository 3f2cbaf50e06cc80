/*
 * Maps each SystemCall to its printable name by the enum's numeric value, so kNames must list the
 * names in the enum's order.
 */
#include "platform/system_call.h"

#include <array>
#include <cstddef>

namespace platform {

namespace {

constexpr std::array<const char*, kSystemCallCount> kNames = {
    "open",  "open (creating)", "openat", "close",  "read",     "pread",  "write",         "pwrite",
    "fdatasync", "fsync", "sync_file_range", "ftruncate", "stat", "lstat", "fstat", "fstatat", "access",
    "chmod", "fchmod", "fchown", "mkdir",  "rmdir",  "unlink",   "rename", "renameat2",
    "realpath", "readlink", "getcwd", "getxattr", "fcntl", "fcntl (lease)", "getdents64", "start",
};

}  // namespace

// at() throws std::out_of_range for a value cast from outside the enum.
const char* SystemCallName(SystemCall call) { return kNames.at(static_cast<std::size_t>(call)); }

}  // namespace platform
