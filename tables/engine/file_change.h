// A change of one table's files as one step: whatever point a process is
// killed at, the next open of the table finds exactly the old files or
// exactly the new ones, and no file of the change is left over.
//
// Every change of a table's files goes through here: creating and emptying
// a table, writing its records (the .DB changed in place, its .PX and
// secondary indexes rebuilt), rebuilding its indexes, putting one table's
// files in the place of another's, dropping a table. A change is planned
// first, naming every file it touches:
//   Write(target)          the target gets new bytes (created or replaced);
//   MoveIn(source, target) a file of another table takes the target's place;
//   Remove(target)         the target goes;
//   ChangeInPlace(...)     the .DB is changed where it lies (new blocks and
//                          header written over the old).
// Then, in this order:
//   1. Begin(): the files are checked: none that is to be replaced or removed
//      is held by another program (other_holders.h) or read-only, and no file
//      of the table lies in the folder twice under names that differ only in
//      letter case. The plan goes to the journal "<table>.DB~journal"
//      (journal.h), synced with its folder. Nothing has changed before this.
//   2. The caller writes each new file under its scratch name
//      ("Kassa.X02~new", Scratch()), which is created with the mode, group
//      and (where this process may) owner of the file it replaces, or of the
//      .DB for a new companion; and changes the .DB in place, handing the old
//      bytes of every region to SaveOld() before overwriting them (they are
//      appended to the journal and synced first). The sources of MoveIn are
//      given the targets' mode and group here too.
//   3. Commit(): the scratch files and the .DB are synced, the journal gets
//      its commit record, synced: from here on every recovery finishes the
//      change. Every old file that is replaced or removed is moved aside
//      ("Kassa.PX~old"), every new one moved in, the folder synced; then the
//      aside files are removed, and the journal last. A change in place
//      alone (records appended to a table without indexes) needs no commit
//      record: removing its journal finishes it.
// A change that fails before its commit, or whose moves fail, is rolled
// back: the old bytes written back over the .DB and the .DB cut to its old
// size, files moved back, scratch files removed, the journal removed. The
// first failure is the one reported; a roll back that cannot be completed
// leaves the journal, and the next open completes it.
//
// Between processes: the process making a change holds its journal against
// every other open until the change is over. Recovery takes the journal the
// same way, so a change that is still running is never taken for an
// interrupted one: its table is busy (kTableBusy).
//
// Power cuts: the journal (its name included) is on the device before
// anything it protects changes, the new files and the .DB before the commit
// record, and the moves before the aside files go. A power cut can leave
// scratch files of a change whose plan never reached the device; they are
// never taken for table files.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/file_path.h"
#include "platform/files.h"
#include "tables/engine/journal.h"

namespace tables::engine {

class FileChange {
 public:
  // A change of the files of the table whose .DB is `db`.
  explicit FileChange(platform::FilePath db);
  // A change that has begun and is not over is rolled back.
  ~FileChange();
  FileChange(const FileChange&) = delete;
  FileChange& operator=(const FileChange&) = delete;

  // The plan; only before Begin. Every file lies in the .DB's folder.
  void Write(const platform::FilePath& target);
  void MoveIn(const platform::FilePath& source, const platform::FilePath& target);
  void Remove(const platform::FilePath& target);
  // The .DB changes in place through `db`, the table's own open of it,
  // whose size is `oldSize` now.
  void ChangeInPlace(platform::File* db, std::uint64_t oldSize);
  // Whether the plan has anything to move into place or remove (a change
  // in place alone renames nothing).
  bool Renames() const;

  void Begin();

  // The open scratch file for the planned Write `target`, created at the
  // first call. The change syncs and closes it.
  platform::File& Scratch(const platform::FilePath& target);
  // Writes `head` and then `body` as the whole new content of `target`.
  void WriteScratch(const platform::FilePath& target, const QByteArray& head,
                    const std::uint8_t* body = nullptr, std::size_t bodySize = 0);
  // The in-place file's bytes of each region, before they are overwritten
  // the first time: one record, synced. Regions beyond its old size need
  // none: they are cut off.
  void SaveOld(const std::vector<journal::OldBytes>& regions);

  void Commit();
  // Undoes a change that has begun; fails when it cannot be undone (the
  // journal then stays for the next open).
  void RollBack();

 private:
  struct Planned {
    journal::Entry entry;
    platform::FilePath target;
    platform::FilePath source;
  };
  Planned* Find(const platform::FilePath& target);
  void Add(journal::EntryKind kind, const platform::FilePath& target, const platform::FilePath& source);
  void Append(const QByteArray& record, bool sync);

  platform::FilePath db_;
  std::vector<Planned> plan_;
  platform::File* inPlace_ = nullptr;
  std::map<QString, platform::File> scratch_;  // by upper-case target name
  platform::File journal_;
  std::uint64_t journalSize_ = 0;
  bool begun_ = false;
  bool committed_ = false;  // the commit record is in the journal
  bool folderSynced_ = false;
  bool over_ = false;
};

// Finishes or rolls back a change of the table `db`'s files that a process
// left when it ended (its journal is there and nobody holds it): with a
// commit record, the change is finished; without, it is undone. Then no
// journal, scratch or aside file of it is left. Does nothing when there is
// no journal; fails with kTableBusy when a running change holds it or
// another program holds a file that recovery must move, and with the
// engine's errors when a step fails (the journal then stays).
void RecoverFileChange(const platform::FilePath& db);

// Fails with kReplaceFailed, naming both, when two files of the table `db`
// (its .DB, companions or lock file) lie in its folder under names that
// differ only in letter case: which table is meant cannot be known. Every
// change that moves or removes files checks this first; operations made of
// several changes check it before the first.
void RefuseLetterCaseTwins(const platform::FilePath& db);
// The same for the table's files as a listing of the folder gave them
// (TableFiles in other_holders.h).
void RefuseLetterCaseTwins(const platform::FilePath& db, const std::vector<platform::FilePath>& files);

// The journal of an unfinished change of `db`'s files, when there is one,
// without touching anything (empty otherwise).
QString UnfinishedChange(const platform::FilePath& db);

// The names the change gives the files it handles, beside their own:
// "Kassa.DB~journal", "Kassa.X02~new", "Kassa.PX~old".
platform::FilePath JournalName(const platform::FilePath& db);
platform::FilePath ScratchName(const platform::FilePath& file);
platform::FilePath AsideName(const platform::FilePath& file);
// The name a file under a scratch or aside name stands for ("Kassa.X02" for
// "Kassa.X02~new"); empty for any other name.
QString NameBeforeChange(const QString& leaf);

}  // namespace tables::engine
