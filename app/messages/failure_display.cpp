/*
 * Turns a caught failure into the text of a critical box and shows it. Unpack rethrows an
 * exception_ptr to read its message and inner cause. FailureText follows the inner chain, and
 * ShowFailure clears mouse modes and asks the box hook before it opens a modal box.
 */
#include "app/messages/failure_display.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <QMessageBox>
#include <QWidget>

#include "app/messages/box_hook.h"
#include "platform/apptitle.h"
#include "platform/exceptions.h"

namespace messages {

namespace {

// The message of a failure of any kind, and the failure's inner cause.
struct Unpacked {
  QString message;
  std::exception_ptr inner;
  bool silent = false;
};

// Rethrowing is the only way to inspect an exception_ptr. Clauses match in order, so EAbort stands
// above platform::Exception to be marked silent first. Foreign exceptions carry no inner cause.
Unpacked Unpack(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const platform::EAbort& e) {
    return {e.Message(), e.Inner(), true};
  } catch (const platform::Exception& e) {
    return {e.Message(), e.Inner(), false};
  } catch (const std::exception& e) {
    return {QString::fromUtf8(e.what()), nullptr, false};
  } catch (...) {
    return {QStringLiteral("Unknown failure"), nullptr, false};
  }
}

void CancelMouseModes() {
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

}  // namespace

std::optional<QString> FailureText(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  const Unpacked outer = Unpack(failure);
  if (outer.silent) return std::nullopt;

  QString text = outer.message;
  if (outer.inner) {
    // Only the innermost cause counts; the ones in between are not read.
    Unpacked innermost = Unpack(outer.inner);
    while (innermost.inner) innermost = Unpack(innermost.inner);
    // An empty innermost message leaves the outer text in place.
    if (!innermost.message.isEmpty()) text = innermost.message;
  }
  // '.' is U+002E: "Disk full" ends in 'l' and becomes "Disk full.", while "Failed!" keeps its
  // end, since '!' lies below '.'.
  if (!text.isEmpty() && text.back().unicode() > u'.') text += u'.';
  return text;
}

void ShowFailure(const std::exception_ptr& failure) {
  // This runs before the silent check, so even an EAbort releases a grab or closes an open popup.
  CancelMouseModes();
  const std::optional<QString> text = FailureText(failure);
  if (!text) return;

  const QString& title = platform::ApplicationTitle();
  if (AskMessageBoxHook({true, MessageKind::kError, title, *text, {MessageButton::kOk}})) return;

  QMessageBox box(QMessageBox::Critical, title, *text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // The system's box has plain buttons; some styles put pictures on them.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.exec();
}

void RunShowingFailure(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    ShowFailure(std::current_exception());
  }
}

}  // namespace messages
