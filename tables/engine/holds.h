// How the engine keeps other programs off a table it uses.
//
// The .DB is held by the Table itself: shared for reading and writing while
// open, exclusively while emptied or rewritten. Besides, while a keyed table
// is open its .PX is held (shared, not deletable), so that nobody deletes or
// renames one file of the table under us. Before a table is emptied, rewritten
// or deleted, none of its companion files may be open elsewhere, and its
// "<table>.LCK" may not be held: that file is the per-table lock of programs
// that use the older Paradox locking. Either case fails with kTableBusy
// naming the table; a companion that cannot be opened for another reason
// fails with kOpenFailure and the system's code, since it can be neither
// held nor checked. The directory-wide lock files of other engines are left
// alone; holding the table's own files covers them.
#pragma once

#include "platform/files.h"

namespace tables::engine {

class IndexHold {
 public:
  IndexHold() = default;
  // Holds the .PX of `dbPath` when there is one; kTableBusy when another
  // program holds it exclusively. `shareDelete` lets others delete it.
  void Acquire(const platform::FilePath& dbPath, bool shareDelete = false);
  void Release();
  bool Held() const { return file_.IsOpen(); }

 private:
  platform::File file_;
};

// Fails with kTableBusy naming `dbPath` when a companion file (.PX, .MB) is
// open anywhere (this program included) or "<table>.LCK" is held.
void CheckCompanionsFree(const platform::FilePath& dbPath);

}  // namespace tables::engine
