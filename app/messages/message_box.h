// The program's message boxes.
//
// Information messages and questions are modal to the active window and
// return the number of the button that ended them (1 OK, 2 Cancel; Esc and
// closing the box also give 2). Callers take 1 as consent and anything else
// as refusal.
#pragma once

#include <QString>

#include "app/messages/kinds.h"

namespace messages {

// Shows `text` with the title and icon of `kind` and the given buttons and
// returns the result. The one place that decides the box's form.
int MessageDialog(const QString& text, MessageKind kind, ButtonSet buttons);

// A notice: titled with the application title, no icon, an OK button.
int InformationMessage(const QString& text);

// A question: titled "Error" with the error icon, buttons OK and Cancel,
// OK the default.
int QuestionMessage(const QString& text);

}  // namespace messages
