// The text pane's three handlers through the window, driven as the operator
// drives them (clicks, keys), on a temporary drive layout. A stand-in
// operator answers the boxes and records what they showed.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "app/InstallU.h"
#include "app/messages/box_hook.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "tests/app/quiet_activation.h"
#include "tests/support/temp_layout.h"
#include "tests/support/unprivileged.h"
#include "tests/support/win_names.h"

namespace {

using messages::MessageButton;
using messages::MessageKind;
using textfiles::TextPaneEdit;

const QByteArray kIni = "[Dagrapport]\r\nButik=Morvalla Livs & Caf\xE9\r\nUtskrift=Ja\r\n";
const QByteArray kKeys = "1,1,Kaffe\r\n";
const QByteArray kKeys260 = "1,1,K\xE5ldolmar\r\n";
const QByteArray kKeys280 = "1,1,R\xE4kmacka\r\n1,2,\xD6l\r\n";

class WindowTest : public ::testing::Test {
 protected:
  WindowTest()
      : hook_([this](const messages::BoxRequest& request) {
          shown_.push_back(request);
          if (request.failure_box || answers_.empty()) return 1;
          const int answer = answers_.front();
          answers_.pop_front();
          return answer;
        }) {
    layout_.WriteFile("Morvalla/Dagrapport.ini", kIni);
    layout_.WriteFile("Morvalla/Tangenter.txt", kKeys);
    layout_.WriteFile("Morvalla/Tangenter260.txt", kKeys260);
    layout_.WriteFile("Morvalla/Tangenter280.txt", kKeys280);
    apptest::PrepareQuietActivation(layout_);
  }

  // The window as the operator finds it: shown, activated once (the data
  // directory current, the key-file list filled, its first entry selected).
  void SetUp() override {
    form_ = std::make_unique<app::TForm2>();
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->Button1->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(form_->ComboBox1->count(), 3);
    ASSERT_EQ(testsupport::GetCurrentDir(), u"C:\\Morvalla"_qs);
    ASSERT_TRUE(shown_.empty()) << Texts().toStdString();
  }

  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  QByteArray File(const std::string& name) const { return layout_.ReadFile("Morvalla/" + name); }
  QString Texts() const {
    QStringList texts;
    for (const auto& r : shown_) texts.append((r.failure_box ? u"failure: "_qs : u""_qs) + r.text);
    return texts.join(u" | "_qs);
  }

  testsupport::TempLayout layout_;
  messages::ScopedMessageBoxHook hook_;
  std::vector<messages::BoxRequest> shown_;
  std::deque<int> answers_;
  std::unique_ptr<app::TForm2> form_;
};

TEST_F(WindowTest, SettingsShowEditSave) {
  const QFont windowFont = form_->Memo1->font();
  Click(form_->Button1);
  EXPECT_EQ(form_->Button1->text(), u"Spara INI"_qs);
  EXPECT_TRUE(form_->Memo1->isVisible());
  EXPECT_EQ(form_->Memo1->Text(), QString::fromLatin1(kIni));
  EXPECT_EQ(form_->Memo1->pos(), QPoint(8, 8));
  EXPECT_EQ(form_->Memo1->font().pointSize(), 10);
  EXPECT_EQ(form_->Memo1->font().family(), windowFont.family());

  form_->Memo1->moveCursor(QTextCursor::End);
  QTest::keyClicks(form_->Memo1, u"Kassor=2"_qs);
  QTest::keyClick(form_->Memo1, Qt::Key_Return);
  Click(form_->Button1);
  ASSERT_EQ(shown_.size(), 1u) << Texts().toStdString();
  EXPECT_EQ(shown_[0].text, u"Vill du spara ini-filen?"_qs);
  EXPECT_EQ(shown_[0].kind, MessageKind::kError);
  EXPECT_EQ(shown_[0].buttons, (messages::ButtonSet{MessageButton::kOk, MessageButton::kCancel}));
  EXPECT_EQ(form_->Button1->text(), u"Visa INI"_qs);
  EXPECT_FALSE(form_->Memo1->isVisible());
  EXPECT_EQ(File("Dagrapport.ini"), kIni + "Kassor=2\r\n");
}

// 2 is Cancel, Esc and closing the box; 0 a box that could not be shown.
TEST_F(WindowTest, AnswersOtherThanOkKeepTheFile) {
  for (int answer : {2, 0}) {
    shown_.clear();
    Click(form_->Button1);
    QTest::keyClicks(form_->Memo1, u"x"_qs);
    answers_ = {answer};
    Click(form_->Button1);
    EXPECT_EQ(Texts(), u"Vill du spara ini-filen? | Filen inte sparad"_qs);
    EXPECT_EQ(shown_.back().kind, MessageKind::kCustom);
    EXPECT_EQ(form_->Button1->text(), u"Visa INI"_qs);
    EXPECT_FALSE(form_->Memo1->isVisible());
    EXPECT_EQ(File("Dagrapport.ini"), kIni);
  }
}

TEST_F(WindowTest, KeyTextsChosenInTheListAreSavedToTangenter) {
  form_->ComboBox1->setFocus();
  QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
  QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
  EXPECT_TRUE(form_->Memo1->isVisible());
  EXPECT_EQ(form_->Memo1->Text(), QString::fromLatin1(kKeys280));
  EXPECT_NE(form_->Memo1->font().pointSize(), 10) << "the list keeps the window's font";
  EXPECT_EQ(form_->Button2->text(), u"Visa tangenter"_qs);

  Click(form_->Button2);
  EXPECT_EQ(form_->Button2->text(), u"Spara tangenter"_qs);
  EXPECT_EQ(form_->Memo1->font().pointSize(), 10);
  Click(form_->Button2);
  EXPECT_EQ(Texts(), u"Vill du spara tangenttexterna?"_qs);
  EXPECT_EQ(File("Tangenter.txt"), kKeys280);
  EXPECT_EQ(File("Tangenter280.txt"), kKeys280);
}

// A key text line longer than a piece of the pane (about 2,000 characters):
// an edit at a cut between pieces, undone, saves the bytes that were there;
// redone, the bytes of the edit. The rest of the line never becomes a line of
// its own.
TEST_F(WindowTest, UndoAndRedoAtTheCutsOfALongLineSaveExactlyTheirText) {
  QByteArray line = "1,1,";
  while (line.size() < 9000) line += "Kaffe stor ";
  const QByteArray original = line + "\r\n2,2,Te\r\n";
  TextPaneEdit& pane = *form_->Memo1;
  // The first line's cut: where its second piece begins, in the line and in
  // the document (whose paragraph break before the piece takes a place).
  qsizetype cut = 0;
  auto place = [&](qsizetype inLine, qsizetype anchorInLine = -1) {
    QTextCursor cursor = pane.textCursor();
    auto at = [&](qsizetype i) { return static_cast<int>(i < cut ? i : i + 1); };
    cursor.setPosition(at(anchorInLine < 0 ? inLine : anchorInLine));
    if (anchorInLine >= 0) cursor.setPosition(at(inLine), QTextCursor::KeepAnchor);
    pane.setTextCursor(cursor);
  };
  const struct {
    const char* what;
    std::function<void()> edit;
    std::function<QByteArray()> edited;
  } cases[] = {
      {"Backspace at the start of a piece",
       [&] {
         place(cut);
         QTest::keyClick(&pane, Qt::Key_Backspace);
       },
       [&] { return QByteArray(original).remove(cut - 1, 1); }},
      {"Enter inside a piece",
       [&] {
         place(cut + 50);
         QTest::keyClick(&pane, Qt::Key_Return);
       },
       [&] { return QByteArray(original).insert(cut + 50, "\r\n"); }},
      {"typing over a selection across the cut",
       [&] {
         place(cut + 10, cut - 10);
         QTest::keyClicks(&pane, u"x"_qs);
       },
       [&] { return QByteArray(original).replace(cut - 10, 20, "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool redo : {false, true}) {
      SCOPED_TRACE(redo ? "undone and redone" : "undone");
      layout_.WriteFile("Morvalla/Tangenter.txt", original);
      Click(form_->Button2);
      ASSERT_GT(pane.document()->blockCount(), 4) << "the line was not cut into pieces";
      cut = pane.document()->firstBlock().length() - 1;
      c.edit();
      ASSERT_EQ(pane.FileBytes(), c.edited());
      QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
      if (redo) QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      Click(form_->Button2);
      EXPECT_EQ(File("Tangenter.txt"), redo ? c.edited() : original);
    }
  }
}

TEST_F(WindowTest, MissingTangenterComesIntoBeing) {
  std::filesystem::remove(layout_.Host("Morvalla/Tangenter.txt"));
  Click(form_->Button2);
  EXPECT_EQ(Texts(), u"failure: Cannot open file \"C:\\Morvalla\\Tangenter.txt\". %1."_qs.arg(
                         platform::SysErrorMessage(platform::kErrorFileNotFound)));
  EXPECT_EQ(form_->Button2->text(), u"Spara tangenter"_qs);
  EXPECT_FALSE(form_->Memo1->isVisible());

  // Typing the beginning of another entry chooses it.
  form_->ComboBox1->lineEdit()->selectAll();
  QTest::keyClicks(form_->ComboBox1->lineEdit(), u"tangenter2"_qs);
  EXPECT_EQ(form_->Memo1->Text(), QString::fromLatin1(kKeys260));
  shown_.clear();
  Click(form_->Button2);
  EXPECT_EQ(Texts(), u"Vill du spara tangenttexterna?"_qs);
  EXPECT_EQ(File("Tangenter.txt"), kKeys260);
}

TEST_F(WindowTest, BackspaceInTheListLeavesNothingToShow) {
  form_->ComboBox1->lineEdit()->end(false);
  QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_Backspace);
  EXPECT_FALSE(form_->Memo1->isVisible()) << "nothing ran";
  Click(form_->Button2);
  EXPECT_EQ(Texts(), u"failure: Cannot open file \"C:\\Morvalla\". %1."_qs.arg(
                         platform::SysErrorMessage(platform::kErrorPathNotFound)));
}

TEST_F(WindowTest, SaveOfAnotherFilesTextIsRefused) {
  Click(form_->Button2);  // key texts
  Click(form_->Button1);  // the settings file replaces them
  Click(form_->Button2);  // would write the settings under Tangenter.txt
  EXPECT_EQ(Texts(), u"Texten i rutan kommer inte från någon tangentfil | Filen inte sparad"_qs);
  EXPECT_EQ(form_->Button2->text(), u"Visa tangenter"_qs);
  EXPECT_FALSE(form_->Memo1->isVisible());
  EXPECT_EQ(File("Tangenter.txt"), kKeys);
}

TEST_F(WindowTest, SaveFailureIsShown) {
  Click(form_->Button1);
  ASSERT_EQ(platform::SetReadOnly(testsupport::WinFile(u"Dagrapport.ini"_qs), true), platform::kOk);
  Click(form_->Button1);
  EXPECT_EQ(Texts(), u"Vill du spara ini-filen? | failure: Cannot create file "
                     "\"C:\\Morvalla\\Dagrapport.ini\". %1."_qs.arg(
                         platform::SysErrorMessage(platform::kErrorAccessDenied)));
  EXPECT_EQ(form_->Button1->text(), u"Visa INI"_qs);
  EXPECT_FALSE(form_->Memo1->isVisible());
  EXPECT_EQ(File("Dagrapport.ini"), kIni);
}

// "Spara INI" leaves Dagrapport.ini with its owner, group and permission
// bits, whoever saves it: the superuser (the new file is given to the owner),
// an operator who may write the file but not give it away, and one who may
// write the file but not in its folder (both: the file is written in place,
// with a copy of the old text kept meanwhile, and nothing is left behind).
TEST_F(WindowTest, SavingKeepsTheOwnerGroupAndPermissions) {
  if (!testsupport::ScopedUnprivileged::Possible()) {
    GTEST_SKIP() << "giving files to other users needs the superuser";
  }
  const std::string ini = layout_.Host("Morvalla/Dagrapport.ini");
  const std::string folder = layout_.Host("Morvalla");
  // An ordinary user must be able to reach the folder.
  std::filesystem::permissions(std::filesystem::path(layout_.DriveC()).parent_path(),
                               std::filesystem::perms(0755));
  const uid_t owner = 1234, operatorUid = 4242;
  const gid_t group = 2345, operatorGid = 4242;
  const struct {
    const char* what;
    bool operatorSaves;   // else the superuser
    gid_t operatorGroup;  // the operator's group
    mode_t fileMode;
    mode_t folderMode;
  } cases[] = {
      {"the superuser", false, 0, 0640, 0755},
      {"a member of the file's group", true, group, 0664, 0777},
      {"anyone, in a folder that takes no new file", true, operatorGid, 0666, 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layout_.WriteFile("Morvalla/Dagrapport.ini", kIni);
    ASSERT_EQ(chown(ini.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(ini.c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    std::filesystem::create_directories(layout_.UserData());
    ASSERT_EQ(chown(layout_.UserData().c_str(), operatorUid, operatorGid), 0);
    shown_.clear();
    Click(form_->Button1);
    form_->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form_->Memo1, u"Kassor=2"_qs);
    {
      std::optional<testsupport::ScopedUnprivileged> asOperator;
      if (c.operatorSaves) asOperator.emplace(operatorUid, c.operatorGroup);
      Click(form_->Button1);
    }
    EXPECT_EQ(Texts(), u"Vill du spara ini-filen?"_qs);
    EXPECT_EQ(File("Dagrapport.ini"), kIni + "Kassor=2");
    struct stat st = {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(layout_.DriveC())) {
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Dagrapport.ini", "Tangenter.txt", "Tangenter260.txt",
                                            "Tangenter280.txt", "Logo.jpg"}));
    EXPECT_TRUE(!std::filesystem::exists(layout_.UserData() + "/morvalla-install") ||
                std::filesystem::is_empty(layout_.UserData() + "/morvalla-install"));
  }
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

// A file with a second name (a hard link) is written in place, so that both
// names keep meaning the same file. When that write fails and the old text
// cannot be put back either, the failure names the copy of the old text,
// which stays; the operator's text stays in the pane.
TEST_F(WindowTest, AFailedWriteInPlaceLeavesTheOldTextInACopyAndTheNewInThePane) {
  const std::string ini = layout_.Host("Morvalla/Dagrapport.ini");
  std::filesystem::create_hard_link(ini, layout_.Host("Dagrapport-kopia.ini"));
  Click(form_->Button1);
  form_->Memo1->moveCursor(QTextCursor::End);
  QTest::keyClicks(form_->Memo1, u"Kassor=2"_qs);
  {
    platform::ScopedFaultReset reset;
    // The copy of the old text is written first; then the file's own write
    // fails, and so does putting the old text back.
    platform::FaultInjector::FailCall(platform::SystemCall::kPwrite, 2, EIO);
    platform::FaultInjector::FailNthOf(platform::FileOp::kWrite, 4, platform::kErrorWriteFault);
    Click(form_->Button1);
  }
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(layout_.Host("Morvalla"))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("~Dagrapport.ini.") && name.ends_with(".bak")) copies.push_back(name);
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(File(copies[0]), kIni);
  EXPECT_EQ(Texts(), u"Vill du spara ini-filen? | failure: Stream write error. \"C:\\Morvalla\\Dagrapport.ini\" "
                     "may be incomplete; its earlier text is kept in \"C:\\Morvalla\\%1\""_qs
                         .arg(QString::fromStdString(copies[0])));
  EXPECT_EQ(form_->Memo1->Text(), QString::fromLatin1(kIni) + u"Kassor=2"_qs);

  // Saved again without a fault: written in place, both names show it.
  shown_.clear();
  Click(form_->Button1);
  form_->Memo1->moveCursor(QTextCursor::End);
  QTest::keyClicks(form_->Memo1, u"Kassor=2"_qs);
  Click(form_->Button1);
  EXPECT_EQ(Texts(), u"Vill du spara ini-filen?"_qs);
  EXPECT_EQ(File("Dagrapport.ini"), kIni + "Kassor=2");
  EXPECT_EQ(layout_.ReadFile("Dagrapport-kopia.ini"), kIni + "Kassor=2");
}

// A save killed before it finished leaves its new file beside the target.
// The next start in the folder, and the next save of that file, remove such
// files of this program whose process has ended; nothing else.
TEST_F(WindowTest, NewFilesOfUnfinishedSavesAreRemovedAtStartAndSave) {
  std::string ended;  // pid_max: no process has that id
  std::ifstream("/proc/sys/kernel/pid_max") >> ended;
  ASSERT_FALSE(ended.empty());
  const std::string running = std::to_string(getpid());
  const std::vector<std::string> removed = {"~Dagrapport.ini." + ended + "-0.tmp",
                                            "~Tangenter.txt." + ended + "-12.tmp"};
  const std::vector<std::string> kept = {
      "~Dagrapport.ini." + running + "-3.tmp",  // its process runs
      "~Dagrapport.ini." + ended + "-1.bak",    // a copy of an old text
      "~Tangenter260.txt." + ended + "-0.tmp",  // not of a file the pane saves
      "~Dagrapport.ini." + ended + "-0.tmp~",   // not the pattern
      "Dagrapport.ini." + ended + "-0.tmp"};
  auto leaveBehind = [&] {
    for (const std::string& name : removed) layout_.WriteFile("Morvalla/" + name, "halv");
    for (const std::string& name : kept) layout_.WriteFile("Morvalla/" + name, "halv");
  };
  auto expectCleaned = [&](const std::vector<std::string>& gone) {
    for (const std::string& name : gone) EXPECT_FALSE(layout_.Exists("Morvalla/" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(layout_.Exists("Morvalla/" + name)) << name;
  };
  leaveBehind();
  form_.reset();
  SetUp();  // the program starts again in C:\Morvalla
  expectCleaned(removed);

  leaveBehind();
  Click(form_->Button1);
  Click(form_->Button1);
  EXPECT_EQ(File("Dagrapport.ini"), kIni);
  expectCleaned({removed[0]});
  EXPECT_TRUE(layout_.Exists("Morvalla/" + removed[1]));
}

// The real boxes: Esc, or closing the question box, refuses; then Enter
// ends the notice.
TEST_F(WindowTest, EscOrClosingTheRealQuestionBox) {
  messages::ScopedMessageBoxHook noHook{messages::MessageBoxHook()};
  const std::function<void(QWidget*)> refusals[] = {
      [](QWidget* box) { QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape); },
      [](QWidget* box) { box->close(); },
  };
  for (const auto& refuse : refusals) {
    Click(form_->Button1);
    QTest::keyClicks(form_->Memo1, u"x"_qs);
    std::vector<std::function<void(QWidget*)>> steps = {
        refuse, [](QWidget* box) { QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return); }};
    QTimer operatorAtTheBoxes;
    QObject::connect(&operatorAtTheBoxes, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || steps.empty()) return;
      const auto step = steps.front();
      steps.erase(steps.begin());
      step(box);
    });
    operatorAtTheBoxes.start(20);
    Click(form_->Button1);
    EXPECT_TRUE(steps.empty()) << "both boxes were shown";
    EXPECT_EQ(File("Dagrapport.ini"), kIni);
    EXPECT_FALSE(form_->Memo1->isVisible());
    EXPECT_EQ(form_->Button1->text(), u"Visa INI"_qs);
  }
}

}  // namespace
