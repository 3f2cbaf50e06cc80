/*
 * Builds the names of a save's own files from the target's leaf, this process's id and a
 * process-wide counter, and removes new files that killed saves left behind. RemoveUnfinishedSaves
 * lists the target's folder and matches each name against the ".tmp" pattern for that leaf. It
 * deletes a file only when its process no longer runs and no holder is found. A listing that fails
 * removes nothing.
 */
#include "textfiles/save_names.h"

#include <unistd.h>

#include <QRegularExpression>

#include <atomic>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/holders.h"
#include "tables/keytable/key_text_files.h"
#include "textfiles/pane_texts.h"

namespace textfiles {

namespace {

// For "/a/b.txt" this gives "/a" and LeafOf gives "b.txt"; with no '/' at all, both give the whole
// path.
std::string FolderOf(const std::string& hostPath) {
  return hostPath.substr(0, hostPath.find_last_of('/'));
}

std::string LeafOf(const std::string& hostPath) {
  return hostPath.substr(hostPath.find_last_of('/') + 1);
}

// "~<leaf>.<process id>-<counter>.<ending>", the counter shared by all
// files of this process.
std::string OwnName(const std::string& hostTarget, const char* ending) {
  // Atomic, so saves on different threads still draw distinct numbers; the first name ends in
  // "-0".
  static std::atomic<unsigned> counter{0};
  return "~" + LeafOf(hostTarget) + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + "." +
         ending;
}

}  // namespace

std::string NewFileFor(const std::string& hostTarget) {
  return FolderOf(hostTarget) + "/" + OwnName(hostTarget, "tmp");
}

std::string CopyNameFor(const std::string& hostTarget) { return OwnName(hostTarget, "bak"); }

std::string OwnDataFolder() { return platform::UserDataFolder() + "/morvalla-install"; }

void RemoveUnfinishedSaves(const std::string& hostTarget) {
  const std::string folder = FolderOf(hostTarget);
  std::vector<platform::DirEntry> entries;
  if (platform::ListDirectory(platform::Folder::OfHost(folder).Itself(), &entries) != platform::kOk) return;
  // The leaf is escaped so its dots match literally; group 1 is the process id, e.g. 4321 from
  // "~Dagrapport.ini.4321-7.tmp". Copies (".bak") never match.
  const QRegularExpression ours(QStringLiteral("^~%1\\.([0-9]{1,10})-[0-9]{1,10}\\.tmp$")
                                    .arg(QRegularExpression::escape(QString::fromStdString(LeafOf(hostTarget)))));
  for (const platform::DirEntry& entry : entries) {
    const QRegularExpressionMatch match = ours.match(entry.name);
    if (entry.isDirectory || !match.hasMatch() || platform::ProcessRuns(match.captured(1).toLong())) continue;
    // A save of another computer in a shared folder is seen only by its
    // locks: such a file stays.
    const std::string path = folder + "/" + entry.name.toStdString();
    bool held = true;
    platform::Holder holder;
    // A lookup that fails counts as held, so the file stays.
    if (platform::FindOtherHolderHost({path}, platform::HoldKind::kAnyUse, &held, &holder) != platform::kOk ||
        held) {
      continue;
    }
    platform::DeleteHostFile(path);
  }
}

void RemoveUnfinishedSavesIn(const platform::Folder& dir) {
  for (const QString& name : {texts::kSettingsFile, tables::keytable::kKeyTextFile}) {
    // The name is followed through links first, so cleanup happens beside the file a link leads
    // to, where the save puts its files.
    std::string hostTarget;
    if (platform::LinkTarget(dir.File(name), &hostTarget) == platform::kOk) RemoveUnfinishedSaves(hostTarget);
  }
}

}  // namespace textfiles
