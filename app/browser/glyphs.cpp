/*
 * Maps each glyph to its resource name and loads its bitmap on first use into a static cache.
 * Every pixel matching the bottom-left pixel's colour is made fully transparent.
 */
#include "app/browser/glyphs.h"

#include <QImage>

#include <array>

namespace browser {

QString GlyphName(Glyph glyph) {
  switch (glyph) {
    case Glyph::kFloppy: return QStringLiteral("FLOPPY");
    case Glyph::kHard: return QStringLiteral("HARD");
    case Glyph::kNetwork: return QStringLiteral("NETWORK");
    case Glyph::kCdRom: return QStringLiteral("CDROM");
    case Glyph::kRam: return QStringLiteral("RAM");
    case Glyph::kOpenFolder: return QStringLiteral("OPENFOLDER");
    case Glyph::kCurrentFolder: return QStringLiteral("CURRENTFOLDER");
    case Glyph::kClosedFolder: return QStringLiteral("CLOSEDFOLDER");
  }
  return QString();
}

const QPixmap& GlyphPixmap(Glyph glyph) {
  static std::array<QPixmap, 8> loaded;
  // The enum's value indexes the 8-slot cache, matching the enum's 8 members.
  QPixmap& pixmap = loaded[static_cast<std::size_t>(glyph)];
  if (pixmap.isNull()) {
    const QImage image(QStringLiteral(":/browser/glyphs/%1.xpm").arg(GlyphName(glyph)));
    // A missing resource returns the null cached pixmap, and the load is tried again on the next
    // call.
    if (image.isNull()) return pixmap;
    const QRgb transparent = image.pixel(0, image.height() - 1);
    // The image is converted to ARGB32 so each pixel can be rewritten with an alpha value through
    // scanLine.
    QImage glyphImage = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyphImage.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(glyphImage.scanLine(y));
      for (int x = 0; x < glyphImage.width(); ++x) {
        if (line[x] == transparent) line[x] = qRgba(0, 0, 0, 0);
      }
    }
    pixmap = QPixmap::fromImage(glyphImage);
  }
  return pixmap;
}

}  // namespace browser
