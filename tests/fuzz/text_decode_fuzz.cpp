// The text pane's decoding of a file's bytes: mark detection, UTF-8, UTF-16,
// the ANSI code page, line breaks. Besides the sanitizers, checks what the
// pane relies on: every line break of the result is CR LF, normalising it
// again changes nothing, writing it back never fails, and a file in the code
// page without line breaks is written back byte for byte (a file without a
// mark that is UTF-8 text is read as UTF-8, so it is not such a file).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/utf8_scan.h"
#include "textfiles/text_codec.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool OnlyCrLfBreaks(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      if (i + 1 >= text.size() || text[i + 1] != u'\n') return false;
      ++i;
    } else if (text[i] == u'\n') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qsizetype mark = -1;
  const textfiles::FileEncoding encoding = textfiles::DetectEncoding(bytes, &mark);
  Check(mark >= 0 && mark <= 3 && mark <= bytes.size());
  Check((encoding == textfiles::FileEncoding::kAnsi) == (mark == 0));

  QString text = QStringLiteral("untouched");
  if (!textfiles::DecodeFileBytes(bytes, &text)) {
    Check(encoding == textfiles::FileEncoding::kUtf8);
    Check(text == QStringLiteral("untouched"));
    return 0;
  }
  Check(OnlyCrLfBreaks(text));
  Check(textfiles::NormalizeLineBreaks(text) == text);
  const QByteArray written = textfiles::EncodeForFile(text);
  // One byte per character: a unit, or a surrogate pair.
  Check(written.size() <= text.size());
  // A file in the code page without line breaks is written back unchanged.
  if (mark == 0 && !platform::IsUtf8WithoutMark(bytes) && !bytes.contains('\r') &&
      !bytes.contains('\n')) {
    Check(written == bytes);
  }
  return 0;
}
