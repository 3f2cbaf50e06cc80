#include "app/browser/drive_combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/browser/directory_list_box.h"
#include "app/browser/file_list_box.h"
#include "app/browser/row_painting.h"
#include "platform/environment.h"

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  const QString current = platform::GetCurrentDir();
  drive_ = current.isEmpty() ? QChar() : current[0].toLower();
  setItemDelegate(new browser::RowDelegate(
      this, [this](int row) { return LookOf(row); }, [this] { return ItemHeight(); }));
  connect(this, &QComboBox::activated, this, &TDriveComboBox::OnActivated);
}

TDriveComboBox::~TDriveComboBox() {
  if (dirList_ != nullptr) dirList_->driveCombo_ = nullptr;
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  if (dirList_ == list) return;
  if (dirList_ != nullptr) dirList_->driveCombo_ = nullptr;
  dirList_ = list;
  if (list != nullptr) {
    if (list->driveCombo_ != nullptr) list->driveCombo_->dirList_ = nullptr;
    list->driveCombo_ = this;
  }
}

TDirectoryListBox* TDriveComboBox::DirList() const { return dirList_; }

int TDriveComboBox::ItemHeight() const {
  return qMax(fontMetrics().height(), browser::GlyphPixmap(browser::Glyph::kFloppy).height());
}

void TDriveComboBox::CreateHandle() {
  if (created_) return;
  created_ = true;
  BuildList();
}

void TDriveComboBox::BuildList() {
  clear();
  entries_ = browser::BuildDriveEntries(textCase_);
  QStringList texts;
  for (const browser::DriveEntry& entry : entries_) texts.append(entry.text);
  {
    const QSignalBlocker quiet(this);
    addItems(texts);
    setCurrentIndex(-1);
  }
  SetDrive(drive_);
}

void TDriveComboBox::SetDrive(QChar letter) {
  if (currentIndex() >= 0 && letter.toLower() == drive_.toLower()) return;
  drive_ = textCase_ == browser::TextCase::kLowerCase ? letter.toLower() : letter.toUpper();
  int found = -1;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const QString& text = entries_[static_cast<std::size_t>(i)].text;
    if (text.size() >= 2 && text[0].toLower() == drive_.toLower() && text[1] == u':') {
      found = i;
      break;
    }
  }
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(found);
  }
  update();
  if (dirList_ != nullptr) dirList_->DriveChange(drive_);
}

void TDriveComboBox::ChooseEntry(int index) {
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
  }
  Change();
}

void TDriveComboBox::OnActivated(int) { Change(); }

void TDriveComboBox::Change() {
  if (currentIndex() < 0) return;
  const QString text = entries_[static_cast<std::size_t>(currentIndex())].text;
  if (!text.isEmpty()) SetDrive(text[0]);
}

browser::RowLook TDriveComboBox::LookOf(int index) const {
  browser::RowLook look;
  if (index < 0 || index >= static_cast<int>(entries_.size())) return look;
  const browser::DriveEntry& entry = entries_[static_cast<std::size_t>(index)];
  look.text = entry.text;
  look.glyph = entry.glyph;
  look.glyphLeft = 2;
  look.textGap = 6 - 2;  // text at the glyph's width + 6 from the row's left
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
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) return;
  QStyleOptionViewItem row;
  row.initFrom(this);
  row.rect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                     this);
  row.font = font();
  row.widget = this;
  row.state = QStyle::State_Enabled;
  if (hasFocus()) row.state |= QStyle::State_Selected | QStyle::State_HasFocus;
  browser::PaintRow(&painter, row, LookOf(currentIndex()));
}

void TDriveComboBox::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::FontChange && view() != nullptr) view()->doItemsLayout();
}
