#include <QtTest/QTest>

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "tests/app/browser/browser_fixture.h"
#include "tests/support/win_names.h"

namespace browsertest {
namespace {

using browser::Glyph;

// One drive of every kind next to C:.
class DriveList : public Browser {
 protected:
  void SetUp() override {
    folder_d = layout.AddDrive('d');  // CD-ROM with a labelled disc
    folder_f = layout.AddDrive('f');  // network share
    folder_g = layout.AddDrive('g');  // RAM disk with a label file
    folder_h = layout.AddDrive('h');  // removable disk, mounted
    folder_k = layout.AddDrive('k');  // CD-ROM drive, nothing mounted
    folder_n = layout.AddDrive('n');  // declared network, not connected
    const std::string devices = layout.Prefix() + "/dosdevices/";
    fs::create_directory_symlink(layout.Prefix() + "/gone-a", devices + "a:");
    fs::create_directory_symlink(layout.Prefix() + "/gone-i", devices + "i:");
    layout.MakeDir("Morvalla");
    layout.WriteFile("Morvalla/Dagrapport.ini", "x");
    layout.Restart(QStringLiteral("C:\\Morvalla"));
    std::ofstream(folder_g + "/.windows-label") << "Kassadata\n";
    std::ofstream(folder_h + "/.windows-label") << "must not be read\n";
    std::ofstream(folder_n + "/.windows-label") << "Nät\n";
    fs::create_directories(folder_d + "/Disc");
    registry = "[Software\\\\Wine\\\\Drives]\n\"a:\"=\"floppy\"\n\"k:\"=\"cdrom\"\n"
               "\"n:\"=\"network\"\n";
    mounts = MountLine("8:1", "/", "ext4", "/dev/sda1") +
             MountLine("11:0", folder_d, "iso9660", "/dev/sr0") +
             MountLine("0:50", folder_f, "cifs", "//FileServer/Kassor") +
             MountLine("0:51", folder_g, "tmpfs", "tmpfs") +
             MountLine("8:17", folder_h, "vfat", "/dev/sdb1");
    platform::DriveSources sources;
    sources.mountTable = [this] { return QByteArray::fromStdString(mounts); };
    sources.registry = [this](const std::string&) { return QByteArray::fromStdString(registry); };
    sources.fileSystemLabel = [this](const platform::MountEntry& mount) {
      const unsigned mode = platform::SetErrorMode(0);
      platform::SetErrorMode(mode);
      labelsAsked.emplace_back(mount.source, mode);
      return mount.source == "/dev/sr0" ? QStringLiteral("KASSA CD") : QString();
    };
    sources.isRemovable = [](const platform::MountEntry& mount) { return mount.device == "8:17"; };
    sources_ = std::make_unique<platform::ScopedDriveSources>(std::move(sources));
  }

  int EntryOf(char letter) const {
    for (int i = 0; i < static_cast<int>(drives->Entries().size()); ++i) {
      if (drives->Entries()[static_cast<std::size_t>(i)].text[0] == QChar(letter)) return i;
    }
    return -1;
  }

  std::string folder_d, folder_f, folder_g, folder_h, folder_k, folder_n;
  // The device asked for its label, and the error mode at that moment.
  std::vector<std::pair<std::string, unsigned>> labelsAsked;
  std::unique_ptr<platform::ScopedDriveSources> sources_;
};

TEST_F(DriveList, EntriesOfEveryKindOfDrive) {
  MakeControls();
  struct Expected {
    const char* text;
    Glyph glyph;
  };
  const std::vector<Expected> expected = {
      {"a:", Glyph::kFloppy},
      {"c: []", Glyph::kHard},
      {"d: [kassa cd]", Glyph::kCdRom},
      {"f: \\\\fileserver\\kassor", Glyph::kNetwork},
      {"g: [kassadata]", Glyph::kRam},
      {"h:", Glyph::kFloppy},
      {"k: []", Glyph::kCdRom},
      {"n: [nät]", Glyph::kNetwork},
  };
  ASSERT_EQ(drives->Entries().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drives->Entries()[i].text, QString::fromUtf8(expected[i].text));
    EXPECT_EQ(drives->Entries()[i].glyph, expected[i].glyph) << expected[i].text;
  }
  EXPECT_EQ(drives->count(), static_cast<int>(expected.size()));
  // The removable drive's medium was never asked for its label; labels were
  // read with the critical-error prompts off, and the mode is back.
  const auto disc = std::make_pair(std::string("/dev/sr0"), platform::kSemFailCriticalErrors);
  EXPECT_NE(std::find(labelsAsked.begin(), labelsAsked.end(), disc), labelsAsked.end());
  for (const auto& [source, mode] : labelsAsked) EXPECT_NE(source, "/dev/sdb1");
  EXPECT_EQ(platform::SetErrorMode(0), 0u);
  // The start drive is selected and the lists stay where they are.
  EXPECT_EQ(drives->currentIndex(), EntryOf('c'));
  EXPECT_EQ(drives->Drive(), QChar(u'c'));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("C:\\Morvalla"));
  EXPECT_EQ(files->Rows(), QStringList{QStringLiteral("Dagrapport.ini")});
}

TEST_F(DriveList, UpperCaseEntriesWhenAskedFor) {
  window = std::make_unique<QWidget>();
  drives = new TDriveComboBox(window.get());
  drives->SetTextCase(browser::TextCase::kUpperCase);
  drives->CreateHandle();
  EXPECT_EQ(drives->Entries()[1].text, QStringLiteral("C: []"));
  EXPECT_EQ(drives->Entries()[3].text, QStringLiteral("F: \\\\FILESERVER\\KASSOR"));
  EXPECT_EQ(drives->Drive(), QChar(u'C'));
}

TEST_F(DriveList, ChoosingADriveMovesBothListsAndTheCurrentDirectory) {
  MakeControls(QStringLiteral("*.*"));
  // The system reports the drive in the entry's letter case.
  drives->ChooseEntry(EntryOf('d'));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("d:\\"));
  EXPECT_EQ(files->Directory(), QStringLiteral("d:\\"));
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("d:\\"));
  dirs->OpenFolder(QStringLiteral("d:\\Disc"));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("d:\\Disc"));
  // Only the current drive has a current directory: coming back to a drive
  // enters its root, as a Windows program's change to "D:" does.
  drives->ChooseEntry(EntryOf('c'));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("c:\\"));
  drives->ChooseEntry(EntryOf('d'));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("d:\\"));
  EXPECT_EQ(dirs->Row(dirs->SelectedRow()).text, QStringLiteral("d:\\"));
}

TEST_F(DriveList, DriveWithoutMediumFailsWith21AndIsRetriedOnlyAfterAnother) {
  MakeControls();
  const QStringList startRows = files->Rows();
  for (char letter : {'k', 'a'}) {
    const QString before = dirs->Directory();
    try {
      drives->ChooseEntry(EntryOf(letter));
      FAIL() << "no failure for " << letter;
    } catch (const platform::EInOutError& failure) {
      EXPECT_EQ(failure.ErrorCode(), 21);
      EXPECT_EQ(failure.Message(), QStringLiteral("I/O error 21: \"%1:\\\". %2")
                                       .arg(QChar(letter), platform::SysErrorMessage(platform::kErrorNotReady)));
    }
    // The drive list shows the chosen drive; both lists stay on the old folder.
    EXPECT_EQ(drives->Drive(), QChar(letter));
    EXPECT_EQ(drives->currentIndex(), EntryOf(letter));
    EXPECT_EQ(dirs->Directory(), before);
    EXPECT_EQ(files->Directory(), before);
    if (letter == 'k') {
      EXPECT_EQ(files->Rows(), startRows);
    }
    EXPECT_EQ(testsupport::GetCurrentDir(), before);
    // Choosing it again does nothing at all.
    EXPECT_NO_THROW(drives->ChooseEntry(EntryOf(letter)));
    // Another drive works, and coming back retries.
    drives->ChooseEntry(EntryOf('g'));
    EXPECT_EQ(dirs->Directory(), QStringLiteral("g:\\"));
    EXPECT_THROW(drives->ChooseEntry(EntryOf(letter)), platform::EInOutError);
    drives->ChooseEntry(EntryOf('c'));
    EXPECT_EQ(dirs->Directory(), QStringLiteral("c:\\"));
  }
  // A disc in the drive: it can be entered.
  mounts += MountLine("11:1", folder_k, "udf", "/dev/sr1");
  drives->ChooseEntry(EntryOf('k'));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("k:\\"));
}

TEST_F(DriveList, KeyboardChoiceSendsTheFailureOutOfEventDispatch) {
  MakeControls();
  drives->setFocus();
  drives->ChooseEntry(EntryOf('h'));
  // The entry after "h:" is the drive without a medium; the failure leaves
  // the event dispatch, where the application's guard shows it.
  EXPECT_THROW(QTest::keyClick(drives, Qt::Key_Down), platform::EInOutError);
  EXPECT_EQ(drives->Drive(), QChar(u'k'));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("h:\\"));
}

TEST_F(DriveList, StartedOnANetworkPathNoEntryIsHighlighted) {
  const std::string share = layout.Prefix() + "/dosdevices/unc/kassaserver/data";
  fs::create_directories(share + "/Morvalla");
  platform::ScopedEnvironment env(layout.Prefix(), share);
  MakeControls();
  EXPECT_EQ(drives->currentIndex(), -1);
  EXPECT_EQ(drives->Drive(), QChar(u'\\'));
  ASSERT_GE(dirs->RowCount(), 1);
  EXPECT_EQ(dirs->Row(0).text, QStringLiteral("\\\\kassaserver\\data\\"));
  EXPECT_EQ(dirs->SelectedRow(), 0);
  drives->ChooseEntry(EntryOf('g'));
  EXPECT_EQ(dirs->Directory(), QStringLiteral("g:\\"));
  window.reset();
}

}  // namespace
}  // namespace browsertest
