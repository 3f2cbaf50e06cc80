// Table: encoding records into the table's layout and buffering them until
// a flush stores them.
#include <cstring>

#include "tables/engine/codec.h"
#include "tables/engine/engine_errors.h"
#include "tables/engine/format.h"
#include "tables/engine/table.h"

namespace tables::engine {

// Writes every field of one record at `out` in table layout, using `h_.offsets` for placement.
// Values missing at the end of `record` are encoded as null. Any failure throws through Fail, and
// `out` may then be left partly written.
void Table::EncodeInto(const Record& record, std::uint8_t* out) {
  if (record.size() > h_.fields.size()) {
    Fail(kBadFieldValue, QStringLiteral("The record has more values than the table has fields."));
  }
  for (std::size_t i = 0; i < h_.fields.size(); ++i) {
    const FieldDef& fd = h_.fields[i];
    Value v = i < record.size() ? record[i] : Value();
    // For the auto-increment field, a null takes the counter plus one. A given value raises the
    // counter only when it is above the counter and at most 0x7FFFFFFF. For example, with the
    // counter at 7, a value of 12 sets it to 12, while 5 is stored but leaves the counter at 7.
    if (static_cast<int>(i) == autoIncField_) {
      if (v.IsNull()) {
        v = Value(static_cast<std::int64_t>(pendingAutoInc_) + 1);
      }
      if (v.Is<std::int64_t>() && v.As<std::int64_t>() > 0 &&
          v.As<std::int64_t>() > static_cast<std::int64_t>(pendingAutoInc_) &&
          v.As<std::int64_t>() <= 0x7FFFFFFF) {
        pendingAutoInc_ = static_cast<std::uint32_t>(v.As<std::int64_t>());
      }
    }
    std::uint8_t* p = out + h_.offsets[i];
    if (IsBlobType(fd.type)) {
      if (!v.IsNull()) Fail(kNotSupported, QStringLiteral("Field %1: blob values cannot be written.").arg(fd.name));
      // A null blob field is stored as zero bytes over its whole size.
      std::memset(p, 0, static_cast<std::size_t>(fd.size));
      continue;
    }
    switch (EncodeField(fd, v, *charset_, p)) {
      case EncodeResult::kOk: break;
      case EncodeResult::kWrongKind:
        Fail(kBadFieldValue, QStringLiteral("Field %1: %2 is not a value of its type.").arg(fd.name, DebugText(v)));
      case EncodeResult::kOutOfRange:
        Fail(kBadFieldValue, QStringLiteral("Field %1: %2 is out of range.").arg(fd.name, DebugText(v)));
    }
  }
}

void Table::Add(const Record& record) {
  if (!writable_) Fail(kNotSupported, QStringLiteral("The table is open for reading only."));
  const std::size_t at = pending_.size();
  pending_.resize(at + static_cast<std::size_t>(h_.recordSize));
  const std::uint32_t autoInc = pendingAutoInc_;
  // If EncodeInto throws, the destructor cuts `pending_` back to its old length and restores the
  // counter, so a failed Add leaves both as they were.
  struct Undo {  // drops the half-encoded record when encoding fails
    std::vector<std::uint8_t>* v; std::size_t at; std::uint32_t* ai; std::uint32_t old; bool done = false;
    ~Undo() { if (!done) { v->resize(at); *ai = old; } }
  } undo{&pending_, at, &pendingAutoInc_, autoInc};
  EncodeInto(record, pending_.data() + at);
  undo.done = true;
  ++pendingCount_;
  // Only a table without a key spills at kFlushBytes. A keyed table keeps every pending record
  // until a flush.
  if (!h_.Keyed() && pending_.size() >= kFlushBytes) Spill();
}

void Table::AddEncoded(const std::uint8_t* record) {
  if (!writable_) Fail(kNotSupported, QStringLiteral("The table is open for reading only."));
  // Pre-encoded bytes would bypass the auto-increment counter, so such tables refuse them.
  if (autoIncField_ >= 0) Fail(kNotSupported, QStringLiteral("The table numbers its records itself."));
  pending_.insert(pending_.end(), record, record + h_.recordSize);
  ++pendingCount_;
  if (!h_.Keyed() && pending_.size() >= kFlushBytes) Spill();
}

// Adds and stores at once, so a failing Add stores nothing new.
void Table::Insert(const Record& record) {
  Add(record);
  Flush();
}

}  // namespace tables::engine
