#include "tables/engine/file_change.h"

#include <algorithm>
#include <map>

#include "platform/errors.h"
#include "platform/winpath.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/other_holders.h"

namespace tables::engine {

using journal::EntryKind;

namespace {

const QString kJournalSuffix = QStringLiteral("~journal");
const QString kScratchSuffix = QStringLiteral("~new");
const QString kAsideSuffix = QStringLiteral("~old");

QString Key(const QString& leaf) { return leaf.toUpper(); }

bool IsBusy(platform::ErrorCode rc) {
  return rc == platform::kErrorSharingViolation || rc == platform::kErrorLockViolation;
}

// A step on `file` (and `other`, when a move) failed with `rc`.
[[noreturn]] void FailStep(const QString& what, const platform::FilePath& file, platform::ErrorCode rc,
                           const platform::FilePath* other = nullptr) {
  if (IsBusy(rc)) {
    ThrowEngineError(kTableBusy, file.Name(), QStringLiteral("Another program has the file open."));
  }
  std::vector<EngineErrorEntry> entries{{kReplaceFailed, 0, QStringLiteral("File: ") + file.Name()}};
  if (other != nullptr) entries.push_back({kReplaceFailed, 0, QStringLiteral("File: ") + other->Name()});
  entries.push_back({kReplaceFailed, 0, what});
  if (rc != platform::kOk) {
    entries.push_back({kReplaceFailed, static_cast<std::int32_t>(rc), platform::SysErrorMessage(rc)});
  }
  throw EDBEngineError(kReplaceFailed, std::move(entries), &EngineErrorText);
}

// `file` under the name its folder lists it by, found without regard to
// letter case; as it is when it cannot be found.
platform::FilePath AsListed(const platform::FilePath& file) {
  std::string host;
  if (file.ToHost(&host) != platform::kOk) return file;
  const std::size_t slash = host.rfind('/');
  const QString leaf = QString::fromUtf8(host.substr(slash == std::string::npos ? 0 : slash + 1));
  return leaf.isEmpty() ? file : file.Sibling(leaf);
}

// The .DB of the table that `file` belongs to: "Kassa0.X02" -> "Kassa0.DB".
platform::FilePath DbOf(const platform::FilePath& file) {
  const QString leaf = file.Leaf();
  const qsizetype dot = leaf.indexOf(u'.');
  return file.Sibling((dot < 0 ? leaf : leaf.left(dot)) + QStringLiteral(".DB"));
}

// The steps that finish or undo a planned change. Each is written so that
// running it again, after a kill at any point of an earlier run, goes on
// from where that run stopped: what a step has done shows in which of the
// names (target, scratch or source, aside) exist.
class Steps {
 public:
  Steps(const platform::FilePath& db, const std::vector<journal::Entry>& plan) : db_(db) {
    for (const journal::Entry& e : plan) {
      entries_.push_back({e, db.Sibling(e.target), e.source.isEmpty() ? db : db.Sibling(e.source)});
    }
  }

  // Old files aside, new ones in, the folder synced; true when done. A
  // failed move throws; the caller rolls back.
  void MoveAll() {
    for (const Item& item : entries_) {
      if (item.entry.kind == EntryKind::kInPlace || !item.entry.existed) continue;
      const platform::FilePath aside = AsideName(item.target);
      const bool newWaiting = item.entry.kind == EntryKind::kRemove || platform::FileExists(NewOf(item));
      if (newWaiting && platform::FileExists(item.target) && !platform::FileExists(aside)) {
        Move(item.target, aside, QStringLiteral("The old file could not be moved aside."));
      }
    }
    for (const Item& item : entries_) {
      if (item.entry.kind != EntryKind::kWrite && item.entry.kind != EntryKind::kMoveIn) continue;
      const platform::FilePath from = NewOf(item);
      if (platform::FileExists(from)) Move(from, item.target, QStringLiteral("The new file could not be moved into place."));
    }
    SyncFolder();
  }

  // The aside files removed. A file that cannot be removed stays; the change
  // stands (the new files are in place) and the next recovery removes it.
  bool RemoveAside() {
    bool all = true;
    for (const Item& item : entries_) {
      if (item.entry.kind == EntryKind::kInPlace || !item.entry.existed) continue;
      const platform::FilePath aside = AsideName(item.target);
      if (platform::FileExists(aside) && platform::DeleteFile(aside) != platform::kOk) all = false;
    }
    return all;
  }

  // Every moved file back where it was, the scratch files removed, the old
  // bytes written back over the in-place file (through `inPlace` when open,
  // else opened here) and that file cut to its old size.
  void Back(const std::vector<journal::OldBytes>& old, platform::File* inPlace) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      const Item& item = *it;
      if (item.entry.kind == EntryKind::kInPlace) continue;
      const platform::FilePath aside = AsideName(item.target);
      const bool oldAside = item.entry.existed && platform::FileExists(aside);
      if (item.entry.kind != EntryKind::kRemove && (oldAside || !item.entry.existed) &&
          platform::FileExists(item.target) && !platform::FileExists(NewOf(item))) {
        Move(item.target, NewOf(item), QStringLiteral("The new file could not be moved back."));
      }
      if (oldAside) Move(aside, item.target, QStringLiteral("The old file could not be put back."));
      if (item.entry.kind == EntryKind::kWrite) {
        const platform::FilePath scratch = ScratchName(item.target);
        if (platform::FileExists(scratch)) Check(platform::DeleteFile(scratch), scratch, QStringLiteral("The new file could not be removed."));
      }
    }
    for (const Item& item : entries_) {
      if (item.entry.kind == EntryKind::kInPlace) PutBack(item, old, inPlace);
    }
    SyncFolder();
  }

 private:
  struct Item {
    journal::Entry entry;
    platform::FilePath target;
    platform::FilePath source;
  };

  static platform::FilePath NewOf(const Item& item) {
    return item.entry.kind == EntryKind::kMoveIn ? item.source : ScratchName(item.target);
  }

  static void Check(platform::ErrorCode rc, const platform::FilePath& file, const QString& what) {
    if (rc != platform::kOk) FailStep(what, file, rc);
  }

  static void Move(const platform::FilePath& from, const platform::FilePath& to, const QString& what) {
    const platform::ErrorCode rc = platform::MoveFile(from, to);
    if (rc != platform::kOk) FailStep(what, from, rc, &to);
  }

  void SyncFolder() const {
    const platform::FilePath folder = db_.Parent();
    const platform::ErrorCode rc = platform::SyncFolder(folder);
    if (rc != platform::kOk) ThrowIoError(kWriteFailure, folder.Name(), rc);
  }

  static void PutBack(const Item& item, const std::vector<journal::OldBytes>& old, platform::File* open) {
    platform::File own;
    platform::File* file = open;
    if (file == nullptr) {
      const platform::ErrorCode rc = platform::File::Open(
          item.target, platform::kAccessReadWrite, platform::kShareRead | platform::kShareWrite,
          platform::Disposition::kOpenExisting, &own);
      if (rc == platform::kErrorFileNotFound) return;  // nothing left to put back into
      Check(rc, item.target, QStringLiteral("The changed file could not be opened to put its old bytes back."));
      file = &own;
    }
    const QString what = QStringLiteral("The old bytes could not be written back.");
    // The first image of a region is its old content: written last.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
      Check(file->WriteAt(it->offset, it->bytes.constData(), static_cast<std::size_t>(it->bytes.size())),
            item.target, what);
    }
    Check(file->Truncate(item.entry.size), item.target, what);
    Check(file->Flush(), item.target, what);
    if (file == &own) Check(own.Close(), item.target, what);
  }

  platform::FilePath db_;
  std::vector<Item> entries_;
};

}  // namespace

void RefuseLetterCaseTwins(const platform::FilePath& db) { RefuseLetterCaseTwins(db, TableFiles(db)); }

void RefuseLetterCaseTwins(const platform::FilePath& db, const std::vector<platform::FilePath>& files) {
  std::map<QString, QString> seen;
  for (const platform::FilePath& file : files) {
    const QString leaf = file.Leaf();
    auto [it, added] = seen.emplace(Key(leaf), leaf);
    if (added) continue;
    ThrowEngineErrorWith(kReplaceFailed,
                         {QStringLiteral("File: ") + db.Sibling(it->second).Name(),
                          QStringLiteral("%1 and %2: the names differ only in letter case; which table is meant "
                                         "cannot be known. Nothing has been changed.")
                              .arg(it->second, leaf)});
  }
}

platform::FilePath JournalName(const platform::FilePath& db) { return db.Sibling(db.Leaf() + kJournalSuffix); }
platform::FilePath ScratchName(const platform::FilePath& file) { return file.Sibling(file.Leaf() + kScratchSuffix); }
platform::FilePath AsideName(const platform::FilePath& file) { return file.Sibling(file.Leaf() + kAsideSuffix); }

QString NameBeforeChange(const QString& leaf) {
  for (const QString& suffix : {kScratchSuffix, kAsideSuffix}) {
    if (leaf.endsWith(suffix, Qt::CaseInsensitive)) return leaf.chopped(suffix.size());
  }
  return QString();
}

// ------------------------------------------------------------ FileChange

FileChange::FileChange(platform::FilePath db) : db_(std::move(db)) {}

FileChange::~FileChange() {
  if (!begun_ || over_) return;
  try {
    RollBack();
  } catch (const platform::Exception&) {
    // Nothing is lost: the journal stays, and the next open of the table
    // undoes the change. The failure that ended the change is the one
    // reported.
  }
}

FileChange::Planned* FileChange::Find(const platform::FilePath& target) {
  for (Planned& p : plan_) {
    if (Key(p.target.Leaf()) == Key(target.Leaf())) return &p;
  }
  return nullptr;
}

void FileChange::Add(EntryKind kind, const platform::FilePath& target, const platform::FilePath& source) {
  if (begun_ || Find(target) != nullptr) {
    ThrowEngineError(kNotSupported, target.Name(), QStringLiteral("The file is planned twice in one change."));
  }
  Planned p{journal::Entry{}, target, source};
  p.entry.kind = kind;
  p.entry.target = target.Leaf();
  if (kind == EntryKind::kMoveIn) p.entry.source = source.Leaf();
  plan_.push_back(std::move(p));
}

void FileChange::Write(const platform::FilePath& target) { Add(EntryKind::kWrite, target, target); }

void FileChange::MoveIn(const platform::FilePath& source, const platform::FilePath& target) {
  Add(EntryKind::kMoveIn, target, source);
}

void FileChange::Remove(const platform::FilePath& target) { Add(EntryKind::kRemove, target, target); }

void FileChange::ChangeInPlace(platform::File* db, std::uint64_t oldSize) {
  Add(EntryKind::kInPlace, db_, db_);
  plan_.back().entry.existed = true;
  plan_.back().entry.size = oldSize;
  inPlace_ = db;
}

bool FileChange::Renames() const {
  return std::any_of(plan_.begin(), plan_.end(),
                     [](const Planned& p) { return p.entry.kind != EntryKind::kInPlace; });
}

void FileChange::Begin() {
  RecoverFileChange(db_);
  std::vector<platform::FilePath> tables{db_};
  for (Planned& p : plan_) {
    if (p.entry.kind == EntryKind::kInPlace) continue;
    p.entry.existed = platform::FileExists(p.target);
    const bool replaced = p.entry.existed;
    // Files keep the names the folder lists them under ("fk1.px" stays so
    // when "fk1.PX" is written anew).
    if (replaced) p.target = AsListed(p.target);
    if (p.entry.kind == EntryKind::kMoveIn) p.source = AsListed(p.source);
    p.entry.target = p.target.Leaf();
    if (p.entry.kind == EntryKind::kMoveIn) p.entry.source = p.source.Leaf();
    if (replaced && platform::IsLink(p.target)) {
      FailStep(QStringLiteral("The file is a link; the table's files must lie in its folder."), p.target,
               platform::kOk);
    }
    if (replaced && platform::IsReadOnly(p.target)) {
      ThrowEngineError(kTableReadOnly, p.target.Name(),
                       QStringLiteral("The file is read-only and cannot be replaced."));
    }
    if (replaced && platform::FileExists(AsideName(p.target))) {
      FailStep(QStringLiteral("A file of that name is in the way of the change; move it away."),
               AsideName(p.target), platform::kOk);
    }
    if (p.entry.kind == EntryKind::kMoveIn) {
      const platform::FilePath sourceDb = DbOf(p.source);
      if (std::none_of(tables.begin(), tables.end(),
                       [&](const platform::FilePath& t) { return Key(t.Leaf()) == Key(sourceDb.Leaf()); })) {
        tables.push_back(sourceDb);
      }
    }
  }
  if (Renames()) {
    for (const platform::FilePath& table : tables) RefuseLetterCaseTwins(table);
    // The last look before the journal at every file that is moved or
    // removed, and at the tables' lock files: a process that opens one of
    // them after it is not seen, as Linux has no share modes that would keep
    // it out. A file changed in place is shared as the table is.
    std::vector<platform::FilePath> moved;
    moved.reserve(tables.size() + 2 * plan_.size());
    for (const platform::FilePath& table : tables) moved.push_back(CompanionName(table, QStringLiteral("LCK")));
    for (const Planned& p : plan_) {
      if (p.entry.kind == EntryKind::kMoveIn) moved.push_back(p.source);
      if (p.entry.kind != EntryKind::kInPlace && p.entry.existed) moved.push_back(p.target);
    }
    CheckNotHeldElsewhere(db_, moved);
  }

  const platform::FilePath name = JournalName(db_);
  platform::ErrorCode rc = platform::File::Open(name, platform::kAccessReadWrite, platform::kShareDelete,
                                                platform::Disposition::kCreateNew, &journal_);
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, name.Name(), rc);
  begun_ = true;
  std::vector<journal::Entry> entries;
  for (const Planned& p : plan_) entries.push_back(p.entry);
  journalSize_ = 0;
  // Synced with the first record that something relies on.
  Append(journal::EncodePlan(entries), false);

  // A file moved into the table's place takes the place's mode and group.
  for (const Planned& p : plan_) {
    if (p.entry.kind != EntryKind::kMoveIn) continue;
    const platform::FilePath& model = p.entry.existed ? p.target : db_;
    if (!platform::FileExists(model)) continue;
    platform::File source;
    rc = platform::File::Open(p.source, platform::kAccessRead, platform::kShareRead | platform::kShareWrite,
                              platform::Disposition::kOpenExisting, &source);
    if (rc == platform::kOk) rc = source.MatchOwnerAndMode(model);
    if (rc == platform::kOk) rc = source.Close();
    if (rc != platform::kOk) {
      FailStep(QStringLiteral("The file could not be given the mode and group of the file it replaces."),
               p.source, rc);
    }
  }
}

void FileChange::Append(const QByteArray& record, bool sync) {
  const platform::FilePath name = JournalName(db_);
  platform::ErrorCode rc = journal_.WriteAt(journalSize_, record.constData(), static_cast<std::size_t>(record.size()));
  if (rc == platform::kOk && sync) rc = journal_.Flush();
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, name.Name(), rc);
  journalSize_ += static_cast<std::uint64_t>(record.size());
  // The journal's own name must outlast a power cut before anything that
  // the journal protects changes.
  if (sync && !folderSynced_) {
    rc = platform::SyncFolder(db_.Parent());
    if (rc != platform::kOk) ThrowIoError(kWriteFailure, db_.Parent().Name(), rc);
    folderSynced_ = true;
  }
}

platform::File& FileChange::Scratch(const platform::FilePath& target) {
  const Planned* p = Find(target);
  if (!begun_ || over_ || p == nullptr || p->entry.kind != EntryKind::kWrite) {
    ThrowEngineError(kNotSupported, target.Name(), QStringLiteral("The file is not to be written by this change."));
  }
  auto it = scratch_.find(Key(target.Leaf()));
  if (it != scratch_.end()) return it->second;
  const platform::FilePath name = ScratchName(p->target);
  platform::File file;
  platform::ErrorCode rc = platform::File::Open(name, platform::kAccessReadWrite, platform::kShareNone,
                                                platform::Disposition::kCreateAlways, &file);
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, name.Name(), rc);
  const platform::FilePath& model = p->entry.existed ? p->target : db_;
  if (platform::FileExists(model)) {
    rc = file.MatchOwnerAndMode(model);
    if (rc != platform::kOk) {
      FailStep(QStringLiteral("The new file could not be given the mode and group of the file it replaces."),
               name, rc);
    }
  }
  return scratch_.emplace(Key(target.Leaf()), std::move(file)).first->second;
}

void FileChange::WriteScratch(const platform::FilePath& target, const QByteArray& head,
                              const std::uint8_t* body, std::size_t bodySize) {
  platform::File& file = Scratch(target);
  platform::ErrorCode rc = file.WriteAt(0, head.constData(), static_cast<std::size_t>(head.size()));
  if (rc == platform::kOk && bodySize > 0) rc = file.WriteAt(static_cast<std::uint64_t>(head.size()), body, bodySize);
  // Written again within one change (a keyed table's .PX at each store):
  // nothing of an earlier, longer content may stay.
  if (rc == platform::kOk) rc = file.Truncate(static_cast<std::uint64_t>(head.size()) + bodySize);
  if (rc != platform::kOk) ThrowIoError(kWriteFailure, ScratchName(Find(target)->target).Name(), rc);
}

void FileChange::SaveOld(const std::vector<journal::OldBytes>& regions) {
  const Planned* p = Find(db_);
  if (!begun_ || over_ || p == nullptr || p->entry.kind != EntryKind::kInPlace) {
    ThrowEngineError(kNotSupported, db_.Name(), QStringLiteral("The file is not changed in place by this change."));
  }
  QByteArray records;
  for (const journal::OldBytes& region : regions) {
    if (region.offset >= p->entry.size) continue;  // beyond the old end: cut off when undone
    const std::uint64_t size = std::min<std::uint64_t>(static_cast<std::uint64_t>(region.bytes.size()),
                                                       p->entry.size - region.offset);
    records.append(journal::EncodeOldBytes(region.offset, reinterpret_cast<const std::uint8_t*>(region.bytes.constData()),
                                           static_cast<std::size_t>(size)));
  }
  if (!records.isEmpty()) Append(records, true);
}

void FileChange::Commit() {
  if (!begun_ || over_) return;
  for (auto& [key, file] : scratch_) {
    const QString name = ScratchName(Find(db_.Sibling(key))->target).Name();
    platform::ErrorCode rc = file.Flush();
    if (rc == platform::kOk) rc = file.Close();
    if (rc != platform::kOk) ThrowIoError(kWriteFailure, name, rc);
  }
  scratch_.clear();
  for (const Planned& p : plan_) {
    if (p.entry.kind == EntryKind::kWrite && !platform::FileExists(ScratchName(p.target))) {
      ThrowEngineError(kNotSupported, p.target.Name(), QStringLiteral("The new file was never written."));
    }
  }
  if (inPlace_ != nullptr) {
    const platform::ErrorCode rc = inPlace_->Flush();
    if (rc != platform::kOk) ThrowIoError(kWriteFailure, db_.Name(), rc);
  }
  if (!Renames()) {
    // A change in place alone is finished by removing its journal: from
    // then on nothing would undo it. A journal that cannot be removed gets
    // the commit record instead, so that the next open keeps the change.
    if (platform::DeleteFile(JournalName(db_)) != platform::kOk) {
      Append(journal::EncodeRecord(journal::RecordType::kCommit, QByteArray()), true);
      committed_ = true;
    }
    over_ = true;
    journal_.Close();
    return;
  }
  Append(journal::EncodeRecord(journal::RecordType::kCommit, QByteArray()), true);
  std::vector<journal::Entry> entries;
  for (const Planned& p : plan_) entries.push_back(p.entry);
  Steps steps(db_, entries);
  committed_ = true;
  try {
    steps.MoveAll();
  } catch (const platform::Exception&) {
    try {
      RollBack();
    } catch (const platform::Exception&) {
      // The journal stays and the next open undoes the change; the failed
      // move is the failure to report.
    }
    throw;
  }
  over_ = true;
  // Aside files that cannot be removed leave the journal too: the next
  // recovery removes them. The change itself stands.
  if (steps.RemoveAside()) platform::DeleteFile(JournalName(db_));
  journal_.Close();
}

void FileChange::RollBack() {
  if (!begun_ || over_) return;
  for (auto& [key, file] : scratch_) file.Close();
  scratch_.clear();
  if (committed_) {
    // Undone after all: the abort record first, so that a kill while
    // undoing goes on undoing.
    Append(journal::EncodeRecord(journal::RecordType::kAbort, QByteArray()), true);
    committed_ = false;
  } else {
    // A record whose write or sync failed may still lie behind the last
    // one that succeeded; cut it off before undoing.
    platform::ErrorCode rc = journal_.Truncate(journalSize_);
    if (rc == platform::kOk) rc = journal_.Flush();
    if (rc != platform::kOk) ThrowIoError(kWriteFailure, JournalName(db_).Name(), rc);
  }
  std::vector<journal::Entry> entries;
  for (const Planned& p : plan_) entries.push_back(p.entry);
  QByteArray bytes(static_cast<qsizetype>(journalSize_), '\0');
  std::size_t got = 0;
  const platform::ErrorCode rc = journal_.ReadAt(0, bytes.data(), bytes.size(), &got);
  if (rc != platform::kOk) FailStep(QStringLiteral("The change's journal could not be read."), JournalName(db_), rc);
  bytes.truncate(static_cast<qsizetype>(got));
  Steps(db_, entries).Back(journal::Decode(bytes).oldBytes, inPlace_);
  over_ = true;
  platform::DeleteFile(JournalName(db_));
  journal_.Close();
}

// ------------------------------------------------------------ recovery

QString UnfinishedChange(const platform::FilePath& db) {
  const platform::FilePath name = JournalName(db);
  return platform::FileExists(name) ? name.Name() : QString();
}

void RecoverFileChange(const platform::FilePath& db) {
  const platform::FilePath name = JournalName(db);
  if (!platform::FileExists(name)) return;
  platform::File held;
  platform::ErrorCode rc = platform::File::Open(name, platform::kAccessReadWrite, platform::kShareDelete,
                                                platform::Disposition::kOpenExisting, &held);
  if (rc == platform::kErrorFileNotFound) return;  // finished meanwhile
  if (IsBusy(rc)) {
    ThrowEngineError(kTableBusy, db.Name(), QStringLiteral("Another program is changing the table's files."));
  }
  if (rc != platform::kOk) FailStep(QStringLiteral("The journal of an interrupted change could not be opened."), name, rc);
  bool named = false;
  rc = held.StillNamed(&named);
  if (rc != platform::kOk) FailStep(QStringLiteral("The journal of an interrupted change could not be read."), name, rc);
  if (!named) return;  // another recovery finished it between our look and our open
  std::uint64_t size = 0;
  QByteArray bytes;
  rc = held.Size(&size);
  if (rc == platform::kOk) {
    bytes.resize(static_cast<qsizetype>(size));
    std::size_t got = 0;
    rc = held.ReadAt(0, bytes.data(), bytes.size(), &got);
    bytes.truncate(static_cast<qsizetype>(got));
  }
  if (rc != platform::kOk) FailStep(QStringLiteral("The journal of an interrupted change could not be read."), name, rc);

  const journal::Contents contents = journal::Decode(bytes);
  if (contents.hasPlan) {
    const bool renames = std::any_of(contents.plan.begin(), contents.plan.end(),
                                     [](const journal::Entry& e) { return e.kind != EntryKind::kInPlace; });
    if (renames) {
      std::vector<platform::FilePath> moved{CompanionName(db, QStringLiteral("LCK"))};
      for (const journal::Entry& e : contents.plan) {
        if (e.kind == EntryKind::kInPlace) continue;
        moved.push_back(db.Sibling(e.target));
        moved.push_back(AsideName(db.Sibling(e.target)));
        if (e.kind == EntryKind::kMoveIn) moved.push_back(db.Sibling(e.source));
      }
      CheckNotHeldElsewhere(db, moved);
    }
    Steps steps(db, contents.plan);
    if (contents.committed) {
      steps.MoveAll();
      // The new files are in place: an aside file that cannot be removed
      // keeps the journal for the next recovery, and the table is usable.
      if (!steps.RemoveAside()) return;
    } else {
      steps.Back(contents.oldBytes, nullptr);
    }
  }
  rc = platform::DeleteFile(name);
  if (rc != platform::kOk && rc != platform::kErrorFileNotFound) {
    FailStep(QStringLiteral("The journal of an interrupted change could not be removed."), name, rc);
  }
}

}  // namespace tables::engine
