#include "textfiles/text_pane.h"

#include "platform/files.h"
#include "textfiles/pane_texts.h"
#include "textfiles/text_codec.h"
#include "textfiles/text_file.h"

namespace textfiles {

namespace {

struct ButtonTexts {
  const QString& show;
  const QString& save;
  const QString& question;
  const QString& savedFile;
};

ButtonTexts TextsOf(PaneButton button) {
  if (button == PaneButton::kSettings) {
    return {texts::kShowSettings, texts::kSaveSettings, texts::kAskSaveSettings,
            texts::kSettingsFile};
  }
  return {texts::kShowKeyTexts, texts::kSaveKeyTexts, texts::kAskSaveKeyTexts,
          texts::kKeyTextFile};
}

}  // namespace

QByteArray TextPaneView::PaneFileBytes() const { return EncodeForFile(PaneText()); }

void TextPaneController::ComboBox1Click() {
  view_->SetPaneVisible(true);
  Load(view_->SelectedKeyFileText(), Origin::kKeyTextFile);
}

void TextPaneController::Toggle(PaneButton button) {
  if (view_->ButtonCaption(button) == TextsOf(button).show) {
    Show(button);
  } else {
    Save(button);
  }
}

void TextPaneController::Show(PaneButton button) {
  view_->SetButtonCaption(button, TextsOf(button).save);
  if (button == PaneButton::kSettings) {
    Load(texts::kSettingsFile, Origin::kSettingsFile);
  } else {
    // Read after the caption changed, as the window's own order has it.
    Load(view_->SelectedKeyFileText(), Origin::kKeyTextFile);
  }
  view_->SetPaneFontSize(texts::kLoadedFontPoints);
  view_->SetPanePlace(texts::kPaneLeft, texts::kPaneTop);
  view_->SetPaneVisible(true);
}

void TextPaneController::Save(PaneButton button) {
  const ButtonTexts t = TextsOf(button);
  view_->SetButtonCaption(button, t.show);
  if (const QString reason = RefusalReason(button); !reason.isEmpty()) {
    view_->Inform(reason);
    view_->SetPaneVisible(false);
    view_->Inform(texts::kNotSaved);
    return;
  }
  const int answer = view_->AskQuestion(t.question);
  view_->SetPaneVisible(false);
  if (answer == 1) {
    SaveFileBytes(t.savedFile, view_->PaneFileBytes());
  } else {
    view_->Inform(texts::kNotSaved);
  }
}

void TextPaneController::Load(const QString& name, Origin origin) {
  // Until the load succeeds, an existing file's failed load leaves the pane
  // with a text that is not that file's. A missing file changes nothing.
  if (platform::FileExists(name)) origin_ = Origin::kUnknown;
  const QString text = LoadTextFile(name);
  if (text != view_->PaneText()) view_->SetPaneText(text);
  origin_ = origin;
}

QString TextPaneController::RefusalReason(PaneButton button) const {
  switch (origin_) {
    case Origin::kFirstEmptyText: return {};
    case Origin::kUnknown: return texts::kLastLoadFailed;
    case Origin::kSettingsFile:
      return button == PaneButton::kSettings ? QString() : texts::kNotFromKeyTextFile;
    case Origin::kKeyTextFile:
      return button == PaneButton::kKeyTexts ? QString() : texts::kNotFromSettingsFile;
  }
  return {};
}

}  // namespace textfiles
