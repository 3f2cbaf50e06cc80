/*
 * Serializes and parses the journal whose layout journal.h describes. EncodePlan writes the mark
 * and the plan record. EncodeOldBytes and EncodeRecord produce the records that follow it, and
 * every record ends in an FNV-1a check of its header and payload. Decode walks the bytes with a
 * bounds-checked Reader. It accepts records only while each is whole and passes its check,
 * requires the first record to be a valid plan, and stops at the first record that breaks any of
 * these rules.
 */
#include "tables/engine/journal.h"

#include <cstring>

namespace tables::engine::journal {

namespace {

// 64-bit FNV-1a over the bytes, using the standard offset basis and prime. Each byte is XORed in,
// then the hash is multiplied, modulo 2^64.
std::uint64_t Fnv1a(const char* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<std::uint8_t>(data[i]);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Lowest byte first: 0x0102 with bytes = 2 appends 02 01. Any bits above `bytes` bytes are
// dropped.
void PutLittle(QByteArray* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The name goes out as a 2-byte length followed by its UTF-8 bytes, so the length counts bytes,
// not characters.
void PutName(QByteArray* out, const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  PutLittle(out, static_cast<std::uint64_t>(utf8.size()), 2);
  out->append(utf8);
}

// Reads little-endian integers and names from a payload; any read past its
// end makes it bad.
class Reader {
 public:
  Reader(const char* data, std::size_t size) : data_(data), size_(size) {}

  // A read that does not fit returns 0 and clears good_. Every later read also fails, because Has
  // returns the flag once it is false.
  std::uint64_t Little(int bytes) {
    if (!Has(static_cast<std::size_t>(bytes))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data_[at_ + i])) << (8 * i);
    at_ += static_cast<std::size_t>(bytes);
    return value;
  }
  // The length is read first. If the bytes it announces are not all there, the name comes back
  // empty and the reader is bad.
  QString Name() {
    const std::size_t length = Little(2);
    if (!Has(length)) return QString();
    QString name = QString::fromUtf8(data_ + at_, static_cast<qsizetype>(length));
    at_ += length;
    return name;
  }
  // Takes every byte left. This cannot fail, so an old-bytes record with nothing after its offset
  // yields empty bytes.
  QByteArray Rest() {
    QByteArray rest(data_ + at_, static_cast<qsizetype>(size_ - at_));
    at_ = size_;
    return rest;
  }
  bool Good() const { return good_; }

 private:
  // good_ is sticky: once a read has overrun, it stays false even for later reads that would fit.
  bool Has(std::size_t n) {
    if (size_ - at_ < n) good_ = false;
    return good_;
  }
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool good_ = true;
};

// The count comes from the file, so the loop also stops as soon as the reader goes bad. A huge
// count on a short payload therefore ends quickly. Entries that decoded before a failure stay in
// `plan`, and Decode clears them.
bool DecodePlan(const char* data, std::size_t size, std::vector<Entry>* plan) {
  Reader in(data, size);
  const std::uint64_t count = in.Little(4);
  for (std::uint64_t i = 0; i < count && in.Good(); ++i) {
    Entry e;
    e.kind = static_cast<EntryKind>(in.Little(1));
    e.existed = in.Little(1) != 0;
    e.size = in.Little(8);
    e.target = in.Name();
    e.source = in.Name();
    // A kind outside kWrite..kInPlace, or an entry with no target name, rejects the whole plan.
    if (e.kind < EntryKind::kWrite || e.kind > EntryKind::kInPlace || e.target.isEmpty()) return false;
    plan->push_back(std::move(e));
  }
  return in.Good();
}

}  // namespace

// A record with a 10-byte payload takes 4 + 4 + 10 + 8 = 26 bytes. The check covers the first 18
// of them.
QByteArray EncodeRecord(RecordType type, const QByteArray& payload) {
  QByteArray out;
  PutLittle(&out, static_cast<std::uint32_t>(type), 4);
  PutLittle(&out, static_cast<std::uint64_t>(payload.size()), 4);
  out.append(payload);
  PutLittle(&out, Fnv1a(out.constData(), static_cast<std::size_t>(out.size())), kCheckSize);
  return out;
}

// The mark is emitted together with the plan so that the plan record always starts a journal.
// Later records are appended after these bytes.
QByteArray EncodePlan(const std::vector<Entry>& plan) {
  QByteArray payload;
  PutLittle(&payload, plan.size(), 4);
  for (const Entry& e : plan) {
    PutLittle(&payload, static_cast<std::uint8_t>(e.kind), 1);
    PutLittle(&payload, e.existed ? 1 : 0, 1);
    PutLittle(&payload, e.size, 8);
    PutName(&payload, e.target);
    PutName(&payload, e.source);
  }
  QByteArray out(kMark, sizeof kMark);
  out.append(EncodeRecord(RecordType::kPlan, payload));
  return out;
}

// The payload is the 8-byte offset followed by the bytes themselves, so their length is the record
// length minus 8.
QByteArray EncodeOldBytes(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
  QByteArray payload;
  PutLittle(&payload, offset, 8);
  payload.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
  return EncodeRecord(RecordType::kOldBytes, payload);
}

// Without the mark at the start, the result is empty contents: no plan, not committed.
Contents Decode(const QByteArray& bytes) {
  Contents contents;
  if (bytes.size() < static_cast<qsizetype>(sizeof kMark) || std::memcmp(bytes.constData(), kMark, sizeof kMark) != 0) {
    return contents;
  }
  const char* data = bytes.constData();
  const std::size_t size = static_cast<std::size_t>(bytes.size());
  std::size_t at = sizeof kMark;
  // At least a record header and a check must remain. A shorter tail is a cut-off record, and the
  // loop ends there.
  while (size - at >= kRecordHeaderSize + kCheckSize) {
    Reader header(data + at, kRecordHeaderSize);
    const auto type = static_cast<RecordType>(header.Little(4));
    const std::size_t length = header.Little(4);
    // Compared without adding to `length`, which comes from the file. A length that runs past the
    // end stops decoding instead of reading beyond it.
    if (size - at - kRecordHeaderSize - kCheckSize < length) break;
    const std::size_t checked = kRecordHeaderSize + length;
    Reader check(data + at + checked, kCheckSize);
    // A mismatched check marks a torn record. It and everything after it are ignored.
    if (check.Little(kCheckSize) != Fnv1a(data + at, checked)) break;
    const char* payload = data + at + kRecordHeaderSize;
    // `at` moves past the record before its payload is interpreted, so a `continue` lands on the
    // next record.
    at += checked + kCheckSize;

    // Until a plan is accepted, the only record allowed is a valid plan. Anything else ends
    // decoding with hasPlan false.
    if (!contents.hasPlan) {
      if (type != RecordType::kPlan || !DecodePlan(payload, length, &contents.plan)) break;
      contents.hasPlan = true;
      continue;
    }
    if (type == RecordType::kOldBytes) {
      Reader in(payload, length);
      OldBytes old;
      old.offset = in.Little(8);
      old.bytes = in.Rest();
      if (!in.Good()) break;
      contents.oldBytes.push_back(std::move(old));
    } else if (type == RecordType::kCommit) {
      contents.committed = true;
    } else if (type == RecordType::kAbort) {
      contents.committed = false;
    } else {
      // An unknown type after the plan ends decoding like a damaged record. Records read so far
      // are kept.
      break;
    }
  }
  // Drops entries that a failed DecodePlan left behind, so no plan is reported without hasPlan.
  if (!contents.hasPlan) contents.plan.clear();
  return contents;
}

}  // namespace tables::engine::journal
