// `TImage`: shows a picture at its natural size from the top-left corner,
// clipped to the control; where the picture is smaller the window's
// background shows through. A picture whose pixels fail to decode at the
// first paint draws nothing; its failure is shown once, after the paint.
#pragma once

#include <QWidget>

#include "app/picture.h"

namespace app {

class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr) : QWidget(parent) {}
  TPicture& Picture() { return picture_; }
  // Loads into the picture and repaints; on failure the old picture stays.
  void LoadFromFile(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPicture picture_;
};

}  // namespace app
