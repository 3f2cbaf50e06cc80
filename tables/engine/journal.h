// The journal of a change of one table's files (file_change.h): its layout,
// stated once, and reading and writing it.
//
// The journal is "<table>.DB~journal" beside the table's .DB. It starts with
// an 8-byte mark and then holds records, each
//
//   offset      size  what
//   0           4     type (RecordType), u32 little-endian
//   4           4     payload length n, u32 little-endian
//   8           n     payload
//   8 + n       8     check: FNV-1a (64 bits) of the 8 + n bytes before it
//
// Records are only ever appended, each synced before anything relies on it.
// A record that is cut short or fails its check was being written when the
// process ended; it and whatever follows are ignored, and what it announced
// had not been done (nothing acts on a record before it is synced).
//
// The first record is the plan; without a whole plan the journal announces
// nothing. Its payload, all integers little-endian:
//   u32 entry count, then per entry
//     u8  kind (EntryKind)
//     u8  1 when the target existed when the change began, else 0
//     u64 the target's size then (kInPlace: the size to cut back to)
//     u16 length + UTF-8 bytes: the target's file name in the table's folder
//     u16 length + UTF-8 bytes: the source's file name (kMoveIn), else empty
// A record of old bytes (kOldBytes) holds u64 offset and then the bytes that
// the in-place target had there before they were first overwritten. A commit
// record (kCommit) and an abort record (kAbort) are empty; the last of them
// decides whether recovery finishes the change or rolls it back.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace tables::engine::journal {

inline constexpr char kMark[8] = {'M', 'V', 'T', 'B', 'J', 'R', 'N', '1'};
inline constexpr int kRecordHeaderSize = 8;
inline constexpr int kCheckSize = 8;

enum class RecordType : std::uint32_t {
  kPlan = 1,
  kOldBytes = 2,
  kCommit = 3,
  kAbort = 4,
};

enum class EntryKind : std::uint8_t {
  kWrite = 1,    // the target gets new bytes, written under its scratch name
  kMoveIn = 2,   // a file of another table takes the target's place
  kRemove = 3,   // the target goes
  kInPlace = 4,  // the target (the .DB) is changed where it lies
};

struct Entry {
  EntryKind kind = EntryKind::kWrite;
  bool existed = false;
  std::uint64_t size = 0;
  QString target;  // file names in the table's folder
  QString source;
};

struct OldBytes {
  std::uint64_t offset = 0;
  QByteArray bytes;
};

// What a journal file says.
struct Contents {
  bool hasPlan = false;
  std::vector<Entry> plan;
  std::vector<OldBytes> oldBytes;  // in the order written
  bool committed = false;          // the last of commit and abort was a commit
};

// The bytes of the mark and the plan record.
QByteArray EncodePlan(const std::vector<Entry>& plan);
// The bytes of a record of `type` with `payload`.
QByteArray EncodeRecord(RecordType type, const QByteArray& payload);
QByteArray EncodeOldBytes(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);

// Reads a journal's bytes: every whole record up to the first that is not.
Contents Decode(const QByteArray& bytes);

}  // namespace tables::engine::journal
