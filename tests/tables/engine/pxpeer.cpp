/*
 * Pairs pxlib with the engine so that each can be checked against the other's files. Canonical
 * turns one engine value into a string, and Read turns each pxlib record, field by field, into
 * strings of the same forms, so rows from both sides compare as plain vectors of strings; "~"
 * marks null on both sides. Write builds an unindexed table from rows of such strings. Every pxlib
 * document here is made with OnError as its handler, which copies the first pxlib message into the
 * caller's error string through the file-level g_error, so calls into this file must not overlap.
 */
#include "tests/tables/engine/pxpeer.h"

extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tables/engine/charset.h"
#include "tables/engine/codec.h"

namespace pxpeer {

namespace te = tables::engine;

namespace {

// Two lowercase digits per byte, high half first; for example, bytes 0x01 0xAB give "01ab".
std::string Hex(const char* p, int n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += digits[(static_cast<unsigned char>(p[i]) >> 4) & 15];
    s += digits[static_cast<unsigned char>(p[i]) & 15];
  }
  return s;
}

// 17 significant digits are enough that two different doubles never print alike.
std::string Double(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

// No zero padding, for example "2001-2-5", the same form WeReadPxlibTables writes.
std::string Ymd(int y, int m, int d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d-%d-%d", y, m, d);
  return buf;
}

// OpenDoc and Write point this at the caller's error string, and the ends of Read and Write clear
// it. OnError keeps only the first message.
std::string* g_error = nullptr;
void OnError(pxdoc_t*, int, const char* msg, void*) {
  if (g_error != nullptr && g_error->empty()) *g_error = msg;
}

// The file opened by pxlib, its failures reported in `error`; null when it
// cannot be opened.
pxdoc_t* OpenDoc(const std::string& hostPath, std::string* error) {
  error->clear();
  g_error = error;
  pxdoc_t* doc = PX_new2(OnError, nullptr, nullptr, nullptr);
  if (PX_open_file(doc, hostPath.c_str()) < 0) {
    PX_delete(doc);
    if (error->empty()) *error = "cannot open";
    return nullptr;
  }
  return doc;
}

}  // namespace

std::string Canonical(const te::FieldDef& field, const te::Value& v, const te::Charset& charset,
                      bool alphaAsBytes) {
  // "~" is also what Read gives for an all-zero field.
  if (v.IsNull()) return "~";
  switch (field.type) {
    case te::FieldType::kAlpha:
      if (alphaAsBytes) {
        // With alphaAsBytes the text is encoded in the table's charset at the field's size and
        // compared as hex, like Read's Alpha path when it does not recode.
        const QByteArray b = charset.Encode(v.As<QString>(), field.size);
        return Hex(b.constData(), static_cast<int>(b.size()));
      }
      return v.As<QString>().toStdString();
    case te::FieldType::kMemo: {
      // Memo text is encoded under a 1 << 30 limit and compared as hex.
      const QByteArray b = charset.Encode(v.As<QString>(), 1 << 30);
      return Hex(b.constData(), static_cast<int>(b.size()));
    }
    case te::FieldType::kShort: case te::FieldType::kLong: case te::FieldType::kAutoInc:
      return std::to_string(v.As<std::int64_t>());
    case te::FieldType::kNumber: case te::FieldType::kMoney:
      return Double(v.As<double>());
    case te::FieldType::kDate: {
      const QDate d = v.As<QDate>();
      return Ymd(d.year(), d.month(), d.day());
    }
    case te::FieldType::kTime:
      return std::to_string(v.As<QTime>().msecsSinceStartOfDay());
    case te::FieldType::kTimestamp: {
      const QDateTime& dt = v.As<QDateTime>();
      // Milliseconds since the charset's day zero. For example, a DaysOf of 1 at noon gives
      // 86400000 + 43200000 = 129600000.
      return std::to_string(te::DaysOf(dt.date()) * 86400000LL + dt.time().msecsSinceStartOfDay());
    }
    case te::FieldType::kLogical:
      return v.As<bool>() ? "1" : "0";
    case te::FieldType::kBcd:
      return v.As<te::Decimal>().text.toStdString();
    case te::FieldType::kBytes:
      return Hex(v.As<QByteArray>().constData(), static_cast<int>(v.As<QByteArray>().size()));
    default:
      // Any other type renders as its byte length.
      return std::to_string(v.As<QByteArray>().size());
  }
}

// Collects each record's raw bytes, PX_get_recordsize of them. It stops at the first record that
// cannot be read, whose number is taken from the count read so far.
bool ReadRecordBytes(const std::string& hostPath, std::vector<std::string>* out, std::string* error) {
  pxdoc_t* doc = OpenDoc(hostPath, error);
  if (doc == nullptr) return false;
  const int size = PX_get_recordsize(doc);
  // The buffer is 16 bytes larger than the record size.
  std::vector<char> buf(static_cast<std::size_t>(size) + 16);
  bool ok = true;
  for (int r = 0; r < PX_get_num_records(doc) && ok; ++r) {
    ok = PX_get_record(doc, r, buf.data()) != nullptr;
    if (ok) out->emplace_back(buf.data(), static_cast<std::size_t>(size));
  }
  if (!ok && error->empty()) *error = "cannot read record " + std::to_string(out->size());
  PX_close(doc);
  PX_delete(doc);
  return ok;
}

bool Read(const std::string& hostPath, PeerTable* out, std::string* error) {
  pxdoc_t* doc = OpenDoc(hostPath, error);
  if (doc == nullptr) return false;
  // Text is recoded to UTF-8 only when the header names a DOS code page; otherwise Alpha values
  // come out as hex.
  const bool recode = doc->px_head->px_doscodepage != 0;
  if (recode) PX_set_targetencoding(doc, "UTF-8");
  // pxlib 0.6.8 overruns its stack reading .MB headers, so blob values are
  // left out: they come back as "?".
  const bool haveBlobs = false;
  const int nf = PX_get_num_fields(doc);
  pxfield_t* fields = PX_get_fields(doc);
  for (int i = 0; i < nf; ++i) {
    out->names.push_back(fields[i].px_fname);
    out->types.push_back(fields[i].px_ftype);
  }
  const int n = PX_get_num_records(doc);
  std::vector<char> buf(static_cast<std::size_t>(PX_get_recordsize(doc)) + 16);
  for (int r = 0; r < n; ++r) {
    if (PX_get_record(doc, r, buf.data()) == nullptr) {
      if (error->empty()) *error = "cannot read record " + std::to_string(r);
      PX_close(doc);
      PX_delete(doc);
      return false;
    }
    std::vector<std::string> row;
    // Fields lie end to end in the record, so each field's offset is the sum of the earlier
    // px_flen values.
    int off = 0;
    for (int i = 0; i < nf; ++i) {
      char* p = buf.data() + off;
      const int len = fields[i].px_flen;
      off += len;
      std::string s = "~";
      bool zero = true;
      for (int j = 0; j < len; ++j) zero = zero && p[j] == 0;
      // All-zero bytes are null; pxlib hands some of them out as values.
      if (zero) {
        row.push_back(s);
        continue;
      }
      switch (fields[i].px_ftype) {
        case pxfAlpha: {
          char* value = nullptr;
          if (recode) {
            if (PX_get_data_alpha(doc, p, len, &value) > 0 && value != nullptr) {
              s = value;
              doc->free(doc, value);
            }
          } else {
            // Without recoding, the bytes up to the first NUL are shown as hex.
            int k = 0;
            while (k < len && p[k] != 0) ++k;
            if (k > 0) s = Hex(p, k);
          }
          break;
        }
        case pxfDate: {
          long v;
          if (PX_get_data_long(doc, p, len, &v) > 0) {
            int y, m, d;
            // The stored value plus 1721425 goes to pxlib's SDN-to-Gregorian conversion; Write
            // subtracts the same constant.
            PX_SdnToGregorian(v + 1721425, &y, &m, &d);
            s = Ymd(y, m, d);
          }
          break;
        }
        case pxfShort: {
          short v;
          if (PX_get_data_short(doc, p, len, &v) > 0) s = std::to_string(v);
          break;
        }
        case pxfLong: case pxfAutoInc: case pxfTime: {
          long v;
          if (PX_get_data_long(doc, p, len, &v) > 0) s = std::to_string(v);
          break;
        }
        case pxfNumber: case pxfCurrency: {
          double v;
          if (PX_get_data_double(doc, p, len, &v) > 0) s = Double(v);
          break;
        }
        case pxfTimestamp: {
          double v;
          // Rounded to a whole number so that it prints like Canonical's integer.
          if (PX_get_data_double(doc, p, len, &v) > 0) s = std::to_string(std::llround(v));
          break;
        }
        case pxfLogical: {
          char v;
          if (PX_get_data_byte(doc, p, len, &v) > 0) s = v ? "1" : "0";
          break;
        }
        case pxfBCD: {
          char* value = nullptr;
          // px_fdc is passed as the number's scale.
          if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(p), fields[i].px_fdc, &value) > 0 && value) {
            s = value;
            if (!s.empty() && s.back() == '.') s.pop_back();  // pxlib's "1." for scale 0
            doc->free(doc, value);
          }
          break;
        }
        case pxfBytes: {
          int k = len;
          bool any = false;
          for (int j = 0; j < k; ++j) any = any || p[j] != 0;
          if (any) s = Hex(p, k);
          break;
        }
        default: {  // blobs
          if (!haveBlobs) {
            s = "?";
            break;
          }
          int mod = 0, size = 0;
          char* value = nullptr;
          const int rc = PX_get_data_blob(doc, p, len, &mod, &size, &value);
          if (rc > 0 && size > 0) {
            if (fields[i].px_ftype == pxfMemoBLOb || fields[i].px_ftype == pxfFmtMemoBLOb) {
              int k = 0;
              while (k < size && value[k] != 0) ++k;
              s = k > 0 ? Hex(value, k) : "~";
            } else {
              s = std::to_string(size);
            }
          } else if (rc < 0) {
            s = "error";
          }
          if (value != nullptr) doc->free(doc, value);
          break;
        }
      }
      row.push_back(std::move(s));
    }
    out->rows.push_back(std::move(row));
  }
  PX_close(doc);
  PX_delete(doc);
  // Cleared only after a full read.
  g_error = nullptr;
  return true;
}

bool Write(const std::string& hostPath, const std::vector<PeerField>& fields,
           const std::vector<std::vector<std::string>>& rows, std::string* error) {
  error->clear();
  g_error = error;
  pxdoc_t* doc = PX_new2(OnError, nullptr, nullptr, nullptr);
  const int nf = static_cast<int>(fields.size());
  // Field definitions come from the document's own allocator, and the names from PX_strdup.
  auto* defs = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * nf, "defs"));
  for (int i = 0; i < nf; ++i) {
    defs[i].px_fname = PX_strdup(doc, fields[i].name.c_str());
    defs[i].px_ftype = fields[i].type;
    defs[i].px_flen = fields[i].size;
    defs[i].px_fdc = 0;
  }
  if (PX_create_file(doc, defs, nf, hostPath.c_str(), pxfFileTypNonIndexDB) < 0) {
    PX_delete(doc);
    return false;
  }
  // The code page is set after the file is created.
  PX_set_parameter(doc, "codepage", "437");
  int recordSize = 0;
  for (const PeerField& f : fields) recordSize += f.size;
  // Every row starts from zeroed bytes, so a "~" value or an unhandled type leaves an all-zero
  // field, which Read treats as null.
  std::vector<char> buf(static_cast<std::size_t>(recordSize));
  for (const auto& row : rows) {
    std::memset(buf.data(), 0, buf.size());
    int off = 0;
    for (int i = 0; i < nf; ++i) {
      char* p = buf.data() + off;
      const PeerField& f = fields[static_cast<std::size_t>(i)];
      off += f.size;
      const std::string& v = row[static_cast<std::size_t>(i)];
      if (v == "~") continue;
      switch (f.type) {
        case pxfAlpha: PX_put_data_alpha(doc, p, f.size, const_cast<char*>(v.c_str())); break;
        case pxfShort: PX_put_data_short(doc, p, f.size, static_cast<short>(std::stoi(v))); break;
        case pxfLong: PX_put_data_long(doc, p, f.size, std::stoi(v)); break;
        case pxfNumber: case pxfCurrency: PX_put_data_double(doc, p, f.size, std::stod(v)); break;
        case pxfLogical: PX_put_data_byte(doc, p, f.size, v == "1" ? 1 : 0); break;
        case pxfDate: {
          int y, m, d;
          std::sscanf(v.c_str(), "%d-%d-%d", &y, &m, &d);
          // Subtracting 1721425 undoes the offset that Read adds.
          PX_put_data_long(doc, p, f.size, static_cast<int>(PX_GregorianToSdn(y, m, d) - 1721425));
          break;
        }
        default: break;
      }
    }
    // Stops at the first record that cannot be stored. pxlib's message, if it gives one, reaches
    // `error` through OnError.
    if (PX_put_record(doc, buf.data()) < 0) break;
  }
  PX_close(doc);
  PX_delete(doc);
  g_error = nullptr;
  // Success means pxlib reported no message during the write.
  return error->empty();
}

}  // namespace pxpeer
