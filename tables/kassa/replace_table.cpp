/*
 * Puts a source table's files in the place of a target table's files, all within one FileChange.
 * First, any interrupted change on the target is recovered. The old files are then checked and
 * held. Each source file is queued to move in under the target's name. Each target file that no
 * incoming file replaces is queued for removal. Finally the change begins and commits.
 */
#include "tables/kassa/replace_table.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/file_change.h"
#include "tables/engine/holds.h"

namespace tables::kassa {

namespace {

namespace te = tables::engine;

// The table's files: its .DB first, then its companions.
std::vector<platform::FilePath> TableFiles(const platform::FilePath& db) {
  std::vector<platform::FilePath> files;
  // The .DB is listed only when it exists; the companions follow, as CompanionFiles reports them.
  if (platform::FileExists(db)) files.push_back(db);
  for (platform::FilePath& file : te::CompanionFiles(db)) files.push_back(std::move(file));
  return files;
}

bool IsBusy(platform::ErrorCode rc) {
  return rc == platform::kErrorSharingViolation || rc == platform::kErrorLockViolation;
}

// Holds the old table's files against every other program (deleting and
// renaming stays allowed, for this program's own steps), after checking that
// nobody uses them and that they may be written.
class OldFilesHold {
 public:
  explicit OldFilesHold(const platform::FilePath& db) {
    // When the target has no .DB, nothing is checked or held, not even its companions.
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
      files_.push_back(std::move(held));
    }
  }

 private:
  std::vector<platform::File> files_;
};

}  // namespace

void ReplaceTable(const platform::FilePath& targetDb, const platform::FilePath& sourceDb) {
  te::RecoverFileChange(targetDb);
  OldFilesHold hold(targetDb);
  te::FileChange change(targetDb);
  std::vector<QString> coming;
  for (const platform::FilePath& file : TableFiles(sourceDb)) {
    const platform::FilePath target = te::CompanionFor(file, targetDb);
    change.MoveIn(file, target);
    // Leaf names are compared upper-cased, so an existing "Kassa.px" is not removed when
    // "KASSA.PX" comes in.
    coming.push_back(target.Leaf().toUpper());
  }
  for (const platform::FilePath& file : TableFiles(targetDb)) {
    if (std::find(coming.begin(), coming.end(), file.Leaf().toUpper()) == coming.end()) change.Remove(file);
  }
  change.Begin();
  change.Commit();
}

}  // namespace tables::kassa
