#include "textfiles/pane_widgets.h"

#include <utility>
#include <vector>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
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

namespace {

constexpr qsizetype kWordRoom = 200;

bool ContinuesLine(const QTextBlock& block) {
  return block.blockFormat().boolProperty(TextPaneEdit::kContinuesLine);
}

// `text` with every line longer than `piece` characters cut into pieces of
// `piece` to `piece` + kWordRoom characters (after a blank where there is
// one, never inside a surrogate pair) by LF; `continues` gets, per paragraph of
// the result, whether it continues the line before it. Empty when no line
// is that long.
QString CutLongLines(const QString& text, qsizetype piece, std::vector<bool>* continues) {
  qsizetype lineStart = 0;
  bool anyLong = false;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n' || text[i] == u'\r' || text[i].unicode() == 0x2029) {
      if (i - lineStart > piece + kWordRoom) anyLong = true;
      lineStart = i + 1;
    }
  }
  if (!anyLong) return {};
  QString out;
  out.reserve(text.size() + text.size() / piece + 1);
  continues->assign(1, false);
  qsizetype run = 0;  // characters since the last break or cut
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n' || c.unicode() == 0x2029) {
      run = 0;
      out += c;
      // CR LF is one break; the editor opens one paragraph for it.
      if (c != u'\r' || i + 1 == text.size() || text[i + 1] != u'\n') continues->push_back(false);
      continue;
    }
    // Cut after a blank when one comes soon, so that words stay whole.
    const bool afterBlank = i > 0 && text[i - 1] == u' ';
    if (run >= piece && !c.isLowSurrogate() && (afterBlank || run >= piece + kWordRoom)) {
      out += u'\n';
      continues->push_back(true);
      run = 0;
    }
    out += c;
    ++run;
  }
  return out;
}

}  // namespace

QString TextPaneEdit::Text() const {
  if (HasPieces()) {
    // Paragraph by paragraph: a continuing one joins the line before it.
    QString text;
    text.reserve(document()->characterCount() + document()->blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      if (block != document()->begin() && !ContinuesLine(block)) {
        text += QStringLiteral("\r\n");
      }
      QString piece = block.text();
      if (piece.contains(QChar(0x2028))) piece.replace(QChar(0x2028), QStringLiteral("\r\n"));
      text += piece;
    }
    return text;
  }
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
  if (HasPieces()) return EncodeForFile(Text());
  return EncodeEditorTextForFile(document()->toRawText());
}

void TextPaneEdit::SetText(const QString& text) {
  setUpdatesEnabled(false);
  std::vector<bool> continues;
  const QString cut = CutLongLines(text, kPieceChars, &continues);
  pieces_ = !cut.isEmpty();
  setPlainText(pieces_ ? cut : text);
  if (pieces_) {
    // Marked outside the undo history, which begins with the text as loaded.
    document()->setUndoRedoEnabled(false);
    QTextBlockFormat continuing;
    continuing.setProperty(kContinuesLine, true);
    std::size_t n = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && n < continues.size();
         block = block.next(), ++n) {
      if (continues[n]) QTextCursor(block).mergeBlockFormat(continuing);
    }
    document()->setUndoRedoEnabled(true);
  }
  setUpdatesEnabled(true);
}

// At a piece's edge, Backspace and Delete first join the two paragraphs
// (the cut is no character), then remove the character beyond it. Enter
// begins a paragraph that starts a line: the editor's own would take the
// format of the paragraph it splits, mark and all. (Where paragraphs join,
// the first one's format stays, so other edits keep the marks right.)
void TextPaneEdit::keyPressEvent(QKeyEvent* event) {
  const bool back = event->key() == Qt::Key_Backspace;
  const bool forward = event->key() == Qt::Key_Delete;
  QTextCursor cursor = textCursor();
  if (HasPieces() && event->matches(QKeySequence::InsertParagraphSeparator)) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextBlockFormat startsLine = cursor.blockFormat();
    startsLine.clearProperty(kContinuesLine);
    cursor.insertBlock(startsLine);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return;
  }
  if (HasPieces() && (back || forward) && event->modifiers() == Qt::NoModifier &&
      !cursor.hasSelection()) {
    const QTextBlock block = cursor.block();
    const bool atCut = back ? cursor.atBlockStart() && ContinuesLine(block)
                            : cursor.atBlockEnd() && block.next().isValid() && ContinuesLine(block.next());
    if (atCut) {
      cursor.beginEditBlock();
      if (back) {
        cursor.deletePreviousChar();
        cursor.deletePreviousChar();
      } else {
        cursor.deleteChar();
        cursor.deleteChar();
      }
      cursor.endEditBlock();
      setTextCursor(cursor);
      event->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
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
