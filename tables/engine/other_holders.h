// Keeping off tables that other programs hold.
//
// The engine's own sharing (holds.h, the Table's opens) keeps instances of
// this program apart. Programs that do not take part in it, such as the
// suite's programs under the Windows-compatible layer, any other process of
// this computer, and programs on other computers through a shared folder's
// locks, are found here (platform/holders.h). Every step that replaces,
// renames, deletes or empties a table calls CheckNotHeldElsewhere just before
// it acts; a process that opens a file of the table between the check and
// the step is not seen, as Linux has no share modes that would keep it out.
#pragma once

#include "platform/file_path.h"
#include "platform/files.h"

#include <vector>

namespace tables::engine {

// `dbPath` is the absolute name of the table's .DB.

// The files of the table `dbPath` that exist, as its folder lists them: its
// .DB, .PX, .MB, .VAL, every .X?? and .Y?? of it, and "<table>.LCK".
std::vector<platform::FilePath> TableFiles(const platform::FilePath& dbPath);
// The entries of the folder of `dbPath`; none when it does not exist. Fails
// with kOpenFailure when it cannot be listed.
std::vector<platform::DirEntry> ListFolderOf(const platform::FilePath& dbPath);
// TableFiles from `entries`, a listing of that folder.
std::vector<platform::FilePath> TableFiles(const platform::FilePath& dbPath,
                                           const std::vector<platform::DirEntry>& entries);

// Fails with kTableBusy naming the held file when another process holds any
// file of the table: the text adds the holding program and its process id
// where known, and whether the suite's table engine has a session in the
// folder ("PARADOX.LCK" or "PDOXUSRS.LCK" in use by another process). Such a
// session alone refuses nothing: the table's own files decide. A folder that
// cannot be listed, or a check that fails, fails with kOpenFailure; nothing
// has been changed then either.
void CheckNotHeldElsewhere(const platform::FilePath& dbPath);
// The same for `files` of the table `dbPath` only (those that a step
// replaces or removes).
void CheckNotHeldElsewhere(const platform::FilePath& dbPath, const std::vector<platform::FilePath>& files);

}  // namespace tables::engine
