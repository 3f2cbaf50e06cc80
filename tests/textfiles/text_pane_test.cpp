// The three handlers over a fake window on a temporary drive layout.
#include "textfiles/text_pane.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/current_dir.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/support/temp_layout.h"
#include "textfiles/pane_texts.h"
#include "textfiles/text_file.h"
#include "tests/support/win_names.h"

using namespace textfiles;
using Origin = TextPaneController::Origin;

namespace {

// The window as the handlers see it, with a log of the boxes and of the
// pane's visibility changes in the order they happened.
class FakeView : public TextPaneView {
 public:
  // at() throws for a button missing from the map. The map starts with both buttons, so this never
  // throws here.
  QString ButtonCaption(PaneButton button) const override { return captions.at(button); }
  void SetButtonCaption(PaneButton button, const QString& caption) override {
    captions[button] = caption;
  }
  QString PaneText() const override { return text; }
  // textSets counts every SetPaneText call, so a test can tell a reload apart from text left in
  // place.
  void SetPaneText(const QString& t) override {
    text = t;
    ++textSets;
  }
  // Shows, hides, questions and messages share one log, so tests can check the order in which they
  // happened.
  void SetPaneVisible(bool v) override {
    visible = v;
    log.push_back(v ? u"show"_qs : u"hide"_qs);
  }
  void SetPaneFontSize(int points) override { fontPoints = points; }
  void SetPanePlace(int l, int t) override { left = l, top = t; }
  QString SelectedKeyFileText() const override { return selected; }
  // Pane visibility at the moment of asking is recorded, so kAskIni with "(pane shown)" proves the
  // question came before the hide. The returned answer decides the save, and only 1 saves.
  int AskQuestion(const QString& question) override {
    log.push_back(u"? "_qs + question + u" (pane %1)"_qs.arg(visible ? u"shown"_qs : u"hidden"_qs));
    return answer;
  }
  void Inform(const QString& message) override { log.push_back(u"i "_qs + message); }

  // Both captions start as their show texts, the state before any press.
  std::map<PaneButton, QString> captions = {{PaneButton::kSettings, texts::kShowSettings},
                                            {PaneButton::kKeyTexts, texts::kShowKeyTexts}};
  QString text = u""_qs;
  int textSets = 0;
  bool visible = false;
  // These start values differ from what the settings button sets (10 points, place 8,8), so a
  // handler that skips the font or the placement is seen.
  int fontPoints = 8;
  int left = 100, top = 100;
  QString selected = u"Tangenter.txt"_qs;
  int answer = 1;
  std::vector<QString> log;
};

class TextPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two extra key-text files hold code page 1252 letters: 0xE5 is å and 0xC4 is Ä. A save
    // can then be told apart by content. CrossFileSavesAreRefused calls SetUp again to rewrite all
    // four files.
    layout_.WriteFile("Morvalla/Dagrapport.ini", kIni);
    layout_.WriteFile("Morvalla/Tangenter.txt", "1,1,Kaffe\r\n");
    layout_.WriteFile("Morvalla/Tangenter260.txt", "1,1,K\xE5l\r\n");
    layout_.WriteFile("Morvalla/Tangenter280.txt", "1,1,\xC4pple\r\n");
    layout_.Restart(u"C:\\Morvalla"_qs);
  }

  // Runs a handler; the kind of failure that ended it, or "".
  template <typename Handler>
  static std::string Run(Handler handler) {
    // EFOpenError is reported on its own. Any other platform::Exception is reported with its
    // message, and anything else escapes and fails the test.
    try {
      handler();
    } catch (const platform::EFOpenError&) {
      return "EFOpenError";
    } catch (const platform::Exception& failure) {
      return "other: " + failure.Message().toStdString();
    }
    return "";
  }

  QByteArray File(const std::string& name) const { return layout_.ReadFile("Morvalla/" + name); }

  // kIni is plain ASCII, so QString::fromLatin1 gives exactly the text the pane should show.
  static constexpr const char* kIni = "[Rapport]\r\nSkrivare=1\r\n";
  testsupport::TempLayout layout_;
  FakeView view_;
  // pane_ is declared after view_, so it is built when view_ already exists. Members are
  // initialized in declaration order.
  TextPaneController pane_{&view_};
};

const QString kAskIni = u"? Vill du spara ini-filen? (pane shown)"_qs;
const QString kAskKeys = u"? Vill du spara tangenttexterna? (pane shown)"_qs;
const QString kNotSaved = u"i Filen inte sparad"_qs;

TEST_F(TextPaneTest, SettingsShowEditSave) {
  // The first press loads, shows, switches the caption to save, sets 10 points and places the pane
  // at 8,8.
  pane_.Button1Click();
  EXPECT_EQ(view_.captions[PaneButton::kSettings], u"Spara INI"_qs);
  EXPECT_EQ(view_.text, QString::fromLatin1(kIni));
  EXPECT_TRUE(view_.visible);
  EXPECT_EQ(view_.fontPoints, 10);
  EXPECT_EQ(std::make_pair(view_.left, view_.top), std::make_pair(8, 8));

  // The edit adds å. The second press asks, hides and saves å as the single byte 0xE5.
  view_.text += u"Kvitto=å\r\n"_qs;
  pane_.Button1Click();
  EXPECT_EQ(view_.captions[PaneButton::kSettings], u"Visa INI"_qs);
  EXPECT_FALSE(view_.visible);
  EXPECT_EQ(view_.log, (std::vector<QString>{u"show"_qs, kAskIni, u"hide"_qs}));
  EXPECT_EQ(File("Dagrapport.ini"), QByteArray(kIni) + "Kvitto=\xE5\r\n");
}

TEST_F(TextPaneTest, UneditedSettingsKeepTheirBytes) {
  pane_.Button1Click();
  // A show followed by a save of the unedited text leaves the file byte for byte as it was.
  pane_.Button1Click();
  EXPECT_EQ(File("Dagrapport.ini"), kIni);
}

// Cancel and Esc give 2, closing the box too; any answer but 1 saves nothing.
TEST_F(TextPaneTest, AnswersOtherThanOkSaveNothing) {
  // 2, 0 and 7 all stand for answers other than OK. Each iteration then rewrites the file with its
  // number appended, so the next show proves a fresh read. Answering 2 closes the pane without a
  // save, and the restored file keeps the next iteration independent.
  for (int answer : {2, 0, 7}) {
    view_.log.clear();
    view_.answer = answer;
    pane_.Button1Click();
    view_.text = u"ändrad"_qs;
    pane_.Button1Click();
    EXPECT_EQ(view_.log, (std::vector<QString>{u"show"_qs, kAskIni, u"hide"_qs, kNotSaved}));
    EXPECT_EQ(view_.captions[PaneButton::kSettings], u"Visa INI"_qs);
    EXPECT_EQ(File("Dagrapport.ini"), kIni) << answer;
    // The next show reads the file again.
    layout_.WriteFile("Morvalla/Dagrapport.ini", QByteArray(kIni) + QByteArray::number(answer));
    pane_.Button1Click();
    EXPECT_EQ(view_.text, QString::fromLatin1(kIni) + QString::number(answer));
    view_.answer = 2;
    pane_.Button1Click();
    layout_.WriteFile("Morvalla/Dagrapport.ini", kIni);
  }
}

TEST_F(TextPaneTest, KeyTextsFromAnotherEntryAreSavedToTangenter) {
  // A load from the list shows the pane but leaves the key-text caption and the font alone.
  view_.selected = u"Tangenter280.txt"_qs;
  pane_.ComboBox1Click();
  EXPECT_TRUE(view_.visible);
  EXPECT_EQ(view_.text, u"1,1,Äpple\r\n"_qs);
  EXPECT_EQ(view_.fontPoints, 8) << "the list never sets the font";
  EXPECT_EQ(view_.captions[PaneButton::kKeyTexts], u"Visa tangenter"_qs);

  pane_.Button2Click();
  // The button after a list load only switches to save state. textSets stays 1, so the list's text
  // is kept, and the second "show" in the log comes from this press.
  EXPECT_EQ(view_.captions[PaneButton::kKeyTexts], u"Spara tangenter"_qs);
  EXPECT_EQ(view_.fontPoints, 10);
  EXPECT_EQ(view_.textSets, 1) << "the same text is not put into the pane again";

  view_.text += u"2,1,Te\r\n"_qs;
  pane_.Button2Click();
  EXPECT_EQ(view_.log, (std::vector<QString>{u"show"_qs, u"show"_qs, kAskKeys, u"hide"_qs}));
  // The save goes into Tangenter.txt, not into the entry it was loaded from, and that entry keeps
  // its bytes.
  EXPECT_EQ(File("Tangenter.txt"), "1,1,\xC4pple\r\n2,1,Te\r\n");
  EXPECT_EQ(File("Tangenter280.txt"), "1,1,\xC4pple\r\n");
}

TEST_F(TextPaneTest, MissingTangenterComesIntoBeing) {
  std::filesystem::remove(layout_.Host("Morvalla/Tangenter.txt"));
  // The press fails with EFOpenError, but the caption has already switched to save and the pane
  // was never shown.
  EXPECT_EQ(Run([&] { pane_.Button2Click(); }), "EFOpenError");
  EXPECT_EQ(view_.captions[PaneButton::kKeyTexts], u"Spara tangenter"_qs);
  EXPECT_FALSE(view_.visible);

  view_.selected = u"Tangenter260.txt"_qs;
  pane_.ComboBox1Click();
  // After a list load, that save state writes the entry's text and creates the missing
  // Tangenter.txt.
  pane_.Button2Click();
  EXPECT_EQ(File("Tangenter.txt"), "1,1,K\xE5l\r\n");
}

TEST_F(TextPaneTest, MissingSettingsFile) {
  std::filesystem::remove(layout_.Host("Morvalla/Dagrapport.ini"));
  EXPECT_EQ(Run([&] { pane_.Button1Click(); }), "EFOpenError");
  EXPECT_EQ(view_.captions[PaneButton::kSettings], u"Spara INI"_qs);
  EXPECT_FALSE(view_.visible);
  // The font stays at 8, so the failed load ended the handler before the font was set.
  EXPECT_EQ(view_.fontPoints, 8);
  // The pane still holds its first, empty text: saving it creates the file.
  pane_.Button1Click();
  EXPECT_EQ(File("Dagrapport.ini"), "");
}

TEST_F(TextPaneTest, NoEntrySelectedFailsToOpenTheCurrentFolder) {
  // An empty selection resolves to the current folder, which cannot be opened as a file.
  view_.selected.clear();
  view_.text = u"kvar"_qs;
  EXPECT_EQ(Run([&] { pane_.ComboBox1Click(); }), "EFOpenError");
  EXPECT_TRUE(view_.visible) << "the list shows the pane before loading";
  EXPECT_EQ(view_.text, u"kvar"_qs);
}

TEST_F(TextPaneTest, SaveFailureEndsTheHandlerAfterHidingThePane) {
  pane_.Button1Click();
  // The file is made read-only between the show and the save press.
  ASSERT_EQ(platform::SetReadOnly(testsupport::WinFile(u"Dagrapport.ini"_qs), true), platform::kOk);
  // The save failure is an EFCreateError, so it arrives through Run's general branch. The caption
  // is already back and the pane hidden before the failure.
  EXPECT_EQ(Run([&] { pane_.Button1Click(); }),
            "other: Cannot create file \"C:\\Morvalla\\Dagrapport.ini\". " +
                platform::SysErrorMessage(platform::kErrorAccessDenied).toStdString());
  EXPECT_EQ(view_.captions[PaneButton::kSettings], u"Visa INI"_qs);
  EXPECT_FALSE(view_.visible);
  EXPECT_EQ(File("Dagrapport.ini"), kIni);
}

// A save refused because the pane holds another file's text: no question,
// the reason, "Filen inte sparad", the file untouched.
TEST_F(TextPaneTest, CrossFileSavesAreRefused) {
  // Declared outside the table so that the third case's lambda can open it and close it again.
  platform::File writer;  // opened below: another program writing Tangenter.txt
  // Each setup leaves text in the pane that did not come from the file the pressed button saves.
  // The expected log has no question, only the reason, the hide and "Filen inte sparad".
  const struct {
    const char* what;
    std::function<void()> before;
    PaneButton button;
    QString reason;
  } cases[] = {
      {"settings button after a list load",
       [&] {
         pane_.Button1Click();
         view_.selected = u"Tangenter260.txt"_qs;
         pane_.ComboBox1Click();
       },
       PaneButton::kSettings, texts::kNotFromSettingsFile},
      {"key-text button after the settings button",
       [&] {
         pane_.Button2Click();
         pane_.Button1Click();
       },
       PaneButton::kKeyTexts, texts::kNotFromKeyTextFile},
      {"key-text button after its own failed load of an existing file",
       [&] {
         pane_.Button1Click();
         ASSERT_EQ(platform::File::Open(testsupport::WinFile(u"Tangenter.txt"_qs), platform::kAccessWrite,
                                        platform::kShareRead, platform::Disposition::kOpenExisting, &writer),
                   platform::kOk);
         EXPECT_EQ(Run([&] { pane_.Button2Click(); }), "EFOpenError");
         writer.Close();
       },
       PaneButton::kKeyTexts, texts::kLastLoadFailed},
      {"settings button after its own failed load of an invalid file",
       [&] {
         pane_.Button2Click();
         // The mark followed by 0xFF is not valid UTF-8, so the load fails with "Cannot read
         // file".
         layout_.WriteFile("Morvalla/Dagrapport.ini", "\xEF\xBB\xBF\xFF");
         EXPECT_EQ(Run([&] { pane_.Button1Click(); }).substr(0, 25), "other: Cannot read file \"");
         EXPECT_EQ(view_.text, u"1,1,Kaffe\r\n"_qs) << "the pane keeps its text";
       },
       PaneButton::kSettings, texts::kLastLoadFailed},
  };
  for (const auto& c : cases) {
    // Each case starts afresh: SetUp rewrites the files and the current directory, and the view
    // and controller are replaced. The controller gets view_'s address, which stays the same
    // across the assignment.
    SetUp();
    view_ = FakeView();
    pane_ = TextPaneController(&view_);
    c.before();
    // The files are read after the setup, so the comparison covers only the refused press.
    const QByteArray ini = File("Dagrapport.ini"), keys = File("Tangenter.txt");
    view_.log.clear();
    view_.answer = 1;
    if (c.button == PaneButton::kSettings) {
      pane_.Button1Click();
    } else {
      pane_.Button2Click();
    }
    EXPECT_EQ(view_.log, (std::vector<QString>{u"i "_qs + c.reason, u"hide"_qs, kNotSaved}))
        << c.what;
    EXPECT_EQ(view_.captions[c.button],
              c.button == PaneButton::kSettings ? texts::kShowSettings : texts::kShowKeyTexts);
    EXPECT_EQ(File("Dagrapport.ini"), ini) << c.what;
    EXPECT_EQ(File("Tangenter.txt"), keys) << c.what;
  }
}

// The pane's text is saved only to the very file it came from (settings)
// or into its folder (key texts): after the current directory moved to a
// folder without the file, the failed show leaves the save caption, and the
// next press must not write the old folder's text into the new folder.
TEST_F(TextPaneTest, SavesAfterTheFolderChangedAreRefused) {
  layout_.MakeDir("Annan");
  // The settings case shows and then saves unedited. The key-text case loads from the list. Both
  // leave the pane with an origin in Morvalla.
  const struct {
    const char* what;
    std::function<void()> load;
    PaneButton button;
    const char* file;
    QString origin;
  } cases[] = {
      {"settings", [&] { pane_.Button1Click(), pane_.Button1Click(); }, PaneButton::kSettings,
       "Dagrapport.ini", u"C:\\Morvalla\\Dagrapport.ini"_qs},
      {"key texts",
       [&] {
         view_.selected = u"Tangenter260.txt"_qs;
         pane_.ComboBox1Click();
       },
       PaneButton::kKeyTexts, "Tangenter.txt", u"C:\\Morvalla\\Tangenter260.txt"_qs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view_ = FakeView();
    pane_ = TextPaneController(&view_);
    // The previous case left the current directory at Annan, so it is set back before loading.
    ASSERT_EQ(testsupport::SetCurrentDir(u"C:\\Morvalla"_qs), platform::kOk);
    c.load();
    ASSERT_EQ(testsupport::SetCurrentDir(u"C:\\Annan"_qs), platform::kOk);
    auto press = [&] {
      c.button == PaneButton::kSettings ? pane_.Button1Click() : pane_.Button2Click();
    };
    // The show press fails because Annan has no such file, which leaves the button in save state
    // for the next press.
    EXPECT_EQ(Run(press), "EFOpenError");
    view_.log.clear();
    press();
    EXPECT_EQ(view_.log, (std::vector<QString>{u"i "_qs + texts::kComesFrom.arg(c.origin),
                                               u"hide"_qs, kNotSaved}));
    // The refused press must not create the file in Annan.
    EXPECT_FALSE(layout_.Exists(std::string("Annan/") + c.file));
  }
}

// After a failed load of an existing file, a successful load of any file
// gives the pane an origin again.
TEST_F(TextPaneTest, OriginFollowsTheLastLoad) {
  // A new controller's text is its first empty text, which MissingSettingsFile shows may be saved.
  EXPECT_EQ(pane_.PaneOrigin(), Origin::kFirstEmptyText);
  layout_.WriteFile("Morvalla/Tangenter.txt", QByteArray("\xEF\xBB\xBF\xC0"));
  // The mark followed by 0xC0 is invalid UTF-8, so this load of an existing file fails and the
  // origin becomes unknown.
  Run([&] { pane_.Button2Click(); });
  EXPECT_EQ(pane_.PaneOrigin(), Origin::kUnknown);
  view_.selected = u"Tangenter280.txt"_qs;
  pane_.ComboBox1Click();
  EXPECT_EQ(pane_.PaneOrigin(), Origin::kKeyTextFile);
  // The failed press left the key-text button in save state, so this press saves the list's text
  // into Tangenter.txt without loading.
  pane_.Button2Click();  // save state: writes Tangenter.txt
  EXPECT_EQ(File("Tangenter.txt"), "1,1,\xC4pple\r\n");
}

}  // namespace
