// FmxUtils: the one shell helper of the program.
//
// `ShellOpenFile` hands a document to the desktop's default "open" action
// (platform/shell.h), as the Windows shell does for a document without a
// verb: a desktop without a browser shows nothing.
//
// Texts are taken whole: no fixed buffer, no length limit.
#pragma once

#include <QString>

namespace weblinks {

// Results, with the shell's meanings: a value above 32 is success, the rest
// are the shell's error codes.
inline constexpr int kShellOk = 33;
inline constexpr int kShellFileNotFound = 2;    // a local document does not exist
inline constexpr int kShellPathNotFound = 3;    // the directory cannot be resolved
inline constexpr int kShellNoAssociation = 31;  // no opener could be started

// Opens `file`: an address with a scheme ("http://...", "mailto:...") is
// given to the opener exactly as written; anything else is a Windows file
// name, made absolute against `directory` (or the current directory when
// `directory` is empty) and given as its host path.
//
// `directory`, when not empty, is also the opener's working directory.
// `parameters` are ignored, as the shell ignores them for a document, and so
// is `showCommand`: the desktop decides how the browser's window appears.
// The owner window is the main window, to which a desktop opener has no use.
int ShellOpenFile(const QString& file, const QString& parameters, const QString& directory,
                  int showCommand);

}  // namespace weblinks
