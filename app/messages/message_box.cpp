#include "app/messages/message_box.h"

#include <QApplication>

#include "app/messages/box_hook.h"
#include "app/messages/message_form.h"

namespace messages {

int MessageDialog(const QString& text, MessageKind kind, ButtonSet buttons) {
  if (const std::optional<int> answer =
          AskMessageBoxHook({false, kind, KindTitle(kind), text, buttons})) {
    return *answer;
  }
  // Where the system offers a themed task dialog the box could take that
  // form; this platform has none, so the own window always shows it.
  TMessageForm form(text, kind, buttons, QApplication::activeWindow());
  return form.Run();
}

int InformationMessage(const QString& text) {
  return MessageDialog(text, MessageKind::kCustom, {MessageButton::kOk});
}

int QuestionMessage(const QString& text) {
  return MessageDialog(text, MessageKind::kError, {MessageButton::kOk, MessageButton::kCancel});
}

}  // namespace messages
