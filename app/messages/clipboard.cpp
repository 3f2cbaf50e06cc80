#include "app/messages/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/errors.h"

namespace messages {

namespace {

ClipboardWriter& Writer() {
  static ClipboardWriter writer;
  return writer;
}

bool WriteDesktopClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text, QClipboard::Clipboard);
  // The desktop may refuse ownership without telling; reading back shows it.
  return clipboard->text(QClipboard::Clipboard) == text;
}

}  // namespace

EClipboardError EClipboardError::CannotOpen(platform::ErrorCode code) {
  return EClipboardError(
      QStringLiteral("Cannot open clipboard: %1").arg(platform::SysErrorMessage(code)));
}

void SetClipboardText(const QString& text) {
  const bool written = Writer() ? Writer()(text) : WriteDesktopClipboard(text);
  // Another program holding the clipboard is the usual cause, which the
  // system reports as access denied.
  if (!written) throw EClipboardError::CannotOpen(platform::kErrorAccessDenied);
}

void SetClipboardWriterForTest(ClipboardWriter writer) { Writer() = std::move(writer); }

}  // namespace messages
