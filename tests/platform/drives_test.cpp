/*
 * Tests the drive layer against a temporary drive layout whose mount table, registry text, labels
 * and removable marks come from injected sources. The DriveKinds fixture builds one drive of each
 * kind, and its sources read mounts_ on every call, so a test that appends a mount line changes
 * every later answer. Other tests cover mount-table parsing, a start folder on a share without a
 * letter, listings with attributes and patterns, and case-ignoring sorting under the default
 * locale.
 */
#include "platform/drives.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "platform/collate.h"
#include "platform/current_dir.h"
#include "platform/environment.h"
#include "platform/faults.h"
#include "platform/listing.h"
#include "platform/mounts.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Builds one line in the kernel's mountinfo layout: IDs, major:minor device, root, mount point,
// options, one optional field, the dash, then type, source and super options.
std::string MountLine(const std::string& device, const std::string& mountPoint,
                      const std::string& fsType, const std::string& source) {
  return "40 1 " + device + " / " + mountPoint + " rw,relatime shared:1 - " + fsType + " " +
         source + " rw\n";
}

// A layout with one drive of every kind, described by an injected registry
// file and mount table.
class DriveKinds : public ::testing::Test {
 protected:
  // A: and I: get links to missing folders; B: and E: get none. The I: entry sits under another
  // registry key, so only A:, J: and K: are declared.
  void SetUp() override {
    folder_['d'] = layout_.AddDrive('d');  // CD-ROM by its mount
    folder_['f'] = layout_.AddDrive('f');  // network share
    folder_['g'] = layout_.AddDrive('g');  // RAM disk
    folder_['h'] = layout_.AddDrive('h');  // removable disk by the kernel's mark
    folder_['j'] = layout_.AddDrive('j');  // declared fixed although on tmpfs
    folder_['k'] = layout_.AddDrive('k');  // declared CD-ROM, nothing mounted
    const std::string devices = layout_.Prefix() + "/dosdevices/";
    fs::create_directory_symlink(layout_.Prefix() + "/missing-a", devices + "a:");  // floppy
    fs::create_directory_symlink(layout_.Prefix() + "/missing-i", devices + "i:");  // gone
    layout_.Restart(QStringLiteral("C:\\"));

    registry_ =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Other] 1\n\"i:\"=\"floppy\"\n\n"
        "[Software\\\\Wine\\\\Drives] 1700000000\n#time=1\n"
        "\"a:\"=\"floppy\"\n\"j:\"=\"hd\"\n\"k:\"=\"cdrom\"\n";
    mounts_ = MountLine("8:1", "/", "ext4", "/dev/sda1") +
              MountLine("11:0", folder_['d'], "iso9660", "/dev/sr0") +
              MountLine("0:50", folder_['f'], "cifs", "//fileserver/Kassor") +
              MountLine("0:51", folder_['g'], "tmpfs", "tmpfs") +
              MountLine("8:17", folder_['h'], "vfat", "/dev/sdb1") +
              MountLine("0:52", folder_['j'], "tmpfs", "tmpfs");
    DriveSources sources;
    // Captures this and copies mounts_ at each call, so lines appended after SetUp are seen.
    sources.mountTable = [this] { return QByteArray::fromStdString(mounts_); };
    // Registry text is handed over only for the layout's own prefix; any other prefix gets an
    // empty text.
    sources.registry = [this](const std::string& prefix) {
      return prefix == layout_.Prefix() ? registry_ : QByteArray();
    };
    // Only the disc at /dev/sr0 has a file-system label, which D: then reports.
    sources.fileSystemLabel = [](const MountEntry& mount) {
      return mount.source == "/dev/sr0" ? QStringLiteral("KASSA_CD") : QString();
    };
    sources.isRemovable = [](const MountEntry& mount) { return mount.device == "8:17"; };
    sources_ = std::make_unique<ScopedDriveSources>(std::move(sources));
  }

  testsupport::TempLayout layout_;
  std::map<char, std::string> folder_;
  QByteArray registry_;
  std::string mounts_;
  std::unique_ptr<ScopedDriveSources> sources_;
};

TEST_F(DriveKinds, MaskAndTypesFollowRegistryThenMountsThenFixed) {
  EXPECT_EQ(GetLogicalDrives(testsupport::Env().Layout()), (1u << 0) | (1u << 2) | (1u << 3) | (1u << 5) |
                                                               (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) |
                                                               (1u << 10));
  // The declaration wins over the mount: J: on tmpfs stays fixed. I:, declared under another key,
  // is no-root-dir; A:'s declaration makes it removable.
  const struct {
    char letter;
    DriveType type;
  } cases[] = {
      {'a', kDriveRemovable},  // declared; its folder is missing: no medium
      {'b', kDriveNoRootDir},  // no link at all
      {'c', kDriveFixed},      {'d', kDriveCdRom},     {'f', kDriveRemote},
      {'g', kDriveRamDisk},    {'h', kDriveRemovable}, {'i', kDriveNoRootDir},
      {'j', kDriveFixed},      {'k', kDriveCdRom},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDriveType(testsupport::Env().Layout(), QChar(c.letter)), c.type) << c.letter;
    EXPECT_EQ(GetDriveType(testsupport::Env().Layout(), QChar(c.letter).toUpper()), c.type) << c.letter;
  }
}

TEST_F(DriveKinds, DrivesWithoutMediumReportNotReady) {
  // A declared CD-ROM whose folder exists but has nothing mounted, and a
  // declared floppy whose folder is missing.
  for (const char* path : {"k:", "K:\\", "a:\\", "A:"}) {
    // The bare letter and the root form, in either case, all give not-ready rather than a path
    // error.
    EXPECT_EQ(testsupport::SetCurrentDir(QString::fromLatin1(path)), kErrorNotReady) << path;
    VolumeInfo info;
    EXPECT_EQ(
        GetVolumeInformation(testsupport::Env().Layout(), QString::fromLatin1(path).left(2) + u'\\', &info),
        kErrorNotReady);
  }
  // The four refused changes left the current folder where SetUp put it.
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("C:\\"));
  // A disc mounted at the folder is a medium.
  mounts_ += MountLine("11:1", folder_['k'], "udf", "/dev/sr1");
  // The appended udf line is seen because the mount source reads mounts_ on every call; the
  // current folder keeps the letter's case as typed.
  EXPECT_EQ(testsupport::SetCurrentDir(QStringLiteral("k:")), kOk);
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("k:\\"));
  // A drive whose folder vanished and that is not removable: path errors.
  EXPECT_EQ(testsupport::SetCurrentDir(QStringLiteral("i:\\")), kErrorPathNotFound);
}

TEST_F(DriveKinds, LabelsFromLabelFileThenFileSystem) {
  // The label is the file's first line without its CR LF; the second line is never read.
  std::ofstream(folder_['g'] + "/.windows-label") << "Kassadata\r\nsecond line\n";
  VolumeInfo info;
  ASSERT_EQ(GetVolumeInformation(testsupport::Env().Layout(), QStringLiteral("g:\\"), &info), kOk);
  EXPECT_EQ(info.label, QStringLiteral("Kassadata"));
  EXPECT_TRUE(info.casePreserved);
  EXPECT_FALSE(info.caseSensitive);
  ASSERT_EQ(GetVolumeInformation(testsupport::Env().Layout(), QStringLiteral("D:\\"), &info), kOk);
  // With no label file, D: takes the label the source gives for /dev/sr0.
  EXPECT_EQ(info.label, QStringLiteral("KASSA_CD"));
  ASSERT_EQ(GetVolumeInformation(testsupport::Env().Layout(), QStringLiteral("c:\\"), &info), kOk);
  EXPECT_EQ(info.label, QString());
  EXPECT_EQ(GetVolumeInformation(testsupport::Env().Layout(), QStringLiteral("q:\\"), &info),
            kErrorPathNotFound);
  // The removable disk in H: has a label file, and is never asked for it.
  std::ofstream(folder_['h'] + "/.windows-label") << "Sticka\n";
  ASSERT_EQ(GetVolumeInformation(testsupport::Env().Layout(), QStringLiteral("h:\\"), &info), kOk);
  // H: is removable, so its label file is not read and the label stays empty.
  EXPECT_EQ(info.label, QString());
}

TEST_F(DriveKinds, ShortNameVolumesNeitherKeepCaseNorAreCaseSensitive) {
  // The appended line for J:'s folder takes effect over the earlier tmpfs line, so J: reports the
  // msdos volume's case rules.
  mounts_ += MountLine("8:33", folder_['j'], "msdos", "/dev/sdc1");
  VolumeInfo info;
  ASSERT_EQ(GetVolumeInformation(testsupport::Env().Layout(), QStringLiteral("j:\\"), &info), kOk);
  EXPECT_FALSE(info.casePreserved);
  EXPECT_FALSE(info.caseSensitive);
}

TEST_F(DriveKinds, RemoteNamesOnlyForConnectedNetworkDrives) {
  QString name;
  ASSERT_EQ(GetRemoteName(testsupport::Env().Layout(), QChar(u'F'), &name), kOk);
  // The source //fileserver/Kassor becomes UNC form with backslashes in place of slashes.
  EXPECT_EQ(name, QStringLiteral("\\\\fileserver\\Kassor"));
  EXPECT_EQ(GetRemoteName(testsupport::Env().Layout(), QChar(u'c'), &name), kErrorNotConnected);
  EXPECT_EQ(name, QString());

  const struct {
    const char* fsType;
    const char* source;
    const char* remote;
  } sources[] = {
      {"nfs4", "backup:/export/kassa/", "\\\\backup\\export\\kassa"},
      {"fuse.sshfs", "shop@till2:/data", "\\\\till2\\data"},
      {"smb3", "//srv/share/sub", "\\\\srv\\share\\sub"},
  };
  for (const auto& s : sources) {
    // Each appended line for F:'s folder takes over from earlier ones; the rows show a trailing
    // slash dropped, host:path split at the colon and a user@ prefix dropped.
    mounts_ += MountLine("0:60", folder_['f'], s.fsType, s.source);
    ASSERT_EQ(GetRemoteName(testsupport::Env().Layout(), QChar(u'f'), &name), kOk) << s.fsType;
    EXPECT_EQ(name, QString::fromLatin1(s.remote));
  }
}

TEST_F(DriveKinds, CriticalErrorModeIsRestoredByScope) {
  EXPECT_EQ(SetErrorMode(0), 0u);
  {
    ScopedErrorMode off(kSemFailCriticalErrors);
    EXPECT_EQ(SetErrorMode(kSemFailCriticalErrors), kSemFailCriticalErrors);
  }
  // SetErrorMode returns the mode it replaces, so getting 0 here, after the mode was set inside
  // the scope, shows the scope put 0 back.
  EXPECT_EQ(SetErrorMode(0), 0u);
}

TEST(MountInfo, ParsesEscapesOptionalFieldsAndFindsTheDeepestMount) {
  const QByteArray text =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "23 22 8:2 / /media/my\\040disk rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
      "broken line\n"
      "24 22 0:40 / /media rw - tmpfs tmpfs rw\n";
  // The line without the dash separator is dropped; \040 decodes to a space, and optional fields
  // before the dash are skipped.
  const std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[1].mountPoint, "/media/my disk");
  EXPECT_EQ(mounts[1].fsType, "vfat");
  EXPECT_EQ(mounts[1].device, "8:2");
  EXPECT_EQ(FindMount(mounts, "/media/my disk/x")->source, "/dev/sdb1");
  // Matching stops at path components: /media/my diskette is not inside /media/my disk, so the
  // /media mount is deepest.
  EXPECT_EQ(FindMount(mounts, "/media/my diskette")->fsType, "tmpfs");
  EXPECT_EQ(FindMount(mounts, "/home")->fsType, "ext4");
  EXPECT_EQ(FindMount({}, "/home"), nullptr);
}

TEST(NetworkPaths, ShareWithoutDriveLetterIsAStartDirectory) {
  testsupport::TempLayout layout;
  const std::string share = layout.Prefix() + "/dosdevices/unc/kassaserver/data";
  fs::create_directories(share + "/Morvalla");
  // The start folder lies under the unc tree of dosdevices, with no letter linked to it.
  ScopedEnvironment env(layout.Prefix(), share + "/Morvalla");
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("\\\\kassaserver\\data\\Morvalla"));
  EXPECT_EQ(testsupport::SetCurrentDir(QStringLiteral("..")), kOk);
  // Going up from the share's first folder reaches the share root.
  EXPECT_EQ(testsupport::GetCurrentDir(), QStringLiteral("\\\\kassaserver\\data"));
}

// ------------------------------------------------------------------ listings

bool SetDosAttribute(const std::string& path, const char* value) {
  // Stores the value without a terminating zero; false means the file system refuses user
  // attributes, which the listing test turns into a skip.
  return setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value), 0) == 0;
}

TEST(Listing, AttributesFromNamesPermissionsAndDosAttribute) {
  testsupport::TempLayout layout;
  layout.WriteFile("dir/plain.ini", "x");
  layout.WriteFile("dir/.dot.ini", "x");
  layout.WriteFile("dir/hidden.ini", "x");
  layout.WriteFile("dir/system.ini", "x");
  layout.WriteFile("dir/samba.ini", "x");
  layout.WriteFile("dir/locked.ini", "x");
  layout.MakeDir("dir/folder.ini");
  fs::permissions(layout.Host("dir/locked.ini"), fs::perms::owner_read | fs::perms::group_read);
  if (!SetDosAttribute(layout.Host("dir/hidden.ini"), "0x2")) GTEST_SKIP() << "no user xattrs";
  ASSERT_TRUE(SetDosAttribute(layout.Host("dir/system.ini"), "0x24"));
  // Samba's form: the hexadecimal text, a zero byte, then binary fields.
  const char samba[] = "0x1\0\3\0\3\0";
  // sizeof takes the whole array, embedded zeros and final zero included.
  ASSERT_EQ(setxattr(layout.Host("dir/samba.ini").c_str(), "user.DOSATTRIB", samba, sizeof samba, 0),
            0);

  std::vector<FoundEntry> found;
  // An upper-case folder and pattern still find the lower-case names.
  ASSERT_EQ(FindEntries(testsupport::WinFile(QStringLiteral("C:\\DIR")), QStringLiteral("*.INI"), &found),
            kOk);
  std::map<QString, unsigned> attributes;
  for (const FoundEntry& entry : found) attributes[entry.name] = entry.attributes;
  const std::map<QString, unsigned> expected = {
      {QStringLiteral("plain.ini"), kAttrArchive},
      {QStringLiteral(".dot.ini"), kAttrArchive | kAttrHidden},
      {QStringLiteral("hidden.ini"), kAttrHidden | kAttrArchive},
      {QStringLiteral("system.ini"), kAttrSystem | kAttrArchive},
      // The attribute's read-only bit is not looked at; every file is archived.
      {QStringLiteral("samba.ini"), kAttrArchive},
      {QStringLiteral("locked.ini"), kAttrReadOnly | kAttrArchive},
      {QStringLiteral("folder.ini"), kAttrDirectory},
  };
  // Hidden comes from a leading dot or the attribute's 0x2 bit, system from its 0x4 bit; a folder
  // gets no archive bit.
  EXPECT_EQ(attributes, expected);

  // Folders alone, links followed.
  fs::create_directory_symlink(layout.Host("dir/folder.ini"), layout.Host("dir/link-to-folder"));
  fs::create_symlink(layout.Host("dir/plain.ini"), layout.Host("dir/link-to-file"));
  // Only folders come back, a link to a folder among them; the link to a file and plain files are
  // left out.
  ASSERT_EQ(FindFolders(testsupport::WinFile(QStringLiteral("C:\\dir")), QStringLiteral("*"), &found), kOk);
  std::set<QString> folders;
  for (const FoundEntry& entry : found) {
    EXPECT_EQ(entry.attributes & kAttrDirectory, kAttrDirectory) << entry.name.toStdString();
    folders.insert(entry.name);
  }
  EXPECT_EQ(folders, (std::set<QString>{"folder.ini", "link-to-folder"}));
}

TEST(Listing, PatternsRelativeNamesAndFailures) {
  testsupport::TempLayout layout;
  for (const char* name : {"a.ini", "B.INI", "c.ini.bak", "noext", "x.txt", "ab.txt"}) {
    layout.WriteFile(std::string("dir/") + name, "x");
  }
  ASSERT_EQ(testsupport::SetCurrentDir(QStringLiteral("C:\\dir")), kOk);
  // DOS rules: case is ignored, *.* also matches a name without a dot, ? is exactly one character,
  // and *.ini misses c.ini.bak.
  const struct {
    const char* pattern;
    std::set<QString> names;
  } cases[] = {
      {"*.ini", {"a.ini", "B.INI"}},
      {"*.*", {"a.ini", "B.INI", "c.ini.bak", "noext", "x.txt", "ab.txt"}},
      {"?.txt", {"x.txt"}},
      {"a*", {"a.ini", "ab.txt"}},
      {"*.ini*", {"a.ini", "B.INI", "c.ini.bak"}},
      {"none*", {}},
  };
  for (const auto& c : cases) {
    std::vector<FoundEntry> found;
    ASSERT_EQ(FindEntries(testsupport::WinFile(QStringLiteral(".")), QString::fromLatin1(c.pattern), &found),
              kOk);
    std::set<QString> names;
    for (const FoundEntry& entry : found) names.insert(entry.name);
    EXPECT_EQ(names, c.names) << c.pattern;
  }
  std::vector<FoundEntry> found;
  EXPECT_EQ(FindEntries(testsupport::WinFile(QStringLiteral("C:\\missing")), QStringLiteral("*.*"), &found),
            kErrorPathNotFound);
  ScopedFaultReset reset;
  // The first read fails with not-ready, and FindEntries passes that code back.
  FaultInjector::FailNthOf(FileOp::kRead, 1, kErrorNotReady);
  EXPECT_EQ(FindEntries(testsupport::WinFile(QStringLiteral(".")), QStringLiteral("*.*"), &found),
            kErrorNotReady);
}

class Collation : public ::testing::Test {
 protected:
  // Restores the default locale that saved_ captured when the fixture was built, since the test
  // changes it.
  ~Collation() override { QLocale::setDefault(saved_); }
  QLocale saved_;
};

TEST_F(Collation, SortsIgnoringCaseByLocaleAndDropsDuplicatesOnRequest) {
  const QString ae = QString::fromUtf8("Ärlig");
  const QStringList input = {"beta", "Alfa", ae, "alfa", "Zeta", "ALFA", "b"};
  const struct {
    QLocale locale;
    // C places Ärlig between Alfa and b, while Swedish sorts Ä after Z.
    QStringList sorted;  // duplicates dropped: the first of equal names stays
  } cases[] = {
      {QLocale(QLocale::C), {"Alfa", ae, "b", "beta", "Zeta"}},
      {QLocale(QLocale::Swedish, QLocale::Sweden), {"Alfa", "b", "beta", "Zeta", ae}},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    QStringList names = input;
    // true drops names equal apart from case, keeping the first in input order: Alfa stays, alfa
    // and ALFA go.
    SortNamesIgnoringCase(&names, true);
    EXPECT_EQ(names, c.sorted) << c.locale.name().toStdString();
  }
  QStringList kept = input;
  SortNamesIgnoringCase(&kept, false);
  EXPECT_EQ(kept.size(), 7);
  EXPECT_EQ(kept.mid(0, 3), (QStringList{"Alfa", "alfa", "ALFA"}));
  EXPECT_EQ(CompareNamesIgnoringCase("abc", "ABC"), 0);
  EXPECT_NE(CompareNames("abc", "ABC"), 0);
}

}  // namespace
