#include "platform/collate.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <vector>

namespace platform {

namespace {

// The C locale has no collation of its own (it orders by code and cannot
// ignore case in its keys); names are then ordered by the common collation
// that the other locales build on.
QLocale CollationLocale() {
  const QLocale locale;
  if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

QCollator MakeCollator(Qt::CaseSensitivity sensitivity) {
  QCollator collator{CollationLocale()};
  collator.setCaseSensitivity(sensitivity);
  return collator;
}

// Making a collator costs more than many comparisons: one is kept per
// thread and case rule, and made anew when the default locale changes.
const QCollator& CachedCollator(Qt::CaseSensitivity sensitivity) {
  thread_local QLocale locales[2];
  thread_local QCollator collators[2];
  thread_local bool made[2] = {false, false};
  const int slot = sensitivity == Qt::CaseSensitive ? 1 : 0;
  const QLocale current = CollationLocale();
  if (!made[slot] || locales[slot] != current) {
    collators[slot] = MakeCollator(sensitivity);
    locales[slot] = current;
    made[slot] = true;
  }
  return collators[slot];
}

}  // namespace

int CompareNamesIgnoringCase(const QString& a, const QString& b) {
  return CachedCollator(Qt::CaseInsensitive).compare(a, b);
}

int CompareNames(const QString& a, const QString& b) {
  return CachedCollator(Qt::CaseSensitive).compare(a, b);
}

void SortNamesIgnoringCase(QStringList* names, bool dropDuplicates) {
  if (names->size() < 2) return;
  const QCollator& collator = CachedCollator(Qt::CaseInsensitive);
  std::vector<QCollatorSortKey> keys;
  keys.reserve(static_cast<std::size_t>(names->size()));
  for (const QString& name : *names) keys.push_back(collator.sortKey(name));
  std::vector<qsizetype> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
    return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
  });
  QStringList sorted;
  sorted.reserve(names->size());
  const QCollatorSortKey* previous = nullptr;
  for (qsizetype index : order) {
    const QCollatorSortKey& key = keys[static_cast<std::size_t>(index)];
    if (dropDuplicates && previous != nullptr && previous->compare(key) == 0) continue;
    sorted.append(std::move((*names)[index]));
    previous = &key;
  }
  *names = std::move(sorted);
}

}  // namespace platform
