// Loading a text file into the pane and saving the pane's text to a file.
//
// Names are Windows names, resolved against the current directory when the
// file is opened. Both functions report failures by throwing kinds of the
// platform failure family; they never leave the caller with half a result.
#pragma once

#include <QString>
#include <QStringView>

#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/file_path.h"

namespace textfiles {

// The most UTF-16 units the pane holds, counted after line breaks are made
// CR LF. Real settings and key-text files are a few kilobytes; 32 Mi units
// leave room for anything an operator would edit by hand (and for the 10 MB
// file of the load benchmark) while keeping a full pane responsive and its
// memory below a few hundred megabytes.
inline constexpr qsizetype kMemoCapacity = qsizetype{32} * 1024 * 1024;

// A file that carries the UTF-8 mark but is not UTF-8. Loading it would show
// an empty pane, and saving that would wipe the file, so it is a failure.
class EInvalidUtf8 : public platform::EStreamError {
 public:
  // "Cannot read file "<absoluteName>". It begins with the UTF-8 mark but is
  // not valid UTF-8"
  static EInvalidUtf8 ForFile(const QString& absoluteName);

 private:
  using EStreamError::EStreamError;
};

// A text beyond kMemoCapacity: "Text exceeds memo capacity".
class EInvalidOperation : public platform::Exception {
 public:
  using platform::Exception::Exception;
  static EInvalidOperation TextExceedsMemoCapacity();
};

// The text of the named file, decoded and with CR LF line breaks
// (text_codec.h). The file is opened for reading with read sharing only, so a
// file another program holds for writing fails to open.
// Throws EFOpenError (open failed: the absolute name and the system's text),
// EReadError (reading failed), EInvalidUtf8, and EInvalidOperation "Text
// exceeds memo capacity" beyond kMemoCapacity.
QString LoadTextFile(const platform::FilePath& name);

// Writes `text` to the named file in the ANSI code page, without a mark and
// with its line breaks as held, as SaveFileBytes does (file_save.h: the file
// keeps its owner, group and permission bits; on any failure it keeps its
// old text, or the failure names the copy that holds it). The text itself
// never fails.
void SaveTextFile(const platform::FilePath& name, QStringView text, const platform::DriveLayout& layout);

}  // namespace textfiles
