#include "tables/keytable/key_text_reader.h"

#include <cstdint>

#include "platform/exceptions.h"
#include "platform/utf8_scan.h"

namespace tables::keytable {

namespace {

constexpr char kCtrlZ = 0x1A;

}  // namespace

KeyTextReader::~KeyTextReader() {
  if (file_.IsOpen()) file_.Close();  // a way out by failure: nothing to report
}

void KeyTextReader::Open(const platform::FilePath& name) {
  const platform::ErrorCode code = platform::File::Open(
      name, platform::kAccessRead, platform::kShareRead, platform::Disposition::kOpenExisting, &file_);
  // A name that is no regular file is refused before anything waits or
  // reads; the failure names it, as the bare code would not tell which.
  if (code == platform::kErrorNotRegularFile) {
    throw platform::EInOutError::ForFile(static_cast<int>(code), name.Name());
  }
  if (code != platform::kOk) throw platform::EInOutError(static_cast<int>(code));
  buffer_.resize(bufferSize_);
  pos_ = end_ = 0;
  eof_ = false;

  // The whole file once, by position, so that the lines are read from the
  // start afterwards.
  // A file with the UTF-8 mark is no such file: it is read in the code page,
  // its mark part of the first field.
  platform::Utf8Scan scan;
  bool marked = false;
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    const platform::ErrorCode read = file_.ReadAt(offset, buffer_.data(), buffer_.size(), &got);
    if (read != platform::kOk) throw platform::EInOutError(static_cast<int>(read));
    if (got == 0) break;
    const QByteArrayView piece(buffer_.data(), static_cast<qsizetype>(got));
    if (offset == 0) marked = piece.startsWith(QByteArrayView("\xEF\xBB\xBF"));
    scan.Feed(piece);
    offset += got;
  }
  utf8_ = !marked && scan.IsUtf8();
}

void KeyTextReader::Close() {
  if (!file_.IsOpen()) return;
  const platform::ErrorCode code = file_.Close();
  if (code != platform::kOk) throw platform::EInOutError(static_cast<int>(code));
}

bool KeyTextReader::Fill() {
  if (eof_) return false;
  std::size_t got = 0;
  const platform::ErrorCode code = file_.Read(buffer_.data(), buffer_.size(), &got);
  if (code != platform::kOk) throw platform::EInOutError(static_cast<int>(code));
  pos_ = 0;
  end_ = got;
  if (got == 0) eof_ = true;
  return got > 0;
}

void KeyTextReader::Keep(const char* data, std::size_t size) {
  const QByteArrayView piece(data, static_cast<qsizetype>(size));
  if (!cutting_ && assembled_.size() + piece.size() <= longLine_) {
    assembled_.append(piece);
    return;
  }
  if (!cutting_) {
    cutting_ = true;
    long_.Reset();
    long_.Feed(assembled_);
    assembled_.resize(0);
  }
  long_.Feed(piece);
}

QByteArrayView KeyTextReader::Assembled() {
  if (cutting_) return long_.Finish();
  return assembled_;
}

bool KeyTextReader::ReadLine(QByteArrayView* line) {
  assembled_.resize(0);  // keeps its capacity
  cutting_ = false;
  if (pos_ == end_ && !Fill()) return false;
  if (buffer_[pos_] == kCtrlZ) {
    eof_ = true;
    pos_ = end_ = 0;
    return false;
  }
  bool assembling = false;
  bool textEnded = false;  // a Ctrl-Z inside the line was met
  for (;;) {
    if (pos_ == end_ && !Fill()) {  // last line without terminator
      *line = Assembled();
      return true;
    }
    const char* data = buffer_.data();
    std::size_t i = pos_;
    while (i < end_ && data[i] != '\n' && data[i] != '\r' && data[i] != kCtrlZ) ++i;
    if (!assembling && i < end_) {  // LF or CR LF within the buffer
      const std::size_t terminator = data[i] == '\n' ? 1
                                     : data[i] == '\r' && i + 1 < end_ && data[i + 1] == '\n' ? 2
                                                                                            : 0;
      if (terminator > 0) {
        *line = QByteArrayView(data + pos_, static_cast<qsizetype>(i - pos_));
        pos_ = i + terminator;
        return true;
      }
    }
    assembling = true;
    if (!textEnded) Keep(data + pos_, i - pos_);
    pos_ = i;
    if (pos_ == end_) continue;
    const char c = data[pos_++];
    if (c == '\n') {
      *line = Assembled();
      return true;
    }
    if (c == kCtrlZ) textEnded = true;
    // A CR: dropped here; the LF after it (if any) ends the line next round.
  }
}

}  // namespace tables::keytable
