// A stand-in for the operator in front of the boxes.
//
// Every box of the program (information messages, questions and the failure
// box) asks the hook first when one is set; the hook sees what the box would
// show and gives the result instead of a modal window. Tests of handlers set
// it to answer questions (1 for OK, 2 for Cancel, Esc or closing the box)
// and to record what was shown. The program never sets it.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/messages/kinds.h"

namespace messages {

struct BoxRequest {
  bool failure_box = false;  // the failure display's box rather than a message
  MessageKind kind = MessageKind::kCustom;
  QString title;
  QString text;
  ButtonSet buttons;
};

// Returns the box's result; for the failure box the result is not used.
using MessageBoxHook = std::function<int(const BoxRequest&)>;

// Sets the hook for the whole process; an empty function removes it.
void SetMessageBoxHook(MessageBoxHook hook);

// The hook's answer, or nothing when no hook is set.
std::optional<int> AskMessageBoxHook(const BoxRequest& request);

// Sets a hook for one scope and puts the former one back at its end.
class ScopedMessageBoxHook {
 public:
  explicit ScopedMessageBoxHook(MessageBoxHook hook);
  ~ScopedMessageBoxHook();
  ScopedMessageBoxHook(const ScopedMessageBoxHook&) = delete;
  ScopedMessageBoxHook& operator=(const ScopedMessageBoxHook&) = delete;

 private:
  MessageBoxHook previous_;
};

}  // namespace messages
