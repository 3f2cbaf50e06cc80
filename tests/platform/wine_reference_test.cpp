// Our layer against the Windows-compatible layer itself. One drive layout in
// the test run's wine prefix holds every kind of drive the layer knows (types
// declared in system.reg, .windows-label files, a missing folder, a network
// share, dot-files, DOS attributes); the probe (tests/winpeer/probe.c) asks
// wine, our layer answers the same request in the same form, and the two
// must agree. A case where we differ on purpose gives our own answer and says
// why; the README's platform section lists them.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/current_dir.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/listing.h"
#include "platform/winpath.h"
#include "tests/support/wine_peer.h"
#include "tests/support/wine_probe.h"
#include "tests/support/win_names.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using testsupport::ExpandFileName;
using testsupport::GetCurrentDir;
using testsupport::SetCurrentDir;

// ------------------------------------------------------------------ layout

struct DriveCase {
  // Lower-case; it names both the dosdevices link ("d:") and the registry value ("d:").
  char letter;
  const char* folder;    // below the layout's folder
  const char* declared;  // type in system.reg, or null
  const char* label;     // first line of .windows-label, or null
};

// The layout's drives; the prefix's own C: and Z: stay as they are.
const DriveCase kDrives[] = {
    {'d', "d", "hd", "Kassadata"},
    {'e', "e", "cdrom", "Skiva"},
    {'f', "f", "floppy", "Diskett"},
    {'g', "g", "network", "Natet"},
    {'h', "h", "ramdisk", "Minne"},
    {'m', "missing", nullptr, nullptr},  // the folder does not exist
    {'n', "n", nullptr, nullptr},        // nothing declared, no label
};

// The layout lives beside the prefix, not inside it; the drive links in dosdevices point into it.
std::string LayoutRoot() { return testsupport::WinePeerPrefix() + "-layout"; }
std::string Devices() { return testsupport::WinePeerPrefix() + "/dosdevices"; }

// One registry value line per drive with a declared type, e.g. {'d', "d", "hd", ...} gives
// "d:"="hd" followed by a newline; m and n add nothing. The same text is written by WriteDrivesKey
// and searched for by RegistryHasOurDrives.
std::string DriveValues() {
  std::string values;
  for (const DriveCase& drive : kDrives) {
    if (drive.declared != nullptr) {
      values += std::string("\"") + drive.letter + ":\"=\"" + drive.declared + "\"\n";
    }
  }
  return values;
}

// A missing or unreadable file yields an empty string, so the registry checks then see no drive
// key.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The values of the drive key in the registry text, from after its header
// line (the server writes its own time there) to the next key.
std::string DrivesKeyValues(const std::string& registry) {
  // key points at the newline before the header and start at the newline ending it; the substring
  // runs to end inclusive, so it keeps the newline after the last value, which DriveValues also
  // ends with.
  const std::size_t key = registry.find("\n[Software\\\\Wine\\\\Drives]");
  if (key == std::string::npos) return std::string();
  const std::size_t start = registry.find('\n', key + 1);
  const std::size_t end = registry.find("\n[", key + 1);
  if (start == std::string::npos || start > end) return std::string();
  return registry.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// A search rather than an equality, so other values kept in the key do not make the check fail.
bool RegistryHasOurDrives() {
  return DrivesKeyValues(ReadAll(testsupport::WinePeerPrefix() + "/system.reg")).find(DriveValues()) !=
         std::string::npos;
}

// Replaces the prefix's drive key by ours. Only while no wine server runs:
// a server writes its own copy of the registry back when it ends.
void WriteDrivesKey() {
  const std::string path = testsupport::WinePeerPrefix() + "/system.reg";
  std::string text = ReadAll(path);
  // The old key is cut from its leading newline up to the newline that starts the next key, or to
  // the end of the text if it is the last key.
  const std::size_t start = text.find("\n[Software\\\\Wine\\\\Drives]");
  if (start != std::string::npos) {
    std::size_t end = text.find("\n[", start + 1);
    text.erase(start, end == std::string::npos ? std::string::npos : end - start);
  }
  // Ensures the appended key is set off from the preceding text by a blank line.
  if (!text.ends_with('\n')) text += '\n';
  text += "\n[Software\\\\Wine\\\\Drives] 1700000000\n" + DriveValues();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The attributes go into the user.DOSATTRIB extended attribute as hexadecimal text; the result is
// true only when setxattr succeeded.
bool SetDosAttribute(const std::string& path, const char* value) {
  return setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value), 0) == 0;
}

// The folders, links and files of the layout, made afresh; the registry and
// the links are left in place for the next test of the run.
void BuildLayout() {
  const std::string root = LayoutRoot();
  std::error_code ignored;
  // skydd.ini is left read-only by an earlier run; it gets owner write back before the tree is
  // removed.
  if (fs::exists(root + "/d/Morvalla/skydd.ini")) {
    fs::permissions(root + "/d/Morvalla/skydd.ini", fs::perms::owner_write,
                    fs::perm_options::add, ignored);
  }
  fs::remove_all(root, ignored);
  // Each drive gets its folder (except "missing"), its label file when it has a label, and a fresh
  // link letter: in dosdevices; for m the link points at a folder that does not exist.
  for (const DriveCase& drive : kDrives) {
    const std::string folder = root + "/" + drive.folder;
    if (std::string(drive.folder) != "missing") fs::create_directories(folder);
    if (drive.label != nullptr) Write(folder + "/.windows-label", std::string(drive.label) + "\n");
    const std::string link = Devices() + "/" + drive.letter + ":";
    fs::remove(link, ignored);
    fs::create_directory_symlink(folder, link);
  }
  // Makes \\kassaserver\data resolve, through dosdevices/unc, to the layout's share folder with
  // Folder inside it.
  fs::create_directories(Devices() + "/unc/kassaserver");
  fs::remove(Devices() + "/unc/kassaserver/data", ignored);
  fs::create_directories(root + "/share/Folder");
  fs::create_directory_symlink(root + "/share", Devices() + "/unc/kassaserver/data");

  const std::string data = root + "/d/Morvalla";
  Write(data + "/Dagrapport.ini", "[Dagrapport]\r\nButik=Kaf\xe9\r\n");
  Write(data + "/Tangenter.txt", "1,1,Kaffe\r\n");
  Write(data + "/\xc3\x85sa.txt", "x");  // "Åsa.txt"
  Write(data + "/.dolt.ini", "x");
  Write(data + "/dold.ini", "x");
  Write(data + "/system.ini", "x");
  Write(data + "/rodos.ini", "x");
  Write(data + "/skydd.ini", "x");
  // Owner and group may read, nobody may write: the file the open tests expect to be refused for
  // writing.
  fs::permissions(data + "/skydd.ini", fs::perms::owner_read | fs::perms::group_read);
  for (const char* folder : {"Sub/Deeper", ".dotdir", "DoldMapp", "SysMapp", "Sub.x"}) {
    fs::create_directories(data + "/" + folder);
  }
  // Attribute words in the Windows form: 0x1 read-only, 0x2 hidden, 0x4 system, 0x10 directory;
  // DoldMapp gets hidden plus directory.
  SetDosAttribute(data + "/dold.ini", "0x2");
  SetDosAttribute(data + "/system.ini", "0x4");
  SetDosAttribute(data + "/rodos.ini", "0x1");
  SetDosAttribute(data + "/DoldMapp", "0x12");
  SetDosAttribute(data + "/SysMapp", "0x4");
}

// ------------------------------------------------------------------ cases

// One request to both layers. `ours`, when set, is our answer where we
// differ on purpose, and `why` says why.
struct Case {
  // The verb first, then its arguments; Ours reads at most two of them.
  std::vector<std::string> request;
  const char* ours = nullptr;
  const char* why = nullptr;
};

// Lower case without a prefix, e.g. 31 gives "1f", matching the probe's hexadecimal fields.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// "!" followed by the decimal code, e.g. 21 gives "!21", the form the expected answers use.
std::string Error(ErrorCode code) { return "!" + std::to_string(code); }

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The stored entry for one name: its folder listed with the name as pattern.
bool Lookup(const QString& name, FoundEntry* entry) {
  // The expanded name is split into its folder, which keeps its trailing separator, and its last
  // part; listing that folder with the last part as the pattern returns the name as it is stored,
  // not as it was asked.
  const QString full = testsupport::ExpandFileName(name);
  const QString file = winpath::FileName(full);
  std::vector<FoundEntry> found;
  // A name ending in a separator has an empty last part and is reported as not found, as are a
  // failed listing and an empty one.
  if (file.isEmpty() ||
      FindEntries(testsupport::WinFile(full.left(full.size() - file.size())), file, &found) != kOk ||
      found.empty()) {
    return false;
  }
  *entry = found.front();
  return true;
}

// Our layer's answer to one request, in the probe's form.
std::string Ours(const std::vector<std::string>& request) {
  const std::string& verb = request[0];
  const QString a = request.size() > 1 ? Q(request[1]) : QString();
  const std::string b = request.size() > 2 ? request[2] : std::string();
  if (verb == "drives") return std::to_string(GetLogicalDrives(testsupport::Env().Layout()));
  // Four tab-separated fields: drive type, label or error, 1 or 0 for whether the root exists as a
  // folder, and volume flags or error.
  if (verb == "drive") {
    const QChar letter = a[0];
    const QString root = QString(letter) + QStringLiteral(":\\");
    VolumeInfo info;
    ErrorCode error;
    {
      // The quiet error mode covers only the volume query, the call that meets drives without a
      // medium.
      ScopedErrorMode quiet(kSemFailCriticalErrors);
      error = GetVolumeInformation(testsupport::Env().Layout(), root, &info);
    }
    // Bit 2 is case preserved and bit 1 case sensitive, the two bits Reduce keeps of wine's flags.
    const std::string flags = Hex((info.casePreserved ? 2u : 0u) | (info.caseSensitive ? 1u : 0u));
    return std::to_string(GetDriveType(testsupport::Env().Layout(), letter)) + "\t" +
           (error ? Error(error) : S(info.label)) + "\t" +
           (DirectoryExists(testsupport::WinFile(root)) ? "1" : "0") + "\t" + (error ? Error(error) : flags);
  }
  if (verb == "remote") {
    QString remote;
    const ErrorCode error = GetRemoteName(testsupport::Env().Layout(), a[0], &remote);
    return error ? Error(error) : S(remote);
  }
  if (verb == "cd") {
    const ErrorCode error = testsupport::SetCurrentDir(a);
    return (error ? Error(error) + "\t" : std::string()) + S(testsupport::GetCurrentDir());
  }
  if (verb == "full") return S(testsupport::ExpandFileName(a));
  if (verb == "exists") {
    if (DirectoryExists(testsupport::WinFile(a))) return "folder";
    return FileExists(testsupport::WinFile(a)) ? "file" : "missing";
  }
  if (verb == "find") {
    FoundEntry entry;
    return Lookup(a, &entry) ? S(entry.name) + "\t" + Hex(entry.attributes) : "missing";
  }
  if (verb == "list") {
    std::vector<FoundEntry> found;
    if (const ErrorCode error = FindEntries(testsupport::WinFile(a), QStringLiteral("*"), &found); error) {
      return Error(error);
    }
    // Sorted by name so the line does not depend on the order the listing returns; each entry is
    // written as name:attributes.
    std::sort(found.begin(), found.end(),
              [](const FoundEntry& x, const FoundEntry& y) { return x.name < y.name; });
    std::string line;
    for (const FoundEntry& entry : found) {
      line += (line.empty() ? "" : "\t") + S(entry.name) + ":" + Hex(entry.attributes);
    }
    return line;
  }
  if (verb == "open") {
    File file;
    ErrorCode error;
    // "w" creates or truncates with no sharing, "rw" opens an existing file shared for reading and
    // writing, and any other mode opens an existing file read-only shared for reading.
    if (b == "w") {
      error = File::Open(testsupport::WinFile(a), kAccessReadWrite, kShareNone, Disposition::kCreateAlways,
                         &file);
    } else if (b == "rw") {
      error = File::Open(testsupport::WinFile(a), kAccessReadWrite, kShareRead | kShareWrite,
                         Disposition::kOpenExisting, &file);
    } else {
      error = File::Open(testsupport::WinFile(a), kAccessRead, kShareRead, Disposition::kOpenExisting, &file);
    }
    return error ? Error(error) : "0";
  }
  if (verb == "acp") return std::to_string(kAnsiCodePage);
  if (verb == "decode") {
    std::string line;
    // Each of the 256 bytes is decoded on its own, and its UTF-16 unit is written in hexadecimal,
    // giving 256 tab-separated fields.
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      line += (byte ? "\t" : "") + Hex(AnsiToUnicode(QByteArrayView(&c, 1))[0].unicode());
    }
    return line;
  }
  // The text's ANSI bytes written as hexadecimal.
  if (verb == "encode") return UnicodeToAnsi(a).toHex().toStdString();
  return "?unknown verb";
}

// Wine's answers, in the probe's form. "exists" and "find" are asked as
// "attr" and "find" and reduced to what our layer's calls tell.
std::string Reduce(const std::vector<std::string>& request, const std::vector<std::string>& answer) {
  std::string joined;
  for (std::size_t i = 0; i < answer.size(); ++i) joined += (i ? "\t" : "") + answer[i];
  if (request[0] == "exists") {
    if (joined.starts_with('!')) return "missing";
    return (std::stoul(joined, nullptr, 16) & 0x10) ? "folder" : "file";
  }
  if (request[0] == "find" && joined.starts_with('!')) return "missing";
  if (request[0] == "drive" && answer.size() == 4 && !answer[3].starts_with('!')) {
    // Of the volume flags our layer knows "case preserved" and "case
    // sensitive".
    return answer[0] + "\t" + answer[1] + "\t" + answer[2] + "\t" +
           Hex(std::stoul(answer[3], nullptr, 16) & 3u);
  }
  return joined;
}

// Only "exists" is asked under another verb; every other request goes to the probe unchanged.
std::vector<std::string> WireRequest(const std::vector<std::string>& request) {
  std::vector<std::string> wire = request;
  if (wire[0] == "exists") wire[0] = "attr";
  return wire;
}

class WineReference : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_WINE_PEER();
    BuildLayout();
    // The drive key is rewritten only after the server has stopped, as WriteDrivesKey requires.
    if (!RegistryHasOurDrives()) {
      ASSERT_TRUE(testsupport::StopWineServer());
      WriteDrivesKey();
    }
    // Our layer is pointed at the same prefix and starts in the layout's D:\Morvalla folder.
    env_ = std::make_unique<ScopedEnvironment>(testsupport::WinePeerPrefix(),
                                               LayoutRoot() + "/d/Morvalla");
  }

  // Runs the cases through the probe, then through our layer in the same
  // order, and compares.
  void Check(const std::vector<Case>& cases) {
    // Two leading requests serve as a readiness check: the drive bitmask must equal ours and drive
    // E must have type 5. Case answers therefore start at index 2.
    std::vector<std::string> requests = {"drives", "drive\te"};
    for (const Case& c : cases) requests.push_back(testsupport::ProbeRequest(WireRequest(c.request)));
    testsupport::ProbeRun run;
    // A wine server that was running before the layout was made knows
    // neither its links nor its drive types: end it and ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
      run = testsupport::AskProbe(requests);
      ASSERT_FALSE(run.answers.empty()) << run.diagnostics;
      if (run.answers[0][0] == std::to_string(GetLogicalDrives(testsupport::Env().Layout())) &&
          run.answers[1][0] == "5")
        break;
      ASSERT_TRUE(testsupport::StopWineServer());
      if (!RegistryHasOurDrives()) WriteDrivesKey();
    }
    ASSERT_EQ(run.answers[1][0], "5") << "wine does not see the layout's drive types";
    // Our layer answers in the same order as the probe did, so a "cd" case sets the directory that
    // the requests after it use on both sides.
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const std::string theirs = Reduce(c.request, run.answers[i + 2]);
      const std::string ours = Ours(c.request);
      const std::string request = testsupport::ProbeRequest(c.request);
      // A case with its own answer must produce exactly that answer; wine's answer and the reason
      // are only printed.
      if (c.ours != nullptr) {
        EXPECT_EQ(ours, c.ours) << request << "\n  wine: " << theirs << "\n  on purpose: " << c.why;
      } else {
        EXPECT_EQ(ours, theirs) << request;
      }
    }
  }

 private:
  std::unique_ptr<ScopedEnvironment> env_;
};

// ------------------------------------------------------------------ tables

TEST_F(WineReference, DrivesTheirTypesLabelsAndRoots) {
  // "5\t!21\t1\t!21" reads as type 5, label error 21, root folder present, flags error 21.
  const char* kNoMedium =
      "without a disc mounted at its folder a removable or CD-ROM drive has no medium for us: "
      "entering it fails with 21 and its label is not read, where wine takes the empty folder "
      "for the disc";
  Check({
      {{"drives"}},
      {{"drive", "d"}},
      {{"drive", "e"}, "5\t!21\t1\t!21", kNoMedium},
      {{"drive", "f"}, "2\t!21\t1\t!21", kNoMedium},
      {{"drive", "g"}},
      {{"drive", "h"}},
      {{"drive", "m"}},
      {{"drive", "n"}},
      {{"drive", "q"}},
      // A declared network drive with no network mount behind it.
      {{"remote", "g"}},
      {{"remote", "d"}},
  });
}

// The cases depend on their order: every "full" is resolved against the directory set by the last
// "cd" before it.
TEST_F(WineReference, FullPathNames) {
  Check({
      {{"cd", "D:\\Morvalla"}},
      {{"full", "Dagrapport.ini"}},
      {{"full", ".."}},
      {{"full", "."}},
      {{"full", "..\\..\\..\\x"}},
      {{"full", "\\Root"}},
      {{"full", "Sub. ."}},
      {{"full", "Sub..."}},
      {{"full", "Sub  "}},
      {{"full", "Sub.\\x"}},
      {{"full", "Sub \\x"}},
      {{"full", "Sub. .\\"}},
      {{"full", "..."}},
      {{"full", " x"}},
      {{"full", "D:/Morvalla//Sub/"}},
      {{"full", "D:\\\\Morvalla\\\\\\Sub"}},
      {{"full", "d:\\MORVALLA\\sub"}},
      {{"full", "Sub\\.."}},
      {{"full", "Sub\\..\\"}},
      {{"full", "D:"}},
      {{"full", "d:Sub"}},
      {{"full", "NUL"}},
      {{"full", "COM1"}},
      {{"full", "com9.txt"}},
      {{"full", "COM10"}},
      {{"full", "Lpt1.x.y"}},
      {{"full", "nul .txt"}},
      {{"full", "aux\\x"}},
      {{"full", "D:\\Morvalla\\con"}},
      {{"full", "a<b>c|d?e*f\"g"}},
      {{"full", "ab:c"}},
      // Drive-relative names after D: had a current directory of its own.
      {{"cd", "D:\\Morvalla\\Sub"}},
      {{"cd", "C:\\"}},
      {{"full", "D:Deeper"}},
      {{"full", "D:"}},
      {{"full", "d:x"}},
      {{"full", "C:x"}},
      // Network paths through dosdevices/unc.
      {{"full", "\\\\kassaserver\\data\\Folder\\..\\x"}},
      {{"full", "\\\\kassaserver\\data"}},
      {{"full", "\\\\kassaserver\\data\\"}},
      {{"full", "\\\\kassaserver\\data\\."}},
      {{"full", "//kassaserver/data/x"}},
      {{"cd", "\\\\kassaserver\\data\\Folder"}},
      {{"full", "..\\..\\.."}},
      {{"full", "\\Top"}},
      {{"full", "x"}},
  });
}

TEST_F(WineReference, CurrentDirectoryAndItsFailures) {
  const char* kNoMedium = "an empty CD-ROM or floppy folder is a drive without a medium for us";
  Check({
      {{"cd", "d:\\morvalla\\SUB"}},
      {{"cd", "D:\\Morvalla\\"}},
      {{"cd", "D:/Morvalla/Sub/."}},
      {{"cd", ".."}},
      {{"cd", "Sub."}},
      {{"cd", "D:"}},
      {{"cd", "N:"}},
      {{"cd", "D:\\Morvalla"}},
      {{"cd", "G:\\"}},
      {{"cd", "H:\\"}},
      {{"cd", "E:\\"}, "!21\tH:\\", kNoMedium},
      {{"cd", "F:"}, "!21\tH:\\", kNoMedium},
      {{"cd", "D:\\Morvalla"}},
      {{"cd", "Dagrapport.ini"}},
      {{"cd", "Nomap"}},
      {{"cd", "Nomap\\x"}},
      {{"cd", "M:\\"}},
      {{"cd", "M:"}},
      {{"cd", "M:\\x"}},
      {{"cd", "Q:\\"}},
      {{"cd", "Q:\\a"}},
      {{"cd", "Q:\\a\\b"}},
      {{"cd", "\\\\kassaserver\\nope"}},
      {{"cd", "\\\\otherserver\\nope"}},
      {{"cd", "\\\\otherserver\\nope\\a\\b"}},
      {{"cd", "a|b"}},
      {{"cd", "\\\\kassaserver\\data\\"}},
  });
}

// A "find" answer carries the stored spelling of the name, whatever case was used to ask for it.
TEST_F(WineReference, NamesIgnoreCaseAndKeepTheirStoredSpelling) {
  Check({
      {{"cd", "D:\\Morvalla"}},
      {{"find", "D:\\MORVALLA\\DAGRAPPORT.INI"}},
      {{"find", "d:\\morvalla\\\xc3\xa5sa.TXT"}},  // "åsa.TXT" finds "Åsa.txt"
      {{"find", "sub"}},
      {{"find", "SUB.X"}},
      {{"find", "sub\\DEEPER"}},
      {{"find", "nope.ini"}},
      {{"exists", "d:\\MORVALLA\\sub\\deeper"}},
      {{"exists", ".\\dagrapport.INI"}},
      {{"exists", "Dagrapport.ini\\"}},
      {{"exists", "Sub\\"}},
      {{"exists", "Sub. "}},
      {{"exists", "Nope"}},
      {{"exists", "D:\\"}},
      {{"exists", "M:\\"}},
      {{"exists", "\\\\kassaserver\\data\\Folder"}},
      {{"exists", "\\\\kassaserver\\nope"}},
  });
}

// Each "list" entry carries its attribute word, so hidden, system, read-only and folder bits are
// compared entry by entry.
TEST_F(WineReference, AttributesOfFilesAndFolders) {
  Check({
      {{"list", "D:\\Morvalla"}},
      {{"list", "d:\\morvalla\\sub"}},
      {{"list", "\\\\kassaserver\\data"}},
      {{"list", "D:\\Nomap"}},
      {{"find", "D:\\Morvalla\\skydd.ini"}},
      {{"find", "D:\\Morvalla\\DoldMapp"}},
  });
}

TEST_F(WineReference, ErrorCodesOfOpeningFiles) {
  const char* kReadOnly =
      "a read-only file is never written, also not by a superuser: wine running as root lets "
      "the open through, a Windows program never gets it";
  const char* kFolder =
      "only regular files are opened as files: a folder, like a pipe or a device, gets a code "
      "of its own, so that the failure says what the name is instead of a denied access";
  // Only a run as root gets our own answer for writing skydd.ini; otherwise the case has no answer
  // of its own and must agree with wine.
  const bool root = geteuid() == 0;
  Check({
      {{"cd", "D:\\Morvalla"}},
      {{"open", "Dagrapport.ini", "r"}},
      {{"open", "nope.ini", "r"}},
      {{"open", "Nomap\\nope.ini", "r"}},
      {{"open", "Nomap\\nope.ini", "w"}},
      {{"open", "Sub", "r"}, "!1920", kFolder},
      {{"open", "Sub", "w"}, "!1920", kFolder},
      {{"open", "Sub\\", "r"}, "!1920", kFolder},
      {{"open", "Dagrapport.ini\\", "r"}},
      {{"open", "skydd.ini", "r"}},
      {{"open", "skydd.ini", "w"}, root ? "!5" : nullptr, kReadOnly},
      {{"open", "skydd.ini", "rw"}, root ? "!5" : nullptr, kReadOnly},
      {{"open", "x<y", "r"}},
      {{"open", "Sub\\a|b", "w"}},
      {{"open", "a\"b", "w"}},
      {{"open", "ab:c", "r"}},
      {{"open", "M:\\x", "r"}},
      {{"open", "M:\\a\\b", "r"}},
      {{"open", "Q:\\x", "r"}},
      {{"open", "Q:\\a\\b", "r"}},
      {{"open", "\\\\kassaserver\\data\\none", "r"}},
      {{"open", "\\\\kassaserver\\nope\\none", "r"}},
      {{"open", "\\\\otherserver\\nope\\a", "r"}},
      {{"open", "NUL", "r"}, "!2",
       "devices are not files: our layer has none, so that no file of such a name is made that "
       "a Windows program could never open"},
  });
}

// Covers the code page number, the decoding of every single byte, and the encoding of characters
// inside and outside the code page.
TEST_F(WineReference, AnsiCodePage) {
  Check({
      {{"acp"}},
      {{"decode"}},
      {{"encode", "\xc3\xa5\xc3\xa4\xc3\xb6\xc3\x89"}},  // åäöÉ
      {{"encode", "\xc4\x83\xc4\x82\xc5\x81\xc5\x91\xc4\x81"}},  // ăĂŁőā
      {{"encode", "\xe2\x82\xac\xc5\x92\xc5\x93\xc5\xa0\xc5\xb8"}},  // €ŒœŠŸ
      {{"encode", "\xe2\x80\x90\xe2\x88\x92\xe2\x80\x9c\xe2\x80\x9d\xe2\x80\xa6"}},  // ‐−“”…
      {{"encode", "\xc4\x90\xe2\x80\x92\xe2\x80\xb3\xe2\x84\xa2\xc2\xa0"}},  // Đ‒″™ no-break space
      {{"encode", "\xce\xa9\xef\xbc\xa1\xc7\x95\xe2\x89\xa0"},  // ΩＡǕ≠
       "3f3fdc3d",
       "a character outside the code page becomes the first character of its canonical "
       "decomposition where the code page holds that, else \"?\"; the system's best-fit table "
       "also maps Greek, full-width and box-drawing characters and keeps some decomposable "
       "ones as \"?\". The letters of Swedish shop texts come out alike"},
  });
}

}  // namespace
