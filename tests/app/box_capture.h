// A stand-in operator at the program's boxes, for the tests that drive the
// window: every box is answered with OK and its text recorded, the failure
// display's boxes apart from the messages. Tests derive from it beside their
// ::testing::Test.
#pragma once

#include <QStringList>

#include <functional>

#include "app/messages/box_hook.h"

namespace apptest {

class BoxCapture {
 protected:
  BoxCapture()
      : hook_([this](const messages::BoxRequest& request) {
          (request.failure_box ? failures_ : messages_).append(request.text);
          if (!request.failure_box && onMessage_) onMessage_();
          return 1;
        }) {}

  QStringList messages_;  // the texts of the messages and questions, in order
  QStringList failures_;  // the texts the failure display showed, in order
  // When set, runs at each message while it is up, before it is answered.
  std::function<void()> onMessage_;

 private:
  messages::ScopedMessageBoxHook hook_;
};

}  // namespace apptest
