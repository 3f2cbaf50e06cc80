/*
 * Paints one list row by hand from a RowLook: the background, an optional glyph, one line of text
 * and, for the focused row, a dotted focus rectangle. RowDelegate plugs this into a Qt view. On
 * each paint it asks its two callbacks for the row's look, and on each size request for the shared
 * row height, so the control that owns the delegate decides both.
 */
#include "app/browser/row_painting.h"

#include <QPainter>
#include <QPen>
#include <QStyle>

namespace browser {

void PaintRow(QPainter* painter, const QStyleOptionViewItem& option, const RowLook& look) {
  const QRect rect = option.rect;
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette& palette = option.palette;
  const QColor background = selected ? palette.color(QPalette::Highlight)
                                     : palette.color(QPalette::Base);
  // save and restore bracket every pen, brush and font change, so the view's painter comes back
  // unchanged for the next row.
  painter->save();
  painter->fillRect(rect, background);
  // Text starts at textLeftWithoutGlyph unless a glyph moves it. A 16 px glyph at glyphLeft 2 with
  // textGap 4 puts the text at left + 22.
  int textLeft = rect.left() + look.textLeftWithoutGlyph;
  if (look.glyph) {
    const QPixmap& pixmap = GlyphPixmap(*look.glyph);
    const int left = rect.left() + look.glyphLeft;
    // Centres the glyph vertically: a 16 px pixmap in a 20 px row starts 2 px below the row's top.
    const int top = rect.top() + (rect.height() - pixmap.height()) / 2;
    painter->drawPixmap(left, top, pixmap);
    textLeft = left + pixmap.width() + look.textGap;
  }
  painter->setFont(option.font);
  painter->setPen(selected ? palette.color(QPalette::HighlightedText)
                           : palette.color(QPalette::Text));
  // QRect::right() is left + width - 1, hence the + 1. A 145 px row at x 0 with text at 22 leaves
  // 123 px; qMax keeps the width from going negative when a glyph reaches past the right edge.
  const QRect textRect(textLeft, rect.top(), qMax(0, rect.right() - textLeft + 1), rect.height());
  const int flags = Qt::TextSingleLine | Qt::AlignLeft |
                    (look.centreText ? Qt::AlignVCenter : Qt::AlignTop);
  painter->drawText(textRect, flags, look.text);
  if ((option.state & QStyle::State_HasFocus) != 0) {
    // The system's focus rectangle: dotted, one pixel, in the text's colour
    // so that it shows on the highlight too.
    QPen dotted(painter->pen().color(), 1, Qt::CustomDashLine);
    dotted.setDashPattern({1, 1});
    painter->setPen(dotted);
    painter->setBrush(Qt::NoBrush);
    // A rectangle drawn with a one-pixel pen covers one pixel more than its size, so shrinking by
    // one keeps the outline inside the row.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

RowDelegate::RowDelegate(QObject* parent, std::function<RowLook(int)> look,
                         std::function<int()> rowHeight)
    : QStyledItemDelegate(parent), look_(std::move(look)), rowHeight_(std::move(rowHeight)) {}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  // The look is asked for afresh on every paint, so the delegate keeps nothing between paints.
  PaintRow(painter, option, look_(index.row()));
}

// Rows are as wide as their list: the lists do not scroll sideways.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(1, rowHeight_());
}

}  // namespace browser
