// A change of a table's files as one step: the journal's records, the steps
// of a change that commits and one that is undone, a running change kept
// apart from an interrupted one, the mode and group that new files take, and
// what a change refuses before it begins.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/errors.h"
#include "platform/folder.h"
#include "tables/engine/file_change.h"
#include "tables/engine/journal.h"
#include "tests/support/temp_layout.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace {

namespace te = tables::engine;
namespace tj = tables::engine::journal;
using enginetest::ErrorOf;

// ------------------------------------------------------------ journal

TEST(JournalTest, ARecordCutShortOrChangedEndsTheJournal) {
  // One entry of each kind, each with a field the others lack (existed, source, size), so the
  // decode below can be checked field by field.
  tj::Entry write;
  write.kind = tj::EntryKind::kWrite;
  write.existed = true;
  write.target = QStringLiteral("Kassa.PX");
  tj::Entry move;
  move.kind = tj::EntryKind::kMoveIn;
  move.target = QStringLiteral("Kassa.X02");
  move.source = QStringLiteral("Kassa0.X02");
  tj::Entry inPlace;
  inPlace.kind = tj::EntryKind::kInPlace;
  inPlace.existed = true;
  inPlace.size = 4096;
  inPlace.target = QStringLiteral("Kassa.DB");
  // Three old bytes saved for offset 2048; after decoding they must come back with that offset and
  // content.
  const std::uint8_t old[] = {1, 2, 3};
  const QByteArray plan = tj::EncodePlan({write, move, inPlace});
  const QByteArray oldBytes = tj::EncodeOldBytes(2048, old, sizeof old);
  const QByteArray commit = tj::EncodeRecord(tj::RecordType::kCommit, QByteArray());
  // The records lie in a fixed order: plan, then old bytes, then commit. The cut loop below relies
  // on this to know which records are whole at each prefix length.
  const QByteArray whole = plan + oldBytes + commit;

  const tj::Contents all = tj::Decode(whole);
  ASSERT_TRUE(all.hasPlan);
  ASSERT_EQ(all.plan.size(), 3u);
  EXPECT_EQ(all.plan[1].kind, tj::EntryKind::kMoveIn);
  EXPECT_EQ(all.plan[1].source, QStringLiteral("Kassa0.X02"));
  EXPECT_TRUE(all.plan[0].existed);
  EXPECT_EQ(all.plan[2].size, 4096u);
  ASSERT_EQ(all.oldBytes.size(), 1u);
  EXPECT_EQ(all.oldBytes[0].offset, 2048u);
  EXPECT_EQ(all.oldBytes[0].bytes, QByteArray("\x01\x02\x03", 3));
  EXPECT_TRUE(all.committed);

  // Cut at every length: a record counts only when it is whole.
  for (qsizetype length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    const tj::Contents cut = tj::Decode(whole.left(length));
    // For example, a prefix exactly plan.size() long holds the whole plan but no old bytes.
    // committed stays false at every length because the loop stops one byte short of the commit
    // record's end.
    EXPECT_EQ(cut.hasPlan, length >= plan.size());
    EXPECT_EQ(cut.oldBytes.size(), length >= plan.size() + oldBytes.size() ? 1u : 0u);
    EXPECT_FALSE(cut.committed);
  }
  // A changed byte ends the journal at its record.
  for (qsizetype at : {qsizetype{0}, plan.size() - 1, plan.size() + 9, whole.size() - 1}) {
    SCOPED_TRACE(at);
    QByteArray changed = whole;
    // XOR with 0x40 flips one bit, so the byte always differs from the original whatever its
    // value.
    changed[at] = static_cast<char>(changed[at] ^ 0x40);
    const tj::Contents read = tj::Decode(changed);
    EXPECT_FALSE(read.committed);
    // Only a change inside the plan must lose the plan; a change in a later record is only
    // required to drop the commit.
    if (at < plan.size()) {
      EXPECT_FALSE(read.hasPlan);
    }
  }
  // An abort after the commit undoes it.
  EXPECT_FALSE(tj::Decode(whole + tj::EncodeRecord(tj::RecordType::kAbort, QByteArray())).committed);
}

// ------------------------------------------------------------ FileChange

class FileChangeTest : public ::testing::Test {
 public:
  // Every test works inside folder D of its own temporary layout.
  FileChangeTest() { layout_.MakeDir("D"); }

  // Tests name files by their Windows path under C:\D, while layout_ reads and writes the same
  // files through host paths under "D/".
  static platform::FilePath File(const char* name) {
    return testsupport::WinFolder(QStringLiteral("C:\\D")).File(QString::fromLatin1(name));
  }
  void Put(const char* name, const char* bytes) const { layout_.WriteFile(std::string("D/") + name, bytes); }
  // A snapshot of every file in D by name and content. Comparing snapshots proves that no aside,
  // scratch or journal file was left behind.
  std::map<std::string, QByteArray> Files() const {
    std::map<std::string, QByteArray> files;
    for (const auto& e : std::filesystem::directory_iterator(layout_.Host("D"))) {
      files[e.path().filename().string()] = layout_.ReadFile("D/" + e.path().filename().string());
    }
    return files;
  }

  testsupport::TempLayout layout_;
};

TEST_F(FileChangeTest, CommitPutsTheNewFilesInPlaceAndAnUndoneChangeLeavesTheOld) {
  // A change can end in three ways: Commit, an explicit RollBack, or the destructor running with
  // neither.
  enum class End { kCommit, kRollBack, kDestroyed };
  for (End end : {End::kCommit, End::kRollBack, End::kDestroyed}) {
    SCOPED_TRACE(static_cast<int>(end));
    // D is rebuilt each round so that files left by the previous ending cannot count for this one.
    std::filesystem::remove_all(layout_.Host("D"));
    layout_.MakeDir("D");
    Put("T.DB", "old table");
    Put("T.PX", "old index");
    Put("T.VAL", "old checks");
    Put("U.X02", "index of U");
    const std::map<std::string, QByteArray> before = Files();
    {
      // Four kinds of planned file: replaced, created, removed and moved in. T.DB itself is named
      // by the change but is not in the plan.
      te::FileChange change(File("T.DB"));
      change.Write(File("T.PX"));          // replaced
      change.Write(File("T.MB"));          // created
      change.Remove(File("T.VAL"));        // removed
      change.MoveIn(File("U.X02"), File("T.X02"));  // another table's file comes in
      // All files are planned before Begin; the scratch contents are written only after it.
      change.Begin();
      change.WriteScratch(File("T.PX"), "new index");
      change.WriteScratch(File("T.MB"), "new blobs");
      if (end == End::kCommit) change.Commit();
      if (end == End::kRollBack) change.RollBack();
    }
    // The scope has closed, so the destructor has run whichever way the change ended.
    const std::map<std::string, QByteArray> after = Files();
    // After a commit, T.VAL and U.X02 are gone, U's index is under T.X02, and T.DB is untouched
    // because it was never planned.
    if (end == End::kCommit) {
      EXPECT_EQ(after, (std::map<std::string, QByteArray>{{"T.DB", "old table"},
                                                         {"T.PX", "new index"},
                                                         {"T.MB", "new blobs"},
                                                         {"T.X02", "index of U"}}));
    } else {
      // Roll back and destruction must both leave exactly the files from before, with no extra
      // file.
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(FileChangeTest, AChangeInPlaceIsUndoneFromTheOldBytes) {
  Put("T.DB", "0123456789");
  // The test keeps its own handle to write through while the change is active, so the undo must
  // work from the saved old bytes alone.
  platform::File db;
  ASSERT_EQ(platform::File::Open(File("T.DB"), platform::kAccessReadWrite, platform::kShareRead | platform::kShareWrite,
                                 platform::Disposition::kOpenExisting, &db),
            platform::kOk);
  {
    te::FileChange change(File("T.DB"));
    // 10 is the file's old length ("0123456789").
    change.ChangeInPlace(&db, 10);
    change.Begin();
    change.SaveOld({{2, QByteArray("234")}, {8, QByteArray("89XY")}});  // the tail beyond the old end is not kept
    ASSERT_EQ(db.WriteAt(2, "abc", 3), platform::kOk);
    // Six bytes written at offset 8 grow the file to 14 bytes. The rollback must restore "89" at 8
    // and also cut the file back to 10 bytes.
    ASSERT_EQ(db.WriteAt(8, "zzzzzz", 6), platform::kOk);
    change.RollBack();
  }
  EXPECT_EQ(layout_.ReadFile("D/T.DB"), QByteArray("0123456789"));
  // The only file left is T.DB itself; nothing of the journal remains.
  EXPECT_EQ(Files().size(), 1u);
}

// A change that another process is making is alive, not interrupted: the
// table is busy until it is over, and nothing of it is undone meanwhile.
TEST_F(FileChangeTest, ARunningChangeOfAnotherProcessIsLeftAlone) {
  Put("T.DB", "old table");
  Put("T.PX", "old index");
  // The child writes to `ready` once its change has begun and its scratch is written, then blocks
  // reading `go` until the parent lets it commit.
  int go[2], ready[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    te::FileChange change(File("T.DB"));
    change.Write(File("T.PX"));
    change.Begin();
    change.WriteScratch(File("T.PX"), "new index");
    char c = 1;
    // If a pipe fails, the child exits with 2, which fails the parent's exit-status check.
    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(2);
    change.Commit();
    // _exit skips static destructors and atexit handlers, so the child's copy of the test state
    // does not run its teardown.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // This snapshot includes whatever files the child's change has in flight.
  const std::map<std::string, QByteArray> running = Files();
  // Recovery must see a live change and refuse instead of undoing it.
  EXPECT_EQ(ErrorOf([] { te::RecoverFileChange(File("T.DB")); }), te::kTableBusy);
  // A second change on the same table must refuse at Begin at the latest.
  EXPECT_EQ(ErrorOf([] { te::FileChange change(File("T.DB")); change.Write(File("T.PX")); change.Begin(); }), te::kTableBusy);
  EXPECT_EQ(Files(), running);
  // Only now may the child commit.
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit status 0 means the child's Commit returned normally.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Files(), (std::map<std::string, QByteArray>{{"T.DB", "old table"}, {"T.PX", "new index"}}));
}

// New files take the mode and group of the files they replace, a new
// companion those of its .DB: the suite's account and the operator share a
// folder through a group, and neither may lose the right to write.
TEST_F(FileChangeTest, NewFilesKeepTheModeAndGroupOfWhatTheyReplace) {
  Put("T.DB", "table");
  Put("T.PX", "old index");
  Put("U.X02", "index of U");
  const gid_t group = 4242;  // a group that this process need not belong to (tests run privileged)
  // When the process is root, new files are owned by uid 0, and the expectations below rely on
  // that.
  if (getuid() != 0) GTEST_SKIP() << "giving files another group needs privileges";
  // A uid of -1 leaves the owner as it is and changes only the group.
  ASSERT_EQ(chown(layout_.Host("D/T.DB").c_str(), static_cast<uid_t>(-1), group), 0);
  // T.DB's mode and group are what new companions must take.
  ASSERT_EQ(chmod(layout_.Host("D/T.DB").c_str(), 0664), 0);
  // T.PX gets an owner and mode unlike T.DB's, so that keeping the replaced file's own values can
  // be told apart.
  ASSERT_EQ(chown(layout_.Host("D/T.PX").c_str(), 1234, group), 0);
  ASSERT_EQ(chmod(layout_.Host("D/T.PX").c_str(), 0640), 0);
  {
    te::FileChange change(File("T.DB"));
    change.Write(File("T.PX"));
    // T.X03 did not exist before, so it must take T.DB's mode and group.
    change.Write(File("T.X03"));
    // The moved-in file also counts as new for T and takes T.DB's values, not those of U.X02.
    change.MoveIn(File("U.X02"), File("T.X02"));
    change.Begin();
    change.WriteScratch(File("T.PX"), "new index");
    change.WriteScratch(File("T.X03"), "new companion");
    change.Commit();
  }
  struct Expected {
    const char* file;
    uid_t owner;
    mode_t mode;
  };
  // T.PX keeps owner 1234 and mode 0640. The new T.X03 and the moved-in T.X02 get mode 0664 from
  // T.DB and owner 0, the root process.
  for (const Expected& e : {Expected{"D/T.PX", 1234, 0640}, Expected{"D/T.X03", 0, 0664}, Expected{"D/T.X02", 0, 0664}}) {
    SCOPED_TRACE(e.file);
    struct stat st {};
    ASSERT_EQ(stat(layout_.Host(e.file).c_str(), &st), 0);
    // The mask keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, e.mode);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_uid, e.owner);
  }
}

// What a change refuses before anything changes.
TEST_F(FileChangeTest, RefusesBeforeAnythingChanges) {
  // Each case adds one obstacle on top of the same T.DB and T.PX.
  struct Case {
    const char* what;
    std::function<void(FileChangeTest&)> arrange;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"two names of one file differing in letter case",
       [](FileChangeTest& t) { t.Put("t.px", "another table's index"); }, te::kReplaceFailed},
      {"a read-only file to replace",
       [](FileChangeTest& t) { chmod(t.layout_.Host("D/T.PX").c_str(), 0444); }, te::kTableReadOnly},
      {"a file under the aside name",
       [](FileChangeTest& t) { t.Put("T.PX~old", "someone's file"); }, te::kReplaceFailed},
      {"a link among the files",
       [](FileChangeTest& t) {
         // T.PX becomes a symbolic link to T.DB.
         std::filesystem::remove(t.layout_.Host("D/T.PX"));
         std::filesystem::create_symlink(t.layout_.Host("D/T.DB"), t.layout_.Host("D/T.PX"));
       },
       te::kReplaceFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(layout_.Host("D"));
    layout_.MakeDir("D");
    Put("T.DB", "table");
    Put("T.PX", "old index");
    // The obstacle is added before the snapshot, so `before` includes it.
    c.arrange(*this);
    const std::map<std::string, QByteArray> before = Files();
    // The whole sequence runs inside ErrorOf. The refusal may come at Begin or at Commit; the test
    // only requires the expected error by the end.
    EXPECT_EQ(ErrorOf([] {
                te::FileChange change(File("T.DB"));
                change.Write(File("T.PX"));
                change.Begin();
                change.WriteScratch(File("T.PX"), "new index");
                change.Commit();
              }),
              c.error);
    // Nothing changed, not even the obstacle: t.px, T.PX~old and the link all stay as they were.
    EXPECT_EQ(Files(), before);
  }
}

}  // namespace
