// morvalla-tabledump [--password=PW] TABLE.DB
//
// Prints a table through the engine: the field list, then one line per
// record in table order, UTF-8 with LF line ends. On an error the engine's
// message goes to stderr and the exit status is 1; wrong usage is status 2.
#include <QByteArray>
#include <QString>

#include <cstdio>

#include "tables/engine/table.h"
#include "tools/support/command_line.h"
#include "tools/support/host_files.h"

namespace te = tables::engine;

namespace {

// Name, usage line and help text handed to ReadCommandLine, which prints them for --help and on
// wrong usage.
const tools::ToolText kText = {
    "morvalla-tabledump", "[--password=PW] TABLE.DB",
    "Print a Paradox table of the Morvalla suite: a first line with its fields\n"
    "(NAME:TYPE, separated by commas), then one line per record in table order,\n"
    "its values separated by commas (quoted as in CSV where needed), UTF-8.\n"
    "\n"
    "  --password=PW    the password of an encrypted table\n"
    "  --help           display this help and exit\n"
    "  --version        output version information and exit\n"
    "\n"
    "Exit status: 0 when the table was printed, 1 on an error, 2 for wrong usage.\n"
    "\n"
    "Manual page: man morvalla-tabledump\n"};

// Maps a field's type to the short code used in the header line, appending the field size only for
// sized types: an alpha field of size 20 gives "A20", while a date gives "D" whatever its size; a
// type value outside the switch gives "?".
QString TypeCode(const te::FieldDef& f) {
  const QString n = QString::number(f.size);
  switch (f.type) {
    case te::FieldType::kAlpha: return u'A' + n;
    case te::FieldType::kDate: return QStringLiteral("D");
    case te::FieldType::kShort: return QStringLiteral("S");
    case te::FieldType::kLong: return QStringLiteral("I");
    case te::FieldType::kNumber: return QStringLiteral("N");
    case te::FieldType::kMoney: return QStringLiteral("$");
    case te::FieldType::kLogical: return QStringLiteral("L");
    case te::FieldType::kMemo: return u'M' + n;
    case te::FieldType::kFmtMemo: return u'F' + n;
    case te::FieldType::kBlob: return u'B' + n;
    case te::FieldType::kOle: return u'O' + n;
    case te::FieldType::kGraphic: return u'G' + n;
    case te::FieldType::kTime: return QStringLiteral("T");
    case te::FieldType::kTimestamp: return QStringLiteral("@");
    case te::FieldType::kAutoInc: return QStringLiteral("+");
    case te::FieldType::kBcd: return u'#' + n;
    case te::FieldType::kBytes: return u'Y' + n;
  }
  return QStringLiteral("?");
}

// CSV quoting: text without comma, quote, CR or LF is returned unchanged; otherwise inner quotes
// are doubled and the whole is wrapped, so He said "hi" becomes "He said ""hi""".
QString Quoted(const QString& text) {
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n')) {
    return text;
  }
  QString q = text;
  q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + q + u'"';
}

// A null value gives an empty field, which prints the same as an empty string.
QString Format(const te::FieldDef& f, const te::Value& v) {
  if (v.IsNull()) return QString();
  switch (f.type) {
    case te::FieldType::kNumber:
    case te::FieldType::kMoney: {
      char buf[64];
      // At most 15 significant digits with trailing zeros dropped: 2.5 prints as 2.5 and 1e20 as
      // 1e+20.
      std::snprintf(buf, sizeof buf, "%.15g", v.As<double>());
      return QString::fromLatin1(buf);
    }
    case te::FieldType::kDate: return v.As<QDate>().toString(QStringLiteral("yyyy-MM-dd"));
    case te::FieldType::kTime: return v.As<QTime>().toString(QStringLiteral("HH:mm:ss.zzz"));
    case te::FieldType::kTimestamp:
      return v.As<QDateTime>().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case te::FieldType::kLogical: return v.As<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case te::FieldType::kBcd: return v.As<te::Decimal>().text;
    // Lowercase hex, two digits per byte: bytes 0x0A 0xFF print as 0aff.
    case te::FieldType::kBytes: return QString::fromLatin1(v.As<QByteArray>().toHex());
    case te::FieldType::kBlob:
    case te::FieldType::kFmtMemo:  // rich text in a binary layout
    case te::FieldType::kOle:
    case te::FieldType::kGraphic:
      // Binary contents are not printed, only their length, such as <12 bytes>.
      return QStringLiteral("<%1 bytes>").arg(v.As<QByteArray>().size());
    default:
      break;
  }
  // Types not handled above fall through to here: integers print plain, text goes through CSV
  // quoting, and any other value uses the engine's debug text, also quoted.
  if (v.Is<std::int64_t>()) return QString::number(v.As<std::int64_t>());
  if (v.Is<QString>()) return Quoted(v.As<QString>());
  return Quoted(te::DebugText(v));
}

}  // namespace

int main(int argc, char** argv) {
  // The tool accepts a single option, "password", which takes a value. A non-negative exitStatus
  // ends the program with that status before any table is opened.
  const tools::CommandLine line = tools::ReadCommandLine(argc, argv, kText, {{"password", true}}, 1);
  if (line.exitStatus >= 0) return line.exitStatus;
  QString password;
  // Taken from the argument bytes in the local 8-bit encoding; when the option is absent, the
  // password stays an empty QString.
  if (line.Has("password")) password = QString::fromLocal8Bit(line.options.at("password"));
  return tools::RunOnHostFile(line.operands[0], [&](const platform::FilePath& name) {
    std::unique_ptr<te::Table> table = te::Table::Open(name, te::OpenOptions{false, password});
    const std::vector<te::FieldDef>& fields = table->Fields();
    // This QString shadows the CommandLine also named line; from here on it is the text buffer,
    // reused for the header and for each record.
    QString line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += u',';
      line += fields[i].name + u':' + TypeCode(fields[i]);
    }
    QByteArray out = line.toUtf8() + '\n';
    std::unique_ptr<te::Cursor> cursor = table->Scan();
    te::Record record;
    // Record values are read by position, so record[i] is formatted with the definition of
    // fields[i].
    while (cursor->Next(&record)) {
      line.clear();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += u',';
        line += Format(fields[i], record[i]);
      }
      out += line.toUtf8();
      out += '\n';
      // Output is buffered and written once it exceeds 1 << 20 = 1,048,576 bytes, which bounds
      // memory on large tables while keeping writes few.
      if (out.size() > (1 << 20)) {
        std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
        out.clear();
      }
    }
    // Writes whatever remains, which for a small table is the header and every record at once.
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return 0;
  });
}
