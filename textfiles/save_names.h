// The files a save of the text pane makes besides its target, and the removal
// of those that a save which never finished (a killed process) left behind.
//
// For the target "<folder>/<name>" (a host path):
//   "<folder>/~<name>.<process id>-<counter>.tmp": the new text, before it
//       takes the target's place;
//   "~<name>.<process id>-<counter>.bak": a copy of the old text while the
//       target is written in place, beside the target or in the program's
//       folder of the user's data (OwnDataFolder).
// The process id and the counter keep the files of different saves apart.
#pragma once

#include <QString>

#include <string>

#include "platform/folder.h"

namespace textfiles {

// The host path of a new file for a save of `hostTarget`, beside it.
std::string NewFileFor(const std::string& hostTarget);
// The name (no folder) of a copy of the old text of `hostTarget`.
std::string CopyNameFor(const std::string& hostTarget);
// Where copies go when the target's folder takes no new file: the
// program's folder in the user's data folder ("morvalla-install").
std::string OwnDataFolder();

// Removes, beside `hostTarget`, the new files of saves of it that never
// finished: names of exactly the pattern above whose process no longer runs
// on this computer and that no other program has open or locked. Copies are
// never removed: after a killed save one may hold the only old text. A
// removal that fails is left for the next time.
void RemoveUnfinishedSaves(const std::string& hostTarget);
// The same for the files the pane saves ("Dagrapport.ini", "Tangenter.txt")
// in `folder`, as the program starts there.
void RemoveUnfinishedSavesIn(const platform::Folder& folder);

}  // namespace textfiles
