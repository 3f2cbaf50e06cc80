// The fixed texts of the text pane, in the window's language, byte for byte.
#pragma once

#include <QString>

namespace textfiles::texts {

inline const QString kShowSettings = QStringLiteral("Visa INI");
inline const QString kSaveSettings = QStringLiteral("Spara INI");
inline const QString kShowKeyTexts = QStringLiteral("Visa tangenter");
inline const QString kSaveKeyTexts = QStringLiteral("Spara tangenter");

inline const QString kSettingsFile = QStringLiteral("Dagrapport.ini");

inline const QString kAskSaveSettings = QStringLiteral("Vill du spara ini-filen?");
inline const QString kAskSaveKeyTexts = QStringLiteral("Vill du spara tangenttexterna?");
inline const QString kNotSaved = QStringLiteral("Filen inte sparad");

// Why a save is refused (our own texts).
inline const QString kNotFromSettingsFile =
    QStringLiteral("Texten i rutan kommer inte från Dagrapport.ini");
inline const QString kNotFromKeyTextFile =
    QStringLiteral("Texten i rutan kommer inte från någon tangentfil");
// %1: the full name of the file the pane's text came from.
inline const QString kComesFrom = QStringLiteral("Texten i rutan kommer från %1");
inline const QString kLastLoadFailed =
    QStringLiteral("Filen kunde inte läsas in, så rutan visar inte dess text");

// The pane's font size after a load by either button, and its place.
inline constexpr int kLoadedFontPoints = 10;
inline constexpr int kPaneLeft = 8;
inline constexpr int kPaneTop = 8;

}  // namespace textfiles::texts
