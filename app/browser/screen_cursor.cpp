/*
 * Keeps one process-wide pointer shape in a function-local static and mirrors it onto Qt's
 * override-cursor stack. It pushes when leaving ArrowCursor, pops when returning to it and
 * replaces in between; the watcher hears each real change.
 */
#include "app/browser/screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace browser {

namespace {

struct State {
  Qt::CursorShape shape = Qt::ArrowCursor;
  ScreenCursor::Watcher watcher;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

Qt::CursorShape ScreenCursor::Shape() { return TheState().shape; }

void ScreenCursor::SetShape(Qt::CursorShape shape) {
  State& state = TheState();
  // Setting the current shape again does nothing, and the watcher is not called.
  if (shape == state.shape) return;
  // One override cursor at most belongs to us on Qt's stack.
  if (state.shape != Qt::ArrowCursor && shape == Qt::ArrowCursor) {
    QGuiApplication::restoreOverrideCursor();
  } else if (state.shape == Qt::ArrowCursor) {
    QGuiApplication::setOverrideCursor(QCursor(shape));
  } else {
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  }
  state.shape = shape;
  if (state.watcher) state.watcher(shape);
}

void ScreenCursor::SetWatcher(Watcher watcher) { TheState().watcher = std::move(watcher); }

}  // namespace browser
