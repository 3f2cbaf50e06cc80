// The picture of `Image1`: loaded from a file, decoder chosen by the file
// name's extension alone (case ignored): "jpg" and "jpeg" through libjpeg,
// "bmp" and "ico" through Qt's readers; anything else is refused.
//
// A JPEG's header is read at load; its pixels are decoded at the first draw.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace app {

class TPicture {
 public:
  // Reads the whole file (read sharing). On failure the picture keeps what it
  // held: EFOpenError, EJPEG, or EInvalidGraphic.
  void LoadFromFile(const QString& name);

  bool IsEmpty() const { return jpeg_.isEmpty() && image_.isNull(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The pixels, decoding a JPEG now if it was not yet. A JPEG that fails to
  // decode throws EJPEG once and leaves the picture empty.
  const QImage& Image();

 private:
  QByteArray jpeg_;  // undecoded JPEG bytes, empty once decoded
  QImage image_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace app
