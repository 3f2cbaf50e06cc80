// The window on a throw-away data directory for the fault sweeps of the
// table buttons, and ways to look at the files a run leaves.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/InstallU.h"
#include "platform/files.h"
#include "tables/engine/format.h"
#include "tables/engine/secondary_index.h"
#include "tables/engine/session.h"
#include "tables/engine/table.h"
#include "tables/kassa/old_layout.h"
#include "tests/app/window/keytable_fixture.h"
#include "tests/faults/sweep.h"
#include "tests/tables/engine/engine_test_util.h"
#include "tests/support/win_names.h"

namespace windowsweep {

namespace te = tables::engine;

// Engine failures of a file-system call; the display shows the engine's text
// first.
inline const char* const kEngineFileFailures[] = {"Read failure.", "Write failure.", "Cannot open file."};

inline bool IsEngineFileFailure(const QString& text) {
  return std::any_of(std::begin(kEngineFileFailures), std::end(kEngineFileFailures),
                     [&](const char* first) { return text.startsWith(QString::fromLatin1(first)); });
}

// The data folder's files, with the time stamp in the headers of .DB files
// and secondary index data (.Xnn, .XGn) cleared: tables built a second apart
// differ there and nowhere else.
inline bool HasTimeStamp(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = name.substr(dot + 1);
  return ext == "DB" || (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'x'));
}
inline faulttest::Snapshot Files(const std::string& folder) {
  faulttest::Snapshot files = faulttest::TakeSnapshot(folder);
  for (auto& [name, bytes] : files) {
    const int at = te::format::kModifiedTime;
    if (HasTimeStamp(name) && bytes.size() >= at + 4) bytes.replace(at, 4, QByteArray(4, '\0'));
  }
  return files;
}

inline std::vector<te::Record> ReadTable(const QString& path) {
  std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(path), te::OpenOptions());
  std::vector<te::Record> out;
  std::unique_ptr<te::Cursor> cursor = table->Scan();
  te::Record r;
  while (cursor->Next(&r)) out.push_back(r);
  return out;
}

class HandlerSweep : public keytabletest::KeyTableWindow {
 protected:
  // A fresh window on the files as they are; the old one is closed first so
  // that its open tables are written and released.
  void Reopen() {
    form_.reset();
    tables::engine::Session::Get().ResetForTest();
    form_ = std::make_unique<app::TForm2>();
    Run(&app::TForm2::FormActivate);
    ASSERT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
    messages_.clear();
  }
  void Close() {
    form_.reset();
    tables::engine::Session::Get().ResetForTest();
  }
  std::string Folder() const { return layout_.Host("Morvalla"); }

  // The files put back to `files` and a fresh window on them.
  void RestoreAndReopen(const faulttest::Snapshot& files) {
    Close();
    faulttest::RestoreSnapshot(Folder(), files);
    Reopen();
    failures_.clear();
  }

  // Pressed in a fresh window without faults: no failure; the files it
  // leaves once the window is closed.
  faulttest::Snapshot PressInFreshWindow(void (app::TForm2::*handler)()) {
    failures_.clear();
    Reopen();
    Run(handler);
    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(u'|').toStdString();
    Close();
    return Files(Folder());
  }

  // Pressed once more as above, the files end as `after`.
  void ExpectNextPressEndsAs(void (app::TForm2::*handler)(), const faulttest::Snapshot& after) {
    const faulttest::Snapshot again = PressInFreshWindow(handler);
    EXPECT_EQ(again, after) << faulttest::DescribeDifference(after, again);
  }

  // Exactly one failure shown and no message; the failure's text.
  QString TheOneFailure() {
    EXPECT_EQ(failures_.size(), 1) << failures_.join(u'|').toStdString();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'|').toStdString();
    return failures_.isEmpty() ? QString() : failures_.front();
  }
};

// Sixty sales in the old layout as C:\Morvalla\Kassa.DB, a few blocks' worth,
// with an index on Datum, one over Vara and Datum, and validity checks.
inline std::vector<tables::kassa::Sale> WriteSomeKassa() {
  std::vector<tables::kassa::Sale> sales;
  for (int i = 0; i < 60; ++i) {
    // In byte order "Prinsesstårta15" and "kaffe" are neighbours that
    // ignoring letter case would swap: the index over Vara shows that it is
    // case-sensitive.
    const QString vara[] = {QStringLiteral("Kanelbulle"), QStringLiteral("kaffe"), QStringLiteral("Prinsesstårta15")};
    sales.push_back({1 + i % 3, QDate(2024, 1, 1).addDays(i / 3), vara[(i / 3) % 3], i, 25 * i});
  }
  const QString db = QStringLiteral("C:\\Morvalla\\Kassa.DB");
  tables::kassa::WriteOldKassa(testsupport::WinFile(db), sales);
  std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(db));
  enginetest::BuildIndex(*table, QStringLiteral("C:\\Morvalla\\Kassa.X02"), QStringLiteral("Datum"), {1});
  enginetest::BuildIndex(*table, QStringLiteral("C:\\Morvalla\\Kassa.XG0"), QStringLiteral("VaraDatum"), {2, 1}, true);
  platform::File val;
  const QByteArray checks("validity checks of Kassa");
  EXPECT_EQ(platform::File::Open(testsupport::WinFile(QStringLiteral("C:\\Morvalla\\Kassa.VAL")),
                                 platform::kAccessWrite, platform::kShareNone,
                                 platform::Disposition::kCreateAlways, &val),
            platform::kOk);
  EXPECT_EQ(val.WriteAt(0, checks.constData(), static_cast<std::size_t>(checks.size())), platform::kOk);
  EXPECT_EQ(val.Close(), platform::kOk);
  return sales;
}

// What a change of a table's files leaves while it is unfinished: its
// journal, and new and old files under their scratch and aside names.
inline bool IsChangeFile(const std::string& name) {
  return name.ends_with("~journal") || name.ends_with("~new") || name.ends_with("~old");
}
// The files of the sales table (its .DB and companions) and of its scratch
// table.
inline bool IsKassaFile(const std::string& name) { return name.starts_with("Kassa.") && !IsChangeFile(name); }
inline bool IsScratchFile(const std::string& name) { return name.starts_with("Kassa0.") && !IsChangeFile(name); }

// The files of one kind from a snapshot.
inline faulttest::Snapshot Only(const faulttest::Snapshot& files, bool (*kind)(const std::string&)) {
  faulttest::Snapshot out;
  for (const auto& [name, bytes] : files) {
    if (kind(name)) out.emplace(name, bytes);
  }
  return out;
}
inline faulttest::Snapshot Without(const faulttest::Snapshot& files,
                                   std::initializer_list<bool (*)(const std::string&)> kinds) {
  faulttest::Snapshot out;
  for (const auto& [name, bytes] : files) {
    const bool listed = std::any_of(kinds.begin(), kinds.end(), [&](auto kind) { return kind(name); });
    if (!listed) out.emplace(name, bytes);
  }
  return out;
}

// Nothing but the sales table's, its scratch table's and a change's files
// differs between `now` and `before`.
inline void ExpectOnlyKassaFilesChanged(const faulttest::Snapshot& now, const faulttest::Snapshot& before) {
  const faulttest::Snapshot rest = Without(now, {IsKassaFile, IsScratchFile, IsChangeFile});
  const faulttest::Snapshot restBefore = Without(before, {IsKassaFile, IsScratchFile, IsChangeFile});
  EXPECT_EQ(rest, restBefore) << faulttest::DescribeDifference(restBefore, rest);
}

}  // namespace windowsweep
