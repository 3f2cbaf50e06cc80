/*
 * Loads a picture file by its extension. Bitmaps and icons are decoded at once into image_. JPEG
 * data stays encoded, with only its header read for the size, and Image decodes it on first use
 * and then drops the bytes.
 */
#include "app/picture.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/jpeg_decoder.h"
#include "app/picture_errors.h"
#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/winpath.h"

namespace app {

namespace {

enum class Kind { kJpeg, kBitmap, kIcon };

// The check ignores case, so "PHOTO.JPG" is a JPEG; an unknown extension throws before the file is
// opened.
Kind KindOf(const QString& name) {
  const QString ext = platform::winpath::Extension(name);
  const QString lower = ext.toLower();
  if (lower == u"jpg" || lower == u"jpeg") return Kind::kJpeg;
  if (lower == u"bmp") return Kind::kBitmap;
  if (lower == u"ico") return Kind::kIcon;
  throw EInvalidGraphic::UnknownExtension(ext);
}

bool LowColourDisplay() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr && screen->depth() <= 8;
}

}  // namespace

void TPicture::LoadFromFile(const QString& name) {
  const Kind kind = KindOf(name);
  QByteArray bytes;
  const platform::FilePath file = platform::ResolveFile(name, platform::Environment::Current());
  if (platform::ErrorCode code = platform::ReadFileBytes(file, platform::kShareRead, &bytes); code != platform::kOk) {
    throw platform::EFOpenError::ForFile(file.Name(), code);
  }
  // Every step that can throw comes before the members are set, so a failed load keeps the
  // previous picture.
  if (kind == Kind::kJpeg) {
    const JpegHeader header = ReadJpegHeader(bytes);
    jpeg_ = std::move(bytes);
    image_ = QImage();
    width_ = header.width;
    height_ = header.height;
    return;
  }
  QImage image;
  if (!image.loadFromData(bytes, kind == Kind::kBitmap ? "BMP" : "ICO")) {
    throw EInvalidGraphic(kind == Kind::kBitmap ? QStringLiteral("Bitmap image is not valid")
                                                : QStringLiteral("Icon image is not valid"));
  }
  jpeg_.clear();
  image_ = std::move(image);
  width_ = image_.width();
  height_ = image_.height();
}

const QImage& TPicture::Image() {
  if (!jpeg_.isEmpty()) {
    const QByteArray bytes = std::move(jpeg_);
    jpeg_.clear();
    // The sizes are zeroed before decoding, so a throwing decode leaves an empty picture rather
    // than stale JPEG sizes.
    width_ = height_ = 0;
    image_ = DecodeJpeg(bytes, LowColourDisplay());
    width_ = image_.width();
    height_ = image_.height();
  }
  return image_;
}

}  // namespace app
