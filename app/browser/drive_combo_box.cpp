/*
 * Shows the browser model's drive entries in a non-editable combo box; both the closed face and
 * the drop-down rows are drawn from LookOf. DrivesChanged refills the items with nothing selected,
 * and DriveChanged selects the model's drive entry. Both do this with signals blocked. Only the
 * operator's activation, or ChooseEntry, reaches Change, which passes the entry's first character
 * to ChooseDrive.
 */
#include "app/browser/drive_combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setItemDelegate(new browser::RowDelegate(
      this, [this](int row) { return LookOf(row); }, [this] { return ItemHeight(); }));
  // Qt emits activated only for the operator's choice, so programmatic index changes never call
  // ChooseDrive.
  connect(this, &QComboBox::activated, this, &TDriveComboBox::Change);
  SetBrowser(new browser::BrowserModel(this));
}

void TDriveComboBox::SetBrowser(browser::BrowserModel* model) {
  if (!browser::SwitchBrowser(this, &browser_, model)) return;
  connect(browser_, &browser::BrowserModel::DrivesChanged, this, &TDriveComboBox::ShowEntries);
  connect(browser_, &browser::BrowserModel::DriveChanged, this, &TDriveComboBox::ShowDrive);
  // Entries come first, since the drive's index refers to the new items.
  ShowEntries();
  ShowDrive();
}

void TDriveComboBox::ShowEntries() {
  // Signals are blocked so that clearing and refilling emit nothing that looks like a choice.
  const QSignalBlocker quiet(this);
  clear();
  QStringList texts;
  for (const browser::DriveEntry& entry : Entries()) texts.append(entry.text);
  addItems(texts);
  // The box is left with no selection until ShowDrive sets one. Meanwhile paintEvent draws only
  // the frame.
  setCurrentIndex(-1);
}

void TDriveComboBox::ShowDrive() {
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(browser_->DriveEntryIndex());
  }
  // This asks for a repaint of the custom-painted face for the newly selected entry.
  update();
}

int TDriveComboBox::ItemHeight() const {
  return qMax(fontMetrics().height(), browser::GlyphPixmap(browser::Glyph::kFloppy).height());
}

void TDriveComboBox::ChooseEntry(int index) {
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
  }
  Change();
}

void TDriveComboBox::Change() {
  const int index = currentIndex();
  if (index < 0 || index >= static_cast<int>(Entries().size())) return;
  const QString text = Entries()[static_cast<std::size_t>(index)].text;
  // The first character is the drive letter in the entries' case: "c: [label]" chooses c. An empty
  // text chooses nothing.
  if (!text.isEmpty()) browser_->ChooseDrive(text[0]);
}

browser::RowLook TDriveComboBox::LookOf(int index) const {
  browser::RowLook look;
  if (index < 0 || index >= static_cast<int>(Entries().size())) return look;
  const browser::DriveEntry& entry = Entries()[static_cast<std::size_t>(index)];
  look.text = entry.text;
  look.glyph = entry.glyph;
  look.glyphLeft = 2;
  look.textGap = 6 - 2;  // text at the glyph's width + 6 from the row's left
  // An entry without a glyph still starts its text 22 from the left, where text follows a 16-pixel
  // glyph, so texts line up.
  look.textLeftWithoutGlyph = 16 + 6;
  look.centreText = true;
  return look;
}

void TDriveComboBox::showEvent(QShowEvent* event) {
  QComboBox::showEvent(event);
  CreateHandle();
}

void TDriveComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style draws only the frame and arrow. Its text and icon are cleared so that PaintRow draws
  // the entry itself.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // With no entry selected, the face stays empty.
  if (currentIndex() < 0) return;
  QStyleOptionViewItem row;
  row.initFrom(this);
  // The entry is painted into the style's edit-field rectangle, inside the frame.
  row.rect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                     this);
  row.font = font();
  row.widget = this;
  row.state = QStyle::State_Enabled;
  // With focus, the face is painted as a selected row.
  if (hasFocus()) row.state |= QStyle::State_Selected | QStyle::State_HasFocus;
  browser::PaintRow(&painter, row, LookOf(currentIndex()));
}

void TDriveComboBox::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  // The popup's view is laid out again so its rows take the new ItemHeight.
  if (event->type() == QEvent::FontChange && view() != nullptr) view()->doItemsLayout();
}
