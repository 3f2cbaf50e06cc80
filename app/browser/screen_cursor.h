// The pointer shape that the program sets over all its windows while it is
// busy. Qt::ArrowCursor means none: each window shows its own.
#pragma once

#include <Qt>

#include <functional>

namespace browser {

class ScreenCursor {
 public:
  static Qt::CursorShape Shape();
  static void SetShape(Qt::CursorShape shape);

  // Called after each change of shape; tests watch with it.
  using Watcher = std::function<void(Qt::CursorShape)>;
  static void SetWatcher(Watcher watcher);
};

// Remembers the pointer's shape and gives it back on every way out of the
// scope, failures included.
class ScopedCursorRestore {
 public:
  ScopedCursorRestore() : saved_(ScreenCursor::Shape()) {}
  ~ScopedCursorRestore() { ScreenCursor::SetShape(saved_); }
  ScopedCursorRestore(const ScopedCursorRestore&) = delete;
  ScopedCursorRestore& operator=(const ScopedCursorRestore&) = delete;

 private:
  Qt::CursorShape saved_;
};

}  // namespace browser
