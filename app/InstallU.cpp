#include "app/InstallU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/messages/failure_display.h"
#include "app/messages/message_box.h"
#include "app/form2_definition.h"
#include "app/image_view.h"
#include "app/wait_cursor.h"
#include "platform/current_dir.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "tables/keytable/key_table_build.h"
#include "tables/keytable/key_text_files.h"
#include "tables/kassa/restructure.h"
#include "textfiles/save_names.h"
#include "weblinks/webpages.h"

namespace app {

namespace {

// Folders the point-of-sale suite needs, created when missing, in this order.
const QString kRequiredFolders[] = {QStringLiteral("C:\\Netdir"),
                                    QStringLiteral("C:\\Ve280\\Repback")};
const QString kFolderCreated = QStringLiteral("Mapp skapad: ");
const QString kFolderNotCreated = QStringLiteral("Misslyckad skapande av  ");
const QString kInformationText = QStringLiteral(
    "Om man använder SD-kort i kassorna, måste databasen Kassanamn.DB\r\n"
    "laddas med de namn som är förprogrammerade i kassorna.\r\n"
    "Detta gör man i huvudprogrammet under Datavård");

QWidget* CreateControl(const ControlDefinition& def, QWidget* parent) {
  const QString text = QString::fromUtf8(def.text);
  switch (def.kind) {
    case ControlKind::kImage: return new TImage(parent);
    case ControlKind::kLabel: return new QLabel(text, parent);
    case ControlKind::kEdit: return new QLineEdit(text, parent);
    case ControlKind::kMemo:
      // Memo1 is the text pane; Memo2 a plain scratch edit.
      if (qstrcmp(def.name, "Memo1") == 0) return new textfiles::TextPaneEdit(parent);
      {
        auto* memo = new QPlainTextEdit(text, parent);
        memo->setTabChangesFocus(true);  // Tab leaves it, as every control
        return memo;
      }
    case ControlKind::kButton: {
      // Enter presses the focused button, as Space does; no button is the
      // window's default, so Enter elsewhere presses none.
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(true);
      return button;
    }
    case ControlKind::kComboBox: {
      auto* box = new textfiles::KeyFileComboBox(parent);
      box->setEditText(text);
      return box;
    }
    case ControlKind::kDriveComboBox: return new TDriveComboBox(parent);
    case ControlKind::kDirectoryListBox: return new TDirectoryListBox(parent);
    case ControlKind::kFileListBox: {
      auto* list = new TFileListBox(parent);
      list->SetMask(text);
      return list;
    }
    case ControlKind::kDBGrid: return new dbgrid::TDBGrid(parent);
  }
  return nullptr;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  BuildFromDefinition();
  FormCreate();
  connect(qApp, &QApplication::focusChanged, this, &TForm2::OnFocusChanged);
}

// Closing the window in QWidget's destructor moves the focus; by then this is
// no TForm2 any more, so the focus slot must be gone first.
TForm2::~TForm2() {
  disconnect(qApp, &QApplication::focusChanged, this, &TForm2::OnFocusChanged);
  // The grid (a child widget) outlives the data-access members.
  DBGrid1->SetDataSource(nullptr);
}

void TForm2::BuildFromDefinition() {
  const FormDefinition& form = Form2Definition();
  setWindowTitle(QString::fromUtf8(form.caption));
  QFont font(QString::fromUtf8(form.fontFamily));
  font.setPixelSize(form.fontPixelHeight);
  setFont(font);
  resize(form.clientWidth, form.clientHeight);

  std::vector<std::pair<int, QWidget*>> tabbed;
  for (const ControlDefinition& def : Form2Controls()) {
    QWidget* control = CreateControl(def, this);
    control->setObjectName(QString::fromUtf8(def.name));
    control->setGeometry(def.left, def.top, def.width, def.height);
    control->setVisible(def.visible);
    if (def.kind == ControlKind::kLabel) {
      // Labels size themselves to their text, growing right and down from
      // their place.
      static_cast<QLabel*>(control)->adjustSize();
    }
    control->raise();  // declaration order is stacking order
    if (def.tabOrder >= 0) {
      tabbed.emplace_back(def.tabOrder, control);
    } else {
      control->setFocusPolicy(Qt::NoFocus);
    }
  }
  std::sort(tabbed.begin(), tabbed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tabbed.size(); ++i) {
    setTabOrder(tabbed[i - 1].second, tabbed[i].second);
  }

  auto find = [this](const char* name) { return findChild<QWidget*>(QString::fromUtf8(name)); };
  Image1 = static_cast<TImage*>(find("Image1"));
  QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5,
                       &Label6, &Label7, &Label8, &Label9, &Label10};
  for (int i = 0; i < 10; ++i) {
    *labels[i] = static_cast<QLabel*>(find(QStringLiteral("Label%1").arg(i + 1).toUtf8().constData()));
  }
  Edit1 = static_cast<QLineEdit*>(find("Edit1"));
  Memo1 = static_cast<textfiles::TextPaneEdit*>(find("Memo1"));
  Memo2 = static_cast<QPlainTextEdit*>(find("Memo2"));
  QPushButton** buttons[] = {&Button1, &Button2, &Button3, &Button4,
                             &Button5, &Button6, &Button7, &Button8};
  for (int i = 0; i < 8; ++i) {
    *buttons[i] =
        static_cast<QPushButton*>(find(QStringLiteral("Button%1").arg(i + 1).toUtf8().constData()));
  }
  ComboBox1 = static_cast<textfiles::KeyFileComboBox*>(find("ComboBox1"));
  DriveComboBox1 = static_cast<TDriveComboBox*>(find("DriveComboBox1"));
  DirectoryListBox1 = static_cast<TDirectoryListBox*>(find("DirectoryListBox1"));
  FileListBox1 = static_cast<TFileListBox*>(find("FileListBox1"));
  DBGrid1 = static_cast<dbgrid::TDBGrid*>(find("DBGrid1"));

  Label7->setWordWrap(false);

  DataSource1.SetDataSet(&Query1);
  DataSource2.SetDataSet(&Table1);
  DBGrid1->SetTitleFont(font);
  DBGrid1->SetDataSource(&DataSource1);
  DBGrid1->SetReadFailureHandler(
      [](const std::exception_ptr& failure) { messages::ShowFailure(failure); });

  // The three lists draw one browser: the drive steers the folder, the
  // folder the files.
  auto* model = new browser::BrowserModel(this);
  model->SetMask(FileListBox1->Mask());
  DriveComboBox1->SetBrowser(model);
  DirectoryListBox1->SetBrowser(model);
  FileListBox1->SetBrowser(model);

  const std::pair<QPushButton*, void (TForm2::*)()> clicks[] = {
      {Button1, &TForm2::Button1Click}, {Button2, &TForm2::Button2Click},
      {Button3, &TForm2::Button3Click}, {Button4, &TForm2::Button4Click},
      {Button5, &TForm2::Button5Click}, {Button6, &TForm2::Button6Click},
      {Button7, &TForm2::Button7Click}, {Button8, &TForm2::Button8Click}};
  for (const auto& [button, handler] : clicks) {
    connect(button, &QPushButton::clicked, this, [this, handler = handler] { RunFromQt(handler); });
  }
  connect(ComboBox1, &textfiles::KeyFileComboBox::EntryChosen, this,
          [this] { RunFromQt(&TForm2::ComboBox1Click); });
  // A failed handler ends the double-click: the row is not opened.
  DirectoryListBox1->OnDblClick = [this](QObject* sender) {
    return RunFromQt([this, sender] { DirectoryListBox1DblClick(sender); });
  };
  FileListBox1->OnDblClick = [this](QObject* sender) {
    RunFromQt([this, sender] { FileListBox1DblClick(sender); });
  };
}

bool TForm2::RunFromQt(void (TForm2::*handler)()) {
  return RunFromQt([this, handler] { (this->*handler)(); });
}

bool TForm2::RunFromQt(const std::function<void()>& handler) {
  // A click can come before the activation that the first focus queued. It
  // runs first, as it would have at the focus: its failure is its own, and
  // the handler runs after it all the same.
  if (!firstActivationRun_) {
    try {
      FormActivate();
    } catch (...) {
      messages::ShowFailure(std::current_exception());
    }
  }
  try {
    handler();
    return true;
  } catch (...) {
    messages::ShowFailure(std::current_exception());
    return false;
  }
}

void TForm2::FormCreate() { DirInitialized = false; }

void TForm2::OnFocusChanged(QWidget*, QWidget* now) {
  if (firstActivationStarted_ || now == nullptr || !isAncestorOf(now)) return;
  firstActivationStarted_ = true;
  // Run after the focus change has settled, from the event loop, through the
  // handlers' entry (which runs it unless a handler has run it already).
  QMetaObject::invokeMethod(this, [this] { RunFromQt([] {}); }, Qt::QueuedConnection);
}

void TForm2::FormActivate() {
  firstActivationRun_ = true;
  if (!DirInitialized) {
    Edit1->setText(kDefaultDataDirectory);
    DirInitialized = true;
  }
  SetDBDir(Edit1->text());
  // A data directory that does not exist leaves the current directory as it
  // was; later relative names then refer to that one.
  platform::Environment& env = platform::Environment::Current();
  platform::SetCurrentDirectory(env, DBDir);
  Query1.SetDatabaseName(DataDirectory());
  // What a killed save of the text pane left behind there.
  textfiles::RemoveUnfinishedSavesIn(DataDirectory());

  // The existence test alone picks the file: a "Logo.jpg" that cannot be
  // decoded fails without falling back, and so does one that is a folder,
  // a device or a pipe.
  Image1->LoadFromFile(platform::NameExists(platform::ResolveFile(kLogoFile, env)) ? kLogoFile : kFallbackLogoFile);

  for (const QString& folder : kRequiredFolders) {
    const platform::FilePath path = platform::ResolveFile(folder, env);
    if (platform::DirectoryExists(path)) continue;
    platform::ForceDirectories(folder, env);
    messages::InformationMessage((platform::DirectoryExists(path) ? kFolderCreated : kFolderNotCreated) +
                       folder);
  }

  {
    const QSignalBlocker noClick(ComboBox1);  // selecting from code is no click
    ComboBox1->clear();
    for (const QString& name : tables::keytable::kKeyTextFiles) ComboBox1->addItem(name);
    ComboBox1->setCurrentIndex(0);
  }
  ComboBox1->setVisible(true);

  Label7->setText(kInformationText);
  Label7->adjustSize();
}

void TForm2::Button3Click() { weblinks::OpenPdfPrinterPage(); }

void TForm2::Button4Click() { close(); }

void TForm2::closeEvent(QCloseEvent* event) {
  // Qt's entry, as RunFromQt is for the handlers; the window closes all the
  // same, as it always does.
  try {
    Table1.Close();
  } catch (...) {
    messages::ShowFailure(std::current_exception());
  }
  QWidget::closeEvent(event);
}

void TForm2::Button5Click() { weblinks::OpenUpdatesPage(); }

void TForm2::Button6Click() {
  {
    const WaitCursor wait;  // over the work, not over the closing message
    tables::keytable::BuildKeyTable(Query1, Table1, DataDirectory(), [this](const QStringList& lines) {
      Memo2->setPlainText(lines.join(u'\n'));
      return Memo2->toPlainText();
    });
  }
  messages::InformationMessage(kKeyTableCreated);
}

void TForm2::Button7Click() {
  if (Button7->text() != kShowKeyTable) {
    Button7->setText(kShowKeyTable);
    DBGrid1->setVisible(false);
    return;
  }
  Button7->setText(kHideKeyTable);
  Query1.SetSQL({QStringLiteral("select * from Tangenter")});
  Query1.Open();
  DataSource1.DataSet()->FieldByName(QStringLiteral("Vara"));
  DBGrid1->setVisible(true);
}

void TForm2::Button8Click() {
  const QString notice = tables::kassa::Restructure(Query1, DataDirectory(), [this](const QStringList& lines) {
    Memo2->setPlainText(lines.join(u'\n'));
    return Memo2->toPlainText();
  });
  DBGrid1->setVisible(true);
  // What of the old table could not follow, once the new one is shown.
  if (!notice.isEmpty()) messages::InformationMessage(notice);
}

void TForm2::DirectoryListBox1DblClick(QObject*) {
  SetDBDir(DirectoryListBox1->Directory());
  Edit1->setText(DBDir);
  Query1.SetDatabaseName(DataDirectory());
  Table1.SetDatabaseName(DataDirectory());
}

void TForm2::SetDBDir(const QString& name) {
  DBDir = name;
  dataDirectory_ = platform::Folder::Resolve(name, platform::Environment::Current());
}

void TForm2::FileListBox1DblClick(QObject*) {
  Edit1->setText(DirectoryListBox1->Directory());
  FormActivate();
}

// ---------------------------------------------------------------- text pane view

QString TForm2::ButtonCaption(textfiles::PaneButton button) const {
  return (button == textfiles::PaneButton::kSettings ? Button1 : Button2)->text();
}

void TForm2::SetButtonCaption(textfiles::PaneButton button, const QString& caption) {
  (button == textfiles::PaneButton::kSettings ? Button1 : Button2)->setText(caption);
}

QString TForm2::PaneText() const { return Memo1->Text(); }
QByteArray TForm2::PaneFileBytes() const { return Memo1->FileBytes(); }
void TForm2::SetPaneText(const QString& text) { Memo1->SetText(text); }
void TForm2::SetPaneVisible(bool visible) { Memo1->setVisible(visible); }
void TForm2::SetPaneFontSize(int points) { Memo1->SetFontPointSize(points); }
void TForm2::SetPanePlace(int left, int top) { Memo1->move(left, top); }
QString TForm2::SelectedKeyFileText() const { return ComboBox1->SelectedText(); }
int TForm2::AskQuestion(const QString& text) { return messages::QuestionMessage(text); }
void TForm2::Inform(const QString& text) { messages::InformationMessage(text); }

}  // namespace app
