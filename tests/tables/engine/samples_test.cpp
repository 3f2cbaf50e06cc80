// Every sample table reads the same through the engine as through pxlib.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/folder.h"
#include "tables/engine/charset.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/table.h"
#include "tables/engine/table_check.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/tables/engine/pxpeer.h"

namespace te = tables::engine;
namespace fs = std::filesystem;

namespace {

// Every open in these tests passes this password, including opens of tables that are not
// encrypted.
const char kPassword[] = "123";  // the samples' password

// Runs over the sample folder that the build names in PARADOX_SAMPLES_DIR. Each test is skipped
// when the folder is absent, unless the CI environment variable is set; then it fails.
class SamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PARADOX_SAMPLES_DIR;
    if (!fs::is_directory(dir_)) {
      // FAIL() returns from SetUp, so with CI set the skip below is never reached and a missing
      // folder cannot pass as a skip.
      if (std::getenv("CI") != nullptr) FAIL() << "sample folder missing: " << dir_;
      GTEST_SKIP() << "sample folder missing: " << dir_;
    }
  }

  // Gathers every .db file under the folder at any depth, matching the extension in any letter
  // case (".DB" and ".db" alike). The paths are sorted so tables are visited, and failures
  // reported, in a fixed order.
  std::vector<fs::path> Tables() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(c));
      if (ext == ".db") out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The samples are host files: named in their host folder, without a drive.
  static platform::FilePath Sample(const fs::path& p) {
    // The parent folder becomes a host folder, and the leaf name is kept exactly as the file
    // system spells it.
    return platform::Folder::OfHost(p.parent_path().string()).File(QString::fromStdString(p.filename().string()));
  }

  static std::string ReadHost(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Returns the whole file as bytes. It is opened in binary, so no line ends are translated.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string dir_;
};

// For each sample, pxlib's reading sets the expected field count, type codes, canonical value
// texts and record count; the engine's reading must match every one of them.
TEST_F(SamplesTest, EveryTableReadsLikePxlib) {
  const std::vector<fs::path> tables = Tables();
  // Requires at least 20 tables, so a moved or emptied sample tree fails here rather than passing
  // with nothing compared.
  ASSERT_GE(tables.size(), 20u);
  for (const fs::path& path : tables) {
    SCOPED_TRACE(path.string());
    pxpeer::PeerTable peer;
    std::string error;
    // pxlib reads first; if it fails, the test stops with its message.
    ASSERT_TRUE(pxpeer::Read(path.string(), &peer, &error)) << error;
    std::unique_ptr<te::Table> table = te::Table::Open(Sample(path), te::OpenOptions{false, kPassword});
    ASSERT_EQ(table->Fields().size(), peer.names.size());
    for (std::size_t i = 0; i < peer.names.size(); ++i) {
      // The engine's field type enum values are compared as numbers with pxlib's type codes, so
      // the two numberings must stay equal.
      EXPECT_EQ(static_cast<int>(table->Fields()[i].type), peer.types[i]);
    }
    // With code page 0 in the header, Canonical() renders Alpha values as bytes rather than UTF-8
    // text, matching what pxlib gives for such tables.
    const bool alphaAsBytes = table->Header().codePage == 0;
    std::unique_ptr<te::Cursor> cursor = table->Scan();
    te::Record record;
    std::size_t row = 0;
    while (cursor->Next(&record)) {
      // Stops before peer.rows is indexed out of range when the engine's cursor yields more
      // records than pxlib read.
      ASSERT_LT(row, peer.rows.size());
      for (std::size_t i = 0; i < record.size(); ++i) {
        const te::FieldDef& fd = table->Fields()[i];
        std::string ours = pxpeer::Canonical(fd, record[i], table->TextCharset(), alphaAsBytes);
        std::string theirs = peer.rows[row][i];
        // "?" marks a blob value pxlib could not read, so that field is skipped.
        // BlobValuesAgreeWithTheirLeaders checks those values instead.
        if (theirs == "?") continue;
        if (fd.type == te::FieldType::kBcd && theirs != "~") {
          // pxlib prints the digits BDE left past the precision it
          // converted; compare the digits up to 15 places.
          ours = ours.substr(0, std::min<std::size_t>(ours.size(), 17));
          // Both texts are cut to the same 17 characters, and a shorter text stays whole. For
          // example, a 20-character text and a 19-character text are compared only up to their
          // 17th characters.
          theirs = theirs.substr(0, std::min<std::size_t>(theirs.size(), 17));
        }
        EXPECT_EQ(ours, theirs) << "record " << row << " field " << fd.name.toStdString();
      }
      ++row;
    }
    // Together these three checks fix the count exactly: fewer engine records than pxlib fails
    // here, and the header's record count must agree as well.
    EXPECT_EQ(row, peer.rows.size());
    EXPECT_EQ(row, table->RecordCount());
  }
}

// For each encrypted sample, three wrong passwords must each be refused with kNoTableRights rather
// than opening or failing in another way. The right password then opens the table, and its header
// shows a crypt key.
TEST_F(SamplesTest, EncryptedTablesNeedTheirPassword) {
  for (const char* name : {"encrypt/encrypted.db", "encrypt/encrypted35.db", "encrypt/encryptedmemo.db"}) {
    SCOPED_TRACE(name);
    const platform::FilePath path = Sample(fs::path(dir_) / name);
    for (const char* password : {"", "124", "1234"}) {
      try {
        // The table this returns is discarded. Reaching the next line means a wrong password
        // opened the table.
        te::Table::Open(path, te::OpenOptions{false, QString::fromLatin1(password)});
        ADD_FAILURE() << "opened with password \"" << password << "\"";
      } catch (const te::EDBEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), te::kNoTableRights);
      }
    }
    std::unique_ptr<te::Table> table = te::Table::Open(path, te::OpenOptions{false, kPassword});
    EXPECT_NE(table->Header().cryptKey, 0u);
  }
}

// Records added to an encrypted table are encrypted like the rest: we read
// them back with the password, and so does pxlib.
TEST_F(SamplesTest, EncryptedTablesTakeNewRecords) {
  // The process id in the folder name keeps concurrent runs from sharing one work folder.
  const fs::path work = fs::temp_directory_path() / ("engine-enc-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::copy_file(fs::path(dir_) / "encrypt/encrypted.db", work / "enc.db");
  // The copy gets owner read and write whatever mode the sample has, so the engine can open it for
  // writing.
  fs::permissions(work / "enc.db", fs::perms::owner_read | fs::perms::owner_write);
  const platform::FilePath name = Sample(work / "enc.db");
  {
    std::unique_ptr<te::Table> t = te::Table::Open(name, te::OpenOptions{true, kPassword});
    // The first field is given null. The checks below expect the last added record to read back
    // 104 there.
    for (int i = 0; i < 100; ++i) t->Add({te::Value(), QStringLiteral("Added %1").arg(i)});
    t->Close();
  }
  const std::vector<te::Record> rows = enginetest::ReadAll(name, kPassword);
  // 104 records: the 4 already in the sample plus the 100 added, in that order.
  ASSERT_EQ(rows.size(), 104u);
  EXPECT_EQ(rows[3][1], te::Value("Last one"));
  EXPECT_EQ(rows[103][1], te::Value("Added 99"));
  EXPECT_EQ(rows[103][0], te::Value(104));
  pxpeer::PeerTable peer;
  std::string error;
  // pxlib gets no password here, yet it must read all 104 records, the added ones included.
  ASSERT_TRUE(pxpeer::Read((work / "enc.db").string(), &peer, &error)) << error;
  ASSERT_EQ(peer.rows.size(), 104u);
  EXPECT_EQ(peer.rows[103][1], "Added 99");
  fs::remove_all(work);
}

// Each named keyed sample's primary index must agree with its chain of data blocks, as checked by
// ExpectIndexMatchesChain.
TEST_F(SamplesTest, KeyedSamplesMatchTheirIndex) {
  for (const char* name : {"areas/ZIPCODES.DB", "fields/long.db", "fields/memo.db"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<te::Table> table = te::Table::Open(Sample(fs::path(dir_) / name));
    enginetest::ExpectIndexMatchesChain(*table);
  }
}

// The .PX of every keyed sample table outside joins/ (which
// secondary_index_test.cpp rebuilds with its indexes), all in sort order
// 'ascii', rebuilt from the data blocks as tablecheck --repair does: the
// block of a one-level index comes out byte for byte as the vendor's (its
// block size is our own) and pxlib reads the same entries from it. The
// two-level areas/ZIPCODES.PX of Paradox 4 numbers its index blocks
// otherwise (root in block 3); its entries for the data blocks are the same.
TEST_F(SamplesTest, EveryPrimaryIndexIsRebuiltFromItsRecords) {
  const fs::path work = fs::temp_directory_path() / ("engine-px-" + std::to_string(::getpid()));
  fs::create_directories(work);
  int rebuilt = 0;
  for (const fs::path& path : Tables()) {
    // Tables under joins/ are skipped; "x.db" looks for "x.px" and "X.DB" for "X.PX". Tables with
    // no such file have no primary index and are skipped too.
    if (path.parent_path().filename() == "joins") continue;
    std::string px = path.stem().string() + (path.extension() == ".db" ? ".px" : ".PX");
    if (!fs::exists(path.parent_path() / px)) continue;
    SCOPED_TRACE(path.string());
    // The work folder is cleared for each table, so it holds only that table's files.
    fs::remove_all(work);
    fs::create_directories(work);
    for (const auto& e : fs::directory_iterator(path.parent_path())) {
      // Copies every file sharing the table's stem (data, index and any companions), each made
      // writable.
      if (e.path().stem() == path.stem()) {
        fs::copy_file(e.path(), work / e.path().filename());
        fs::permissions(work / e.path().filename(), fs::perms::owner_read | fs::perms::owner_write);
      }
    }
    const platform::FilePath db = Sample(work / path.filename());
    std::unique_ptr<te::Table> table = te::Table::Open(db);
    // The vendor's leaves, pxlib's entries and the raw .PX bytes are all captured before the
    // rebuild overwrites the file.
    const std::vector<te::IndexEntry> vendorLeaves =
        te::ReadPrimaryIndex(te::Table::CompanionName(db, QStringLiteral("PX")), table->Header());
    std::vector<std::string> vendorEntries;
    std::string error;
    ASSERT_TRUE(pxpeer::ReadRecordBytes((work / px).string(), &vendorEntries, &error)) << error;
    const std::string vendor = ReadHost(work / px);
    // The table is released before RepairIndexes rewrites the .PX and reopened afterwards, so
    // `ours` is read from the rebuilt file.
    table.reset();
    te::TableCheck stale;
    // Only the .PX is marked stale, so exactly one index must come back rebuilt.
    stale.staleIndexes << te::Table::CompanionName(db, QStringLiteral("PX")).Name();
    ASSERT_EQ(te::RepairIndexes(db, QString(), stale).rebuilt.size(), 1);
    table = te::Table::Open(db);
    const std::vector<te::IndexEntry> ours =
        te::ReadPrimaryIndex(te::Table::CompanionName(db, QStringLiteral("PX")), table->Header());
    ASSERT_EQ(ours.size(), vendorLeaves.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].key, vendorLeaves[i].key) << "entry " << i;
      EXPECT_EQ(ours[i].block, vendorLeaves[i].block) << "entry " << i;
      EXPECT_EQ(ours[i].count, vendorLeaves[i].count) << "entry " << i;
    }
    // ReadRecordBytes lists the entries of every level, so its count equals the leaf count only
    // when the index has one level. The non-empty test keeps vendorEntries[0] valid.
    if (vendorEntries.size() == ours.size() && !ours.empty()) {  // one level
      // The block's header and entries; the block size is our own choice.
      const std::size_t used = 6 + ours.size() * vendorEntries[0].size();
      // Compared as hex so that a mismatch prints readable bytes.
      EXPECT_EQ(QByteArray::fromStdString(ReadHost(work / px).substr(0x800, used)).toHex(),
                QByteArray::fromStdString(vendor.substr(0x800, used)).toHex());
      std::vector<std::string> entries;
      ASSERT_TRUE(pxpeer::ReadRecordBytes((work / px).string(), &entries, &error)) << error;
      EXPECT_EQ(entries, vendorEntries);
    }
    ++rebuilt;
  }
  // At least 7 tables must have been rebuilt, so skipping every table cannot pass.
  EXPECT_GE(rebuilt, 7);
  fs::remove_all(work);
}

// pxlib cannot read blob files; the leader of a blob field holds a copy of
// the value's first bytes (Graphic values after their 8-byte prefix), which
// checks every value read from the .MB.
TEST_F(SamplesTest, BlobValuesAgreeWithTheirLeaders) {
  // Each case gives a table, its blob field number, and the expected byte sizes of its first
  // non-null values in order. An empty list checks no sizes.
  struct Case { const char* table; int field; std::vector<int> sizes; };
  const Case cases[] = {
      {"fields/memo.db", 1, {555, 12}},
      {"fields/graphic.db", 1, {20086, 9626, 2074686}},
      {"fields/graphic240.db", 1, {20086}},
      {"fields/ole.db", 1, {365928}},
      {"encrypt/encryptedmemo.db", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    std::unique_ptr<te::Table> table =
        te::Table::Open(Sample(fs::path(dir_) / c.table), te::OpenOptions{false, kPassword});
    const te::FieldDef& fd = table->Fields()[static_cast<std::size_t>(c.field)];
    // The leader length is the field size minus 10. For example, a 20-byte field holds a 10-byte
    // leader.
    const int leader = fd.size - 10;
    // Graphic values skip 8 bytes before their bytes are compared with the leader.
    const int prefix = fd.type == te::FieldType::kGraphic ? 8 : 0;
    std::unique_ptr<te::Cursor> cursor = table->Scan();
    std::size_t row = 0;
    int values = 0;
    // Advance/Get is used instead of Next because RawRecord() gives the stored bytes, including
    // the leader.
    while (cursor->Advance()) {
      const te::Value v = cursor->Get(c.field);
      // The leader is cut from the raw record at the field's offset in the header.
      const QByteArray lead(reinterpret_cast<const char*>(cursor->RawRecord() + table->Header().offsets[static_cast<std::size_t>(c.field)]), leader);
      if (v.IsNull()) continue;
      ++values;
      // Memo values arrive as text and are encoded back in the table's charset. The 1 << 30 limit
      // keeps them from being cut. Other blobs arrive as bytes.
      QByteArray bytes = v.Is<QString>() ? table->TextCharset().Encode(v.As<QString>(), 1 << 30) : v.As<QByteArray>();
      // `row` counts only non-null values, because nulls skip past its increment, so sizes[i]
      // belongs to the i-th non-null value.
      if (row < c.sizes.size()) {
        EXPECT_EQ(bytes.size(), c.sizes[row]) << "record " << row;
      }
      // `start` holds at most `leader` bytes. A shorter value, such as 5 bytes, is compared only
      // with the first 5 bytes of the leader.
      const QByteArray start = bytes.mid(prefix, leader);
      EXPECT_EQ(lead.left(start.size()), start) << "record " << row;
      ++row;
    }
    // Each table must have at least one non-null value, or the loop checked nothing.
    EXPECT_GT(values, 0);
  }
  // A known phrase must appear in the first value of the encrypted memo field, so the blob file's
  // decryption is checked beyond its leader.
  std::unique_ptr<te::Table> memo = te::Table::Open(Sample(fs::path(dir_) / "encrypt/encryptedmemo.db"),
                                                    te::OpenOptions{false, kPassword});
  std::unique_ptr<te::Cursor> cursor = memo->Scan();
  ASSERT_TRUE(cursor->Advance());
  EXPECT_TRUE(cursor->Get(0).As<QString>().contains(QStringLiteral("The PARADOX File Structure")));
}

}  // namespace
