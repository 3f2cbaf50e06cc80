// Where this layer's sharing keeps its state: advisory record locks on single
// bytes far beyond any real file end (open file description locks, so that
// two opens in one process conflict like two opens in two processes). Each
// open holds shared locks on the bytes that describe it; a new open tests for
// a conflicting holder before taking its own (files.cpp). The check for other
// holders (holders.cpp) leaves these bytes to the sharing.
#pragma once

#include <sys/types.h>

namespace platform::share_locks {

inline constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
enum LockByte : off_t {
  kHasRead = 0,
  kHasWrite = 1,
  kDeniesRead = 2,
  kDeniesWrite = 3,
  kDeniesDelete = 4,
};
// The number of bytes from kLockBase on that the sharing uses.
inline constexpr off_t kLockBytes = 5;

}  // namespace platform::share_locks
