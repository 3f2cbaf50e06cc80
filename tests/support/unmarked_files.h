// Key text files without a byte-order mark, as editors on Linux and on the
// suite's own platform save them: the one table that the text pane and the
// key text reader are both tested with. Each file is one line
// "1,1,<article text>" followed by CR LF.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace testsupport {

struct UnmarkedFile {
  const char* name;
  QByteArray articleBytes;  // the bytes after "1,1,"
  QString articleText;      // what they read as
};

inline QByteArray UnmarkedFileBytes(const UnmarkedFile& file) {
  return QByteArray("1,1,") + file.articleBytes + QByteArray("\r\n");
}

inline std::vector<UnmarkedFile> UnmarkedFiles() {
  return {
      {"UTF-8 with a ä ö and the euro sign", "Sm\xc3\xb6rg\xc3\xa5s \xc3\xa4 \xe2\x82\xac",
       QStringLiteral("Smörgås ä €")},
      {"plain ASCII", "Kaffe", QStringLiteral("Kaffe")},
      {"1252 with a ä ö", "Sm\xf6rg\xe5s \xe4", QStringLiteral("Smörgås ä")},
      // "Ã¥" typed in 1252 is C3 A5, the UTF-8 form of "å": read as "å".
      {"1252 bytes that form valid UTF-8", "\xc3\xa5", QStringLiteral("å")},
      {"UTF-8 and then a 1252 letter", "\xc3\xa5 \xe5", QStringLiteral("Ã¥ å")},
      {"a sequence cut off at the end", "Sm\xc3", QStringLiteral("SmÃ")},
      {"an encoded surrogate", "\xed\xa0\x80", QStringLiteral("í\u00a0€")},
      {"an overlong form", "\xc0\xaf", QStringLiteral("À¯")},
  };
}

}  // namespace testsupport
