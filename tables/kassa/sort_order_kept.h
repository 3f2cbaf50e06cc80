// Whether the new `Kassa` can keep the old table's sort order and code page.
//
// The old table's text stays as it is when the new table keeps its sort
// order, but the new table's keys must then be written in that sort order.
// Where it does not order text by its bytes ('ascii' does) the engine knows
// the order of keys only where every rule it keeps for the sort order agrees
// (engine/key_collation.h). So the new table keeps a sort order other than
// 'ascii' when the keys its records get (Kassanr, Datum, Vara), and the keys
// of each secondary index that follows it, come out in the same order under
// every one of those rules; otherwise it becomes 'ascii' with code page 437,
// as a new table always did, and SortOrderNotice says why.
#pragma once

#include <QString>

#include "tables/engine/header.h"
#include "tables/kassa/carry_over.h"

namespace tables::kassa {

// Empty when the new table with the fields of `created` can keep the sort
// order and code page of `old`, or when `old` is in 'ascii' (whose code page
// create_like.h decides); otherwise the line of the notice after the grid that
// says why it cannot (in the window's language). Reads every record of the
// old table when its sort order is another.
QString SortOrderNotice(const engine::TableHeader& created, const OldKassa& old);

}  // namespace tables::kassa
