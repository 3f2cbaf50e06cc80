/*
 * Shows the window's message boxes: an information box with only OK, and a critical box for a
 * caught failure.
 */
#include "app/boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/apptitle.h"
#include "platform/exceptions.h"

namespace app {

int InformationMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, platform::ApplicationTitle(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  // 1 for OK, 2 for any other way the box ends.
  return box.exec() == QMessageBox::Ok ? 1 : 2;
}

void ShowFailure(std::exception_ptr failure) {
  QString text;
  try {
    std::rethrow_exception(failure);
  } catch (const platform::EAbort&) {
    // An abort shows no box.
    return;
  } catch (const platform::Exception& e) {
    text = e.Message();
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  }
  // A full stop is added unless the last character's code is at or below that of '.', as with '.'
  // or '!'.
  if (!text.isEmpty() && text.back().unicode() > u'.') text.append(u'.');
  QMessageBox::critical(QApplication::activeWindow(), platform::ApplicationTitle(), text);
}

}  // namespace app
