// The three handlers of the text pane, apart from any widget.
//
// The window (TForm2) implements TextPaneView over its controls Button1,
// Button2, Memo1 and ComboBox1 and forwards Button1Click, Button2Click and
// ComboBox1Click to a TextPaneController. Failures (platform/exceptions.h)
// pass through untouched, so whatever a handler did before a failure stays
// done, exactly as the steps below are ordered.
//
// Each toggle button keeps its state in its caption and nowhere else: the
// show caption means "show", any other caption "save". A show loads the
// button's file into the pane; a save asks the question and, on 1 (OK),
// writes the pane's text to the button's file. Key texts are always saved to
// "Tangenter.txt", whichever entry of the key-file list was loaded.
//
// The controller also remembers where the pane's text came from, so that a
// save never writes one file's text under another file's name by accident:
// Button1 saves only the settings file's text, Button2 only a key-text file's
// text (any entry of the list), both also the pane's first, empty text; after
// a failed load of a file that exists the pane's text is nobody's and neither
// saves. The origin is the file's full name when it was loaded: the settings
// text is saved only to that very file, a key text only into the folder it
// came from, whatever the current directory has become since. A refused save says why, then "Filen inte sparad", and touches no
// file. A failed load of a missing file keeps the origin, which is how a
// missing "Tangenter.txt" comes into being: show it (fails), choose another
// entry in the list (loads), save.
#pragma once

#include <QByteArray>
#include <QString>

namespace textfiles {

enum class PaneButton { kSettings, kKeyTexts };  // Button1, Button2

// What the handlers need of the window. Texts are as the operator sees them.
class TextPaneView {
 public:
  virtual ~TextPaneView() = default;

  virtual QString ButtonCaption(PaneButton button) const = 0;
  virtual void SetButtonCaption(PaneButton button, const QString& caption) = 0;

  // The pane's whole text with CR LF line breaks.
  virtual QString PaneText() const = 0;
  // The bytes a save writes: PaneText() encoded (text_codec.h). A view may
  // produce them straight from its widget's text, which is faster.
  virtual QByteArray PaneFileBytes() const;
  virtual void SetPaneText(const QString& text) = 0;
  virtual void SetPaneVisible(bool visible) = 0;
  virtual void SetPaneFontSize(int points) = 0;
  virtual void SetPanePlace(int left, int top) = 0;

  // The text of the key-file list's selected entry; empty when none is.
  virtual QString SelectedKeyFileText() const = 0;

  // The question box (OK and Cancel); 1 for OK, any other number otherwise.
  virtual int AskQuestion(const QString& text) = 0;
  // The information message.
  virtual void Inform(const QString& text) = 0;
};

class TextPaneController {
 public:
  explicit TextPaneController(TextPaneView* view) : view_(view) {}

  void Button1Click() { Toggle(PaneButton::kSettings); }
  void Button2Click() { Toggle(PaneButton::kKeyTexts); }
  void ComboBox1Click();

  // Where the pane's text came from.
  enum class Origin {
    kFirstEmptyText,  // nothing loaded yet
    kSettingsFile,
    kKeyTextFile,     // any entry of the key-file list
    kUnknown,         // a load of an existing file failed
  };
  Origin PaneOrigin() const { return origin_; }
  // The full name of the file the pane's text came from; empty before the
  // first load.
  const QString& PaneOriginName() const { return originName_; }

 private:
  void Toggle(PaneButton button);
  void Show(PaneButton button);
  void Save(PaneButton button);
  // Replaces the pane's text by the file's when they differ.
  void Load(const QString& name, Origin origin);
  // Why `button` may not save the pane's text; empty when it may.
  QString RefusalReason(PaneButton button) const;

  TextPaneView* view_;
  Origin origin_ = Origin::kFirstEmptyText;
  QString originName_;
};

}  // namespace textfiles
