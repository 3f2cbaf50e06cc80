// Plays the operator's part on a modal box from inside its own loop.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace messages_test {

// Once the next modal box is up, runs `action` on it. A box still open after
// five seconds fails the test and is ended with -1, so nothing hangs.
class BoxDriver {
 public:
  explicit BoxDriver(std::function<void(QWidget* box)> action) {
    start_.setSingleShot(true);
    QObject::connect(&start_, &QTimer::timeout, [action] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr) << "no modal box is open";
      action(box);
    });
    start_.start(0);
    guard_.setSingleShot(true);
    QObject::connect(&guard_, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "the box did not close";
        box->done(-1);
      }
    });
    guard_.start(5000);
  }
  BoxDriver(const BoxDriver&) = delete;
  BoxDriver& operator=(const BoxDriver&) = delete;

 private:
  QTimer start_;
  QTimer guard_;
};

// Keys go to the focused control, as the keyboard sends them.
inline void Key(QWidget* box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
  QTest::keyClick(target, key, modifiers);
}

}  // namespace messages_test
