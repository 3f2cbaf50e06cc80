#include "textfiles/pane_widgets.h"

#include <utility>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextDocument>

#include "textfiles/text_codec.h"

namespace textfiles {

// ---------------------------------------------------------------- pane

TextPaneEdit::TextPaneEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab and Shift+Tab move the focus on, as in every other control; a TAB
  // in the settings or key texts would only be read as part of a field.
  setTabChangesFocus(true);
  setGeometry(8, 8, 315, 734);
  hide();
}

QString TextPaneEdit::Text() const {
  // The raw text keeps every character as held (toPlainText would turn a
  // no-break space into a space); blocks end in U+2029, Shift+Enter gives
  // U+2028. Both are line breaks of the file.
  // One pass into room for the worst case (every character a break): memory
  // that is never written is never touched, and a large text is read once
  // more rather than twice.
  const QString raw = document()->toRawText();
  const qsizetype size = raw.size();
  QString text(2 * size, Qt::Uninitialized);
  const auto* in = reinterpret_cast<const char16_t*>(raw.constData());
  char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
  char16_t* out = begin;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = in[i];
    if (c == 0x2029 || c == 0x2028) {
      *out++ = u'\r';
      *out++ = u'\n';
    } else {
      *out++ = c;
    }
  }
  text.truncate(out - begin);
  return text;
}

QByteArray TextPaneEdit::FileBytes() const {
  return EncodeEditorTextForFile(document()->toRawText());
}

void TextPaneEdit::SetText(const QString& text) {
  setUpdatesEnabled(false);
  setPlainText(text);
  setUpdatesEnabled(true);
}

void TextPaneEdit::SetFontPointSize(int points) {
  QFont f = font();
  f.setPointSize(points);
  setFont(f);
}

// ---------------------------------------------------------------- list

KeyFileComboBox::KeyFileComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);  // completion is ours, and it selects the entry
  lineEdit()->installEventFilter(this);
  connect(this, &QComboBox::activated, this, &KeyFileComboBox::OnActivated);
  connect(lineEdit(), &QLineEdit::textEdited, this, &KeyFileComboBox::OnTextEdited);
}

QString KeyFileComboBox::SelectedText() const {
  const int index = currentIndex();
  return index < 0 ? QString() : itemText(index);
}

// Keys reach the edit field two ways: through the list, which has the focus
// and hands them on, and straight to the field. Both are watched.
void KeyFileComboBox::keyPressEvent(QKeyEvent* event) {
  indexBeforeOperator_ = currentIndex();
  lastKey_ = event->key();
  QComboBox::keyPressEvent(event);
}

void KeyFileComboBox::wheelEvent(QWheelEvent* event) {
  indexBeforeOperator_ = currentIndex();
  QComboBox::wheelEvent(event);
}

void KeyFileComboBox::showPopup() {
  indexBeforeOperator_ = currentIndex();
  QComboBox::showPopup();
}

bool KeyFileComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    lastKey_ = static_cast<QKeyEvent*>(event)->key();
  }
  return QComboBox::eventFilter(watched, event);
}

// The list announces the operator's choices, also of the entry already
// selected; only a change counts.
void KeyFileComboBox::OnActivated(int index) {
  if (index < 0 || index == indexBeforeOperator_) return;
  indexBeforeOperator_ = index;
  emit EntryChosen();
}

void KeyFileComboBox::OnTextEdited(const QString& text) {
  // A key counts for its own edit only; a paste with the mouse is typing.
  const int key = std::exchange(lastKey_, 0);
  if (key == Qt::Key_Delete) return;  // erasing forward completes nothing
  if (key == Qt::Key_Backspace) {
    // Setting no entry clears the edit field; the operator's text stays.
    const int cursor = lineEdit()->cursorPosition();
    setCurrentIndex(-1);
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(cursor);
    indexBeforeOperator_ = -1;
    return;
  }
  if (text.isEmpty()) return;
  int match = -1;
  for (int i = 0; i < count(); ++i) {
    if (itemText(i).startsWith(text, Qt::CaseInsensitive)) {
      match = i;
      break;
    }
  }
  if (match < 0) return;
  const int before = currentIndex();
  setCurrentIndex(match);
  const QString entry = itemText(match);
  lineEdit()->setText(entry);
  lineEdit()->setSelection(entry.size(), text.size() - entry.size());
  if (match != before) {
    indexBeforeOperator_ = match;
    emit EntryChosen();
  }
}

}  // namespace textfiles
