#include "app/image_view.h"

#include <QPainter>

#include <exception>

#include "app/messages/failure_display.h"

namespace app {

void TImage::LoadFromFile(const QString& name) {
  picture_.LoadFromFile(name);
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  if (picture_.IsEmpty()) return;
  const QImage* image = nullptr;
  try {
    image = &picture_.Image();  // may decode now, and fail
  } catch (...) {
    // The picture is empty now, so this happens once. The box opens when
    // the paint has finished, never from inside it; nothing is drawn.
    QMetaObject::invokeMethod(
        this, [failure = std::current_exception()] { messages::ShowFailure(failure); },
        Qt::QueuedConnection);
    return;
  }
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.drawImage(0, 0, *image);
}

}  // namespace app
