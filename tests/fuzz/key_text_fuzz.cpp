// The key text file's reader, its split and the integer conversion on any
// bytes. The input's first byte chooses the reader's buffer size (below 64:
// that many bytes plus one, so that lines cross buffer edges, and when odd
// lines over 16 bytes count as over-long and come back cut down; else the
// normal sizes); the rest is written as C:\Tangenter.txt of a temporary drive
// layout and read line by line as the key table build reads it. Besides the
// sanitizers, the lines are checked against a plain model of the line rules
// (LF or CR LF ends a line, a lone CR is dropped, Ctrl-Z ends a line's text
// or, at a line's start, the file; a cut-down line splits as the whole
// one), and every split either fails with
// EConvertError or gives back Vara's bytes unchanged and numbers that read
// the same when their text is converted again.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/strtoint.h"
#include "tables/keytable/key_line.h"
#include "tables/keytable/key_text_reader.h"
#include "tests/support/temp_layout.h"
#include "tests/support/win_names.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The line rules written as plainly as possible, on the whole file at once.
std::vector<QByteArray> ModelLines(QByteArrayView bytes) {
  std::vector<QByteArray> lines;
  QByteArray line;
  bool skipping = false;  // after a Ctrl-Z inside a line, up to its LF
  bool atLineStart = true;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (skipping) {
      if (c == '\n') {
        skipping = false;
        atLineStart = true;
      }
      continue;
    }
    if (c == 0x1A) {
      if (atLineStart) return lines;
      lines.push_back(line);
      line.clear();
      skipping = true;
      continue;
    }
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      atLineStart = true;
      continue;
    }
    atLineStart = false;
    if (c == '\r') continue;  // with LF the terminator, alone dropped
    line.append(c);
  }
  if (!atLineStart && !skipping) lines.push_back(line);
  return lines;
}

void CheckSplit(QByteArrayView line) {
  tables::keytable::KeyLine key;
  try {
    key = tables::keytable::SplitKeyLine(line);
  } catch (const platform::EConvertError&) {
    return;
  }
  const qsizetype first = line.indexOf(',');
  Check(first >= 0);
  const qsizetype second = line.indexOf(',', first + 1);
  Check(second >= 0);
  Check(platform::UnicodeToAnsi(key.vara) == line.sliced(second + 1));
  Check(platform::StrToInt(line.first(first)) == key.kassanr);
  Check(platform::StrToInt(line.sliced(first + 1, second - first - 1)) == key.tangent);
  // The UTF-16 form of the conversion agrees with the byte form.
  Check(platform::StrToInt(platform::AnsiToUnicode(line.first(first))) == key.kassanr);
}

// A line cut down for its length splits as the whole line: the same
// numbers and the same first 20 characters of Vara, or a failure for both.
void CheckSameSplit(QByteArrayView cut, QByteArrayView whole) {
  bool cutFails = false, wholeFails = false;
  tables::keytable::KeyLine a, b;
  try {
    a = tables::keytable::SplitKeyLine(cut);
  } catch (const platform::EConvertError&) {
    cutFails = true;
  }
  try {
    b = tables::keytable::SplitKeyLine(whole);
  } catch (const platform::EConvertError&) {
    wholeFails = true;
  }
  Check(cutFails == wholeFails);
  if (cutFails) return;
  Check(a.kassanr == b.kassanr && a.tangent == b.tangent && a.vara.left(20) == b.vara.left(20));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testsupport::TempLayout* layout = new testsupport::TempLayout();
  if (size == 0) return 0;
  const std::size_t bufferSize =
      data[0] < 64 ? std::size_t{data[0]} + 1 : tables::keytable::KeyTextReader::kDefaultBufferSize;
  const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  layout->WriteFile("Tangenter.txt", bytes);

  const std::vector<QByteArray> expected = ModelLines(bytes);
  // An odd first byte below 64 also makes lines over 16 bytes long ones.
  const qsizetype longLine =
      data[0] < 64 && (data[0] & 1) ? 16 : tables::keytable::KeyTextReader::kDefaultLongLine;
  tables::keytable::KeyTextReader reader(bufferSize, longLine);
  reader.Open(testsupport::WinFile(QStringLiteral("C:\\Tangenter.txt")));
  std::size_t count = 0;
  QByteArrayView line;
  while (reader.ReadLine(&line)) {
    Check(count < expected.size());
    if (line != expected[count]) {
      Check(expected[count].size() > longLine);
      CheckSameSplit(line, expected[count]);
    }
    ++count;
    CheckSplit(line);
  }
  Check(count == expected.size());
  reader.Close();
  return 0;
}
