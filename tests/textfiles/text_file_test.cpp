/*
 * Loads and saves text files by Windows name on a temporary drive layout whose current directory
 * is C:\Morvalla. A name resolves against that folder and ignores case. A load decodes the bytes,
 * and a save writes code page 1252 without a mark. A failure names the absolute file together with
 * the system's text. The tests also cover the memo capacity limit and how a save treats an
 * existing file's permissions, names that are not regular files, and symbolic links. RoundTrip
 * writes raw bytes, loads them, saves the text unedited and returns what is then on disk.
 */
#include "textfiles/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_layout.h"
#include "tests/support/unmarked_files.h"
#include "tests/support/win_names.h"

using namespace textfiles;

namespace {

// Same helper as in the codec test: it keeps NUL bytes and bytes above 0x7F.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

class TextFileTest : public ::testing::Test {
 protected:
  // Loads the file and saves the text back unedited.
  QByteArray RoundTrip(const QByteArray& bytes) {
    layout_.WriteFile("Morvalla/t.txt", bytes);
    // The save gets exactly the text the load returned, so any byte change in the result comes
    // from decoding and re-encoding.
    SaveTextFile(testsupport::WinFile(u"t.txt"_qs), LoadTextFile(testsupport::WinFile(u"t.txt"_qs)),
                 testsupport::Env().Layout());
    return layout_.ReadFile("Morvalla/t.txt");
  }

  testsupport::TempLayout layout_;
  void SetUp() override {
    // The folder is made first, and then the layout's current directory is pointed at it for every
    // test.
    layout_.MakeDir("Morvalla");
    layout_.Restart(u"C:\\Morvalla"_qs);
  }
};

// Returns the message of a Failure thrown by action. Any other exception type escapes. "no
// failure" is returned when the action returns normally, so a missing throw shows up as a
// mismatched message.
template <typename Failure>
QString MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.Message();
  }
  return u"no failure"_qs;
}

TEST_F(TextFileTest, LoadResolvesAgainstTheCurrentDirectoryIgnoringCase) {
  layout_.WriteFile("Morvalla/Dagrapport.ini", "[Rapport]\r\nSkrivare=1\r\n");
  // An all-capitals name finds the mixed-case file on the host.
  EXPECT_EQ(LoadTextFile(testsupport::WinFile(u"DAGRAPPORT.INI"_qs)), u"[Rapport]\r\nSkrivare=1\r\n"_qs);
}

TEST_F(TextFileTest, UnmarkedUtf8IsReadAsUtf8AndSavedInTheCodePage) {
  for (const testsupport::UnmarkedFile& file : testsupport::UnmarkedFiles()) {
    SCOPED_TRACE(file.name);
    layout_.WriteFile("Morvalla/Tangenter.txt", testsupport::UnmarkedFileBytes(file));
    const QString text = LoadTextFile(testsupport::WinFile(u"Tangenter.txt"_qs));
    EXPECT_EQ(text, u"1,1,"_qs + file.articleText + u"\r\n"_qs);
    // Saved for the suite's programs: code page 1252, no mark.
    SaveTextFile(testsupport::WinFile(u"Tangenter.txt"_qs), text, testsupport::Env().Layout());
    EXPECT_EQ(layout_.ReadFile("Morvalla/Tangenter.txt"), platform::UnicodeToAnsi(text));
  }
}

TEST_F(TextFileTest, OpenFailuresNameTheAbsoluteFileAndTheSystemText) {
  layout_.WriteFile("Morvalla/held.txt", "x");
  // The writer shares reading, yet the load below is expected to fail with a sharing violation on
  // held.txt.
  platform::File writer;  // another program writing it, letting others read
  ASSERT_EQ(platform::File::Open(testsupport::WinFile(u"held.txt"_qs), platform::kAccessWrite,
                                 platform::kShareRead, platform::Disposition::kOpenExisting, &writer),
            platform::kOk);
  // The empty name resolves to the current folder itself, C:\Morvalla, and fails with
  // path-not-found rather than file-not-found.
  const struct {
    QString name;
    QString absolute;
    platform::ErrorCode code;
  } cases[] = {
      {u"Dagrapport.ini"_qs, u"C:\\Morvalla\\Dagrapport.ini"_qs, platform::kErrorFileNotFound},
      {u"held.txt"_qs, u"C:\\Morvalla\\held.txt"_qs, platform::kErrorSharingViolation},
      {u""_qs, u"C:\\Morvalla"_qs, platform::kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf<platform::EFOpenError>([&] { LoadTextFile(testsupport::WinFile(c.name)); }),
              u"Cannot open file \"%1\". %2"_qs.arg(c.absolute, platform::SysErrorMessage(c.code)));
  }
}

TEST_F(TextFileTest, InvalidUtf8WithMarkNamesTheFile) {
  // The mark is followed by "1," and then 0xE5, a lead byte with nothing after it, so the content
  // is not valid UTF-8.
  layout_.WriteFile("Morvalla/Tangenter.txt", Bytes({0xEF, 0xBB, 0xBF, '1', ',', 0xE5}));
  EXPECT_EQ(MessageOf<EInvalidUtf8>([] { LoadTextFile(testsupport::WinFile(u"Tangenter.txt"_qs)); }),
            u"Cannot read file \"C:\\Morvalla\\Tangenter.txt\". It begins with the UTF-8 mark "
            "but is not valid UTF-8"_qs);
}

// Capacity counts the text as the pane holds it, after CR became CR LF.
TEST_F(TextFileTest, CapacityIsTheTextAfterLineBreaks) {
  // Exactly kMemoCapacity bytes of 'a' load in full. One byte more is refused.
  layout_.WriteFile("Morvalla/full.txt", QByteArray(kMemoCapacity, 'a'));
  EXPECT_EQ(LoadTextFile(testsupport::WinFile(u"full.txt"_qs)).size(), kMemoCapacity);

  layout_.WriteFile("Morvalla/over.txt", QByteArray(kMemoCapacity + 1, 'a'));
  // Each CR becomes CR LF, doubling its size. For an even capacity of 2k, k+1 CRs give 2k+2
  // characters; for an odd capacity of 2k+1 they give 2k+2. Either way the result is one or two
  // characters over.
  layout_.WriteFile("Morvalla/breaks.txt", QByteArray(kMemoCapacity / 2 + 1, '\r'));
  // Too large for any encoding: refused by its size (sparse, so cheap).
  layout_.WriteFile("Morvalla/huge.txt", "");
  // The size is one byte above 3 + 3 × capacity: the UTF-8 mark plus three bytes for each one-unit
  // character. This is the most a file can hold and still decode to the capacity in any encoding,
  // so the file is refused by its size alone.
  std::filesystem::resize_file(layout_.Host("Morvalla/huge.txt"), 3 * kMemoCapacity + 4);
  for (const QString& name : {u"over.txt"_qs, u"breaks.txt"_qs, u"huge.txt"_qs}) {
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { LoadTextFile(testsupport::WinFile(name)); }),
              u"Text exceeds memo capacity"_qs)
        << name.toStdString();
  }
}

TEST_F(TextFileTest, RoundTrips) {
  // Every byte value, in lines with CR LF breaks: unchanged.
  QByteArray ansi;
  // Every byte value except CR and LF, with CR LF after each sixteenth value. A loose CR or LF
  // would be normalized and change the bytes. The last break follows 255, so the file ends with CR
  // LF.
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    ansi.append(static_cast<char>(b));
    if (b % 16 == 15) ansi.append("\r\n");
  }
  // Traced: UTF-8 å (C3 A5) becomes 0xE5, ă becomes "a" and U+4E2D becomes "?". UTF-16 0x0150
  // becomes "O" and 0x20AC becomes 0x80. In the BE case, 0xE4 stays and U+4E2D becomes "?".
  const struct {
    const char* what;
    QByteArray before;
    QByteArray after;
  } cases[] = {
      {"ANSI with CR LF keeps its bytes", ansi, ansi},
      {"no final break stays without", "a\r\nb", "a\r\nb"},
      {"empty file", "", ""},
      {"LF and CR become CR LF", "a\nb\rc\n", "a\r\nb\r\nc\r\n"},
      {"UTF-8 becomes ANSI without mark",
       Bytes({0xEF, 0xBB, 0xBF, 'k', 0xC3, 0xA5, 0xC4, 0x83, 0xE4, 0xB8, 0xAD, '\r', '\n'}),
       Bytes({'k', 0xE5, 'a', '?', '\r', '\n'})},
      {"UTF-16 LE becomes ANSI", Bytes({0xFF, 0xFE, 0xF6, 0, 0x50, 0x01, 0xAC, 0x20}),
       Bytes({0xF6, 'O', 0x80})},
      {"UTF-16 BE becomes ANSI", Bytes({0xFE, 0xFF, 0, 0xE4, 0x4E, 0x2D}), Bytes({0xE4, '?'})},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundTrip(c.before), c.after) << c.what;
}

TEST_F(TextFileTest, SaveCreatesOrReplacesKeepingPermissionsAndLeavesNothingElse) {
  SaveTextFile(testsupport::WinFile(u"Ny.txt"_qs), u"ny\r\n"_qs, testsupport::Env().Layout());
  EXPECT_EQ(layout_.ReadFile("Morvalla/Ny.txt"), "ny\r\n");
  // An absolute name at a drive's root lands at the root of the layout, beside Morvalla.
  SaveTextFile(testsupport::WinFile(u"C:\\Rot.txt"_qs), u"rot"_qs,
               testsupport::Env().Layout());  // in a drive's root
  EXPECT_EQ(layout_.ReadFile("Rot.txt"), "rot");

  namespace fs = std::filesystem;
  layout_.WriteFile("Morvalla/Dagrapport.ini", "gammal");
  const fs::path host = layout_.Host("Morvalla/Dagrapport.ini");
  // Permissions are set to something other than a fresh file's, so the check after the replacing
  // save shows they were kept.
  fs::permissions(host, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveTextFile(testsupport::WinFile(u"dagrapport.ini"_qs), u"ny"_qs,
               testsupport::Env().Layout());  // other case: the existing file is meant
  EXPECT_EQ(layout_.ReadFile("Morvalla/Dagrapport.ini"), "ny");
  EXPECT_EQ(fs::status(host).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(layout_.Host("Morvalla"))) {
    names.push_back(entry.path().filename().string());
  }
  // The names are sorted because directory order is not fixed. Exactly these two names means the
  // replacing save left nothing else behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Dagrapport.ini", "Ny.txt"}));
}

// Names that are no regular file: the load fails at once naming the file,
// the save refuses them and leaves them as they are.
TEST_F(TextFileTest, NoRegularFileIsLoadedOrReplaced) {
  using testsupport::OddKind;
  // The quoted absolute name and the system text are shared by the load message and the save
  // message. Only the leading verb differs.
  const QString expected = u"\"C:\\Morvalla\\Dagrapport.ini\". "_qs +
                           platform::SysErrorMessage(platform::kErrorNotRegularFile);
  for (OddKind kind : {OddKind::kPipe, OddKind::kDeviceLink, OddKind::kFolder}) {
    SCOPED_TRACE(testsupport::OddKindName(kind));
    // The same host path is used for each kind. remove_all at the end clears it so the next kind
    // can be made there.
    const std::string host = layout_.Host("Morvalla/Dagrapport.ini");
    testsupport::MakeOddFile(kind, host);
    {
      testsupport::PipeWriter writer(host);
      EXPECT_EQ(
          MessageOf<platform::EFOpenError>([] { LoadTextFile(testsupport::WinFile(u"Dagrapport.ini"_qs)); }),
          u"Cannot open file "_qs + expected);
      EXPECT_EQ(MessageOf<platform::EFCreateError>([] {
                  SaveTextFile(testsupport::WinFile(u"Dagrapport.ini"_qs), u"ny"_qs,
                               testsupport::Env().Layout());
                }),
                u"Cannot create file "_qs + expected);
      // Together with the two failures, this checks that neither the load nor the save set off the
      // pipe's writer.
      EXPECT_FALSE(writer.WasOpened());
    }
    // symlink_status looks at the name itself, so a device link is seen as a link and not as the
    // device it points to.
    const auto type = std::filesystem::symlink_status(host).type();
    EXPECT_EQ(type, kind == OddKind::kPipe         ? std::filesystem::file_type::fifo
                    : kind == OddKind::kDeviceLink ? std::filesystem::file_type::symlink
                                                   : std::filesystem::file_type::directory);
    std::filesystem::remove_all(host);
  }
}

// A save through a link writes the file at its end, in that file's folder,
// with that file's permissions; the link stays a link.
TEST_F(TextFileTest, SaveThroughALinkReplacesItsTarget) {
  namespace fs = std::filesystem;
  layout_.MakeDir("Delad");
  layout_.WriteFile("Delad/Dagrapport.ini", "gammal");
  const fs::path target = layout_.Host("Delad/Dagrapport.ini");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = layout_.Host("Morvalla/Dagrapport.ini");
  // The link's relative target is resolved from the link's own folder, Morvalla, and leads into
  // Delad.
  fs::create_symlink("../Delad/Dagrapport.ini", link);

  SaveTextFile(testsupport::WinFile(u"Dagrapport.ini"_qs), u"ny"_qs, testsupport::Env().Layout());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../Delad/Dagrapport.ini");
  EXPECT_EQ(layout_.ReadFile("Delad/Dagrapport.ini"), "ny");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const char* folder : {"Morvalla", "Delad"}) {
    // One entry in each folder, the link in Morvalla and the file in Delad, means no new file was
    // left beside either one.
    EXPECT_EQ(std::distance(fs::directory_iterator(layout_.Host(folder)), fs::directory_iterator()),
              1)
        << folder << ": no file left beside";
  }

  // A link that leads nowhere is refused, and stays.
  fs::create_symlink("../Delad/Borta.ini", layout_.Host("Morvalla/Borta.ini"));
  // The dangling link is reported as file-not-found under the name that was saved. The save must
  // neither replace the link nor create the file it points to.
  EXPECT_EQ(MessageOf<platform::EFCreateError>([] {
              SaveTextFile(testsupport::WinFile(u"Borta.ini"_qs), u"ny"_qs, testsupport::Env().Layout());
            }),
            u"Cannot create file \"C:\\Morvalla\\Borta.ini\". "_qs +
                platform::SysErrorMessage(platform::kErrorFileNotFound));
  EXPECT_TRUE(fs::is_symlink(layout_.Host("Morvalla/Borta.ini")));
  EXPECT_FALSE(fs::exists(layout_.Host("Delad/Borta.ini")));
}

}  // namespace
