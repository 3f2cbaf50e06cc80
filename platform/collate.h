// Ordering of names as the operator reads them: the collation of the
// system's locale, case ignored.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// <0, 0 or >0 as `a` sorts before, with, or after `b`, case ignored.
int CompareNamesIgnoringCase(const QString& a, const QString& b);
// The same comparison with case taken into account.
int CompareNames(const QString& a, const QString& b);

// Sorts ascending, case ignored, in n log n (each name's collation key is
// computed once). With `dropDuplicates` a name that compares equal to the
// one before it is left out; otherwise equal names keep their order.
void SortNamesIgnoringCase(QStringList* names, bool dropDuplicates);

}  // namespace platform
