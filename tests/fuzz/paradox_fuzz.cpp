// The Paradox reader on damaged tables: a table is opened, every record of it
// decoded (blob values from the .MB included) and, for a keyed table, its
// primary index walked. Any engine error is a fine answer; anything else
// (a crash, a sanitizer report, another exception) is a finding.
//
// Input format: the files of one table, in the order .DB, .PX, .MB, separated
// by the 8 bytes of kSeparator:
//
//   <.DB bytes> [ "\0PXFUZZ\0" <.PX bytes> [ "\0PXFUZZ\0" <.MB bytes> ] ]
//
// A missing or empty part means no such file. The files are written as
// C:\F.DB, C:\F.PX and C:\F.MB of a temporary drive layout. Tables are opened
// with the password of the sample tables, so encrypted samples are read too.
// tests/fuzz/make-paradox-seed builds inputs from real tables.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/exceptions.h"
#include "tables/engine/primary_index.h"
#include "tables/engine/table.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace te = tables::engine;

namespace {

constexpr char kSeparator[] = {'\0', 'P', 'X', 'F', 'U', 'Z', 'Z', '\0'};

void Place(const testsupport::TempLayout& layout, const std::string& name, const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    std::error_code ignored;
    std::filesystem::remove(layout.Host(name), ignored);
  } else {
    layout.WriteFile(name, bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testsupport::TempLayout* layout = new testsupport::TempLayout();

  const QByteArray input =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QByteArray separator(kSeparator, sizeof kSeparator);
  QByteArray parts[3];
  qsizetype from = 0;
  for (int i = 0; i < 3; ++i) {
    const qsizetype at = i < 2 ? input.indexOf(separator, from) : -1;
    parts[i] = input.mid(from, at < 0 ? -1 : at - from);
    if (at < 0) break;
    from = at + separator.size();
  }
  if (parts[0].isEmpty()) return 0;
  Place(*layout, "F.DB", parts[0]);
  Place(*layout, "F.PX", parts[1]);
  Place(*layout, "F.MB", parts[2]);

  try {
    std::unique_ptr<te::Table> table = te::Table::Open(testsupport::WinFile(QStringLiteral("C:\\F.DB")),
                                                       te::OpenOptions{false, QStringLiteral("123")});
    std::unique_ptr<te::Cursor> cursor = table->Scan();
    te::Record record;
    while (cursor->Next(&record)) {
    }
    if (table->KeyFieldCount() > 0) {
      (void)te::ReadPrimaryIndex(table->Path().Sibling(QStringLiteral("F.PX")), table->Header());
    }
  } catch (const platform::Exception&) {
  }
  return 0;
}
