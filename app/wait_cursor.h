// The wait cursor over long work: shown while the guard lives, and the
// cursor from before restored on every way out, a failure included.
#pragma once

#include <QApplication>
#include <QCursor>

namespace app {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace app
