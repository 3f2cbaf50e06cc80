#include "app/messages/message_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStyle>
#include <QtEndian>

#include <algorithm>

#include "app/messages/clipboard.h"

namespace messages {

namespace {

// The font's cell height as dialog layouts count it: the outline's ascent
// and descent from the OS/2 table (usWinAscent at offset 74, usWinDescent at
// 76, both unsigned 16-bit big-endian, in font units). Small sizes of some
// fonts carry embedded bitmaps with tighter line metrics, which would make
// the box shrink out of proportion with its text.
int CellHeight(const QFont& font, const QFontMetrics& metrics) {
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.fontTable("OS/2");
  if (os2.size() < 78 || raw.unitsPerEm() <= 0) return metrics.height();
  const qreal scale = raw.pixelSize() / raw.unitsPerEm();
  const int ascent = qRound(qFromBigEndian<quint16>(os2.constData() + 74) * scale);
  const int descent = qRound(qFromBigEndian<quint16>(os2.constData() + 76) * scale);
  return std::max(metrics.height(), ascent + descent);
}

// Sizes are given in dialog units, the font-relative measure of dialog
// layouts: a horizontal unit is a quarter of the font's average character
// width, a vertical unit an eighth of its cell height; both round.
struct DialogUnits {
  DialogUnits(const QFont& font, const QFontMetrics& metrics) {
    // The average of the 52 Latin letters, rounded, as dialog layouts measure it.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    char_width = (letters / 26 + 1) / 2;
    char_height = CellHeight(font, metrics);
  }
  int X(int units) const { return (units * char_width + 2) / 4; }
  int Y(int units) const { return (units * char_height + 4) / 8; }

  int char_width;
  int char_height;
};

constexpr int kIconSize = 32;
constexpr int kMarginUnits = 8;
constexpr int kSpacingUnits = 10;       // between icon and text, text and buttons
constexpr int kButtonGapUnits = 4;
constexpr int kButtonWidthUnits = 50;
constexpr int kButtonHeightUnits = 14;
constexpr int kCaptionPadding = 8;      // pixels added to the widest caption

QStyle::StandardPixmap IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kWarning: return QStyle::SP_MessageBoxWarning;
    case MessageKind::kError: return QStyle::SP_MessageBoxCritical;
    case MessageKind::kInformation: return QStyle::SP_MessageBoxInformation;
    case MessageKind::kConfirmation: return QStyle::SP_MessageBoxQuestion;
    case MessageKind::kCustom: break;
  }
  return QStyle::SP_CustomBase;  // not used: the custom kind has no icon
}

QScreen* ScreenOf(QWidget* owner) {
  if (owner != nullptr && owner->screen() != nullptr) return owner->screen();
  return QGuiApplication::primaryScreen();
}

}  // namespace

TMessageForm::TMessageForm(const QString& text, MessageKind kind, ButtonSet buttons,
                           QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      text_(text),
      buttons_(buttons) {
  setFont(QApplication::font());
  setWindowTitle(KindTitle(kind));

  if (kind != MessageKind::kCustom) {
    icon_label_ = new QLabel(this);
    icon_label_->setObjectName(QStringLiteral("Image"));
    icon_label_->setPixmap(style()->standardIcon(IconOf(kind)).pixmap(kIconSize, kIconSize));
  }
  text_label_ = new QLabel(this);
  text_label_->setObjectName(QStringLiteral("Message"));
  text_label_->setTextFormat(Qt::PlainText);
  text_label_->setWordWrap(true);
  text_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_label_->setText(text);

  const std::optional<MessageButton> default_button = DefaultButton(buttons);
  for (MessageButton b : buttons.InOrder()) {
    auto* widget = new QPushButton(ButtonCaption(b), this);
    widget->setObjectName(ButtonCaption(b).remove(u'&').remove(u' '));
    connect(widget, &QPushButton::clicked, this, [this, b] { Press(b); });
    button_widgets_[b] = widget;
  }
  if (default_button) {
    QPushButton* widget = Button(*default_button);
    widget->setDefault(true);
    widget->setFocus(Qt::OtherFocusReason);
  }
  screen_ = ScreenOf(owner);
  Lay();
}

void TMessageForm::Lay() {
  const QFontMetrics metrics(font());
  const DialogUnits du(font(), metrics);
  const int margin_x = du.X(kMarginUnits);
  const int margin_y = du.Y(kMarginUnits);

  // The text, wrapped at word boundaries to half the screen's width; a word
  // longer than that keeps its length.
  const int max_text_width = screen_ != nullptr ? screen_->geometry().width() / 2 : 640;
  const QRect text_rect = metrics.boundingRect(QRect(0, 0, max_text_width, 0),
                                               Qt::AlignLeft | Qt::TextWordWrap, text_);
  const int text_left = margin_x + (icon_label_ != nullptr ? kIconSize + du.X(kSpacingUnits) : 0);
  text_label_->setGeometry(text_left, margin_y, text_rect.width(), text_rect.height());
  if (icon_label_ != nullptr) icon_label_->setGeometry(margin_x, margin_y, kIconSize, kIconSize);

  int button_width = du.X(kButtonWidthUnits);
  for (MessageButton b : buttons_.InOrder()) {
    const QString shown = ButtonCaption(b).remove(u'&');
    button_width = std::max(button_width, metrics.horizontalAdvance(shown) + kCaptionPadding);
  }
  const int button_height = du.Y(kButtonHeightUnits);
  const int gap = du.X(kButtonGapUnits);
  const int count = static_cast<int>(button_widgets_.size());
  const int row_width = count > 0 ? count * button_width + (count - 1) * gap : 0;

  const int body_height =
      std::max(icon_label_ != nullptr ? kIconSize : 0, text_rect.height());
  const int body_width = text_left - margin_x + text_rect.width();
  const int client_width = std::max(body_width, row_width) + 2 * margin_x;
  const int row_top = margin_y + body_height + du.Y(kSpacingUnits);
  const int client_height = row_top + button_height + margin_y;

  int x = (client_width - row_width) / 2;
  for (MessageButton b : buttons_.InOrder()) {
    Button(b)->setGeometry(x, row_top, button_width, button_height);
    x += button_width + gap;
  }
  setFixedSize(client_width, client_height);
  Centre();
}

void TMessageForm::Centre() {
  if (screen_ == nullptr) return;
  // Before the window is shown its frame is not known and the client area
  // stands in for it; showing centres it again with the frame.
  const QRect work_area = screen_->availableGeometry();
  const QSize outer = frameGeometry().size();
  move(work_area.left() + (work_area.width() - outer.width()) / 2,
       work_area.top() + (work_area.height() - outer.height()) / 2);
}

void TMessageForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Centre();
}

QPushButton* TMessageForm::Button(MessageButton button) const {
  const auto it = button_widgets_.find(button);
  return it == button_widgets_.end() ? nullptr : it->second;
}

int TMessageForm::Run() {
  // Whatever ends the loop without a button (the application quitting)
  // counts as the close command.
  setResult(kClosedResult);
  return exec();
}

void TMessageForm::reject() { done(kClosedResult); }

void TMessageForm::Press(MessageButton button) {
  // No help file is installed: the help button has nothing to open and,
  // like every help button, leaves the box open.
  if (button == MessageButton::kHelp) return;
  done(ButtonResult(button));
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_C && modifiers == Qt::ControlModifier) {
    CopyToClipboard();
    return;
  }
  if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    // Without a cancel button Esc does nothing; the close command still works.
    if (const std::optional<MessageButton> cancel = CancelButton(buttons_)) {
      Button(*cancel)->click();
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

void TMessageForm::CopyToClipboard() {
  QApplication::beep();
  SetClipboardText(ClipboardBlock(windowTitle(), text_, buttons_));
}

}  // namespace messages
