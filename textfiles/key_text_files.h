// The registers' key-text files of the data directory, as the key-file list
// offers them. The first is also the file that "Skapa Tangenter" reads and
// that "Spara tangenter" writes.
#pragma once

#include <QString>

namespace textfiles {

inline const QString kKeyTextFiles[] = {QStringLiteral("Tangenter.txt"),
                                        QStringLiteral("Tangenter260.txt"),
                                        QStringLiteral("Tangenter280.txt")};
inline const QString& kKeyTextFile = kKeyTextFiles[0];

}  // namespace textfiles
