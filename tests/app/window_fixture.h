// The window on a throw-away drive layout whose first activation shows no box
// (tests/app/quiet_activation.h), with a fresh engine session and every box
// answered and recorded. The window is made, not yet activated; the session is
// reset again when the window is gone, so no table stays open between tests.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "app/InstallU.h"
#include "tables/engine/session.h"
#include "tests/app/box_capture.h"
#include "tests/app/quiet_activation.h"
#include "tests/support/temp_layout.h"

namespace apptest {

class WindowOnLayout : public ::testing::Test, protected BoxCapture {
 protected:
  WindowOnLayout() {
    tables::engine::Session::Get().ResetForTest();
    PrepareQuietActivation(layout_);
    form_ = std::make_unique<app::TForm2>();
  }
  ~WindowOnLayout() override {
    form_.reset();
    tables::engine::Session::Get().ResetForTest();
  }

  // Runs a handler from the event loop, as a click does: a failure goes to
  // the failure display (the box capture).
  void Run(void (app::TForm2::*handler)()) {
    QMetaObject::invokeMethod(form_.get(), handler, Qt::QueuedConnection);
    QApplication::processEvents();
  }

  testsupport::TempLayout layout_;
  std::unique_ptr<app::TForm2> form_;
};

}  // namespace apptest
