// The reader of the key text file "Tangenter.txt": lines of bytes in the
// ANSI code page, read one at a time with a fixed buffer, so a file of any
// size costs the same memory.
//
// Line rules (these differ from the text pane's):
// - a line ends at LF or at CR LF; the terminator is not part of the line;
// - a CR not followed by LF is dropped and does not end the line;
// - lines have no length limit, but memory has: a line longer than the
//   reader's long-line size comes back cut down to what its split needs
//   (long_line.h), the rest of it read and passed over;
// - a last line without terminator is read; after a final LF nothing more;
//   an empty line elsewhere (a blank last line too) is read as empty;
// - no byte-order mark is recognised: its bytes belong to the first line;
// - a file whose bytes are UTF-8 text (platform/utf8_scan.h: valid, with at
//   least one multi-byte character), as editors on Linux save it, is UTF-8;
//   Open reads the file through once to tell;
// - Ctrl-Z (0x1A) as the first byte of a line ends the file; Ctrl-Z inside a
//   line ends that line's text, and the rest of that physical line, up to
//   and including its LF, is skipped (the next line is read as usual).
//
// Opening and reading failures are EInOutError with the system's code. The
// file is open for reading with read sharing from Open until Close or the
// reader's end.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <vector>

#include "platform/files.h"
#include "tables/keytable/long_line.h"

namespace tables::keytable {

class KeyTextReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
  static constexpr qsizetype kDefaultLongLine = 64 * 1024;

  // Smaller sizes only let tests put lines across buffer edges and cut
  // short lines down.
  explicit KeyTextReader(std::size_t bufferSize = kDefaultBufferSize,
                         qsizetype longLine = kDefaultLongLine)
      : bufferSize_(bufferSize > 0 ? bufferSize : 1), longLine_(longLine) {}
  ~KeyTextReader();
  KeyTextReader(const KeyTextReader&) = delete;
  KeyTextReader& operator=(const KeyTextReader&) = delete;

  // Opens the file `name` and tells its encoding.
  void Open(const platform::FilePath& name);
  // Whether the open file's lines are UTF-8 rather than the ANSI code page.
  bool IsUtf8() const { return utf8_; }
  // The next line, without terminator, in *line; false at the end. The view
  // stays valid until the next call.
  bool ReadLine(QByteArrayView* line);
  void Close();

 private:
  // Refills the buffer; false at the end of the file.
  bool Fill();
  // Adds a piece of the line being assembled.
  void Keep(const char* data, std::size_t size);
  // The line assembled, whole or cut down.
  QByteArrayView Assembled();

  platform::File file_;
  // A line that spans buffers or loses bytes (CR, after Ctrl-Z) is
  // assembled here; most lines are viewed in the buffer directly.
  QByteArray assembled_;
  LongLine long_;
  bool cutting_ = false;  // the line outgrew longLine_ and goes to long_
  std::size_t bufferSize_;
  qsizetype longLine_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;  // the end of the file or a Ctrl-Z at a line's start
  bool utf8_ = false;
};

}  // namespace tables::keytable
