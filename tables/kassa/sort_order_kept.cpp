#include "tables/kassa/sort_order_kept.h"

#include <cstring>
#include <memory>
#include <vector>

#include "tables/engine/charset.h"
#include "tables/engine/codec.h"
#include "tables/engine/convert.h"
#include "tables/engine/key_collation.h"
#include "tables/engine/key_order.h"
#include "tables/engine/table.h"

namespace tables::kassa {

namespace te = tables::engine;

namespace {

// A key the new table needs in order: fields of the new layout, in key
// order; `index` names the index it belongs to (empty: the table's key).
struct NeededKey {
  std::vector<int> fields;
  QString index;
  std::shared_ptr<const te::KeyCollation> collation;
  std::vector<std::uint8_t> bytes;  // the key of every record, one after the other
};

// The old field each new field is copied from, as CopiedFields names
// them (-1: none, the field stays empty).
std::vector<int> SourcesOf(const te::TableHeader& created, const OldKassa& old, const te::Table& table) {
  const QStringList copied = CopiedFields(old);
  std::vector<int> sources;
  for (const te::FieldDef& fd : created.fields) {
    sources.push_back(copied.contains(fd.name, Qt::CaseInsensitive) ? table.FieldIndex(fd.name) : -1);
  }
  return sources;
}

// The keys the new table needs ordered: its own, and those of each index
// that CarryCompanions rebuilds (its fields all in the new layout, of a kind
// the engine builds), which are the indexed fields and the table's key.
std::vector<NeededKey> NeededKeys(const te::TableHeader& created, const OldKassa& old) {
  std::vector<NeededKey> keys(1);
  for (int i = 0; i < created.numKeyFields; ++i) keys[0].fields.push_back(i);
  if (!old.password.isEmpty()) return keys;  // the engine builds no indexes for encrypted tables
  for (const te::SecondaryIndexDef& def : old.indexes) {
    if (def.descending || def.letterCase != te::LetterCase::kSensitive) continue;
    NeededKey key;
    key.index = def.fileName.Leaf();
    for (int field : def.fields) {
      const QString& name = old.header.fields[static_cast<std::size_t>(field)].name;
      for (std::size_t i = 0; i < created.fields.size(); ++i) {
        if (created.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) key.fields.push_back(static_cast<int>(i));
      }
    }
    if (key.fields.size() != def.fields.size()) continue;
    key.fields.insert(key.fields.end(), keys[0].fields.begin(), keys[0].fields.end());
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace

QString SortOrderNotice(const te::TableHeader& created, const OldKassa& old) {
  const te::TableHeader& h = old.header;
  if (h.sortOrder == 0x00) return QString();
  const QString name = h.sortName.isEmpty() ? QStringLiteral("%1").arg(h.sortOrder) : h.sortName;
  const auto notice = [&name](const QString& why) {
    return QStringLiteral("Sorteringsordningen %1 kunde inte behållas: %2 Kassa har nu sorteringsordningen ascii "
                          "och teckentabell 437.")
        .arg(name, why);
  };
  std::shared_ptr<const te::Charset> charset = te::Charset::For(h.codePage, h.sortOrder);
  if (h.codePage == 0 || h.sortName.isEmpty() || !charset) {
    return notice(QStringLiteral("tabellen anger ingen teckentabell som kan användas."));
  }
  std::vector<NeededKey> keys = NeededKeys(created, old);
  std::vector<bool> used(created.fields.size(), false);
  for (NeededKey& key : keys) {
    std::vector<te::FieldDef> fields;
    for (int f : key.fields) {
      fields.push_back(created.fields[static_cast<std::size_t>(f)]);
      used[static_cast<std::size_t>(f)] = true;
    }
    key.collation = te::KeyCollation::For(fields, h.sortOrder, h.sortName, charset);
  }
  std::erase_if(keys, [](const NeededKey& k) { return !k.collation; });
  if (keys.empty()) return QString();

  // The new records in the old code page, as the copy makes them; a value
  // it cannot convert fails the copy itself, so here it is taken as empty.
  te::Table& table = *old.table;
  const std::vector<int> sources = SourcesOf(created, old, table);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(created.recordSize));
  std::size_t count = 0;
  auto cursor = table.Scan();
  while (cursor->Advance()) {
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    for (std::size_t i = 0; i < created.fields.size(); ++i) {
      if (!used[i] || sources[i] < 0) continue;
      te::Value value;
      if (te::ConvertValue(cursor->Get(sources[i]), created.fields[i], &value)) {
        std::uint8_t* at = record.data() + created.offsets[i];
        if (te::EncodeField(created.fields[i], value, *charset, at) != te::EncodeResult::kOk) {
          std::memset(at, 0, static_cast<std::size_t>(te::StoredSize(created.fields[i])));
        }
      }
    }
    for (NeededKey& key : keys) {
      for (int f : key.fields) {
        const std::uint8_t* from = record.data() + created.offsets[static_cast<std::size_t>(f)];
        key.bytes.insert(key.bytes.end(), from, from + te::StoredSize(created.fields[static_cast<std::size_t>(f)]));
      }
    }
    ++count;
  }

  for (const NeededKey& key : keys) {
    const std::size_t length = key.collation->KeyLength();
    const std::vector<std::uint32_t> order = te::KeyOrder(key.bytes.data(), count, length, length, key.collation.get());
    for (std::size_t i = 1; i < order.size(); ++i) {
      const std::uint8_t* a = key.bytes.data() + static_cast<std::size_t>(order[i - 1]) * length;
      const std::uint8_t* b = key.bytes.data() + static_cast<std::size_t>(order[i]) * length;
      const te::KeyCollation::Order o = key.collation->Agree(a, b);
      // Equal keys are a key violation, which the copy reports in any sort order.
      if (o == te::KeyCollation::Order::kLess || o == te::KeyCollation::Order::kEqual) continue;
      return notice(QStringLiteral("ordningen mellan nycklarna %1 och %2%3 är inte känd.")
                        .arg(key.collation->KeyText(a), key.collation->KeyText(b),
                             key.index.isEmpty() ? QString() : QStringLiteral(" i indexet ") + key.index));
    }
  }
  return QString();
}

}  // namespace tables::kassa
