// Putting text on the clipboard, as the message window's Ctrl+C does.
#pragma once

#include <QString>

#include <functional>

#include "platform/exceptions.h"

namespace messages {

// The clipboard could not take the text: "Cannot open clipboard: <system text>".
class EClipboardError : public platform::Exception {
 public:
  using Exception::Exception;
  static EClipboardError CannotOpen(platform::ErrorCode code);
};

// Puts `text` on the clipboard as Unicode text; raises EClipboardError when
// the clipboard does not hold it afterwards.
void SetClipboardText(const QString& text);

// Replaces the desktop clipboard, so that tests can make it refuse: the
// writer returns false when the clipboard could not be opened. An empty
// function restores the desktop clipboard.
using ClipboardWriter = std::function<bool(const QString&)>;
void SetClipboardWriterForTest(ClipboardWriter writer);

}  // namespace messages
