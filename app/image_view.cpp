#include "app/image_view.h"

#include <QPainter>

namespace app {

void TImage::LoadFromFile(const QString& name) {
  picture_.LoadFromFile(name);
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  if (picture_.IsEmpty()) return;
  const QImage& image = picture_.Image();  // may decode now, and fail
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.drawImage(0, 0, image);
}

}  // namespace app
