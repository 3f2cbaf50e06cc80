// Line metrics of a TrueType font as the desktop the program was written for
// uses them.
//
// That desktop measures text lines by a font's "Windows" ascent and descent.
// A font whose OS/2 table asks for its typographic metrics instead (the
// USE_TYPO_METRICS bit of fsSelection) gets shorter lines from Qt, and Qt then
// cuts off what stands above the typographic ascender, such as the dots of a
// capital "Ä". Clearing that bit gives the font the line height the window
// was designed for (13 pixels for Tahoma at 8 points) and whole glyphs.
//
// The Tahoma-compatible font of the Windows-compatible layer also carries
// embedded bitmap strikes for small sizes whose accented capitals lack their
// accents; its outlines are complete, so the strikes are hidden.
#pragma once

#include <QByteArray>

namespace app {

// The font file's bytes with USE_TYPO_METRICS cleared (and the OS/2 table's
// checksum updated) and the bitmap location table ("EBLC") renamed so that no
// strike is found. Bytes that are not a TrueType font come back unchanged.
QByteArray WithWindowsLineMetrics(QByteArray font);

}  // namespace app
