// The small bitmaps of the drive and folder rows, carried as resources of
// the program (glyphs/*.xpm, 16 colours). The pixel in a bitmap's
// bottom-left corner gives its transparent colour: those pixels show the
// row's background.
#pragma once

#include <QPixmap>
#include <QString>

namespace browser {

enum class Glyph {
  kFloppy,         // removable drive, 16 x 11
  kHard,           // fixed drive
  kNetwork,        // network drive
  kCdRom,          // optical drive
  kRam,            // RAM disk
  kOpenFolder,     // root and ancestor rows, 16 x 15
  kCurrentFolder,  // the current folder's row
  kClosedFolder,   // subfolder rows
};

// The resource name: "FLOPPY", "HARD", ..., "CLOSEDFOLDER".
QString GlyphName(Glyph glyph);

// The bitmap with its transparent pixels masked out; loaded once.
const QPixmap& GlyphPixmap(Glyph glyph);

}  // namespace browser
