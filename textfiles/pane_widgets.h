// The two controls of the text pane: the pane itself (Memo1) and the
// key-file list (ComboBox1). Thin: the handlers live in text_pane.h.
#pragma once

#include <QComboBox>
#include <QPlainTextEdit>
#include <QString>
#include <QTextFormat>

namespace textfiles {

// One editable plain text whose lines wrap at the pane's width without a
// break entering the text; no scroll bars; Enter inserts a line break; Tab
// and Shift+Tab move the focus out of the pane.
// Starts hidden at 8,8, 315 x 734.
//
// Long lines. The editor lays out a whole paragraph at once, so one line of
// a megabyte would cost as much as the whole text before anything shows.
// SetText therefore holds a long line as several paragraphs of about
// kPieceChars characters (cut after a blank where one is near, so that
// words stay whole; each piece begins a new row), the later ones marked as
// continuing the line (the block format property kContinuesLine): only the
// pieces on screen are laid out. The marks are no line breaks: Text and
// FileBytes give the line whole, and Backspace or Delete at a piece's edge
// removes a character as within the line. Enter inside a piece breaks the
// line there, as anywhere. The mark is part of the paragraph's format, which
// the editor's undo and redo keep with the text: undoing an edit at a cut
// gives back the line whole, as it was.
class TextPaneEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr qsizetype kPieceChars = 2000;
  // A property of a paragraph's block format: the paragraph continues the
  // line of the one before it.
  static constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

  explicit TextPaneEdit(QWidget* parent = nullptr);

  // The whole text with CR LF between lines (however the break was typed).
  QString Text() const;
  // Text() as a file holds it (text_codec.h), made in one pass.
  QByteArray FileBytes() const;
  // Replaces the text, with repainting held off meanwhile. `text` separates
  // its lines by CR LF.
  void SetText(const QString& text);
  void SetFontPointSize(int points);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Whether some paragraph continues a line (a long line was cut).
  bool HasPieces() const { return pieces_; }

  bool pieces_ = false;
};

// A drop-down list with an edit field. EntryChosen is emitted when the
// operator changes the selected entry: with the mouse, the arrow keys or the
// wheel, or by typing the beginning of another entry's text (case ignored;
// the first such entry is selected and the edit field completed with the
// rest of its text, selected). Backspace that erases characters leaves no
// entry selected and emits nothing; Delete only erases. Selecting from code
// emits nothing.
class KeyFileComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit KeyFileComboBox(QWidget* parent = nullptr);

  // The selected entry's text, not the edit field's; empty when none.
  QString SelectedText() const;

  void showPopup() override;

 signals:
  void EntryChosen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnActivated(int index);
  void OnTextEdited(const QString& text);

  int indexBeforeOperator_ = -1;  // the selection when the operator began
  int lastKey_ = 0;               // the key behind the edit under way
};

}  // namespace textfiles
