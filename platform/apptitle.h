// The application title: the program file's own name.
#pragma once

#include <QString>

namespace platform {

// From the full path of the program file: cut after the last "\" (or "/"),
// cut before the first "." of the rest, and every character after the first
// in lower case. "C:\Prog\INSTALL.EXE" gives "Install".
QString ApplicationTitleFromPath(const QString& programPath);

// The title of the running program (from /proc/self/exe), computed once.
const QString& ApplicationTitle();

}  // namespace platform
