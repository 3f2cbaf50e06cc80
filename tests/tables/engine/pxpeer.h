// pxlib as a second reader and writer of Paradox tables, for peer checks.
// Values are compared as canonical texts (see Canonical()).
#pragma once

#include <string>
#include <vector>

#include "tables/engine/table.h"

namespace pxpeer {

struct PeerTable {
  std::vector<std::string> names;
  std::vector<int> types;
  std::vector<std::vector<std::string>> rows;
};

// Reads every record through pxlib; blob values it cannot read are "?". False with `error` when pxlib fails.
bool Read(const std::string& hostPath, PeerTable* out, std::string* error);

// Reads every record through pxlib as its bytes: for an index file (.PX,
// .Ynn) the entries of all its levels, key, block, count and 0 each. False
// with `error` when pxlib fails.
bool ReadRecordBytes(const std::string& hostPath, std::vector<std::string>* out, std::string* error);

// The canonical text of one of our values, in the form Read() produces:
// "~" for null; text as UTF-8 (Alpha) or code-page bytes in hex (memos);
// integers in decimal; doubles "%.17g"; Date "y-m-d"; Time and Timestamp as
// milliseconds; Logical 0/1; BCD as text; Bytes in hex; other blobs as their
// length.
std::string Canonical(const tables::engine::FieldDef& field, const tables::engine::Value& value,
                      const tables::engine::Charset& charset, bool alphaAsBytes);

struct PeerField {
  std::string name;
  char type;
  int size;
};
// Writes an unkeyed table with pxlib: rows of already canonical values
// (integers, doubles, "y-m-d", text in code page 437); "~" is null.
bool Write(const std::string& hostPath, const std::vector<PeerField>& fields,
           const std::vector<std::vector<std::string>>& rows, std::string* error);

}  // namespace pxpeer
