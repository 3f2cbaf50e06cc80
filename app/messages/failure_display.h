// The failure display: the one place where failures are shown.
//
// No handler catches a failure; the event dispatch of the application and
// the creation of the main window hand every failure that ends a handler to
// ShowFailure, which shows its text in a critical box titled with the
// application title and returns, so that the program goes on.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace messages {

// The text the failure box shows for `failure`, or nothing for a silent stop
// (platform::EAbort and kinds derived from it) and for no failure at all.
// The text is the failure's message, or the message of the innermost of its
// inner causes when that is not empty; a text whose last character's code
// lies above that of "." gets a final ".".
std::optional<QString> FailureText(const std::exception_ptr& failure);

// Ends any mouse capture or open popup, then shows FailureText in a modal
// critical box with an OK button, owned by the active window.
void ShowFailure(const std::exception_ptr& failure);

// Runs `action` and shows whatever failure ends it. For the places that
// start work outside the event dispatch, such as the main window's creation.
void RunShowingFailure(const std::function<void()>& action);

}  // namespace messages
