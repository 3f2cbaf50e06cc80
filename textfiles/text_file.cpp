/*
 * Loads a named file as a decoded string with CR LF breaks, and saves a string back as ANSI bytes
 * through SaveFileBytes. Loading opens the file for reading, takes its size, reads it whole,
 * closes it and decodes it with DecodeFileBytes. The size is checked twice: by bytes before
 * reading, and by UTF-16 units after decoding.
 */
#include "textfiles/text_file.h"

#include <cstdint>

#include "platform/environment.h"
#include "platform/files.h"
#include "textfiles/file_save.h"
#include "textfiles/text_codec.h"

namespace textfiles {

using platform::ErrorCode;
using platform::File;
using platform::kOk;

EInvalidUtf8 EInvalidUtf8::ForFile(const QString& absoluteName) {
  return EInvalidUtf8(
      QStringLiteral("Cannot read file \"%1\". It begins with the UTF-8 mark but is not valid UTF-8")
          .arg(absoluteName));
}

EInvalidOperation EInvalidOperation::TextExceedsMemoCapacity() {
  return EInvalidOperation(QStringLiteral("Text exceeds memo capacity"));
}

QString LoadTextFile(const platform::FilePath& name) {
  File file;
  if (ErrorCode error = File::Open(name, platform::kAccessRead, platform::kShareRead,
                                   platform::Disposition::kOpenExisting, &file);
      error != kOk) {
    throw platform::EFOpenError::ForFile(name.Name(), error);
  }
  std::uint64_t size = 0;
  if (file.Size(&size) != kOk) throw platform::EReadError();
  // No encoding makes fewer than one UTF-16 unit of three bytes (after a
  // mark of at most three), so a larger file cannot fit and is not read.
  if (size > 3 * static_cast<std::uint64_t>(kMemoCapacity) + 3) {
    // With 32 Mi units the byte limit is 3 × 33554432 + 3 = 100663299 bytes.
    throw EInvalidOperation::TextExceedsMemoCapacity();
  }
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  std::size_t got = 0;
  if (file.Read(bytes.data(), bytes.size(), &got) != kOk) throw platform::EReadError();
  // Read may deliver fewer bytes than the size it was asked for, so only the bytes actually read
  // are decoded.
  bytes.resize(static_cast<qsizetype>(got));
  file.Close();

  QString text;
  if (!DecodeFileBytes(bytes, &text)) {
    throw EInvalidUtf8::ForFile(name.Name());
  }
  // Decoding can grow the text past the byte bound: each lone LF becomes two units, and UTF-16
  // gives one unit per two bytes.
  if (text.size() > kMemoCapacity) throw EInvalidOperation::TextExceedsMemoCapacity();
  return text;
}

void SaveTextFile(const platform::FilePath& name, QStringView text, const platform::DriveLayout& layout) {
  SaveFileBytes(name, EncodeForFile(text), layout);
}

}  // namespace textfiles
