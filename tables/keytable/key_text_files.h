// The registers' key-text files of the data directory, as the key-file list
// offers them. The first is also the file that "Skapa Tangenter" reads and
// that "Spara tangenter" writes. The names are the key table's input, so they
// live here; the text pane and the window, above, take them from here.
#pragma once

#include <QString>

namespace tables::keytable {

inline const QString kKeyTextFiles[] = {QStringLiteral("Tangenter.txt"),
                                        QStringLiteral("Tangenter260.txt"),
                                        QStringLiteral("Tangenter280.txt")};
inline const QString& kKeyTextFile = kKeyTextFiles[0];

}  // namespace tables::keytable
