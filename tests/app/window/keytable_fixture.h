// A window on a throw-away drive layout with the data directory C:\Morvalla,
// activated, with the boxes answered and recorded, for the key table tests.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include "app/InstallU.h"
#include "app/messages/box_hook.h"
#include "tables/engine/session.h"
#include "tests/app/window/fixtures.h"
#include "tests/support/temp_layout.h"

namespace keytabletest {

class KeyTableWindow : public ::testing::Test {
 protected:
  KeyTableWindow()
      : hook_([this](const messages::BoxRequest& request) {
          (request.failure_box ? failures_ : messages_).append(request.text);
          return 1;
        }) {
    tables::engine::Session::Get().ResetForTest();
    layout_.WriteFile("Morvalla/Logo.jpg", fixtures::LogoJpeg());
    layout_.MakeDir("Netdir");
    layout_.MakeDir("Ve280/Repback");
    form_ = std::make_unique<app::TForm2>();
    Run(&app::TForm2::FormActivate);
    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
  }
  ~KeyTableWindow() override {
    form_.reset();
    tables::engine::Session::Get().ResetForTest();
  }

  // Runs a handler from the event loop, as a click does: a failure goes to
  // the failure display (the hook).
  void Run(void (app::TForm2::*handler)()) {
    QMetaObject::invokeMethod(form_.get(), handler, Qt::QueuedConnection);
    QApplication::processEvents();
  }
  void Click6() { Run(&app::TForm2::Button6Click); }
  void Click7() { Run(&app::TForm2::Button7Click); }

  void WriteKeys(const QByteArray& bytes) { layout_.WriteFile("Morvalla/Tangenter.txt", bytes); }

  testsupport::TempLayout layout_;
  messages::ScopedMessageBoxHook hook_;
  QStringList messages_;
  QStringList failures_;
  std::unique_ptr<app::TForm2> form_;
};

}  // namespace keytabletest
