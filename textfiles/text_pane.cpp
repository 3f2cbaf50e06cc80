#include "textfiles/text_pane.h"

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "tables/keytable/key_text_files.h"
#include "textfiles/file_save.h"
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
          tables::keytable::kKeyTextFile};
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
    const platform::Environment& env = platform::Environment::Current();
    SaveFileBytes(platform::ResolveFile(t.savedFile, env), view_->PaneFileBytes(), env.Layout());
  } else {
    view_->Inform(texts::kNotSaved);
  }
}

void TextPaneController::Load(const QString& name, Origin origin) {
  // Until the load succeeds, an existing file's failed load leaves the pane
  // with a text that is not that file's. A missing file changes nothing.
  const platform::FilePath file = platform::ResolveFile(name, platform::Environment::Current());
  if (platform::NameExists(file)) origin_ = Origin::kUnknown;
  const QString& fullName = file.Name();
  const QString text = LoadTextFile(file);
  if (text != view_->PaneText()) view_->SetPaneText(text);
  origin_ = origin;
  originName_ = fullName;
}

namespace {

QString FolderOf(const QString& fullName) { return fullName.left(fullName.lastIndexOf(u'\\')); }

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;  // Windows names ignore case
}

}  // namespace

QString TextPaneController::RefusalReason(PaneButton button) const {
  switch (origin_) {
    case Origin::kFirstEmptyText: return {};
    case Origin::kUnknown: return texts::kLastLoadFailed;
    case Origin::kSettingsFile:
      if (button != PaneButton::kSettings) return texts::kNotFromKeyTextFile;
      break;
    case Origin::kKeyTextFile:
      if (button != PaneButton::kKeyTexts) return texts::kNotFromSettingsFile;
      break;
  }
  // The right kind of file; it must also be the very file (settings) or lie
  // in the same folder (key texts) as the file about to be written.
  const QString target = platform::Environment::Current().ExpandFileName(TextsOf(button).savedFile);
  const bool same = button == PaneButton::kSettings
                        ? SameName(originName_, target)
                        : SameName(FolderOf(originName_), FolderOf(target));
  return same ? QString() : texts::kComesFrom.arg(originName_);
}

}  // namespace textfiles
