/*
 * Keeps a table's companion files from being changed by other programs, by opening them with
 * restrictive share modes and reading the failures. IndexHold keeps the .PX open for as long as it
 * holds it. CheckCompanionsFree opens each companion once, refusing to share, which only succeeds
 * when no other handle has it open. Both send open failures through FailUnlessGone: a vanished
 * file passes, a sharing or lock conflict becomes kTableBusy for the table, and anything else
 * becomes kOpenFailure for the companion.
 */
#include "tables/engine/holds.h"

#include "tables/engine/companions.h"
#include "tables/engine/engine_errors.h"

namespace tables::engine {

namespace {
// These are the codes an open reports when another handle's share mode or lock excludes the access
// asked for.
bool IsBusyCode(platform::ErrorCode rc) {
  return rc == platform::kErrorSharingViolation || rc == platform::kErrorLockViolation;
}

// A file that is gone by the time it is opened needs no holding; any other
// failure means the table cannot be kept safe, so it ends the work.
void FailUnlessGone(platform::ErrorCode rc, const platform::FilePath& dbPath, const platform::FilePath& file) {
  // The not-found codes pass because FileExists and Open are separate calls, so the file can
  // vanish between them.
  if (rc == platform::kOk || rc == platform::kErrorFileNotFound || rc == platform::kErrorPathNotFound) return;
  // Busy is reported against the table itself, not against the companion that was busy.
  if (IsBusyCode(rc)) ThrowEngineError(kTableBusy, dbPath.Name());
  ThrowIoError(kOpenFailure, file.Name(), rc);
}
}  // namespace

void IndexHold::Acquire(const platform::FilePath& dbPath, bool shareDelete) {
  // Any earlier hold is closed first, so a repeated Acquire holds one handle and a vanished .PX
  // leaves nothing held.
  Release();
  const platform::FilePath px = CompanionName(dbPath, QStringLiteral("PX"));
  if (!platform::FileExists(px)) return;
  // Others may read and write the .PX, but they may delete it only when shareDelete is set.
  const platform::ErrorCode rc =
      platform::File::Open(px, platform::kAccessRead,
                           platform::kShareRead | platform::kShareWrite |
                               (shareDelete ? platform::kShareDelete : platform::kShareNone),
                           platform::Disposition::kOpenExisting, &file_);
  FailUnlessGone(rc, dbPath, px);
}

void IndexHold::Release() { file_.Close(); }

void CheckCompanionsFree(const platform::FilePath& dbPath) {
  for (const char* ext : {"PX", "MB", "LCK"}) {
    const platform::FilePath name = CompanionName(dbPath, QString::fromLatin1(ext));
    if (!platform::FileExists(name)) continue;
    platform::File probe;
    // With no sharing allowed, this open fails with a busy code whenever any handle to the file is
    // open, including one in this process such as an IndexHold.
    const platform::ErrorCode rc = platform::File::Open(
        name, platform::kAccessRead, platform::kShareNone, platform::Disposition::kOpenExisting, &probe);
    FailUnlessGone(rc, dbPath, name);
  }
}

}  // namespace tables::engine
