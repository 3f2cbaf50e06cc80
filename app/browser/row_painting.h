// Drawing of the browser's rows. Each control draws its own rows: a selected
// row gets the highlight colour as background (which the glyph's transparent
// pixels then show) and the highlight-text colour; the row with the keyboard
// focus gets the dotted focus rectangle.
//
//   drive entry:   glyph 2 px from the left, centred vertically; text at the
//                  glyph's width + 6 (16 + 6 without a glyph), centred
//                  vertically, one line, "&" shown as it is.
//   folder row:    glyph at 2 + 4 * step, centred vertically; text at the
//                  glyph's left + width + 4, level with the row's top.
//   file row:      text 2 px from the left, level with the row's top.
#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

#include "app/browser/glyphs.h"

namespace browser {

// What one row shows.
struct RowLook {
  QString text;
  std::optional<Glyph> glyph;
  int glyphLeft = 2;          // from the row's left edge
  int textGap = 4;            // between the glyph's right edge and the text
  int textLeftWithoutGlyph = 2;
  bool centreText = false;    // vertically; else level with the row's top
};

// Fills the row, draws glyph and text, and the focus rectangle.
void PaintRow(QPainter* painter, const QStyleOptionViewItem& option, const RowLook& look);

// A delegate that asks its control how a row looks and how high rows are.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(QObject* parent, std::function<RowLook(int row)> look,
              std::function<int()> rowHeight);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::function<RowLook(int)> look_;
  std::function<int()> rowHeight_;
};

}  // namespace browser
