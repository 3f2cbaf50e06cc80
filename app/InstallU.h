// The window module: `TForm2`, the program's one window, with every control
// and data-access member under its own name, its creation and activation.
//
// The controls are laid out from the window definition (Form2Definition) at
// construction. Handlers run on the one thread. Qt starts each of them
// through one entry (RunFromQt): the first activation runs first while it is
// pending, and a failure ends the handler and goes to the failure display
// there, so that no failure passes through Qt's frames. The application's
// event guard stays behind it as the last one.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/browser/directory_list_box.h"
#include "app/browser/drive_combo_box.h"
#include "app/browser/file_list_box.h"
#include "platform/environment.h"
#include "platform/folder.h"
#include "tables/dataset.h"
#include "app/dbgrid/dbgrid.h"
#include "textfiles/pane_widgets.h"
#include "textfiles/text_pane.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace app {

class TImage;

// The window is the text pane's view: the pane's handlers (text_pane.h) see
// Button1, Button2, Memo1, ComboBox1 and the boxes through it.
class TForm2 : public QWidget, private textfiles::TextPaneView {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // Controls, in their declaration order.
  TImage* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLineEdit* Edit1 = nullptr;
  textfiles::TextPaneEdit* Memo1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  textfiles::KeyFileComboBox* ComboBox1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  TDriveComboBox* DriveComboBox1 = nullptr;
  TDirectoryListBox* DirectoryListBox1 = nullptr;
  TFileListBox* FileListBox1 = nullptr;
  QPushButton* Button6 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QPushButton* Button7 = nullptr;
  dbgrid::TDBGrid* DBGrid1 = nullptr;
  QPushButton* Button8 = nullptr;

  // Non-visual members.
  tables::TQuery Query1{QStringLiteral("Query1")};
  tables::TDataSource DataSource1{QStringLiteral("DataSource1")};
  tables::TDataSource DataSource2{QStringLiteral("DataSource2")};
  tables::TTable Table1{QStringLiteral("Table1")};

  // The data directory, as the activation routine or the browser last set it
  // (through SetDBDir), as it was given.
  QString DBDir;
  // Cleared at creation; set by the first activation, so the default data
  // directory applies once per run.
  bool DirInitialized = false;

  void FormCreate();
  // The activation routine: runs once at the first focus after start, and
  // whenever the file list's double-click calls it.
  void FormActivate();
  void Button3Click();
  void Button4Click();
  // The text pane's handlers.
  void Button1Click() { textPane_.Button1Click(); }
  void Button2Click() { textPane_.Button2Click(); }
  void ComboBox1Click() { textPane_.ComboBox1Click(); }
  void Button5Click();
  // "Skapa Tangenter": builds the key table from the key text file.
  void Button6Click();
  // "Visa Tangenter.DB" / "Dölj Tangenter.DB": shows the key table in the
  // grid, or hides the grid; the caption is the state.
  void Button7Click();
  // "Restruct Kassa": Kassa gets its new layout (tables/kassa/restructure.h)
  // and the grid shows it.
  void Button8Click();
  // The directory list's double-click, before the list opens the row: the
  // list's directory becomes the data directory, and both data sets' database
  // name (an open one refuses a new name).
  void DirectoryListBox1DblClick(QObject* sender);
  // The file list's double-click: the list's directory into Edit1, then the
  // activation routine.
  void FileListBox1DblClick(QObject* sender);

  // Makes `name` the data directory: DBDir, and the folder it names,
  // resolved now against the current directory, which every press then
  // uses however the current directory moves afterwards.
  void SetDBDir(const QString& name);
  // The folder DBDir named when it was set: what the handlers hand to the
  // data sets, the key table build and the restructure.
  const platform::Folder& DataDirectory() const { return dataDirectory_; }

  // Whether the first-focus activation has been started.
  bool FirstActivationStarted() const { return firstActivationStarted_; }

 protected:
  // Closes Table1, which a key table build leaves open, where a failure can
  // still be shown: a file system may report a failed write-back of the
  // posted records only when the file is closed.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildFromDefinition();
  void OnFocusChanged(QWidget* old, QWidget* now);
  // The entry of every handler that Qt starts: runs the first activation if
  // it has not run yet, then `handler`; a failure of either is shown by the
  // failure display. False when the handler failed.
  bool RunFromQt(void (TForm2::*handler)());
  bool RunFromQt(const std::function<void()>& handler);

  // textfiles::TextPaneView
  QString ButtonCaption(textfiles::PaneButton button) const override;
  void SetButtonCaption(textfiles::PaneButton button, const QString& caption) override;
  QString PaneText() const override;
  QByteArray PaneFileBytes() const override;
  void SetPaneText(const QString& text) override;
  void SetPaneVisible(bool visible) override;
  void SetPaneFontSize(int points) override;
  void SetPanePlace(int left, int top) override;
  QString SelectedKeyFileText() const override;
  int AskQuestion(const QString& text) override;
  void Inform(const QString& text) override;

  // Until the activation sets DBDir: the current directory when the window
  // was made.
  platform::Folder dataDirectory_ = platform::Folder::Resolve(QString(), platform::Environment::Current());
  bool firstActivationStarted_ = false;
  bool firstActivationRun_ = false;
  textfiles::TextPaneController textPane_{this};
};

// The fixed values of the activation routine.
inline const QString kDefaultDataDirectory = QStringLiteral("C:\\Morvalla");
inline const QString kLogoFile = QStringLiteral("Logo.jpg");
inline const QString kFallbackLogoFile = QStringLiteral("Logo0.jpg");
// The key table view's captions and statement.
inline const QString kShowKeyTable = QStringLiteral("Visa Tangenter.DB");
inline const QString kHideKeyTable = QStringLiteral("D\u00F6lj Tangenter.DB");
inline const QString kKeyTableCreated = QStringLiteral("Tangent.DB skapad");

}  // namespace app
