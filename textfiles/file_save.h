// Saving the text pane's bytes over a file, so that the file keeps what other
// programs and users rely on (its owner, group and permission bits) and
// nothing is lost on the way.
//
// Two ways, chosen per save:
//   - Replace (the usual one): the bytes go to a new file beside the target
//     (save_names.h), are flushed to the device, take the target's owner,
//     group and permission bits, and then take its place in one step. A
//     killed save leaves the old file whole.
//   - Rewrite in place, where a new file cannot be what the old one was: when
//     the process may not give the new file the target's owner or group
//     (only the superuser may give a file away), when the target's folder
//     takes no new file (no right to create one there), and when the target
//     has more than one name (hard links), which a new file would part. A
//     copy of the old text is made first, beside the target (or in the
//     user's own data folder, OwnDataFolder, when the folder takes no new
//     file) and flushed; then the target is written, cut to its new length
//     and flushed; then the copy is removed. When writing fails, the old
//     text is put back and the copy removed; when even that fails, the copy
//     stays and the failure names it. A killed save leaves the copy.
// A target that is a link is followed: the file at its end is saved in its
// own folder and the link stays. A name that is no regular file (a folder, a
// device, a pipe) is refused, and so is a target that another program has
// open for writing (it would write over ours). Before saving, the new files
// of unfinished saves of the same target are removed (save_names.h).
//
// Failures: EFCreateError (the file cannot be created, replaced or
// written: a read-only target, a missing folder, a target another program
// holds; the absolute name and the system's text; or a copy of the old text
// that could be made nowhere, named by the copy's path), EWriteError (writing
// or flushing failed, e.g. a full disk; the target keeps its old text, or the
// failure names the copy that holds it). On every failure the caller still
// has the bytes.
#pragma once

#include <QByteArray>

#include "platform/environment.h"
#include "platform/file_path.h"

namespace textfiles {

// Writes `bytes` to the file `name`. A copy that a failure leaves is named
// by its Windows name in `layout` where a drive reaches it.
void SaveFileBytes(const platform::FilePath& name, const QByteArray& bytes, const platform::DriveLayout& layout);

}  // namespace textfiles
