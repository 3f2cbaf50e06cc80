#include "tables/kassa/replace_table.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/holds.h"
#include "tables/engine/other_holders.h"
#include "tables/engine/table.h"
#include "tables/engine/companions.h"

namespace tables::kassa {

using engine::AsideCompanionFiles;
using engine::AsideName;
using engine::CompanionFiles;
using engine::CompanionFor;
using engine::NameBeforeAside;

namespace {

namespace te = tables::engine;

std::function<void(int)>& StepHook() {
  static std::function<void(int)> hook;
  return hook;
}

// Numbers the file steps of one call for the test hook.
class Steps {
 public:
  void Next() {
    ++count_;
    if (StepHook()) StepHook()(count_);
  }

 private:
  int count_ = 0;
};

// The table's files: its .DB first, then its companions.
std::vector<platform::FilePath> TableFiles(const platform::FilePath& db) {
  std::vector<platform::FilePath> files;
  if (platform::FileExists(db)) files.push_back(db);
  for (platform::FilePath& file : CompanionFiles(db)) files.push_back(std::move(file));
  return files;
}

bool IsBusy(platform::ErrorCode rc) {
  return rc == platform::kErrorSharingViolation || rc == platform::kErrorLockViolation;
}

[[noreturn]] void FailStep(const QString& what, const platform::FilePath& from,
                           const platform::FilePath& to, platform::ErrorCode rc,
                           const QStringList& extra = {}) {
  QStringList contexts{QStringLiteral("File: ") + from.Name()};
  if (!to.Name().isEmpty()) contexts << QStringLiteral("File: ") + to.Name();
  contexts << what;
  if (rc != platform::kOk) contexts << platform::SysErrorMessage(rc);
  contexts << extra;
  te::ThrowEngineErrorWith(te::kReplaceFailed, contexts);
}

struct Move {
  platform::FilePath from;
  platform::FilePath to;
};

// Moves back what `done` moved, newest first; the files it could not put
// back, as context lines.
QStringList PutBack(const std::vector<Move>& done) {
  QStringList notBack;
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    if (platform::MoveFile(it->to, it->from) != platform::kOk) {
      notBack << QStringLiteral("Not put back: ") + it->to.Name();
    }
  }
  return notBack;
}

// Holds the old table's files against every other program (deleting and
// renaming stays allowed, for this program's own steps), after checking that
// nobody uses them and that they may be written.
class OldFilesHold {
 public:
  explicit OldFilesHold(const platform::FilePath& db) {
    if (!platform::FileExists(db)) return;
    te::CheckCompanionsFree(db);
    for (const platform::FilePath& file : TableFiles(db)) {
      platform::File held;
      const platform::ErrorCode rc =
          platform::File::Open(file, platform::kAccessRead, platform::kShareDelete,
                               platform::Disposition::kOpenExisting, &held);
      if (IsBusy(rc)) {
        te::ThrowEngineError(te::kTableBusy, file.Name(),
                             QStringLiteral("Another program has the table open."));
      }
      if (rc != platform::kOk) te::ThrowIoError(te::kOpenFailure, file.Name(), rc);
      if (platform::IsReadOnly(file)) {
        te::ThrowEngineError(te::kTableReadOnly, file.Name(),
                             QStringLiteral("The file is read-only and cannot be replaced."));
      }
      files_.push_back(std::move(held));
    }
  }

 private:
  std::vector<platform::File> files_;
};

}  // namespace

void SetStepHookForTest(std::function<void(int)> hook) { StepHook() = std::move(hook); }

void ReplaceTable(const platform::FilePath& targetDb, const platform::FilePath& sourceDb) {
  OldFilesHold hold(targetDb);
  // Programs outside this program's sharing: the old table and the copy must
  // be free of them too. This is the last look before the first move; a
  // process that opens one of the files between here and the moves is not
  // seen, as Linux has no share modes that would keep it out.
  te::CheckNotHeldElsewhere(targetDb);
  te::CheckNotHeldElsewhere(sourceDb);
  Steps steps;
  std::vector<Move> done;
  auto move = [&](const platform::FilePath& from, const platform::FilePath& to) {
    steps.Next();
    const platform::ErrorCode rc = platform::MoveFile(from, to);
    if (rc == platform::kOk) {
      done.push_back({from, to});
      return;
    }
    const QStringList notBack = PutBack(done);
    FailStep(QStringLiteral("The file could not be renamed; the table is as it was."), from, to,
             rc, notBack);
  };

  const std::vector<platform::FilePath> newFiles = TableFiles(sourceDb);
  std::vector<platform::FilePath> aside;
  for (const platform::FilePath& file : TableFiles(targetDb)) {
    move(file, AsideName(file));
    aside.push_back(AsideName(file));
  }
  for (const platform::FilePath& file : newFiles) move(file, CompanionFor(file, targetDb));

  // The .DB~old goes last: while it exists the replacement counts as
  // unfinished.
  if (!aside.empty()) std::rotate(aside.begin(), aside.begin() + 1, aside.end());
  bool first = true;
  for (const platform::FilePath& file : aside) {
    steps.Next();
    const platform::ErrorCode rc = platform::DeleteFile(file);
    if (rc == platform::kOk) {
      first = false;
      continue;
    }
    if (first) {
      const QStringList notBack = PutBack(done);
      FailStep(QStringLiteral("The old file could not be removed; the table is as it was."), file,
               platform::FilePath(QString()), rc, notBack);
    }
    FailStep(QStringLiteral("The new table is in place; the old file is removed by the next run."),
             file, platform::FilePath(QString()), rc);
  }
}

void RecoverReplacement(const platform::FilePath& targetDb, const platform::FilePath& sourceDb) {
  const platform::FilePath dbOld = AsideName(targetDb);
  const std::vector<platform::FilePath> asideCompanions = AsideCompanionFiles(targetDb);
  if (!platform::FileExists(dbOld) && asideCompanions.empty()) return;
  // Finishing moves files of both tables: not while another program holds
  // one of them (the same unavoidable gap as in ReplaceTable follows).
  te::CheckNotHeldElsewhere(targetDb);
  te::CheckNotHeldElsewhere(sourceDb);
  Steps steps;
  auto move = [&](const platform::FilePath& from, const platform::FilePath& to) {
    steps.Next();
    const platform::ErrorCode rc = platform::MoveFile(from, to);
    if (rc != platform::kOk) {
      FailStep(QStringLiteral("An interrupted replacement of the table could not be finished."),
               from, to, rc);
    }
  };
  auto remove = [&](const platform::FilePath& file) {
    if (!platform::FileExists(file)) return;
    steps.Next();
    const platform::ErrorCode rc = platform::DeleteFile(file);
    if (rc != platform::kOk) {
      FailStep(QStringLiteral("An interrupted replacement of the table could not be finished."),
               file, platform::FilePath(QString()), rc);
    }
  };

  if (platform::FileExists(dbOld)) {
    const bool newDbWaiting = platform::FileExists(sourceDb);
    if (!newDbWaiting && !platform::FileExists(targetDb)) {
      // No new table anywhere: the old one goes back.
      move(dbOld, targetDb);
      for (const platform::FilePath& aside : asideCompanions) {
        if (!platform::FileExists(NameBeforeAside(aside))) move(aside, NameBeforeAside(aside));
      }
      return;
    }
    if (newDbWaiting) {
      // Step 2 has not begun: finish moving the old files aside.
      for (const platform::FilePath& file : CompanionFiles(targetDb)) {
        if (!platform::FileExists(AsideName(file))) move(file, AsideName(file));
      }
      move(sourceDb, targetDb);
    }
    for (const platform::FilePath& file : CompanionFiles(sourceDb)) move(file, CompanionFor(file, targetDb));
  }
  for (const platform::FilePath& aside : AsideCompanionFiles(targetDb)) remove(aside);
  remove(dbOld);
}

}  // namespace tables::kassa
