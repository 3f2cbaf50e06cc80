// Small files for the window tests.
#pragma once

#include <QByteArray>
#include <QFile>

namespace fixtures {

// The demo logo, a real JPEG of 497 x 89 pixels.
inline QByteArray LogoJpeg() {
  QFile file(QStringLiteral(INSTALL_SOURCE_DIR "/demo-data/Logo.jpg"));
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// A JPEG whose frame header is destroyed: the decoder gives up at once.
inline QByteArray DamagedJpeg() {
  QByteArray bytes = LogoJpeg();
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  for (qsizetype i = sof + 2; i < sof + 12 && i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

// A JPEG whose header reads but whose data are damaged: an unknown marker
// in the middle of the scan. The decoder fails only when the pixels are
// decoded, at the first drawing.
inline QByteArray DataDamagedJpeg() {
  QByteArray bytes = LogoJpeg();
  const qsizetype sos = bytes.indexOf(QByteArray("\xFF\xDA", 2));
  const qsizetype middle = sos + (bytes.size() - sos) / 2;
  bytes.insert(middle, QByteArray("\xFF\x02", 2));
  return bytes;
}

}  // namespace fixtures
